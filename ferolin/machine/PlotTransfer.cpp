/*
 * Turns one plot file into path-queue telegrams for the controller. transferPlotFile builds a
 * fresh Transfer, whose run opens the port, checks for a firmware answer, initialises the
 * controller and references it when either axis reports unreferenced, sends the start entries,
 * moves to the rotary start when in rotary mode, streams the file's PA, PU and PD commands, and
 * ends with run-mark entries and a reference run. Every paced entry first waits for room through
 * waitQueue; once aborted_ is set every wait returns false at once, so the run falls through to
 * finishAfterAbort. The free functions convert plot points to step operands and back and find the
 * path's end.
 */
#include "ferolin/machine/PlotTransfer.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/machine/TelegramProtocol.h"
#include "support/AtomicFile.h"

namespace ferolin::machine {
namespace {

constexpr double kPi = 3.14159265;     // as the rotary plate height is computed
// straightOperands subtracts this and negates, so plot Y 2000 gives step 0 and Y 2100 gives
// trunc(100 × −1.819) = −181.
constexpr std::int64_t kPlotYOrigin = 2000;  // plot units: the machine's Y zero lies 50 mm up
// Rotary Y operands are counted down from this value, and both the rotary start and the end of a
// rotary run move Y to it.
constexpr std::int32_t kRotaryTop = 65535;
constexpr int kNumberLimit = 10;        // characters of one number in the plot file

// trunc() into a 64-bit integer; values far beyond any operand are held at ±2^40.
std::int64_t truncate(double value) {
    constexpr double kLimit = 1099511627776.0;
    // NaN is the only value unequal to itself; it becomes 0 instead of reaching an undefined cast.
    if (!(value == value)) return 0;
    // Clamping before the cast also catches the infinities, whose conversion to an integer would
    // be undefined.
    if (value > kLimit) return static_cast<std::int64_t>(kLimit);
    if (value < -kLimit) return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(std::trunc(value));
}

// The 32-bit value is still cut to its low 16 bits when sent.
std::int32_t clamp32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Up to ten characters of a decimal number ended by `end` (consumed when it comes within them),
// read as atoi would: optional blanks and sign, then digits; anything else ends the number.
std::int64_t readNumber(std::string_view text, std::size_t& at, char end) {
    // Example: "123,45;" with at 0 and end ',' takes '1', '2', '3' (length 3), then consumes ','
    // and leaves at on '4'. Without the end within ten characters, at moves ten on and the next
    // field starts right there.
    const std::size_t begin = at;
    std::size_t length = 0;
    for (int taken = 0; taken < kNumberLimit && at < text.size(); ++taken) {
        if (text[at++] == end) break;
        length = at - begin;
    }
    const std::string_view field = text.substr(begin, length);
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    // Only one sign is taken; a second sign or any other character leaves the value at 0.
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    std::int64_t value = 0;
    // Digits stop at the first other character, so "12.5" reads 12; ten characters at most keep
    // the value below 10^10, well inside 64 bits.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

PathPosition plotPosition(std::int64_t plotX, std::int64_t plotY) {
    // At 0.025 mm per plot unit, X 400 becomes 10 mm and Y 2000 becomes 50 mm.
    return {static_cast<double>(plotX) / kPlotUnitsPerMm, static_cast<double>(plotY) / kPlotUnitsPerMm};
}

class Transfer {
public:
    // port_ is built from timing_, which works only because timing_ is declared before it; start_
    // is taken here, so elapsed time includes opening the port.
    Transfer(const TransferSettings& settings, const TransferControl& control)
        : settings_(settings),
          control_(control),
          clock_(control.link.clockOrDefault()),
          timing_(control.link.timingOrDefault()),
          port_(timing_, &control.link.portMapOrDefault()),
          start_(clock_.nowMs()) {}

    TransferResult run(const std::filesystem::path& plotFile);

private:
    bool rotary() const { return settings_.operationMode > 0; }
    bool stopRequested() const { return control_.stop && control_.stop->load(); }

    // Only the count and the time are filled here; queue depth, file offset, target and sent
    // position are kept current in progress_ by the callers.
    void report() {
        if (!control_.progress) return;
        progress_.entriesSent = result_.entriesSent;
        progress_.elapsedMs = clock_.nowMs() - start_;
        control_.progress(progress_);
    }

    // Only the first reason is kept, so a later timeout cannot hide the cause that ended the run.
    void abort(std::string reason) {
        if (aborted_) return;
        aborted_ = true;
        result_.reason = std::move(reason);
    }

    // Asks the queue count until it is at most `limit`. A long move keeps the count where it is
    // while the controller goes on answering: that is waited for. Only a line that stays silent
    // for the no-progress limit, or a count that does not change for the stand-still limit,
    // aborts the run.
    bool waitQueue(int limit) {
        if (aborted_) return false;
        std::int64_t lastAnswer = clock_.nowMs();
        std::int64_t lastChange = lastAnswer;
        // −2 is no possible answer, so the first real answer always counts as a change.
        int lastCount = -2;
        for (;;) {
            const int count = port_.sendPlotTelegram(kCmdPathQueue, kQueueQuery, kPathQueueMotor, 0, 0);
            progress_.queueDepth = count;
            // A negative answer (no reply) never satisfies the limit, however low the limit is.
            if (count >= 0 && count <= limit) {
                report();
                return true;
            }
            const std::int64_t now = clock_.nowMs();
            // Only real answers refresh the silence and stand-still clocks; a silent line lets
            // noProgressLimit run out.
            if (count >= 0) {
                lastAnswer = now;
                if (count != lastCount) lastChange = now;
                lastCount = count;
            }
            report();  // also while nothing moves: the operator sees the time run
            if (now - lastAnswer >= timing_.noProgressLimit) {
                abort("the controller stopped answering");
                return false;
            }
            // Example: with limit 20 and the controller answering 25 again and again, lastAnswer
            // keeps moving but lastChange does not, so this limit ends the run.
            if (now - lastChange >= timing_.standStillLimit) {
                abort("the controller's path queue stood still at " + std::to_string(lastCount) + " entries");
                return false;
            }
            clock_.sleepMs(timing_.pollPause);
        }
    }
    bool drain() { return waitQueue(0); }

    // Polls the end of a positioning move of one axis until it answers 1; "not yet" answers keep
    // the wait alive, as in waitQueue.
    bool pollPosition(std::uint8_t axis, std::int32_t operand) {
        // The answer is only 0 or 1, so stand-still is measured from the start of the poll, not
        // from a change.
        if (aborted_) return false;
        const std::int64_t start = clock_.nowMs();
        std::int64_t lastAnswer = start;
        for (;;) {
            const std::int32_t reached = port_.sendTelegram(kCmdGetAxisParameter, kAxisParamPositionReached, axis, operand);
            if (reached == 1) return true;
            const std::int64_t now = clock_.nowMs();
            if (reached >= 0) lastAnswer = now;
            if (now - lastAnswer >= timing_.noProgressLimit) {
                abort("the controller stopped answering while axis " + std::to_string(axis) + " moved");
                return false;
            }
            if (now - start >= timing_.standStillLimit) {
                abort("axis " + std::to_string(axis) + " did not report the end of its move");
                return false;
            }
            clock_.sleepMs(timing_.pollPause);
        }
    }

    // One path-queue entry; moves and pen changes wait for room in the queue first.
    bool entry(std::uint8_t type, std::int64_t x = 0, std::int64_t y = 0) {
        // Only these types wait for room (at most kQueueHighWater waiting) and count in
        // entriesSent; start, end, mode and first-move entries go straight out and their answer is
        // not read.
        const bool paced = type == kQueueMove || type == kQueueToolUp || type == kQueueToolDown;
        if (paced && !waitQueue(kQueueHighWater)) return false;
        // Operands go out as their low 16 bits: −181 is sent as 65355, which plotPointOfOperands
        // reads back as −181.
        port_.sendPlotTelegram(kCmdPathQueue, type, kPathQueueMotor, static_cast<std::int32_t>(x & 0xFFFF),
                               static_cast<std::int32_t>(y & 0xFFFF));
        if (paced) {
            ++result_.entriesSent;
            report();
        }
        return true;
    }

    bool move(std::int64_t x, std::int64_t y) {
        if (!entry(kQueueMove, x, y)) return false;
        // The first-move entry follows only the first move of a run; rotaryStart sets
        // firstMoveDone_, so streaming after it sends none.
        if (!firstMoveDone_) entry(kQueueFirstMove);
        firstMoveDone_ = true;
        return true;
    }

    bool rotaryStart();
    bool streamFile(std::string_view text);
    void finishAfterAbort();

    TransferSettings settings_;
    const TransferControl& control_;
    MillisecondClock& clock_;
    const SerialTiming& timing_;
    TelegramPort port_;
    std::int64_t start_;
    TransferProgress progress_;
    TransferResult result_;
    bool aborted_ = false;
    bool stopped_ = false;
    bool firstMoveDone_ = false;
    std::int64_t x_ = 0, y_ = 0;
};

// Moves to the start position, waits until the queue is empty and axes 0 and 1 report their
// position, then switches the queue mode to 0,2, sets parameters 1 and 0 of axis 2 to the top
// value, and moves Y there, waiting for axis 2.
bool Transfer::rotaryStart() {
    const PathOperands start = rotaryStartOperands(settings_.startX, settings_.startY);
    x_ = start.x;
    y_ = start.y;
    if (!entry(kQueueMove, x_, y_)) return false;
    entry(kQueueFirstMove);
    if (!drain() || !pollPosition(0, 0) || !pollPosition(1, 0)) return false;
    entry(kQueueMode, 0, 2);
    y_ = kRotaryTop;
    port_.sendTelegram(kCmdSetAxisParameter, 1, 2, kRotaryTop);
    port_.sendTelegram(kCmdSetAxisParameter, 0, 2, kRotaryTop);
    if (!entry(kQueueMove, x_, kRotaryTop)) return false;
    firstMoveDone_ = true;
    return drain() && pollPosition(2, kRotaryTop);
}

bool Transfer::streamFile(std::string_view text) {
    // The same factor as documentRotaryFactor; it is used only when rotary() holds.
    const double f = rotaryFactor(settings_.rotaryDiameter * 0.01);
    progress_.fileSize = text.size();
    // The target is the end of the whole file, found before streaming, so a stopped piece shows
    // how far its sent position got short of it.
    progress_.target = result_.target = pathEnd(text);
    report();
    std::size_t at = 0;
    while (at < text.size()) {
        // The flag is checked before each character, so the file is left between commands, never
        // inside one.
        if (stopRequested()) {
            stopped_ = true;
            break;
        }
        const char c = text[at++];
        progress_.fileOffset = at;
        // Only a 'P' followed by another character matters; every other character, and P with a
        // letter other than A, U or D, is passed over.
        if (c != 'P' || at >= text.size()) continue;
        const char next = text[at++];
        if (next == 'A') {
            const std::int64_t plotX = readNumber(text, at, ',');
            const std::int64_t plotY = readNumber(text, at, ';');
            const PathOperands o = rotary() ? rotaryOperands(plotX, plotY, f) : straightOperands(plotX, plotY);
            x_ = o.x;
            y_ = o.y;
            if (!move(x_, y_)) return false;
            // The shown position advances only after its move entry was sent.
            progress_.sent = result_.sent = plotPosition(plotX, plotY);
        } else if (next == 'U') {
            if (!entry(kQueueToolUp)) return false;
        } else if (next == 'D') {
            if (!entry(kQueueToolDown)) return false;
        }
    }
    // A stopped run lifts the tool before the machine drains and goes home.
    if (stopped_ && !entry(kQueueToolUp)) return false;
    // Waiting for an empty queue makes Completed mean the machine has done every entry, not only
    // received it.
    return drain();
}

void Transfer::finishAfterAbort() {
    // The controller may still listen even if it does not answer: lift the tool and end the run,
    // without waiting for anything.
    port_.sendPlotTelegram(kCmdPathQueue, kQueueToolUp, kPathQueueMotor, 0, 0);
    port_.sendPlotTelegram(kCmdPathQueue, kQueueRunMark, kPathQueueMotor, 0, 0);
    port_.sendPlotTelegram(kCmdPathQueue, kQueueRunMarkEnd, kPathQueueMotor, 0, 0);
}

TransferResult Transfer::run(const std::filesystem::path& plotFile) {
    // The open result is used only to explain a NotReady outcome.
    const int opened = port_.openForTelegramUse(settings_.comPort);
    fillControllerWords(port_, settings_.words);
    // −1 is the answer of no reply; the port is closed and nothing was sent.
    if (readFirmwareVersion(port_) == -1) {
        port_.closeTelegramPort();
        result_.outcome = TransferOutcome::NotReady;
        // Which port, and why: the operator has to know where to look.
        result_.reason = notReadyReason(settings_.comPort, opened, control_.link);
        return result_;
    }
    initController(port_, settings_.operationMode);
    const std::int32_t referencedX = port_.sendTelegram(kCmdGetAxisParameter, kAxisParamReferenceState, 0, 0);
    const std::int32_t referencedY = port_.sendTelegram(kCmdGetAxisParameter, kAxisParamReferenceState, 1, 0);
    // A reference run starts only when an axis reports 0; if it does not end, the start entries
    // below are skipped.
    if ((referencedX == 0 || referencedY == 0) && !referenceRun(port_, control_.link))
        abort("the reference search did not end");

    std::string text;
    std::string readError;
    // The file is read after the controller is set up, so an unreadable file still costs only the
    // start entries.
    const bool haveFile = readWholeFile(plotFile, text, &readError);

    if (!aborted_) {
        entry(kQueueRunMark);
        entry(kQueueRunMarkEnd);
        entry(kQueueToolUp);
        entry(kQueueMode, 0, 1);
    }
    if (!aborted_ && rotary()) rotaryStart();
    // NoPlotFile returns without end entries or a reference run.
    if (!aborted_ && !haveFile) {
        port_.closeTelegramPort();
        result_.outcome = TransferOutcome::NoPlotFile;
        result_.reason = readError;
        return result_;
    }
    if (!aborted_) streamFile(text);
    // A rotary run lifts the tool and brings Y back to the top, keeping the last X.
    if (!aborted_ && rotary()) {
        entry(kQueueToolUp);
        y_ = kRotaryTop;
        if (!aborted_) move(x_, kRotaryTop);
    }
    if (aborted_) {
        finishAfterAbort();
        port_.closeTelegramPort();
        result_.outcome = TransferOutcome::Aborted;
        return result_;
    }
    // Stopped and completed runs end alike; stopped_ only picks the outcome.
    entry(kQueueRunMark);
    entry(kQueueRunMarkEnd);
    referenceRun(port_, control_.link);
    port_.closeTelegramPort();
    result_.outcome = stopped_ ? TransferOutcome::Stopped : TransferOutcome::Completed;
    return result_;
}

}  // namespace

PathOperands straightOperands(std::int64_t plotX, std::int64_t plotY) {
    // Example: X 100, Y 2100 gives x = trunc(181.9) = 181 and y = −181.
    return {clamp32(truncate(static_cast<double>(plotX) * kStepsPerPlotUnit)),
            clamp32(truncate(static_cast<double>(plotY - kPlotYOrigin) * -kStepsPerPlotUnit))};
}

PathOperands rotaryOperands(std::int64_t plotX, std::int64_t plotY, double factor) {
    // Y is truncated to steps before the factor is applied, then counted down from the top: with
    // factor 1, Y 100 gives 181 steps and y = 65354.
    const std::int64_t steps = truncate(static_cast<double>(plotY) * kStepsPerPlotUnit);
    return {clamp32(truncate(static_cast<double>(plotX) * kStepsPerPlotUnit)),
            clamp32(kRotaryTop - truncate(static_cast<double>(steps) * factor))};
}

PlotPointF plotPointOfOperands(std::int32_t x, std::int32_t y, bool rotary, double factor) {
    // X is read as signed 16 bits, as the controller holds it, so operands beyond ±32767 wrap.
    const auto sx = static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(x & 0xFFFF)));
    PlotPointF p;
    p.x = sx / kStepsPerPlotUnit;
    if (rotary) {
        const auto down = static_cast<double>(kRotaryTop - static_cast<std::uint16_t>(y & 0xFFFF));
        // A factor of 0 or less is read as 1, so the division never fails.
        p.y = down / (factor > 0 ? factor : 1.0) / kStepsPerPlotUnit;
    } else {
        const auto sy = static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(y & 0xFFFF)));
        p.y = static_cast<double>(kPlotYOrigin) - sy / kStepsPerPlotUnit;
    }
    return p;
}

