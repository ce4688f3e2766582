#pragma once
// The commands of the "Parameter" menu and the machine commands: Basic setup, Operation Mode,
// Start position, Axis Offset, Magazine position, Laser Settings, Electromarker Settings, Define
// Home and "Mark". Each opens its dialog with the layout's settings and stores them on OK.
#include <QString>
#include <functional>

#include "ferolin/app/ObjectCommands.h"
#include "ferolin/machine/MachineCommands.h"
#include "ferolin/view/MachineDialogs.h"

namespace ferolin::app {

// What "Mark" needs from the frame besides the document.
struct MarkingSetup {
    QString layoutPath;  // empty for a layout never saved
    FileChooser chooseLog;  // asks for the marking log of a layout without a path
    // Saves the layout after every counted piece, so that the advanced counters are on the disk
    // before the next piece; a layout without a file asks where to keep it. False when it was not
    // saved: the run then ends, since the next piece would repeat values after a restart.
    std::function<bool()> saveLayout;
    machine::MachineLink link;  // the ports and timing of the machine (tests hand in simulators)
};

class SettingsCommands {
public:
    SettingsCommands(CTAMBRIXDoc& doc, QWidget* parent, DialogRunner runner, const machine::MachineLink& link = {})
        : doc_(doc), parent_(parent), run_(std::move(runner)), link_(link) {}

    void basicSetup();
    void operationMode();
    void startPosition();
    void axisOffset();
    void magazinePosition();
    void laserSettings();
    void electromarkerSettings();
    void defineHome();
    // The "Mark" command: the marking dialog before every piece until "Required tags" pieces are
    // marked or the operator cancels; each piece's outcome when it went wrong or has notes, and a
    // summary of what was marked at the end.
    void mark(const MarkingSetup& setup);

    // Define Home for a "Teach IN" button: the positions when it was confirmed.
    std::optional<view::TaughtPosition> teachIn(bool zAxisInUse);

private:
    template <typename Dialog>
    void runAndApply(Dialog& dialog);
    void startDotPenDialog(view::ElectromarkerDialog& dialog);
    // Define Home with its reference run started: F10 and the Teach IN buttons.
    std::optional<view::TaughtPosition> runDefineHome(bool zAxisInUse);

    CTAMBRIXDoc& doc_;
    QWidget* parent_;
    DialogRunner run_;
    machine::MachineLink link_;
};

}  // namespace ferolin::app
