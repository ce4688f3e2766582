#include "plotrend/dwg/BitReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace plotrend::dwg {

uint64_t HandleRef::resolve(uint64_t self) const
{
    switch (code) {
    case 0x6: return self + 1;
    case 0x8: return self - 1;
    case 0xA: return self + value;
    case 0xC: return self - value;
    default: return value;
    }
}

bool BitReader::need(size_t bits)
{
    if (failed_ || bits > bitsLeft()) {
        failed_ = true;
        return false;
    }
    return true;
}

void BitReader::seekBit(size_t bit)
{
    if (bit > endBit_) {
        failed_ = true;
        pos_ = endBit_;
        return;
    }
    pos_ = bit;
}

void BitReader::limitTo(size_t bit)
{
    if (bit < endBit_) endBit_ = bit;
    if (pos_ > endBit_) {
        pos_ = endBit_;
        failed_ = true;
    }
}

bool BitReader::canHold(uint64_t count, size_t minBits) const
{
    if (failed_) return false;
    if (minBits == 0) minBits = 1;
    return count <= bitsLeft() / minBits;
}

uint32_t BitReader::bitsRaw(unsigned count)
{
    if (!need(count)) return 0;
    uint32_t v = 0;
    for (unsigned i = 0; i < count; ++i) {
        size_t p = pos_ + i;
        v = (v << 1) | ((data_[p >> 3] >> (7 - (p & 7))) & 1u);
    }
    pos_ += count;
    return v;
}

uint8_t BitReader::B() { return static_cast<uint8_t>(bitsRaw(1)); }
uint8_t BitReader::BB() { return static_cast<uint8_t>(bitsRaw(2)); }

uint8_t BitReader::B3()
{
    uint8_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint8_t bit = B();
        v = static_cast<uint8_t>((v << 1) | bit);
        if (bit == 0) break;
    }
    return v;
}

uint8_t BitReader::RC() { return static_cast<uint8_t>(bitsRaw(8)); }

uint16_t BitReader::RS()
{
    uint16_t lo = RC();
    uint16_t hi = RC();
    if (failed_) return 0;  // never half a value
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t BitReader::RL()
{
    uint32_t lo = RS();
    uint32_t hi = RS();
    if (failed_) return 0;
    return lo | (hi << 16);
}

uint64_t BitReader::RLL()
{
    uint64_t lo = RL();
    uint64_t hi = RL();
    if (failed_) return 0;
    return lo | (hi << 32);
}

double BitReader::RD()
{
    uint64_t raw = RLL();
    return std::bit_cast<double>(raw);
}

uint16_t BitReader::BS()
{
    switch (BB()) {
    case 0: return RS();
    case 1: return RC();
    case 2: return 0;
    default: return 256;
    }
}

uint32_t BitReader::BL()
{
    switch (BB()) {
    case 0: return RL();
    case 1: return RC();
    case 2: return 0;
    default:
        // The prefix 11 is not used by BL; a stream that has it is not what we think it is.
        failed_ = true;
        return 0;
    }
}

uint64_t BitReader::BLL()
{
    unsigned count = bitsRaw(3);
    uint64_t v = 0;
    for (unsigned i = 0; i < count; ++i) v |= static_cast<uint64_t>(RC()) << (8 * i);
    return v;
}

double BitReader::BD()
{
    switch (BB()) {
    case 0: return RD();
    case 1: return 1.0;
    case 2: return 0.0;
    default:
        failed_ = true;
        return 0.0;
    }
}

double BitReader::DD(double defaultValue)
{
    uint64_t raw = std::bit_cast<uint64_t>(defaultValue);
    switch (BB()) {
    case 0: return defaultValue;
    case 1: {
        // The four low-order bytes are replaced.
        uint64_t lo = RL();
        raw = (raw & 0xFFFFFFFF00000000ull) | lo;
        return std::bit_cast<double>(raw);
    }
    case 2: {
        // Bytes 5 and 6 first, then the four low-order bytes.
        uint64_t b4 = RC();
        uint64_t b5 = RC();
        uint64_t lo = RL();
        raw = (raw & 0xFFFF000000000000ull) | (b5 << 40) | (b4 << 32) | lo;
        return std::bit_cast<double>(raw);
    }
    default: return RD();
    }
}

uint64_t BitReader::UMC()
{
    uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        uint8_t b = RC();
        if (failed_) return 0;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return v;
    }
    failed_ = true;
    return 0;
}