PathOperands rotaryStartOperands(double startXmm, double startYmm) {
    // Millimetres become plot units, then steps as in straightOperands; Y 50 mm gives 2000 − 2000
    // = 0 steps.
    const std::int64_t y = truncate(startYmm * kPlotUnitsPerMm - static_cast<double>(kPlotYOrigin));
    return {clamp32(truncate(startXmm * kPlotUnitsPerMm * kStepsPerPlotUnit)),
            clamp32(truncate(static_cast<double>(y) * -kStepsPerPlotUnit))};
}

double rotaryFactor(double diameter, double stepsPerUnit) {
    const double circumference = kPi * diameter;
    if (!(circumference > 0)) return 1.0;
    // Example: diameter 100 gives 1.819 × 4000 ÷ 314.159265 × 0.1 ≈ 2.316; a NaN diameter also
    // yields 1.0 because the comparison above fails.
    return stepsPerUnit * 4000.0 / circumference * 0.1;
}

double documentRotaryFactor(const CTAMBRIXDoc& doc) { return rotaryFactor(doc.rotaryDiameter * 0.01); }

TransferSettings documentTransferSettings(const CTAMBRIXDoc& doc) {
    TransferSettings s;
    s.comPort = doc.comPort;
    s.operationMode = doc.operationMode;
    s.rotaryDiameter = doc.rotaryDiameter;
    s.startX = doc.startX;
    s.startY = doc.startY;
    s.words = documentControllerWords(doc);
    return s;
}

