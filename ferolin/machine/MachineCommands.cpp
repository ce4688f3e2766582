#include "ferolin/machine/MachineCommands.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/machine/MachineSettings.h"
#include "ferolin/machine/MachineTypes.h"
#include "ferolin/machine/TelegramProtocol.h"

namespace ferolin::machine {
namespace {

constexpr std::uint8_t kBankOutputs = 2;   // output 0 of bank 2 is cleared by the initialisation
constexpr std::uint8_t kBankTool = 1;      // output 0 of bank 1 is the marking tool
constexpr std::uint8_t kBankGlobal = 2;    // speeds and response time
constexpr std::uint8_t kResponseTimeType = 7;
constexpr std::int32_t kRotaryResetValue = 65535;

// Truncation toward zero into the 32-bit operand, with values beyond it held at its ends.
std::int32_t truncToInt32(double value) {
    if (!(value == value)) return 0;  // NaN
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

std::string format(const char* pattern, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

struct OpenTelegram {
    TelegramPort port;
    bool answered = false;
    int openResult = kOpenOk;
};

// Opens a fresh telegram port on the controller's number and asks for the version.
OpenTelegram openAndIdentify(int comPort, const MachineLink& link) {
    OpenTelegram open{TelegramPort(link.timingOrDefault(), &link.portMapOrDefault())};
    open.openResult = open.port.openForTelegramUse(comPort);
    open.answered = readFirmwareVersion(open.port) != -1;
    return open;
}

void send(TelegramPort& port, const TelegramStep& step) {
    port.sendTelegram(step.command, step.type, step.motor, step.operand);
}

// Polls the reference state of an axis while it answers 0. −1 (no answer) ends the poll as any
// other non-zero answer does, so a controller answering 0 is searching: a slow search is waited
// for, and only one that answers 0 beyond the stand-still limit is given up.
bool pollReferenceState(TelegramPort& port, std::uint8_t axis, const MachineLink& link) {
    MillisecondClock& clock = link.clockOrDefault();
    const SerialTiming& timing = link.timingOrDefault();
    const std::int64_t start = clock.nowMs();
    for (;;) {
        if (port.sendTelegram(kCmdGetAxisParameter, kAxisParamReferenceState, axis, 0) != 0) return true;
        if (clock.nowMs() - start >= timing.standStillLimit) return false;
        clock.sleepMs(timing.pollPause);
    }
}

}  // namespace

std::string notReadyReason(int comPort, int openResult, const MachineLink& link) {
    const std::string port = "port " + std::to_string(comPort);
    if (openResult == kOpenBadPortNumber) return port + " does not exist";
    const std::optional<std::string> device = link.portMapOrDefault().devicePath(comPort);
    if (!device) return port + " leads to no device";
    const std::string where = port + " (" + *device + ")";
    return openResult != kOpenOk ? where + " cannot be opened" : "no controller answers on " + where;
}

ControllerWords controllerWords(int positioningSpeed, int processingSpeed, int responseTimeMs) {
    return {positioningSpeed * 9, processingSpeed * 9, responseTimeMs};
}

void fillControllerWords(TelegramPort& port, const ControllerWords& words) {
    port.positioningSpeedWord = words.positioningSpeed;
    port.processingSpeedWord = words.processingSpeed;
    port.responseTimeWord = words.responseTime;
}

ControllerWords documentControllerWords(const CTAMBRIXDoc& doc) {
    return controllerWords(doc.positioningSpeed, doc.processingSpeed, doc.responseTime);
}

std::int32_t readFirmwareVersion(TelegramPort& port) {
    port.firmwareVersion = port.sendTelegram(kCmdFirmwareVersion, 0, 0, 0);
    return port.firmwareVersion;
}

std::vector<TelegramStep> initControllerSequence(int rotary, const ControllerWords& words) {
    std::vector<std::uint8_t> axes = {0, 1};
    if (rotary > 0) axes.push_back(2);
    const std::vector<std::uint8_t> xy = {0, 1};
    std::vector<TelegramStep> steps;
    auto parameter = [&steps](const std::vector<std::uint8_t>& which, std::uint8_t number, std::int32_t value) {
        for (std::uint8_t axis : which) steps.push_back({kCmdSetAxisParameter, number, axis, value});
    };
    steps.push_back({kCmdSetOutput, 0, kBankOutputs, 0});
    parameter(axes, 6, 750);
    parameter(axes, 7, 750);
    parameter(xy, 140, 4);
    parameter(axes, 153, 6);
    parameter(axes, 154, 6);
    parameter(axes, 4, 1000);
    parameter(axes, 5, 1000);
    parameter(xy, 12, 1);
    parameter(xy, 13, 1);
    parameter(xy, 194, 0);
    parameter(xy, 195, 1);
    steps.push_back({kCmdSetGlobalParameter, 1, kBankGlobal, words.processingSpeed});
    steps.push_back({kCmdSetGlobalParameter, 0, kBankGlobal, words.positioningSpeed});
    steps.push_back({kCmdPathQueue, kResponseTimeType, kBankGlobal, words.responseTime});
    return steps;
}

void initController(TelegramPort& port, int rotary) {
    const ControllerWords words{port.positioningSpeedWord, port.processingSpeedWord, port.responseTimeWord};
    for (const TelegramStep& step : initControllerSequence(rotary, words)) send(port, step);
}

bool referenceRun(TelegramPort& port, const MachineLink& link, const AxisReferenced& atReference) {
    port.sendTelegram(kCmdReferenceSearch, 0, 1, 0);
    const bool yFound = pollReferenceState(port, 1, link);
    if (yFound && atReference) atReference(1);
    port.sendTelegram(kCmdReferenceSearch, 0, 0, 0);
    const bool xFound = pollReferenceState(port, 0, link);
    if (xFound && atReference) atReference(0);
    const bool ok = xFound && yFound;
    link.clockOrDefault().sleepMs(link.timingOrDefault().referenceSettleDelay);
    port.sendTelegram(kCmdStopAxis, 0, 0, 0);
    port.sendTelegram(kCmdStopAxis, 0, 1, 0);
    return ok;
}

int jogTelegram(int comPort, int axis, std::int32_t steps, const MachineLink& link, int* openResult) {
    OpenTelegram open = openAndIdentify(comPort, link);
    if (openResult) *openResult = open.openResult;
    if (open.answered)
        open.port.sendTelegram(kCmdMoveAxis, 1, static_cast<std::uint8_t>(axis), steps);
    open.port.closeTelegramPort();
    return open.answered ? 1 : -1;
}

int switchTool(int comPort, bool on, const MachineLink& link, int* openResult) {
    OpenTelegram open = openAndIdentify(comPort, link);
    if (openResult) *openResult = open.openResult;
    if (open.answered) {
        TelegramPort& port = open.port;
        port.sendTelegram(kCmdSetOutput, 0, kBankTool, on ? 1 : 0);
        port.sendPlotTelegram(kCmdPathQueue, on ? kQueueToolDown : kQueueToolUp, kPathQueueMotor, 0, 0);
        port.sendPlotTelegram(kCmdPathQueue, kQueueFirstMove, kPathQueueMotor, 0, 0);
        // Until the queue holds 20 or fewer entries; a missing answer (−1) ends the wait, a
        // controller that answers is waited for up to the stand-still limit.
        MillisecondClock& waitClock = link.clockOrDefault();
        const std::int64_t start = waitClock.nowMs();
        for (;;) {
            int count = port.sendPlotTelegram(kCmdPathQueue, kQueueQuery, kPathQueueMotor, 0, 0);
            if (count <= kQueueHighWater) break;
            if (waitClock.nowMs() - start >= link.timingOrDefault().standStillLimit) break;
        }
        port.sendPlotTelegram(kCmdPathQueue, kQueueRunMark, kPathQueueMotor, 0, 0);
        port.sendPlotTelegram(kCmdPathQueue, kQueueRunMarkEnd, kPathQueueMotor, 0, 0);
    }
    open.port.closeTelegramPort();
    return open.answered ? 1 : -1;
}

bool referenceCommand(const CTAMBRIXDoc& doc, Notifier& notifier, const MachineLink& link,
                      const AxisReferenced& atReference) {
    if (usesTelegramController(doc)) {
        OpenTelegram open = openAndIdentify(doc.comPort, link);
        bool referenced = false;
        if (open.answered) {
            TelegramPort& port = open.port;
            fillControllerWords(port, documentControllerWords(doc));
            initController(port, doc.operationMode);
            // A search that never ends leaves the machine without its home: that is a failure,
            // not a reference run.
            referenced = referenceRun(port, link, atReference);
            if (!referenced) notifier.message(kMsgHandlingAborted, " (the reference search did not end)");
            if (doc.operationMode > 0) {
                port.sendTelegram(kCmdStopAxis, 0, 2, 0);
                for (std::uint8_t parameter : {std::uint8_t{128}, std::uint8_t{1}, std::uint8_t{0}})
                    port.sendTelegram(kCmdSetAxisParameter, parameter, 2, kRotaryResetValue);
            }
        } else {
            notifier.message(kMsgSystemNotReady, " (" + notReadyReason(doc.comPort, open.openResult, link) + ")",
                             MessageIcon::Information, kMsgCaption);
        }
        open.port.closeTelegramPort();
        return open.answered && referenced;
    }
    LineCommandOptions options;
    options.raiseDtr = false;
    options.outBufferSize = kLineOutBufferSize;
    return lineCommand(doc.comPort, lineReferenceTexts(doc.homeMode, doc.operationMode), notifier, options, link);
}

char jogAxisLetter(JogAxis axis) {
    switch (axis) {
        case JogAxis::X: return 'X';
        case JogAxis::Y: return 'Y';
        case JogAxis::Z: return 'Z';
        default: return 'A';
    }
}

int telegramAxis(JogAxis axis) {
    switch (axis) {
        case JogAxis::X: return 0;
        case JogAxis::Y: return 1;
        default: return 2;
    }
}

std::int32_t telegramJogSteps(JogAxis axis, double signedStepMm, double rotaryFactor) {
    switch (axis) {
        case JogAxis::X:
        case JogAxis::Z: return truncToInt32(signedStepMm * kPlotUnitsPerMm * kStepsPerPlotUnit);
        case JogAxis::Y: return truncToInt32(-signedStepMm * kPlotUnitsPerMm * kStepsPerPlotUnit);
        default: return truncToInt32(-signedStepMm * kPlotUnitsPerMm * rotaryFactor);
    }
}

std::string lineJogText(JogAxis axis, double signedStepMm) {
    const double hundredths = signedStepMm * 100.0;
    switch (axis) {
        case JogAxis::X: return format("B0;X%.0f;", hundredths);
        case JogAxis::Y: return format("B0;Y%.0f;", hundredths);
        default: return format("Z%.0f;", hundredths);
    }
}

std::string operatingModeText(int operationMode) {
    switch (operationMode) {
        case 1: return "B1;";
        case 2: return "B2;";
        default: return "B0;";
    }
}

std::vector<std::string> rotaryJogTexts(int operationMode, double rotaryDiameter, bool alongX, double signedStepMm) {
    std::vector<std::string> texts;
    if (operationMode == 1 || operationMode == 2) texts.push_back(operatingModeText(operationMode));
    texts.push_back(format("TA%.0f;", rotaryDiameter));
    texts.push_back(format(alongX ? "X%.0f;B0;" : "Y%.0f;B0;", signedStepMm * 100.0));
    return texts;
}

std::vector<std::string> lineReferenceTexts(int homeMode, int operationMode) {
    std::vector<std::string> texts;
    if (homeMode == 1) texts.emplace_back(kLineReferenceText);
    texts.push_back(operatingModeText(operationMode));
    return texts;
}

std::string magazineText(int index, double positionMm) {
    char buf[48];
    const char* letters = index >= 0 && index < 5 ? kMagazineLetters[static_cast<std::size_t>(index)] : "MB";
    std::snprintf(buf, sizeof buf, "%s%d;", letters, truncToInt32(positionMm * 100.0));
    return buf;
}

std::string tagFeederText(int feederPosition) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d%s", "WT", feederPosition, ";");
    return buf;
}

std::vector<std::string> magazineTexts(const std::array<double, 5>& positionsMm, int feederPosition) {
    std::vector<std::string> texts = {kLineMagazineBlockText};
    for (int i = 0; i < 5; ++i) texts.push_back(magazineText(i, positionsMm[static_cast<std::size_t>(i)]));
    texts.push_back(tagFeederText(feederPosition));
    return texts;
}

bool lineCommand(int comPort, const std::vector<std::string>& texts, Notifier& notifier,
                 const LineCommandOptions& options, const MachineLink& link) {
    LinePort line(&link.portMapOrDefault());
    LineOpenOptions open;
    open.outBufferSize = options.outBufferSize;
    open.rThreshold = kLineRThreshold;
    open.raiseDtr = options.raiseDtr;
    if (!openLinePort(line, comPort, open)) {
        notifier.message(kMsgSystemNotReady, " (" + line.lastError() + ")", MessageIcon::Information, kMsgAttention);
        return false;
    }
    bool written = false;
    if (lineSystemReady(line, notifier)) {
        written = true;
        for (const std::string& text : texts) written = line.setOutput(text) && written;
    }
    if (options.raiseDtr) line.setDTREnable(false);
    line.setPortOpen(false);
    return written;
}

}  // namespace ferolin::machine
