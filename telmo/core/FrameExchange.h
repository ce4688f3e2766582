#pragma once
// The two rules every exchange is built from, and the time-outs they run under:
//   awaitEcho    after a frame was written: skip to STX, then the 32 bytes must equal the block sent
//                and be followed by ETX; a differing byte, a 33rd byte that is not ETX or more than
//                2 whole seconds mean "not acknowledged";
//   receiveFrame the same, but the 32 bytes are kept as the received block.
// A command is written again and again until its echo comes, for at most 10 whole seconds.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "serial/SerialTiming.h"
#include "telmo/core/TransferBlock.h"
#include "telmo/core/TransferPort.h"

namespace telmo {

struct TransferTiming {
    int echoLimitMs = 3000;      // "more than 2 whole seconds" without the echo or frame
    int commandLimitMs = 11000;  // "more than 10 whole seconds" for one command or packet
};

// What every transfer operation takes besides its own arguments.
struct TransferSettings {
    const ferolin::machine::PortMap* ports = nullptr;   // the port map file's when null
    TransferTiming timing;
    ferolin::machine::MillisecondClock* clock = nullptr;  // the steady clock when null
    // Where the debugging copies "Puffer.txt" (every data frame) and "Puffer2.txt" (its 24 data
    // bytes) grow; none are written unless set.
    std::optional<std::filesystem::path> debugCopyDir;
    // Bytes done of the current file and its size (both 0 for a listing); called after every frame.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Asked before every frame; true ends the operation with "Übertragung abgebrochen !".
    std::function<bool()> cancelled;
};

class FrameExchange {
public:
    FrameExchange(TransferPort& port, const TransferSettings& settings);

    enum class Echo { Acknowledged, NoAnswer, Differs };
    Echo awaitEcho(const TransferBlock& sent);
    // A block, or nothing when no complete frame came within the echo limit.
    std::optional<TransferBlock> receiveFrame();
    // Writes the frame once; a line that is gone fails the transfer.
    void write(const TransferBlock& block);
    // Writes and awaits the echo until acknowledged; "Fehler bei der Datenübertragung!" after the
    // command limit or when the line is gone.
    void sendCommand(const TransferBlock& block);

    // Receives the controller's answers, echoing each, and hands each to `take` until it returns
    // true. The limit runs from the last block received, not from the start: a long answer takes
    // as long as it takes; a controller that stops answering fails after the command limit.
    void receiveAnswers(const std::function<bool(const TransferBlock&)>& take);

    // Throws "Übertragung abgebrochen !" when the user asked to stop, and the transfer error when
    // the line is gone.
    void checkGoingOn();
    void reportProgress(std::uint64_t done, std::uint64_t total) const;
    std::int64_t nowMs() const { return clock_.nowMs(); }
    const TransferTiming& timing() const { return settings_.timing; }
    // Drops what has arrived, also what was read ahead.
    void discardInput();

private:
    // The next byte within `deadlineMs` (clock time), or nothing.
    std::optional<std::uint8_t> nextByte(std::int64_t deadlineMs);

    TransferPort& port_;
    const TransferSettings& settings_;
    // Bytes read from the port and not yet looked at: every read takes all that is waiting.
    std::array<std::uint8_t, 256> input_{};
    std::size_t inputStart_ = 0;
    std::size_t inputEnd_ = 0;
    FrameReader receiveReader_;
    ferolin::machine::MillisecondClock& clock_;
};

// The controller's side of a listing or fetch: opens the port, sends group 28 "8" and `subject`
// (the pattern or the name) by the sending rule, writes the request "2" of the subject's group
// once, and hands every answer to `take` until it returns true. Throws CStoreDataError.
void askController(int port, const TransferSettings& settings, const TransferBlock& subject,
                   const std::function<bool(FrameExchange&, const TransferBlock&)>& take);

}  // namespace telmo
