/*
 * Sends one file into the controller memory and collects the outcomes of a list of files. sendFile
 * checks the entry's text fields, then opens and sizes the file through InputFile, which owns the
 * descriptor, and only then opens the port. It sends the begin, name, time, date and size commands
 * through FrameExchange. The file then goes out in packets of up to 24 bytes, each written until
 * its echo is acknowledged, and the end command carrying the name closes the transfer. sendFiles
 * calls sendFile once per entry and turns each CStoreDataError into an outcome text.
 */
#include "telmo/core/SendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>

#include "telmo/core/StoreDataError.h"

namespace telmo {
namespace {

// The open file, closed on every way out.
class InputFile {
public:
    // O_CLOEXEC keeps the descriptor out of child processes; a failed open leaves fd_ at -1, which
    // both isOpen and the destructor test.
    explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    std::optional<std::uint64_t> size() const {
        struct stat info{};
        // A failed fstat or anything but a regular file, such as a pipe or a device, yields no
        // size, and sendFile reports that as a file that cannot be opened.
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
        return static_cast<std::uint64_t>(info.st_size);
    }
    // Up to `count` bytes from `offset`; fewer only at the end of the file.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
        std::size_t got = 0;
        while (got < count) {
            // pread reads at an explicit position and never moves a shared file offset, so
            // re-reading a packet for a retry needs no seek.
            ssize_t n = ::pread(fd_, buffer + got, count - got, static_cast<off_t>(offset + got));
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // n == 0 is the end of the file; any error other than EINTR also ends the loop,
                // and the caller sees it as got < count.
                break;
            }
        }
        return got;
    }

private:
    int fd_;
};

// The debugging copies of the data frames, appended in the chosen folder.
void appendDebugCopies(const std::filesystem::path& dir, const TransferBlock& packet) {
    // Puffer.txt gets the whole 34-byte frame, while Puffer2.txt gets the full 24-byte data field
    // with its zero padding, so a last packet holding 1 byte still adds 24 bytes there.
    const auto frame = packet.frame();
    std::ofstream(dir / "Puffer.txt", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    std::ofstream(dir / "Puffer2.txt", std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(packet.bytes().data() + kDataField.offset),
               static_cast<std::streamsize>(kDataField.length));
}

TransferBlock textCommand(char code, std::string_view text) {
    TransferBlock block(Group::Send, code);
    block.setText(text);
    return block;
}

}  // namespace

TransferBlock dataPacket(std::uint32_t offset, std::span<const std::uint8_t> data) {
    // More than 24 bytes is refused here instead of being cut short by setData.
    if (data.size() > kPacketDataBytes) throw CStoreDataError(text::kPacketTooLong);
    TransferBlock block(Group::Send, code::Data);
    block.setOffset(offset);
    block.setData(data);
    return block;
}

void sendFile(int portNumber, const FileEntry& entry, const TransferSettings& settings) {
    // The texts are checked before the file or the port is opened, so a bad entry fails without
    // touching the line.
    if (entry.name.size() > kMaxNameLength) throw CStoreDataError(text::kWrongName);
    if (entry.time.size() > kMaxTimeLength) throw CStoreDataError(text::kWrongTime);
    if (entry.date.size() > kMaxDateLength) throw CStoreDataError(text::kWrongDate);

    InputFile file(entry.path);
    if (!file.isOpen()) throw CStoreDataError(text::kCannotOpen);
    // The size announced is the file's size now, so what is announced and what is sent agree even
    // when the file changed since it was put in the list. Offsets are 32-bit on the line.
    const auto size = file.size();
    if (!size || *size > std::numeric_limits<std::uint32_t>::max()) throw CStoreDataError(text::kCannotOpen);

    auto port = TransferPort::openPort(portNumber, kTransferBaud, settings.ports);
    if (!port) throw CStoreDataError(text::kNoConnection);
    FrameExchange exchange(*port, settings);
    // Bytes left on the line from earlier traffic are dropped so they cannot be taken as the
    // answer to the begin command.
    exchange.discardInput();

    exchange.sendCommand(TransferBlock(Group::Send, code::BeginEnd));
    exchange.sendCommand(textCommand(code::Name, entry.name));
    exchange.sendCommand(textCommand(code::Time, entry.time));
    exchange.sendCommand(textCommand(code::Date, entry.date));
    exchange.sendCommand(textCommand(code::Size, std::to_string(*size)));
    // Progress starts at 0 of the size; every later report comes only after a packet was
    // acknowledged.
    exchange.reportProgress(0, *size);

    std::uint64_t offset = 0;
    std::uint8_t buffer[kPacketDataBytes];
    while (offset < *size) {
        // Example for a 25-byte file: the first pass wants min(24, 25) = 24 at offset 0, the
        // second wants min(24, 1) = 1 at offset 24, and then offset 25 ends the loop.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPacketDataBytes, *size - offset));
        const std::int64_t packetStart = exchange.nowMs();
        for (;;) {
            exchange.checkGoingOn();
            // The packet is read again for every attempt, as the file holds it.
            if (file.readAt(offset, buffer, want) != want) throw CStoreDataError(text::kTransferFailed);
            const TransferBlock packet = dataPacket(static_cast<std::uint32_t>(offset), {buffer, want});
            exchange.write(packet);
            if (settings.debugCopyDir) appendDebugCopies(*settings.debugCopyDir, packet);
            // Any echo result other than Acknowledged falls through to a retry of the same offset.
            if (exchange.awaitEcho(packet) == FrameExchange::Echo::Acknowledged) break;
            exchange.checkGoingOn();
            // The time is measured from packetStart, so the limit covers all attempts at this
            // packet together, not each attempt alone.
            if (exchange.nowMs() - packetStart >= exchange.timing().commandLimitMs)
                throw CStoreDataError(text::kTransferFailed);
            // Whatever is left from the failed attempt is dropped before the packet is written
            // again.
            exchange.discardInput();
        }
        offset += want;
        exchange.reportProgress(offset, *size);
    }
    // An empty file skips the loop and comes straight here after the size command.
    exchange.sendCommand(textCommand(code::BeginEnd, entry.name));
}

std::vector<FileOutcome> sendFiles(int port, const std::vector<FileEntry>& entries, const TransferSettings& settings,
                                   const std::function<void(const FileOutcome&)>& done) {
    std::vector<FileOutcome> outcomes;
    for (const FileEntry& entry : entries) {
        // The error stays empty unless sendFile throws.
        FileOutcome outcome{entry.name, {}};
        try {
            sendFile(port, entry, settings);
        } catch (const CStoreDataError& error) {
            outcome.error = error.what();
        }
        // done is called before the outcome is stored and may be an empty function.
        if (done) done(outcome);
        outcomes.push_back(outcome);
        if (outcome.error == text::kCancelled) break;  // stopping means stopping the whole list
    }
    return outcomes;
}

}  // namespace telmo
