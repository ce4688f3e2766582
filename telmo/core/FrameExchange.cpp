/*
 * Runs the byte-level exchange with the controller over a TransferPort. nextByte serves bytes from
 * a read-ahead buffer, awaitEcho compares an echo byte by byte with the frame sent, and
 * receiveFrame collects the controller's frames. sendCommand and receiveAnswers repeat these under
 * the command limit. askController chains them: it clears input, sends the begin block and the
 * subject by the echo rule, writes the request once, then echoes each answer and passes it on
 * until the caller's take returns true.
 */
#include "telmo/core/FrameExchange.h"

#include "telmo/core/StoreDataError.h"

#include <algorithm>

namespace telmo {
namespace {

// Waits are cut into slices of at most 100 ms so that cancellation is asked between them.
constexpr std::int64_t kCancelCheckMs = 100;

}  // namespace

FrameExchange::FrameExchange(TransferPort& port, const TransferSettings& settings)
    : port_(port),
      settings_(settings),
      clock_(settings.clock ? *settings.clock : ferolin::machine::steadyMillisecondClock()) {}

std::optional<std::uint8_t> FrameExchange::nextByte(std::int64_t deadlineMs) {
    for (;;) {
        if (inputStart_ < inputEnd_) return input_[inputStart_++];
        inputStart_ = 0;
        // One read takes whatever is waiting, up to 256 bytes; later calls then serve those bytes
        // from the buffer.
        inputEnd_ = port_.readAvailable(input_.data(), input_.size());
        if (inputEnd_ > 0) continue;
        const std::int64_t left = deadlineMs - clock_.nowMs();
        // A passed deadline or a gone line gives nothing; cancellation throws instead of
        // returning.
        if (left <= 0 || port_.lineGone()) return std::nullopt;
        // A stop request is seen within a tenth of a second, also while the line is silent.
        if (settings_.cancelled && settings_.cancelled()) throw CStoreDataError(text::kCancelled);
        // Waits for the shorter of the time left and 100 ms: with 250 ms left, the wait is 100 ms.
        port_.waitReadable(static_cast<int>(std::min<std::int64_t>(left, kCancelCheckMs)));
    }
}

FrameExchange::Echo FrameExchange::awaitEcho(const TransferBlock& sent) {
    const std::int64_t deadline = clock_.nowMs() + settings_.timing.echoLimitMs;
    FrameReader reader;
    for (;;) {
        auto byte = nextByte(deadline);
        // Silence in the middle of a frame counts as a differing echo and silence before any STX
        // as no answer; sendCommand treats both as not acknowledged.
        if (!byte) return reader.inFrame() ? Echo::Differs : Echo::NoAnswer;
        switch (reader.feed(*byte)) {
            case FrameReader::Step::Skipped:
                break;
            case FrameReader::Step::InFrame: {
                const std::size_t at = reader.collected();
                // Each byte is compared as soon as it arrives, so a wrong byte ends the wait at
                // once instead of after the whole frame.
                if (at > 0 && reader.buffer()[at - 1] != sent.bytes()[at - 1]) return Echo::Differs;
                break;
            }
            case FrameReader::Step::Complete:
                return Echo::Acknowledged;
            case FrameReader::Step::Broken:
                return Echo::Differs;  // more than 32 bytes before ETX
        }
    }
}

std::optional<TransferBlock> FrameExchange::receiveFrame() {
    const std::int64_t deadline = clock_.nowMs() + settings_.timing.echoLimitMs;
    // The reader lives on between calls: a broken frame whose 33rd byte is the next frame's STX
    // leaves the reader inside that next frame.
    FrameReader& reader = receiveReader_;
    for (;;) {
        auto byte = nextByte(deadline);
        if (!byte) {
            reader.reset();  // what comes after a silence is sent again whole
            return std::nullopt;
        }
        switch (reader.feed(*byte)) {
            case FrameReader::Step::Complete:
                return reader.block();
            case FrameReader::Step::Broken:
                return std::nullopt;
            default:
                break;
        }
    }
}

void FrameExchange::write(const TransferBlock& block) {
    const auto frame = block.frame();
    // A failed write is reported as a transfer failure.
    if (!port_.writeFrame(frame)) throw CStoreDataError(text::kTransferFailed);
}

void FrameExchange::sendCommand(const TransferBlock& block) {
    const std::int64_t start = clock_.nowMs();
    for (;;) {
        checkGoingOn();
        write(block);
        if (awaitEcho(block) == Echo::Acknowledged) return;
        checkGoingOn();
        // With the default limits of 11000 and 3000 ms, a silent controller gets four attempts:
        // the fourth ends near 12000 ms, and then the command fails.
        if (clock_.nowMs() - start >= settings_.timing.commandLimitMs) throw CStoreDataError(text::kTransferFailed);
        // The rest of a bad echo must not be taken for the start of the next one.
        discardInput();
    }
}

void FrameExchange::receiveAnswers(const std::function<bool(const TransferBlock&)>& take) {
    std::int64_t lastProgress = clock_.nowMs();
    for (;;) {
        checkGoingOn();
        auto block = receiveFrame();
        if (!block) {
            checkGoingOn();
            if (clock_.nowMs() - lastProgress >= settings_.timing.commandLimitMs)
                throw CStoreDataError(text::kTransferFailed);
            continue;
        }
        // Every received block is written back unchanged before take sees it, so the controller
        // gets its echo even for blocks take ignores.
        write(*block);
        lastProgress = clock_.nowMs();
        if (take(*block)) return;
    }
}

void FrameExchange::discardInput() {
    inputStart_ = inputEnd_ = 0;
    receiveReader_.reset();
    // Also empties the port's own buffer, not only the bytes read ahead here.
    port_.discardInput();
}

void FrameExchange::checkGoingOn() {
    if (port_.lineGone()) throw CStoreDataError(text::kTransferFailed);
    if (settings_.cancelled && settings_.cancelled()) throw CStoreDataError(text::kCancelled);
}

void FrameExchange::reportProgress(std::uint64_t done, std::uint64_t total) const {
    if (settings_.progress) settings_.progress(done, total);
}

void askController(int portNumber, const TransferSettings& settings, const TransferBlock& subject,
                   const std::function<bool(FrameExchange&, const TransferBlock&)>& take) {
    auto port = TransferPort::openPort(portNumber, kTransferBaud, settings.ports);
    if (!port) throw CStoreDataError(text::kNoConnection);
    FrameExchange exchange(*port, settings);
    // Bytes left over from earlier traffic are dropped before the first command, so they cannot be
    // taken for its echo.
    exchange.discardInput();
    exchange.sendCommand(TransferBlock(Group::Begin, code::BeginEnd));
    exchange.sendCommand(subject);
    // The request is written once, without waiting for an echo; the controller's answers follow
    // it.
    exchange.write(TransferBlock(static_cast<Group>(subject.group()), code::Request));
    exchange.receiveAnswers([&](const TransferBlock& block) { return take(exchange, block); });
}

}  // namespace telmo
