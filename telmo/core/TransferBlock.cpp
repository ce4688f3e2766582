/*
 * Encodes and decodes the fields of the 32-byte transfer block and splits the bytes of the line
 * into frames. Each accessor reads or writes a fixed field position. The offset is stored most
 * significant byte first, the entry number as four decimal characters in the same bytes, a data
 * packet as its bytes plus a count, and a text as NUL-padded characters. describe renders a block
 * as one line for records. FrameReader is a three-state machine fed one byte at a time; its buffer
 * keeps the last complete block until the next frame starts.
 */
#include "telmo/core/TransferBlock.h"

#include <algorithm>
#include <cstdio>

namespace telmo {

TransferBlock::TransferBlock(Group group, char code) {
    bytes_.fill(0);
    bytes_[kGroupField.offset] = static_cast<std::uint8_t>(group);
    bytes_[kCodeField.offset] = static_cast<std::uint8_t>(code);
}

TransferBlock TransferBlock::fromBytes(std::span<const std::uint8_t, kBlockSize> bytes) {
    TransferBlock block;
    std::copy(bytes.begin(), bytes.end(), block.bytes_.begin());
    return block;
}

std::uint32_t TransferBlock::offset() const {
    std::uint32_t value = 0;
    // Each byte shifts the value left; bytes 00 00 01 02 give 0x0102 = 258.
    for (std::size_t i = 0; i < kOffsetField.length; ++i) value = (value << 8) | bytes_[kOffsetField.offset + i];
    return value;
}

void TransferBlock::setOffset(std::uint32_t offset) {
    for (std::size_t i = 0; i < kOffsetField.length; ++i)
        bytes_[kOffsetField.offset + i] = static_cast<std::uint8_t>(offset >> (8 * (kOffsetField.length - 1 - i)));
}

int TransferBlock::entryNumber() const {
    int value = 0;
    bool digits = false;
    for (std::size_t i = 0; i < kOffsetField.length; ++i) {
        const std::uint8_t c = bytes_[kOffsetField.offset + i];
        if (c == 0) break;
        // Blanks count only before the first digit; a blank after digits fails the digit test and
        // gives -1.
        if (c == ' ' && !digits) continue;
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        digits = true;
    }
    // A field of only blanks or an empty field gives -1, not 0.
    return digits ? value : -1;
}

void TransferBlock::setEntryNumber(int number) {
    // Out-of-range numbers are clamped first, so -5 is written as "0000" and 12345 as "9999"; 7
    // becomes "0007", filled from the last byte backwards.
    number = std::clamp(number, 0, 9999);
    for (std::size_t i = kOffsetField.length; i-- > 0;) {
        bytes_[kOffsetField.offset + i] = static_cast<std::uint8_t>('0' + number % 10);
        number /= 10;
    }
}

void TransferBlock::setData(std::span<const std::uint8_t> data) {
    const std::size_t n = std::min(data.size(), kDataField.length);
    // The whole field is cleared first so bytes of an earlier, longer content cannot remain behind
    // a shorter one.
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(kDataField.offset), kDataField.length, 0);
    std::copy_n(data.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(kDataField.offset));
    // The count is the number of bytes actually copied, at most 24.
    bytes_[kCountField.offset] = static_cast<std::uint8_t>(n);
}

std::span<const std::uint8_t> TransferBlock::data() const {
    // A count byte read from the line can be up to 255, so the span is capped at the 24-byte
    // field.
    return std::span<const std::uint8_t>(bytes_).subspan(kDataField.offset,
                                                          std::min<std::size_t>(count(), kDataField.length));
}

void TransferBlock::setText(std::string_view text) {
    // Unlike setData, the count byte is left as it is.
    const std::size_t n = std::min(text.size(), kDataField.length);
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(kDataField.offset), kDataField.length, 0);
    std::copy_n(text.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(kDataField.offset));
}

std::string TransferBlock::text(std::size_t limit) const {
    std::string out;
    limit = std::min(limit, kDataField.length);
    for (std::size_t i = 0; i < limit; ++i) {
        const std::uint8_t c = bytes_[kDataField.offset + i];
        if (c == 0) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::array<std::uint8_t, kFrameSize> TransferBlock::frame() const {
    std::array<std::uint8_t, kFrameSize> out{};
    out.front() = kStx;
    // The block sits at frame bytes 1-32, between STX at 0 and ETX at 33.
    std::copy(bytes_.begin(), bytes_.end(), out.begin() + 1);
    out.back() = kEtx;
    return out;
}

std::string describe(const TransferBlock& block) {
    char head[64];
    const char c = block.code();
    // A printable code is shown as a quoted character and anything else as hex, so a code byte
    // such as 0x40 appears as '@'.
    if (c >= 0x20 && c < 0x7F)
        std::snprintf(head, sizeof head, "%u '%c'", block.group(), c);
    else
        std::snprintf(head, sizeof head, "%u 0x%02X", block.group(), static_cast<unsigned>(static_cast<std::uint8_t>(c)));
    std::string out = head;
    char field[48];
    std::snprintf(field, sizeof field, " offset=%u count=%u data=", block.offset(), block.count());
    out += field;
    // All 24 data bytes are printed whatever the count, so the padding shows too.
    for (std::size_t i = 0; i < kDataField.length; ++i) {
        std::snprintf(field, sizeof field, "%02X", block.bytes()[kDataField.offset + i]);
        out += field;
    }
    return out;
}

FrameReader::Step FrameReader::feed(std::uint8_t byte) {
    switch (state_) {
        case State::AwaitStx:
            if (byte != kStx) return Step::Skipped;
            state_ = State::Block;
            collected_ = 0;
            return Step::InFrame;
        case State::Block:
            // collected_ stays below 32 here, because the state switches to AwaitEtx as soon as it
            // reaches 32.
            buffer_[collected_++] = byte;
            if (collected_ == kBlockSize) state_ = State::AwaitEtx;
            return Step::InFrame;
        case State::AwaitEtx:
            if (byte == kEtx) {
                state_ = State::AwaitStx;
                return Step::Complete;
            }
            // The broken frame is dropped; an STX in the ETX position starts a new frame at once
            // instead of being skipped.
            state_ = State::AwaitStx;
            collected_ = 0;
            if (byte == kStx) state_ = State::Block;
            return Step::Broken;
    }
    return Step::Skipped;
}

}  // namespace telmo
