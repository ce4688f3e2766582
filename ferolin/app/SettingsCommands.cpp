#include "ferolin/app/SettingsCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <mutex>

#include "ferolin/app/QtNotifier.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/machine/DefineHome.h"
#include "ferolin/machine/DotPenDialogue.h"
#include "ferolin/machine/LinePort.h"
#include "ferolin/machine/LaserEnable.h"
#include "ferolin/machine/MachineCommands.h"
#include "ferolin/machine/MachineSettings.h"
#include "ferolin/machine/MarkingRun.h"
#include "ferolin/machine/PortProbe.h"
#include "ferolin/view/DialogParts.h"
#include "support/Codepage.h"

namespace ferolin::app {
using view::fromCp1252;
namespace {

// "SOLL: X = 12.5  Y = 3.0" and "IST: ..." of a piece, as far as they are known.
QString pathPositions(const std::optional<machine::PathPosition>& target,
                      const std::optional<machine::PathPosition>& sent) {
    QStringList lines;
    const auto line = [&lines](const char* name, const machine::PathPosition& p) {
        lines << QString("%1 X = %2  Y = %3").arg(name).arg(p.xMm, 0, 'f', 1).arg(p.yMm, 0, 'f', 1);
    };
    if (target) line("SOLL:", *target);
    if (sent) line("IST:", *sent);
    return lines.join('\n');
}

// Keeps the messages of a machine action that runs on a worker thread, for the user-interface
// thread to show when the action has returned: message boxes belong to that thread.
class DeferredNotifier final : public Notifier {
public:
    void message(int id, const std::string& extra, MessageIcon icon, int caption) override {
        const std::lock_guard lock(mutex_);
        kept_.message(id, extra, icon, caption);
    }
    void deliver(Notifier& to) {
        std::vector<RecordingNotifier::Entry> entries;
        {
            const std::lock_guard lock(mutex_);
            entries.swap(kept_.entries);
        }
        for (const auto& e : entries) to.message(e.id, e.extra, e.icon, e.caption);
    }

private:
    std::mutex mutex_;
    RecordingNotifier kept_;
};

// The Define Home dialog's buttons on the machine: the jog rules and the commands of both
// controllers live in machine::DefineHome.
class MachineHome final : public view::HomeActions {
public:
    MachineHome(const CTAMBRIXDoc& doc, bool zAxisInUse, const machine::MachineLink& link)
        : doc_(doc), home_(doc, deferred_, link, zAxisInUse) {}

    QString display(Axis axis) const override { return fromCp1252(home_.displayText(jogAxis(axis))); }
    bool axisEnabled(Axis axis) const override { return home_.axisEnabled(jogAxis(axis)); }
    bool stepEnabled(double step) const override { return home_.stepEnabled(step); }
    double step() const override { return home_.step(); }
    void setStep(double step) override { home_.setStep(step); }
    int comPort() const override { return doc_.comPort; }
    QString jog(Axis axis, int direction) override {
        const machine::JogAxis which = jogAxis(axis);
        return fromCp1252(home_.refusalText(which, home_.jog(which, direction)));
    }
    void tool(bool on) override { home_.tool(on); }
    void reference(const std::function<void(Axis)>& atHome) override {
        home_.reference([&atHome](machine::JogAxis axis) {
            if (atHome) atHome(axis == machine::JogAxis::X ? X : Y);
        });
    }
    void feeder(int position) override { home_.feeder(position); }
    void afterAction() override { deferred_.deliver(doc_.notifier()); }
    view::TaughtPosition positions() const override {
        const machine::AxisPositions p = home_.positions();
        return {p.x, p.y, p.z, p.a};
    }

private:
    static machine::JogAxis jogAxis(Axis axis) {
        switch (axis) {
            case X: return machine::JogAxis::X;
            case Y: return machine::JogAxis::Y;
            case Z: return machine::JogAxis::Z;
            case A: break;
        }
        return machine::JogAxis::A;
    }
    const CTAMBRIXDoc& doc_;
    DeferredNotifier deferred_;
    machine::DefineHome home_;
};

// The marking run as the operator sees it: the marking dialog before every piece, the plot-run
// dialog with its progress and Stop button while a piece is transferred, the piece's outcome when
// it went wrong or has notes, and the layout saved after every counted piece.
class GuiMarkingRun final : public machine::MarkingHost {
public:
    GuiMarkingRun(CTAMBRIXDoc& doc, QWidget* parent, const DialogRunner& run, machine::MarkingOptions& options,
                  const MarkingSetup& setup)
        : doc_(doc), parent_(parent), run_(run), options_(options), setup_(setup), plotRun_(nullptr, parent) {
        options_.transfer.link = setup.link;
        options_.transfer.stop = plotRun_.stopFlag();
        options_.transfer.progress = [this](const machine::TransferProgress& p) {
            const double seconds = static_cast<double>(p.elapsedMs) / 1000.0;
            const QString state = p.queueDepth < 0
                                      ? QString("the controller does not answer (%1 s)").arg(seconds, 0, 'f', 1)
                                      : QString("%1 s").arg(seconds, 0, 'f', 1);
            plotRun_.setProgress(p.fileOffset, p.fileSize,
                                 QString("Daten werden übertragen!\n%1: %2 commands sent, %3")
                                     .arg(pieceText_)
                                     .arg(static_cast<qulonglong>(p.entriesSent))
                                     .arg(state));
            plotRun_.positions->setText(pathPositions(p.target, p.sent));
        };
    }