const char* transferOutcomeName(TransferOutcome outcome) {
    switch (outcome) {
        case TransferOutcome::Completed: return "completed";
        case TransferOutcome::Stopped: return "stopped";
        case TransferOutcome::Aborted: return "aborted";
        case TransferOutcome::NotReady: return "not ready";
        // Every value not named above, NoPlotFile among them, is reported as "no plot file".
        default: return "no plot file";
    }
}

std::optional<PathPosition> pathEnd(std::string_view plotText) {
    std::optional<PathPosition> end;
    // Each PA replaces the previous end, and the numbers are read exactly as streamFile reads
    // them, so a complete run shows target and sent position alike.
    for (std::size_t at = plotText.find("PA"); at != std::string_view::npos; at = plotText.find("PA", at)) {
        at += 2;
        const std::int64_t plotX = readNumber(plotText, at, ',');
        const std::int64_t plotY = readNumber(plotText, at, ';');
        end = plotPosition(plotX, plotY);
    }
    return end;
}

TransferResult transferPlotFile(const std::filesystem::path& plotFile, const TransferSettings& settings,
                                const TransferControl& control) {
    // A fresh Transfer per call starts every piece with cleared abort, stop and first-move flags.
    Transfer transfer(settings, control);
    return transfer.run(plotFile);
}

}  // namespace ferolin::machine
