#include "ferolin/machine/DefineHome.h"

#include <cmath>
#include <cstdio>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/machine/MachineSettings.h"
#include "ferolin/machine/MachineTypes.h"
#include "ferolin/machine/PlotTransfer.h"

namespace ferolin::machine {
namespace {

// A position reached by adding steps of 0.1 mm carries rounding noise; the limits are meant in
// whole hundredths of a millimetre, so a jog onto the limit itself must not be refused.
constexpr double kLimitTolerance = 1e-6;

bool twoDecimals(int machineType) { return machineType == 34 || machineType == 35; }

}  // namespace

const char* positionFormat(int machineType) { return twoDecimals(machineType) ? "%.2f mm" : "%.1f mm"; }

DefineHome::DefineHome(const CTAMBRIXDoc& doc, Notifier& notifier, const MachineLink& link, bool zAxisInUse)
    : doc_(doc), notifier_(notifier), link_(link), zAxisInUse_(zAxisInUse) {
    positions_ = homePositions();
    rotaryFactor_ = documentRotaryFactor(doc);
}

AxisPositions DefineHome::homePositions() const {
    AxisPositions home;
    if (doc_.homeMode == 1) {
        home.x = doc_.referenceX * 0.1;
        home.y = doc_.referenceY * 0.1;
    }
    return home;
}

double& DefineHome::slot(JogAxis axis) {
    switch (axis) {
        case JogAxis::X: return positions_.x;
        case JogAxis::Y: return positions_.y;
        case JogAxis::Z: return positions_.z;
        default: return positions_.a;
    }
}

double DefineHome::position(JogAxis axis) const { return const_cast<DefineHome*>(this)->slot(axis); }

std::string DefineHome::displayText(JogAxis axis) const {
    const double value = axis == JogAxis::A ? aDisplayFactor_ * positions_.a : position(axis);
    char buf[64];
    std::snprintf(buf, sizeof buf, positionFormat(doc_.machineType), value);
    return buf;
}

double DefineHome::lowerLimit(JogAxis) const { return 0.0; }

double DefineHome::upperLimit(JogAxis axis) const {
    switch (axis) {
        case JogAxis::X: return doc_.workingAreaX * 0.1;
        case JogAxis::Y: return doc_.workingAreaY * 0.1;
        case JogAxis::Z: return doc_.zTravel * 0.1;
        default: return HUGE_VAL;
    }
}

bool DefineHome::axisEnabled(JogAxis axis) const {
    if (axis == JogAxis::Z) return zAxisInUse_;
    if (axis == JogAxis::A) return doc_.operationMode > 0;
    return true;
}

bool DefineHome::stepEnabled(double step) const { return step != kJogSteps[0] || twoDecimals(doc_.machineType); }

void DefineHome::setStep(double step) {
    for (double known : kJogSteps)
        if (step == known) {
            step_ = step;
            return;
        }
    step_ = kJogSteps.back();
}

bool DefineHome::sendStep(JogAxis axis, double signedStep) {
    if (usesTelegramController(doc_)) {
        const std::int32_t steps = telegramJogSteps(axis, signedStep, rotaryFactor_);
        int opened = kOpenOk;
        if (jogTelegram(doc_.comPort, telegramAxis(axis), steps, link_, &opened) == 1) return true;
        reportNotReady(opened, kMsgAttention);
        return false;
    }
    const std::vector<std::string> texts =
        axis == JogAxis::A
            ? rotaryJogTexts(doc_.operationMode, doc_.rotaryDiameter, rotaryAxisAlongX(doc_), signedStep)
            : std::vector<std::string>{lineJogText(axis, signedStep)};
    return lineCommand(doc_.comPort, texts, notifier_, {}, link_);
}

JogOutcome DefineHome::jog(JogAxis axis, int direction) {
    if (!axisEnabled(axis)) return JogOutcome::Disabled;
    const double signedStep = direction < 0 ? -step_ : step_;
    double& at = slot(axis);
    const double next = at + signedStep;
    if (axis != JogAxis::A &&
        (next < lowerLimit(axis) - kLimitTolerance || next > upperLimit(axis) + kLimitTolerance))
        return JogOutcome::OutOfLimits;
    if (usesTelegramController(doc_)) {
        at = next;  // a failed telegram has moved the display already, as the operator knows it
        return sendStep(axis, signedStep) ? JogOutcome::Sent : JogOutcome::Failed;
    }
    if (!sendStep(axis, signedStep)) return JogOutcome::NotReady;
    at = next;
    return JogOutcome::Sent;
}

bool DefineHome::tool(bool on) {
    if (usesTelegramController(doc_)) {
        int opened = kOpenOk;
        if (switchTool(doc_.comPort, on, link_, &opened) == 1) return true;
        reportNotReady(opened, kMsgCaption);
        return false;
    }
    return lineCommand(doc_.comPort, {on ? kLineToolOnText : kLineToolOffText}, notifier_, {}, link_);
}

void DefineHome::reportNotReady(int openResult, int caption) {
    // The operator must learn which port is dead and why, as the reference and the marking run say.
    notifier_.message(kMsgSystemNotReady, " (" + notReadyReason(doc_.comPort, openResult, link_) + ")",
                      MessageIcon::Information, caption);
}

bool DefineHome::reference(const std::function<void(JogAxis)>& atHome) {
    const AxisPositions home = homePositions();
    const auto referenced = [&](int telegramAxisNumber) {
        const JogAxis axis = telegramAxisNumber == 0 ? JogAxis::X : JogAxis::Y;
        slot(axis) = axis == JogAxis::X ? home.x : home.y;
        if (atHome) atHome(axis);
    };
    if (!referenceCommand(doc_, notifier_, link_, referenced)) return false;
    // The machine stands at its home again: the display must not keep the positions jogged to.
    positions_ = homePositions();
    return true;
}

std::string DefineHome::refusalText(JogAxis axis, JogOutcome outcome) const {
    const std::string name(1, jogAxisLetter(axis));
    char range[96];
    switch (outcome) {
        case JogOutcome::OutOfLimits:
            std::snprintf(range, sizeof range, "%s not moved: the step would leave its travel (%.1f to %.1f mm)",
                          name.c_str(), lowerLimit(axis), upperLimit(axis));
            return range;
        case JogOutcome::NotReady:
        case JogOutcome::Failed: return name + " not moved: the machine did not answer on port " + std::to_string(doc_.comPort);
        case JogOutcome::Disabled: return name + " is not in use";
        case JogOutcome::Sent: break;
    }
    return {};
}

bool DefineHome::feeder(int position) {
    if (usesTelegramController(doc_)) return false;  // the telegram controller has no tag feeder
    return lineCommand(doc_.comPort, magazineTexts(doc_.magazinePositions, position), notifier_, {}, link_);
}

void teachStartPosition(CTAMBRIXDoc& doc, const AxisPositions& taught) {
    doc.startX = taught.x;
    doc.startY = taught.y;
    doc.startZ = taught.z;
}

bool teachReferenceOffset(const CTAMBRIXDoc& doc, const AxisPositions& taught, Notifier& notifier,
                          AxisPositions& offsets) {
    if (doc.homeMode != 1) {
        notifier.message(kMsgActivateHomeSwitch, {}, MessageIcon::Information, kMsgCaption);
        return false;
    }
    offsets = taught;
    return true;
}

void teachMagazinePosition(CTAMBRIXDoc& doc, int index, const AxisPositions& taught) {
    if (index < 0 || index >= static_cast<int>(doc.magazinePositions.size())) return;
    doc.magazinePositions[static_cast<std::size_t>(index)] = taught.z;
}

}  // namespace ferolin::machine
