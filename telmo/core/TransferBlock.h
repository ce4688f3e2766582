#pragma once
// The unit of every exchange with the controller memory: a 32-byte transfer block, carried on the
// line as a 34-byte frame (STX, the block, ETX). There is no checksum: the receiver acknowledges a
// frame by sending the same frame back, and the sender compares.
//
// The block, described once here and used by the sender, the receivers, the simulated memory and
// the record printer:
//   bytes 0-3  file offset of a data packet, unsigned 32-bit, most significant byte first
//              (0 otherwise); in the controller's directory answers the entry number as decimal text
//   byte  4    command group (26 fetch, 27 directory, 28 begin of a listing or fetch, 31 send)
//   byte  5    command code, an ASCII character
//   byte  6    0
//   byte  7    number of valid data bytes of a data packet
//   bytes 8-31 up to 24 data bytes, or a text field (name, time, date, size) starting at byte 8
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace telmo {

inline constexpr std::size_t kBlockSize = 32;
inline constexpr std::size_t kFrameSize = kBlockSize + 2;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;

struct BlockField {
    const char* name;
    std::size_t offset;  // bytes from the start of the block
    std::size_t length;  // bytes
};
inline constexpr BlockField kOffsetField{"offset", 0, 4};
inline constexpr BlockField kGroupField{"group", 4, 1};
inline constexpr BlockField kCodeField{"code", 5, 1};
inline constexpr BlockField kZeroField{"zero", 6, 1};
inline constexpr BlockField kCountField{"count", 7, 1};
inline constexpr BlockField kDataField{"data", 8, 24};
inline constexpr std::array<BlockField, 6> kBlockFields = {kOffsetField, kGroupField, kCodeField,
                                                           kZeroField,   kCountField, kDataField};
inline constexpr std::size_t kPacketDataBytes = kDataField.length;  // file bytes per data packet

// Command groups.
enum class Group : std::uint8_t { Fetch = 26, Directory = 27, Begin = 28, Send = 31 };

// Command codes (byte 5). The same characters mean name, time, date and size in every group.
namespace code {
inline constexpr char Request = '2';   // groups 26 and 27: "answer now"
inline constexpr char Name = '3';
inline constexpr char Time = '4';
inline constexpr char Date = '5';
inline constexpr char Size = '6';
inline constexpr char Data = '7';      // group 31: one data packet
inline constexpr char BeginEnd = '8';  // begin and end of a transfer; in answers: end of the answers
inline constexpr char EntryEnd = '9';  // group 27 answers: the entry is complete
inline constexpr char Pattern = 0x40;  // group 27: the file-type pattern ("*.pd")
inline constexpr char FileData = '%';  // group 26 answers: file data
}  // namespace code

class TransferBlock {
public:
    TransferBlock() { bytes_.fill(0); }
    TransferBlock(Group group, char code);
    static TransferBlock fromBytes(std::span<const std::uint8_t, kBlockSize> bytes);

    std::uint8_t group() const { return bytes_[kGroupField.offset]; }
    char code() const { return static_cast<char>(bytes_[kCodeField.offset]); }
    bool is(Group group, char code) const {
        return this->group() == static_cast<std::uint8_t>(group) && this->code() == code;
    }

    std::uint32_t offset() const;
    void setOffset(std::uint32_t offset);
    // The entry number of a directory answer: bytes 0-3 as decimal text (leading blanks or zeros,
    // ended by the field or a NUL); -1 when they hold no number.
    int entryNumber() const;
    void setEntryNumber(int number);  // "%04d"; 0..9999

    std::uint8_t count() const { return bytes_[kCountField.offset]; }
    // A data packet: the bytes (at most 24) into the data field, padded with zeros, and their count.
    void setData(std::span<const std::uint8_t> data);
    std::span<const std::uint8_t> data() const;  // the first count() bytes (at most 24)

    // A text field: at byte 8, NUL-padded, at most 24 characters (longer text is cut).
    void setText(std::string_view text);
    // The text at byte 8 up to its NUL, at most `limit` characters.
    std::string text(std::size_t limit = kDataField.length) const;

    const std::array<std::uint8_t, kBlockSize>& bytes() const { return bytes_; }
    std::array<std::uint8_t, kFrameSize> frame() const;  // STX, block, ETX

    bool operator==(const TransferBlock&) const = default;

private:
    std::array<std::uint8_t, kBlockSize> bytes_;
};

// One line per block for records and messages: "31 '7' offset=24 count=24 data=..." .
std::string describe(const TransferBlock& block);

// Splits the byte stream of the line into frames: bytes before STX are skipped; after STX exactly
// 32 block bytes and then ETX make a frame. A frame whose 33rd byte is not ETX is broken; when that
// byte is an STX it starts the next frame (the line resynchronises on it).
class FrameReader {
public:
    enum class Step { Skipped, InFrame, Complete, Broken };
    Step feed(std::uint8_t byte);
    void reset() { state_ = State::AwaitStx; }
    bool inFrame() const { return state_ != State::AwaitStx; }
    // Block bytes collected of the frame being read (0..32).
    std::size_t collected() const { return collected_; }
    const std::array<std::uint8_t, kBlockSize>& buffer() const { return buffer_; }
    // The block of the last Complete step.
    TransferBlock block() const { return TransferBlock::fromBytes(buffer_); }

private:
    enum class State { AwaitStx, Block, AwaitEtx };
    State state_ = State::AwaitStx;
    std::size_t collected_ = 0;
    std::array<std::uint8_t, kBlockSize> buffer_{};
};

}  // namespace telmo
