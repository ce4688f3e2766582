#pragma once
// The dialogs of the "Parameter" menu and of the marking run: Basic setup, Operation Mode, Start
// position, Axis Offset, Magazine position, Laser Settings, Electromarker Settings, the marking
// dialog, the plot-run dialog and Define Home. Each shows the document's settings and writes them
// back only in `apply`, which the caller runs after OK. What talks to the machine is handed in
// as callbacks, so the dialogs stay free of serial code.
#include <QDialog>
#include <atomic>
#include <functional>
#include <optional>

#include "ferolin/layout/CTAMBRIXDoc.h"

class QCheckBox;
class QDialogButtonBox;
class QThread;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ferolin::view {

// The positions a confirmed Define Home dialog hands to a "Teach IN" button (millimetres).
struct TaughtPosition {
    double x = 0, y = 0, z = 0, a = 0;
};
// Opens Define Home; the positions when it was confirmed, nothing for Cancel or a refusal.
using TeachIn = std::function<std::optional<TaughtPosition>()>;

// 16300 "Basic setup".
class BasicSetupDialog : public QDialog {
    Q_OBJECT
public:
    BasicSetupDialog(const CTAMBRIXDoc& doc, QWidget* parent = nullptr);
    // Stores the settings and derives the working area from the machine type.
    void apply(CTAMBRIXDoc& doc) const;

    QComboBox *machineTypeList, *zDeviceList, *machineKindList, *portList;
    QRadioButton *freeHome, *switchHome;
    QSpinBox *positioningSpeed, *processingSpeed, *responseTime;
    QLabel *positioningLabel, *processingLabel;
    QLineEdit* fontEdit;
    QDoubleSpinBox *charHeight, *charWidth, *charSpacing;
    QDoubleSpinBox *zZeroPoint, *zSafetyPosition, *zSafetyClearance, *millingDepthPerStep, *maxMillingDepth;

private:
    void updateZAxisFields();
};

// 16500 "Operation Mode": XY, Hexagonal, Multi-sided, Rotator; diameter; number of sides; the
// start coordinates of the mode with "Teach IN".
class OperationModeDialog : public QDialog {
    Q_OBJECT
public:
    OperationModeDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;

    QRadioButton *xyMode, *hexagonalMode, *multiSidedMode, *rotatorMode;
    QDoubleSpinBox *diameter, *x, *y, *z;
    QSpinBox* sides;
    QPushButton* teachButton;
};

// 18800 "Define start position in X/Y/Z-mode".
class StartPositionDialog : public QDialog {
    Q_OBJECT
public:
    StartPositionDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;

    QDoubleSpinBox *x, *y, *z;
    QCheckBox* active;
    QPushButton* teachButton;
};

// 19100 "Referenzposition Offset".
class AxisOffsetDialog : public QDialog {
    Q_OBJECT
public:
    AxisOffsetDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;

    QDoubleSpinBox *x, *y, *z;
    QPushButton* teachButton;
};

// 19200 "Determine magazine positions": the five positions sent as MB, ME, MA, MS, MK.
class MagazineDialog : public QDialog {
    Q_OBJECT
public:
    MagazineDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;

    QDoubleSpinBox* positions[5];
};

// 18400 "Laser Settings". "Send" enables the laser with the values shown and shows its status.
class LaserSettingsDialog : public QDialog {
    Q_OBJECT
public:
    using Send = std::function<QString(int port, int powerMw)>;
    LaserSettingsDialog(const CTAMBRIXDoc& doc, Send send, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;
    void setStatus(const QString& status);

    QCheckBox* laserOn;
    QSpinBox *power, *pilot;
    QComboBox* portList;
    QPushButton* sendButton;
    QLabel* status;
};

// 19000 "Electric dot pen settings".
class ElectromarkerDialog : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        // Each returns the status text to show.
        std::function<QString(int port, int frequency, int power, bool temporarily)> transmit;
        std::function<QString(int port, int* frequency, int* power)> receive;
        std::function<QString(bool on)> tool;
    };
    ElectromarkerDialog(const CTAMBRIXDoc& doc, Actions actions, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;

    QSpinBox *frequency, *power;
    QComboBox* portList;
    QRadioButton *temporarily, *permanently;
    QPushButton *transmitButton, *receiveButton, *onButton, *offButton;
    QLabel* status;

private:
    Actions actions_;
};

// 16200 "Marking": shown before every piece; START (OK) marks the next one.
class MarkingDialog : public QDialog {
    Q_OBJECT
public:
    MarkingDialog(const CTAMBRIXDoc& doc, std::function<void()> tagFeed, QWidget* parent = nullptr);
    void apply(CTAMBRIXDoc& doc) const;
    // "Piece n of N" above the fields: the piece START marks and the pieces the run is to mark.
    void setPiece(int piece, int of);

