#pragma once
// The logic of the Define Home dialog (F10) and of the "Teach IN" buttons, for the dialogs to
// call: positions per axis in millimetres, limits from the working area, the four step sizes, the
// display format, and the jog rules (a jog that would leave the limits sends nothing).
#include <array>
#include <functional>
#include <string>

#include "ferolin/machine/MachineCommands.h"

namespace ferolin::machine {

inline constexpr std::array<double, 4> kJogSteps = {0.02, 0.1, 1.0, 10.0};
inline constexpr double kInitialJogStep = 1.0;

enum class JogOutcome {
    Sent,         // the position changed and the step went to the machine
    OutOfLimits,  // the new position would leave the limits: nothing happened
    NotReady,     // the line controller was not ready: nothing was sent, the position is kept
    Failed,       // the telegram controller did not answer (5002 shown); the position changed
    Disabled,     // the axis' buttons are disabled (Z not in use, A outside a rotary mode)
};

// Display format of positions: two decimals for the machine types 34 and 35, else one.
const char* positionFormat(int machineType);

struct AxisPositions {
    double x = 0, y = 0, z = 0, a = 0;  // millimetres
};

class DefineHome {
public:
    // `zAxisInUse` is given by the caller (the F10 command opens the dialog with the Z axis not in
    // use). Positions start at 0 with a free home, at the reference position with the switch home.
    DefineHome(const CTAMBRIXDoc& doc, Notifier& notifier, const MachineLink& link = {}, bool zAxisInUse = false);

    // The dialog opening: runs the Reference command at once.
    bool open() { return reference(); }

    double position(JogAxis axis) const;
    AxisPositions positions() const { return positions_; }
    std::string displayText(JogAxis axis) const;  // "12.3 mm"; A shows factor × position
    double lowerLimit(JogAxis axis) const;
    double upperLimit(JogAxis axis) const;        // working area (Z travel) × 0.1 mm
    bool axisEnabled(JogAxis axis) const;
    bool stepEnabled(double step) const;          // 0.02 mm only for the machine types 34 and 35

    double step() const { return step_; }
    // One of the four steps; any other value becomes 10.0 mm.
    void setStep(double step);
    double rotaryFactor() const { return rotaryFactor_; }

    // PLUS (direction +1) or MINUS (−1) on one axis.
    JogOutcome jog(JogAxis axis, int direction);
    // Why a jog did not move the axis, for the operator ("X not moved: the step would leave its
    // travel (0.0 to 600.0 mm)"); empty for a jog that was sent.
    std::string refusalText(JogAxis axis, JogOutcome outcome) const;
    bool tool(bool on);            // ON / OFF
    // Reference; the positions are the home positions again. With the telegram controller each
    // axis takes its home position as soon as it has found its reference, and `atHome` hears of
    // it (on the thread the reference runs on), so a window can show it while the other searches.
    bool reference(const std::function<void(JogAxis)>& atHome = {});
    bool feeder(int position);     // Clamp (2) / Removal (3) / Ejector (4) position: line controller only

private:
    AxisPositions homePositions() const;  // 0 with a free home, the reference position with the switch
    double& slot(JogAxis axis);
    bool sendStep(JogAxis axis, double signedStep);
    void reportNotReady(int openResult, int caption);

    const CTAMBRIXDoc& doc_;
    Notifier& notifier_;
    MachineLink link_;
    bool zAxisInUse_;
    AxisPositions positions_;
    double step_ = kInitialJogStep;
    double rotaryFactor_ = 1.0;
    double aDisplayFactor_ = 1.0;
};

// ---- Teach IN: the Define Home dialog's positions, confirmed with OK, become field values ----

// The start position dialog takes X, Y and Z.
void teachStartPosition(CTAMBRIXDoc& doc, const AxisPositions& taught);
// The "Referenzposition Offset" dialog takes X, Y, Z and A, but only with the reference-switch
// home; otherwise 5007 and false, the offsets unchanged.
bool teachReferenceOffset(const CTAMBRIXDoc& doc, const AxisPositions& taught, Notifier& notifier,
                          AxisPositions& offsets);
// The magazine dialog takes the Z position into the magazine field.
void teachMagazinePosition(CTAMBRIXDoc& doc, int index, const AxisPositions& taught);

}  // namespace ferolin::machine
