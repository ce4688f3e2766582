#pragma once
// Reading the DWG bit stream: objects, the header variables and the classes are packed as
// bit-aligned codes (a 2-bit prefix telling how many bits follow, modular bytes and words, handles
// with a code and a byte count). Everything here is bounds-checked: reading past the end of the
// data never touches memory outside it, it marks the reader as failed and returns zero. Callers
// check `ok()` at the points where a failed read would change what they do next.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace plotrend::dwg {

struct Point2 {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point2&) const = default;
};

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Point3&) const = default;
};

// A handle reference as stored: the reference code (soft/hard owner/pointer, or one of the
// relative forms 6, 8, 0xA, 0xC) and the value bytes.
struct HandleRef {
    uint8_t code = 0;
    uint64_t value = 0;

    // The absolute handle this reference points to; relative codes count from `self`, the handle
    // of the object that holds the reference.
    uint64_t resolve(uint64_t self) const;
};

class BitReader {
public:
    BitReader() = default;
    explicit BitReader(std::span<const uint8_t> data) : data_(data), endBit_(data.size() * 8) {}

    bool ok() const { return !failed_; }
    void fail() { failed_ = true; }

    size_t bitPos() const { return pos_; }
    size_t endBit() const { return endBit_; }
    size_t bitsLeft() const { return pos_ < endBit_ ? endBit_ - pos_ : 0; }
    // Moves to an absolute bit position; a position past the end fails the reader.
    void seekBit(size_t bit);
    // Narrows the readable area to end at `bit` (never widens it).
    void limitTo(size_t bit);

    // True when `count` items of at least `minBits` bits each can still be in the data; a count
    // read from a file is checked this way before anything is reserved for it.
    bool canHold(uint64_t count, size_t minBits) const;

    uint8_t B();
    uint8_t BB();
    uint8_t B3();         // up to three bits, stopping at the first zero
    uint8_t RC();
    uint16_t RS();
    uint32_t RL();
    uint64_t RLL();
    double RD();
    uint16_t BS();
    uint32_t BL();
    uint64_t BLL();
    double BD();
    double DD(double defaultValue);
    int64_t MC();         // signed modular char
    uint64_t UMC();       // unsigned modular char
    uint32_t MS();        // modular short
    Point2 RD2();
    Point2 BD2();
    Point2 DD2(const Point2& defaultValue);
    Point3 BD3();
    // Extrusion and thickness: from 2000 on a single bit stands for the common value.
    Point3 BE(bool compact);
    double BT(bool compact);
    HandleRef H();
    // Object type: 2010 and later use a 2-bit prefix and a byte or a word, earlier releases a BS.
    uint32_t OT(bool r2010);

    // Raw bytes (not bit-aligned) into `out`; fails when fewer remain.
    bool bytes(size_t count, std::string& out);
    void skipBits(size_t count);

    // Texts: an 8-bit text (BS length, then bytes in the drawing's code page) and a UTF-16 text
    // (BS length in code units, then the units), the latter converted to UTF-8.
    std::string T8();
    std::string TU();

private:
    bool need(size_t bits);
    uint32_t bitsRaw(unsigned count);

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    size_t endBit_ = 0;
    bool failed_ = false;
};

// The 16-bit check value the format calls "CRC" (polynomial 0xA001, reflected), seeded per use.
uint16_t crc16(uint16_t seed, std::span<const uint8_t> data);
// The plain CRC-32 (polynomial 0xEDB88320) used by the 2004 file header.
uint32_t crc32(uint32_t seed, std::span<const uint8_t> data);
// The Adler-style checksum of 2004 section pages.
uint32_t pageChecksum(uint32_t seed, std::span<const uint8_t> data);

// UTF-16 code units (little-endian in the file) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);
// UTF-8 to UTF-16 code units; a byte that does not start a valid sequence is taken as the
// Latin-1 character of its value.
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace plotrend::dwg
