#pragma once
// Every time-out and wait of the serial link, in one place. The defaults are the machine's own
// values; tests hand in shorter ones. All values are milliseconds.
#include <cstdint>

namespace ferolin::machine {

// The time-out record of a port, in the shape the controller firmware was written against: a read
// of n bytes ends when n bytes came, when `readInterval` passed between two bytes, or when
// `readMultiplier` × n + `readConstant` passed in all. Zero switches a limit off.
struct CommTimeouts {
    int readInterval = 0;    // ms between two bytes
    int readMultiplier = 0;  // ms per requested byte
    int readConstant = 0;    // ms
    int writeMultiplier = 0; // ms per written byte
    int writeConstant = 0;   // ms
};

struct SerialTiming {
    // openTelegramPort: read interval, read/write total = multiplier × bytes + constant.
    int openReadInterval = 200;
    int openReadConstant = 2000;
    int openWriteConstant = 2000;
    // Open for telegram use.
    int telegramReadInterval = 7;
    int telegramReadMultiplier = 7;
    // The one-byte answer reads of sendTelegram and sendPlotTelegram (10 ms per empty read).
    int answerReadInterval = 20;
    int answerReadMultiplier = 10;
    // Consecutive empty one-byte reads after which an answer counts as missing.
    int readRetries = 20;
    // A port opened for telegram use has no write time-out; a line that never takes the bytes
    // must still not freeze the operator's screen, so a write gives up after this long.
    int writeSafetyLimit = 2000;
    // The line port's writes are fire-and-forget; a line that takes nothing for this long is given up.
    int lineWriteLimit = 2000;
    // probeTelegramPort: pause between the trial open and the open for telegram use.
    int probeReopenDelay = 35;
    // probeDotPenPort: pause before each look at the answer, and the whole identification window.
    int dotPenPollInterval = 50;
    int dotPenIdentifyLimit = 1000;
    // referenceRun: pause after both searches ended, before the axes are stopped.
    int referenceSettleDelay = 500;
    // laserEnable: pause after each write before the first look at the answer, pause between two
    // looks, and the time a row may take: "more than 2 whole seconds" since the row began is 3 s.
    int laserAnswerDelay = 200;
    int laserPollInterval = 20;
    int laserRowLimit = 3000;
    // A controller that stops answering in the middle of a plot-file run ends the run as an abort
    // after this long of silence on the line, instead of holding the program for ever. Only
    // silence counts: a controller that keeps answering the queue and position queries is alive,
    // however long one move or a reference search takes.
    int noProgressLimit = 30000;
    // A controller that answers but whose path queue, position or reference search does not
    // change at all for this long is taken as jammed (no move of a marking machine takes this
    // long), so that even a controller stuck in that way does not hold the program for ever.
    int standStillLimit = 600000;
    // Pause between two polls of a position, reference state or queue count that gave no answer
    // yet; the answer read itself already waits, so this only keeps a busy line calm.
    int pollPause = 0;
};

// The machine's timing (the defaults above).
const SerialTiming& defaultSerialTiming();

// Milliseconds for the probes' waits; tests replace it to step time without sleeping.
class MillisecondClock {
public:
    virtual ~MillisecondClock() = default;
    virtual std::int64_t nowMs() = 0;  // monotonic
    virtual void sleepMs(int ms) = 0;
};

// The steady clock of the machine and real sleeps.
MillisecondClock& steadyMillisecondClock();

}  // namespace ferolin::machine