    QSpinBox *positioningSpeed, *processingSpeed, *responseTime, *requiredTags;
    QLineEdit* counterReading;
    QCheckBox *headNotReady, *outlinesOnly, *separateFeed, *createTextFile, *centerVertical, *rotateObjects;
    QPushButton *startButton, *tagFeedButton;
    QLabel* pieceLabel;

private:
    int piece_ = 0;
};

// 16100: the transfer of one piece. `work` runs as soon as the dialog is shown and the dialog
// closes itself when it returns (without `work` the owner reports progress and closes it); the
// Stop button sets the stop flag that the transfer checks before every plot command.
class PlotRunDialog : public QDialog {
    Q_OBJECT
public:
    using Work = std::function<void(PlotRunDialog&)>;
    PlotRunDialog(Work work, QWidget* parent = nullptr);
    const std::atomic<bool>* stopFlag() const { return &stop_; }
    bool stopped() const { return stop_.load(); }
    // Shows how far the transfer got and lets the Stop button be pressed meanwhile.
    void setProgress(std::size_t done, std::size_t total, const QString& text);
    void requestStop();

    QProgressBar* progress;
    QLabel* status;
    QLabel* positions;  // the machine's target and actual position: "SOLL: X = 12.5  Y = 3.0"
    QPushButton* stopButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Work work_;
    std::atomic<bool> stop_{false};
    bool started_ = false;
};

// What the Define Home dialog's buttons do; the machine code behind it is handed in. The machine
// actions (jog, tool, reference, feeder) run on a worker thread while the dialog shows that it is
// busy; the dialog touches nothing else of these actions until one has returned.
class HomeActions {
public:
    virtual ~HomeActions() = default;
    enum Axis { X, Y, Z, A };
    virtual QString display(Axis axis) const = 0;
    virtual bool axisEnabled(Axis axis) const = 0;
    virtual bool stepEnabled(double step) const = 0;
    virtual double step() const = 0;
    virtual void setStep(double step) = 0;
    virtual int comPort() const = 0;
    // Worker thread: empty when the axis moved; otherwise why it did not, for the operator.
    virtual QString jog(Axis axis, int direction) = 0;
    virtual void tool(bool on) = 0;
    // Worker thread: `atHome` hears of every axis that has reached its home position.
    virtual void reference(const std::function<void(Axis)>& atHome) = 0;
    virtual void feeder(int position) = 0;  // 2 clamp, 3 removal, 4 ejector
    // User-interface thread, after every machine action: what the action has to tell the operator.
    virtual void afterAction() {}
    virtual TaughtPosition positions() const = 0;
};

// 16000 "Define Home": jog per axis with four steps, tool on/off, reference, tag feeder.
class DefineHomeDialog : public QDialog {
    Q_OBJECT
public:
    DefineHomeDialog(HomeActions& actions, QWidget* parent = nullptr);
    ~DefineHomeDialog() override;
    void refresh();
    // The reference run of the dialog's opening; the dialog is busy until it has ended.
    void startReference();
    bool busy() const { return worker_ != nullptr; }
    // Until the machine action under way has returned and its answer is shown.
    void waitForMachine();

    QLabel* displays[4];
    QPushButton* plus[4];
    QPushButton* minus[4];
    QRadioButton* steps[4];  // 10.0, 1.0, 0.1, 0.02 mm
    QPushButton *onButton, *offButton, *referenceButton, *clampButton, *removalButton, *ejectorButton;
    QLabel* notice;  // what the machine is doing, or why the last jog did not move the axis
    QProgressBar* busyBar;

signals:
    // What the machine is doing ("Reference run on port 4 ..."); empty when it is done.
    void busyChanged(const QString& text);

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void jog(HomeActions::Axis axis, int direction);
    // Runs `work` off the user-interface thread; the buttons are disabled and `what` is shown
    // until it returns, and its answer then becomes the notice.
    void runBusy(const QString& what, std::function<QString()> work);
    void finish(const QString& answer);
    void setBusy(bool busy, const QString& what);
    HomeActions& actions_;
    QThread* worker_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace ferolin::view