    bool nextPiece(CTAMBRIXDoc& doc, int pieceNumber, const machine::PieceResult*) override {
        if (ended_) return false;
        // "Required tags" pieces are marked: the run is done.
        if (machine::counterReading(doc) >= machine::requiredTags(doc)) return false;
        view::MarkingDialog dialog(doc, [&doc, this] {
            machine::lineCommand(doc.comPort, {machine::kLineTagFeedText}, doc.notifier(), {}, setup_.link);
        }, parent_);
        dialog.setPiece(machine::counterReading(doc) + 1, machine::requiredTags(doc));
        if (run_(dialog) != QDialog::Accepted) return false;
        dialog.apply(doc);
        // A layout that was never saved asks once where its marking log goes.
        if (doc.createTextFile && setup_.layoutPath.isEmpty() && options_.logPath.empty() && !logAsked_) {
            logAsked_ = true;
            options_.logPath = setup_.chooseLog("Marking log", "CORVAN1.txt", "Textdatei (*.txt)").toStdString();
        }
        piece_ = pieceNumber;
        pieceText_ = QString("Piece %1 of %2").arg(machine::counterReading(doc) + 1).arg(machine::requiredTags(doc));
        plotRun_.progress->setValue(0);
        plotRun_.status->setText("Daten werden übertragen!\n" + pieceText_);
        plotRun_.positions->clear();
        plotRun_.show();
        QApplication::processEvents();
        return true;
    }

    void pieceDone(CTAMBRIXDoc& doc, const machine::PieceResult& piece) override {
        plotRun_.hide();
        QString line = QString("Piece %1: %2").arg(piece_).arg(machine::pieceOutcomeName(piece.outcome));
        if (piece.sequentialNumber) line += QString(", sequential number %1").arg(*piece.sequentialNumber);
        summary_ << line;
        if (piece.counted) {
            doc.changed();  // the view shows the counters' next values
            // The advanced counters go to the disk before the next piece, as on the command line.
            if (setup_.saveLayout && !setup_.saveLayout()) {
                ended_ = true;
                summary_ << "The layout was not saved: the run ended, so that no value is marked twice.";
                show(QMessageBox::Warning,
                     "The layout was not saved. Its counters advanced only in memory, so the run ends here; "
                     "save the layout before marking further pieces.");
            }
        }
        // What the command line prints for a piece: the notes of its plot file and its error.
        QStringList details;
        for (const std::string& note : piece.notes) details << fromCp1252(note);
        if (!piece.error.empty()) details << fromCp1252(piece.error);
        // How far a piece that did not run through got.
        const bool cutShort =
            piece.outcome == machine::PieceOutcome::Stopped || piece.outcome == machine::PieceOutcome::Aborted;
        if (!details.isEmpty() || cutShort)
            if (const QString where = pathPositions(piece.transfer.target, piece.transfer.sent); !where.isEmpty())
                details << where;
        if (!details.isEmpty()) show(piece.counted ? QMessageBox::Information : QMessageBox::Warning,
                                     line + "\n\n" + details.join('\n'));
    }

