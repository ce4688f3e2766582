/*
 * Receives one file from the controller into memory and writes it to a folder only once it is
 * complete. fetchFile first checks the name and the destination. askController then sends the
 * request, and every answer goes to a FetchReceiver, whose state moves from Receiving to Complete,
 * NotOnController or Broken and so ends the exchange. parseSize turns the announced size text into
 * the number the data blocks are checked against.
 */
#include "telmo/core/Fetch.h"

#include <unistd.h>

#include <charconv>

#include "support/AtomicFile.h"
#include "telmo/core/StoreDataError.h"

namespace telmo {
std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A sign, spaces, trailing text or a value beyond uint64 all give nothing; "1024" gives 1024.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The needle is built with an explicit length of 3 so that it includes the NUL; a plain
    // literal would stop before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

FetchReceiver::State FetchReceiver::take(const TransferBlock& block) {
    // After a final state every block is ignored, so a repeated "8" changes nothing.
    if (state_ != State::Receiving || block.group() != static_cast<std::uint8_t>(Group::Fetch)) return state_;
    switch (block.code()) {
        case code::Name: entry_.name = block.text(kMaxNameLength); break;
        case code::Time: entry_.time = block.text(kMaxTimeLength); break;
        case code::Date: entry_.date = block.text(kMaxDateLength); break;
        case code::Size:
            entry_.size = block.text(kMaxSizeLength);
            size_ = parseSize(entry_.size);
            // A size text that is not a plain number ends the fetch as Broken at once.
            if (!size_) state_ = State::Broken;
            break;
        case code::FileData: {
            // Data arriving before a valid size, and empty or oversized blocks, are ignored.
            if (!size_ || block.count() == 0 || block.count() > kPacketDataBytes) break;
            const std::uint32_t offset = block.offset();
            const auto data = block.data();
            // The block must fit inside the announced size: with a size of 30, a block of 24 bytes
            // at offset 24 ends at 48 and is dropped. The offset is widened to 64 bits before
            // adding.
            if (offset + std::uint64_t{data.size()} > *size_) break;
            // The next block continues the file where it ends; a block sent again (its echo came
            // back changed) replaces the last one taken.
            if (offset == bytes_.size()) {
                lastOffset_ = offset;
                haveData_ = true;
            } else if (!(haveData_ && offset == lastOffset_)) {
                break;
            }
            // After blocks at 0 and 24, bytes_ is 48 long. A resent block at 24 first cuts bytes_
            // back to 24 and is then appended again.
            bytes_.resize(offset);
            bytes_.append(reinterpret_cast<const char*>(data.data()), data.size());
            break;
        }
        case code::BeginEnd:
            if (!size_) state_ = State::NotOnController;
            else state_ = bytes_.size() == *size_ ? State::Complete : State::Broken;
            break;
        default:
            break;
    }
    return state_;
}

ControllerFileEntry fetchFile(int portNumber, const std::string& name, const std::filesystem::path& destDir,
                              const TransferSettings& settings) {
    // The name must also fit the controller's 13-character limit.
    if (!isSafeFileName(name) || name.size() > kMaxNameLength) throw CStoreDataError(text::kWrongName);
    // A destination that cannot take the file is found before the line is used.
    std::error_code ec;
    // The folder must exist and allow writing and searching, so that the file can be created
    // inside it.
    if (!std::filesystem::is_directory(destDir, ec) || ::access(destDir.c_str(), W_OK | X_OK) != 0)
        throw CStoreDataError(text::kCannotCreate);

    TransferBlock request(Group::Fetch, code::Name);
    request.setText(name);
    FetchReceiver receiver;
    askController(portNumber, settings, request, [&](FrameExchange& exchange, const TransferBlock& block) {
        receiver.take(block);
        // The total is 0 until the size block has been received.
        exchange.reportProgress(receiver.bytes().size(), receiver.size().value_or(0));
        return receiver.state() != FetchReceiver::State::Receiving;
    });
    if (receiver.state() == FetchReceiver::State::NotOnController) throw CStoreDataError(text::kNotOnController);
    if (receiver.state() != FetchReceiver::State::Complete) throw CStoreDataError(text::kTransferFailed);
    // The file is written only after the state is Complete, so a partial fetch never reaches the
    // folder.
    if (!ferolin::writeFileAtomically(destDir / name, receiver.bytes())) throw CStoreDataError(text::kCannotCreate);
    ControllerFileEntry entry = receiver.entry();
    // If no "3" block arrived, the entry's name is empty, so the requested name is used instead.
    if (entry.name.empty()) entry.name = name;
    return entry;
}

}  // namespace telmo