int64_t BitReader::MC()
{
    uint64_t v = 0;
    for (unsigned shift = 0; shift < 63; shift += 7) {
        uint8_t b = RC();
        if (failed_) return 0;
        if ((b & 0x80) == 0) {
            // The last byte carries the sign in its 0x40 bit.
            v |= static_cast<uint64_t>(b & 0x3F) << shift;
            int64_t s = static_cast<int64_t>(v);
            return (b & 0x40) ? -s : s;
        }
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
    }
    failed_ = true;
    return 0;
}

uint32_t BitReader::MS()
{
    uint64_t v = 0;
    for (unsigned shift = 0; shift < 32; shift += 15) {
        uint16_t w = RS();
        if (failed_) return 0;
        v |= static_cast<uint64_t>(w & 0x7FFF) << shift;
        if ((w & 0x8000) == 0) {
            if (v > 0xFFFFFFFFull) break;
            return static_cast<uint32_t>(v);
        }
    }
    failed_ = true;
    return 0;
}

Point2 BitReader::RD2()
{
    Point2 p;
    p.x = RD();
    p.y = RD();
    return p;
}

Point2 BitReader::BD2()
{
    Point2 p;
    p.x = BD();
    p.y = BD();
    return p;
}

Point2 BitReader::DD2(const Point2& d)
{
    Point2 p;
    p.x = DD(d.x);
    p.y = DD(d.y);
    return p;
}

Point3 BitReader::BD3()
{
    Point3 p;
    p.x = BD();
    p.y = BD();
    p.z = BD();
    return p;
}

Point3 BitReader::BE(bool compact)
{
    if (compact && B()) return Point3{0.0, 0.0, 1.0};
    return BD3();
}

double BitReader::BT(bool compact)
{
    if (compact && B()) return 0.0;
    return BD();
}

HandleRef BitReader::H()
{
    HandleRef h;
    uint8_t first = RC();
    h.code = static_cast<uint8_t>(first >> 4);
    unsigned counter = first & 0x0F;
    if (counter > 8) {
        failed_ = true;
        return h;
    }
    // Handle bytes are stored most significant first.
    for (unsigned i = 0; i < counter; ++i) h.value = (h.value << 8) | RC();
    if (failed_) h = HandleRef{};
    return h;
}

uint32_t BitReader::OT(bool r2010)
{
    if (!r2010) return BS();
    switch (BB()) {
    case 0: return RC();
    case 1: return RC() + 0x1F0u;
    default: return RS();
    }
}

bool BitReader::bytes(size_t count, std::string& out)
{
    out.clear();
    if (count > bitsLeft() / 8 || !need(count * 8)) {
        failed_ = true;
        return false;
    }
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>(RC());
    return true;
}

void BitReader::skipBits(size_t count)
{
    if (!need(count)) return;
    pos_ += count;
}

std::string BitReader::T8()
{
    uint16_t len = BS();
    std::string s;
    if (!bytes(len, s)) return {};
    // Stored texts often carry their terminating zero; it is not part of the text.
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::string BitReader::TU()
{
    uint16_t len = BS();
    if (!canHold(len, 16)) {
        failed_ = true;
        return {};
    }
    std::u16string units(len, u'\0');
    for (size_t i = 0; i < len; ++i) units[i] = static_cast<char16_t>(RS());
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    return utf16ToUtf8(units);
}

std::string utf16ToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    auto put = [&out](uint32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            uint32_t lo = units[++i];
            put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = byte(i);
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= kSmallest[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!valid) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

namespace {

constexpr std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}

constexpr std::array<uint32_t, 256> makeCrc32Table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr auto kCrc16 = makeCrc16Table();
constexpr auto kCrc32 = makeCrc32Table();

}  // namespace

uint16_t crc16(uint16_t seed, std::span<const uint8_t> data)
{
    uint16_t crc = seed;
    for (uint8_t b : data) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16[(crc ^ b) & 0xFF]);
    return crc;
}

uint32_t crc32(uint32_t seed, std::span<const uint8_t> data)
{
    uint32_t crc = ~seed;
    for (uint8_t b : data) crc = (crc >> 8) ^ kCrc32[(crc ^ b) & 0xFF];
    return ~crc;
}

uint32_t pageChecksum(uint32_t seed, std::span<const uint8_t> data)
{
    uint32_t sum1 = seed & 0xFFFF;
    uint32_t sum2 = seed >> 16;
    size_t i = 0;
    while (i < data.size()) {
        size_t chunk = std::min<size_t>(0x15B0, data.size() - i);
        for (size_t k = 0; k < chunk; ++k) {
            sum1 += data[i + k];
            sum2 += sum1;
        }
        sum1 %= 0xFFF1;
        sum2 %= 0xFFF1;
        i += chunk;
    }
    return (sum2 << 16) | (sum1 & 0xFFFF);
}

}  // namespace plotrend::dwg