    void showInfoText(const std::string& text) override {
        QMessageBox box(QMessageBox::Information, "Layout-Infotext", fromCp1252(text), QMessageBox::Ok, parent_);
        run_(box);
    }
    // The laser step's status is shown in the laser settings, where the operator may send again.
    void laserEnabled(const machine::LaserResult& result) override;

    // At the end of a run that tried at least one piece: what was marked.
    void showSummary(const machine::RunSummary& summary) {
        if (summary.pieces == 0) return;
        const QString head = QString("%1 of %2 pieces marked").arg(summary.marked).arg(summary.pieces);
        show(QMessageBox::Information, head + "\n\n" + summary_.join('\n'));
    }

private:
    void show(QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QString::fromStdString(messageText(kMsgCaption)), text, QMessageBox::Ok, parent_);
        run_(box);
    }

    CTAMBRIXDoc& doc_;
    QWidget* parent_;
    const DialogRunner& run_;
    machine::MarkingOptions& options_;
    const MarkingSetup& setup_;
    bool logAsked_ = false;
    bool ended_ = false;
    int piece_ = 0;
    QString pieceText_;
    QStringList summary_;
    view::PlotRunDialog plotRun_;
};

QString sendToLaser(int port, int powerMw) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const machine::LaserResult result = machine::laserEnable(port, powerMw);
    QApplication::restoreOverrideCursor();
    return fromCp1252(result.status);
}

void GuiMarkingRun::laserEnabled(const machine::LaserResult& result) {
    view::LaserSettingsDialog laser(doc_, sendToLaser, parent_);
    laser.setStatus(fromCp1252(result.status));
    if (run_(laser) == QDialog::Accepted) laser.apply(doc_);
}

}  // namespace

template <typename Dialog>
void SettingsCommands::runAndApply(Dialog& dialog) {
    if (run_(dialog) == QDialog::Accepted) dialog.apply(doc_);
}

void SettingsCommands::basicSetup() {
    view::BasicSetupDialog dialog(doc_, parent_);
    runAndApply(dialog);
}

void SettingsCommands::operationMode() {
    view::OperationModeDialog dialog(doc_, [this] { return teachIn(false); }, parent_);
    runAndApply(dialog);
}

void SettingsCommands::startPosition() {
    view::StartPositionDialog dialog(doc_, [this] { return teachIn(true); }, parent_);
    runAndApply(dialog);
}

void SettingsCommands::axisOffset() {
    view::AxisOffsetDialog dialog(
        doc_,
        [this]() -> std::optional<view::TaughtPosition> {
            // The offsets are taken from the reference switch's home only.
            if (doc_.homeMode != 1) {
                doc_.notifier().message(kMsgActivateHomeSwitch);
                return std::nullopt;
            }
            return teachIn(true);
        },
        parent_);
    runAndApply(dialog);
}

void SettingsCommands::magazinePosition() {
    view::MagazineDialog dialog(doc_, [this] { return teachIn(false); }, parent_);
    runAndApply(dialog);
}

void SettingsCommands::laserSettings() {
    view::LaserSettingsDialog dialog(doc_, sendToLaser, parent_);
    runAndApply(dialog);
}

namespace {
// One transaction of the dot pen dialogue on its own port: open, start, take the answers until
// both values were answered or the pen fell silent for a second, close. `finish` sees the
// dialogue's values at the end.
QString dotPenExchange(int port, const std::function<void(machine::DotPenDialogue&)>& start,
                       const std::function<void(const machine::DotPenDialogue&)>& finish = {}) {
    machine::LinePort line;
    machine::LineOpenOptions open;
    open.closeFirst = true;
    open.outBufferSize = machine::kLineOutBufferSize;
    open.rThreshold = machine::kDotPenRThreshold;
    if (!machine::openLinePort(line, port, open)) return QString::fromStdString(messageText(kMsgSystemNotReady));
    machine::DotPenDialogue dialogue(line);
    dialogue.bindTo();
    start(dialogue);
    while (dialogue.state() == 1 || dialogue.state() == 2) {
        if (!line.pollComm(1000)) break;
    }
    if (finish) finish(dialogue);
    if (dialogue.state() == 1 || dialogue.state() == 2) return fromCp1252(machine::kDotPenTransferError);
    return fromCp1252(dialogue.status());
}
}  // namespace

