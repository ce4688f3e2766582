#pragma once
// The object property dialogs: fixed text, position, character size, size factor and direction.
// Each collects values and, on OK, hands them to the layout's property edits; Cancel changes
// nothing.
#include <QDialog>

#include "ferolin/layout/PropertyEdits.h"
#include "ferolin/view/MachineDialogs.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace ferolin::view {

// 15300 "Input fixed text": one multi-line text.
class FixedTextDialog : public QDialog {
    Q_OBJECT
public:
    FixedTextDialog(const QString& text, QWidget* parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit* edit_;
};

// 15500 "Position of text".
class PositionDialog : public QDialog {
    Q_OBJECT
public:
    // `plateSize` in tenths of a millimetre bounds X and Y. "Teach IN" opens Define Home through
    // `teach` and, in XY or hexagonal mode, takes the machine's position as X and Y.
    PositionDialog(const CTAMBRIXDoc& doc, const PositionValues& values, QSizeF plateSize, QWidget* parent = nullptr,
                   TeachIn teach = {});
    PositionValues values() const;

    QPushButton* teachButton;

private:
    DialogUnits units_;
    QDoubleSpinBox *x_, *y_, *z_, *depth_;
    QCheckBox *centred_, *markBackwards_;
};

// 15600 "Character size".
class CharacterSizeDialog : public QDialog {
    Q_OBJECT
public:
    CharacterSizeDialog(const CTAMBRIXDoc& doc, const CharacterSizeValues& values, QWidget* parent = nullptr);
    CharacterSizeValues values() const;
    void accept() override;  // values out of range: a message, and the dialog stays

private:
    DialogUnits units_;
    QDoubleSpinBox *height_, *width_, *spacing_;
};

// 15800 "Size factor  (100% = Original)".
class SizeFactorDialog : public QDialog {
    Q_OBJECT
public:
    SizeFactorDialog(double percent, QWidget* parent = nullptr);
    double percent() const;

private:
    QDoubleSpinBox* percent_;
};

// 15700 "Define object direction".
class DirectionDialog : public QDialog {
    Q_OBJECT
public:
    DirectionDialog(const CTAMBRIXDoc& doc, const DirectionValues& values, QWidget* parent = nullptr);
    DirectionValues values() const;

private:
    void updateEnabled();
    DialogUnits units_;
    std::uint8_t language_;
    std::vector<std::pair<QRadioButton*, std::int32_t>> directions_;
    QDoubleSpinBox *freeAngle_, *radius_, *startAngle_, *endAngle_, *anglePerChar_;
    QLabel* radiusLabel_;
    QRadioButton *standard_, *inverted_, *distribute_, *fixedSeparation_;
    QCheckBox *centred_, *markBackwards_, *doNotMark_, *insertIntoDataMatrix_;
};

}  // namespace ferolin::view