void SettingsCommands::electromarkerSettings() {
    view::ElectromarkerDialog::Actions actions;
    actions.transmit = [](int port, int frequency, int power, bool temporarily) {
        return dotPenExchange(port, [&](machine::DotPenDialogue& d) { d.transmit(frequency, power, temporarily); });
    };
    actions.receive = [](int port, int* frequency, int* power) {
        return dotPenExchange(port, [](machine::DotPenDialogue& d) { d.receive(); },
                              [&](const machine::DotPenDialogue& d) {
                                  if (d.frequencyReadBack() >= 0) *frequency = d.frequencyReadBack();
                                  if (d.powerReadBack() >= 0) *power = d.powerReadBack();
                              });
    };
    actions.tool = [this](bool on) {
        if (machine::switchTool(doc_.comPort, on) < 0) {
            doc_.notifier().message(kMsgSystemNotReady);
            return QString::fromStdString(messageText(kMsgSystemNotReady));
        }
        return QString(on ? "ON" : "OFF");
    };
    view::ElectromarkerDialog dialog(doc_, actions, parent_);
    startDotPenDialog(dialog);
    runAndApply(dialog);
}

void SettingsCommands::startDotPenDialog(view::ElectromarkerDialog& dialog) {
    // The dialog's start-up: look for the pen on every port, name it, then read its values.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<machine::DotPenProbeResult> found;
    {
        machine::LinePort line;
        line.setCommPort(doc_.dotPenPort > 0 ? doc_.dotPenPort : 1);
        found = machine::probeDotPenPort(line);
    }  // the receive below opens the port again
    QApplication::restoreOverrideCursor();
    if (!found) return;  // the dialog keeps its earlier port
    dialog.portList->setCurrentIndex(found->port - 1);
    const std::string identity = found->identity;
    if (identity == machine::kDotPenIdentities[2]) {
        // The pneumatic marker has neither frequency nor power to set.
        for (QSpinBox* field : {dialog.frequency, dialog.power}) {
            field->setMaximum(255);
            field->setValue(255);
            field->setEnabled(false);
        }
        dialog.status->setText(fromCp1252(identity.substr(4)));
        return;
    }
    dialog.receiveButton->click();
    dialog.status->setText(fromCp1252(identity.substr(4)) + ": " + dialog.status->text());
}

std::optional<view::TaughtPosition> SettingsCommands::runDefineHome(bool zAxisInUse) {
    MachineHome home(doc_, zAxisInUse, link_);
    view::DefineHomeDialog dialog(home, parent_);
    // The frame's status bar says what the machine is doing while the dialog waits for it.
    auto* frame = parent_ ? qobject_cast<QMainWindow*>(parent_->window()) : nullptr;
    if (frame)
        QObject::connect(&dialog, &view::DefineHomeDialog::busyChanged, frame, [frame](const QString& text) {
            if (text.isEmpty()) frame->statusBar()->clearMessage();
            else frame->statusBar()->showMessage(text);
        });
    // The dialog opens at once; its reference run goes on while it is shown.
    dialog.startReference();
    const int result = run_(dialog);
    // The positions are known once the machine has answered.
    dialog.waitForMachine();
    if (result != QDialog::Accepted) return std::nullopt;
    return home.positions();
}

std::optional<view::TaughtPosition> SettingsCommands::teachIn(bool zAxisInUse) { return runDefineHome(zAxisInUse); }

void SettingsCommands::defineHome() {
    // F10 opens Define Home with the Z axis not in use.
    runDefineHome(false);
}

void SettingsCommands::mark(const MarkingSetup& setup) {
    machine::MarkingOptions options;
    GuiMarkingRun run(doc_, parent_, run_, options, setup);
    const machine::RunSummary summary = machine::runMarking(doc_, setup.layoutPath.toStdString(), run, options);
    run.showSummary(summary);
}

}  // namespace ferolin::app
