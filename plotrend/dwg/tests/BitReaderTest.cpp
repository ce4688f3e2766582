/*
 * Checks BitReader's bit-level decoding on hand-built streams. Each test packs prefixes and
 * payloads with the local Bits builder, then reads them back through BitReader's typed readers in
 * the same order, comparing the values and the ok() flag. All reads share one cursor, so each
 * expected value relies on every earlier read consuming exactly its bits. Failure cases check that
 * ok() turns false and that reads past the end give zero values. The UTF conversions and checksums
 * are checked against fixed values.
 */
#include "plotrend/dwg/BitReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <vector>

using namespace plotrend::dwg;

namespace {

// Builds a bit stream from groups of bits written most significant first.
class Bits {
public:
    // Appends the low count bits of value, highest first: put(0b01, 2) appends 0 then 1. The
    // countdown stops after bit 0, and count 0 appends nothing.
    Bits& put(uint64_t value, unsigned count)
    {
        for (unsigned i = count; i-- > 0;) bits_.push_back(((value >> i) & 1) != 0);
        return *this;
    }
    Bits& byte(uint8_t b) { return put(b, 8); }
    // Writes whole bytes lowest first, giving the little-endian payloads the reader expects:
    // le(0x1234, 2) gives 0x34 then 0x12.
    Bits& le(uint64_t value, unsigned bytes)
    {
        for (unsigned i = 0; i < bytes; ++i) byte(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> data() const
    {
        // Rounds up to whole bytes and leaves unused trailing bits zero, so ten bits give two
        // bytes. Bit i lands in byte i/8 under mask 0x80 >> i%8.
        std::vector<uint8_t> out((bits_.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return out;
    }

private:
    std::vector<bool> bits_;
};

}  // namespace

TEST(BitReader, BitShortCodes)
{
    struct Case {
        Bits bits;
        uint16_t expected;
    };
    // Prefix 00 takes a two-byte little-endian short and 01 one unsigned byte. Prefixes 10 and 11
    // stand for 0 and 256 with no payload.
    std::vector<Case> cases = {
        {Bits().put(0b00, 2).le(0x1234, 2), 0x1234},
        {Bits().put(0b01, 2).byte(0xAB), 0xAB},
        {Bits().put(0b10, 2), 0},
        {Bits().put(0b11, 2), 256},
    };
    for (const auto& c : cases) {
        auto data = c.bits.data();
        BitReader r(data);
        EXPECT_EQ(r.BS(), c.expected);
        EXPECT_TRUE(r.ok());
    }
}

TEST(BitReader, BitLongAndBitDouble)
{
    // Longs use the same prefixes (4 bytes, 1 byte, 0), and so do doubles (8 bytes, 1.0, 0.0). The
    // reads below must follow this exact order because one cursor walks the stream.
    auto data = Bits()
                    .put(0b00, 2).le(0x89ABCDEF, 4)
                    .put(0b01, 2).byte(7)
                    .put(0b10, 2)
                    .put(0b00, 2).le(std::bit_cast<uint64_t>(-2.5), 8)
                    .put(0b01, 2)
                    .put(0b10, 2)
                    .data();
    BitReader r(data);
    EXPECT_EQ(r.BL(), 0x89ABCDEFu);
    EXPECT_EQ(r.BL(), 7u);
    EXPECT_EQ(r.BL(), 0u);
    EXPECT_EQ(r.BD(), -2.5);
    EXPECT_EQ(r.BD(), 1.0);
    EXPECT_EQ(r.BD(), 0.0);
    EXPECT_TRUE(r.ok());
}

TEST(BitReader, UnusedPrefixFailsTheReader)
{
    // Fourteen zero bits after prefix 11 keep data available, so the failure comes from the prefix
    // and not from the end of the data.
    auto data = Bits().put(0b11, 2).put(0, 14).data();
    BitReader r(data);
    r.BL();
    EXPECT_FALSE(r.ok());
}

TEST(BitReader, DefaultDoublePatchesTheDefault)
{
    const double def = 12345.678;
    uint64_t raw = std::bit_cast<uint64_t>(def);
    // Prefix 01 replaces the low four bytes of the default. Prefix 10 reads two bytes into bits
    // 32..47 (0xAA at 32, 0xBB at 40) and then four low bytes, keeping only the top two bytes of
    // the default.
    uint64_t patched4 = (raw & 0xFFFFFFFF00000000ull) | 0x11223344;
    uint64_t patched6 = (raw & 0xFFFF000000000000ull) | (uint64_t{0xBB} << 40) | (uint64_t{0xAA} << 32) | 0x55667788;
    auto data = Bits()
                    .put(0b00, 2)
                    .put(0b01, 2).le(0x11223344, 4)
                    .put(0b10, 2).byte(0xAA).byte(0xBB).le(0x55667788, 4)
                    .put(0b11, 2).le(std::bit_cast<uint64_t>(3.25), 8)
                    .data();
    BitReader r(data);
    EXPECT_EQ(r.DD(def), def);
    EXPECT_EQ(std::bit_cast<uint64_t>(r.DD(def)), patched4);
    EXPECT_EQ(std::bit_cast<uint64_t>(r.DD(def)), patched6);
    EXPECT_EQ(r.DD(def), 3.25);
    EXPECT_TRUE(r.ok());
}

TEST(BitReader, ModularCharsAndShorts)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int64_t signedValue;
        uint64_t unsignedValue;
    };
    // Each byte carries seven value bits, and a set high bit means another byte follows. In the
    // final byte, 0x40 marks a negative signed value, so 0x45 is -5 for MC but 0x45 for UMC. In
    // the last row, 0x69 + 0x17<<7 + 0x66<<14 = 1674217, and the zero byte ends it.
    std::vector<Case> cases = {
        {{0x05}, 5, 5},
        {{0x45}, -5, 0x45},
        {{0x82, 0x24}, 4610, 0x1202},  // example pair: 0x02 | 0x24 << 7
        {{0xE9, 0x97, 0xE6, 0x00}, 1674217, 1674217},
    };
    for (const auto& c : cases) {
        BitReader a(c.bytes);
        EXPECT_EQ(a.MC(), c.signedValue);
        BitReader b(c.bytes);
        EXPECT_EQ(b.UMC(), c.unsignedValue);
    }
    // The same scheme in 16-bit little-endian units with 15 value bits, where 0xF431 carries a
    // continuation bit.
    std::vector<uint8_t> ms = {0x31, 0xF4, 0x8D, 0x00};  // 0x7431 | 0x8D << 15
    BitReader r(ms);
    EXPECT_EQ(r.MS(), 0x7431u | (0x8Du << 15));
    EXPECT_TRUE(r.ok());

    // Every byte asks for another, so the read must stop and fail instead of running on.
    std::vector<uint8_t> endless(20, 0xFF);
    BitReader e(endless);
    e.UMC();
    EXPECT_FALSE(e.ok());
}

TEST(BitReader, HandlesAndRelativeReferences)
{
    // Each handle opens with a byte whose high nibble is the code and low nibble the count of
    // big-endian value bytes. So 0x52 is code 5 with 0x01 0x2C, 0x60 is code 6 with no bytes, 0xA1
    // is code 0xA with 3, and 0xC1 is code 0xC with 2.
    auto data = Bits().byte(0x52).byte(0x01).byte(0x2C).byte(0x60).byte(0xA1).byte(0x03).byte(0xC1).byte(0x02).data();
    BitReader r(data);
    HandleRef abs = r.H();
    EXPECT_EQ(abs.code, 5);
    EXPECT_EQ(abs.value, 0x012Cu);
    EXPECT_EQ(abs.resolve(0x999), 0x012Cu);
    EXPECT_EQ(r.H().resolve(0x100), 0x101u);  // code 6: owner + 1
    EXPECT_EQ(r.H().resolve(0x100), 0x103u);  // code 0xA: owner + offset
    EXPECT_EQ(r.H().resolve(0x100), 0x0FEu);  // code 0xC: owner - offset
    EXPECT_TRUE(r.ok());

    // A length nibble of 15 with only three bytes behind it fails the reader.
    std::vector<uint8_t> tooLong = {0x0F, 1, 2, 3};
    BitReader bad(tooLong);
    bad.H();
    EXPECT_FALSE(bad.ok());
}

TEST(BitReader, ExtrusionThicknessAndObjectType)
{
    // For BE, a leading 1 gives the default (0,0,1), and a leading 0 reads three doubles (01 =
    // 1.0, 10 = 0.0). For BT, 1 gives 0.0 and 0 reads a double. For OT, prefix 01 adds one byte to
    // 0x1F0, and prefix 10 reads two bytes.
    auto data = Bits().put(1, 1).put(0, 1).put(0b01, 2).put(0b10, 2).put(0b01, 2)
                    .put(1, 1).put(0, 1).put(0b01, 2)
                    .put(0b01, 2).byte(0x02)
                    .put(0b10, 2).le(0x0210, 2)
                    .data();
    BitReader r(data);
    EXPECT_EQ(r.BE(true), (Point3{0, 0, 1}));
    EXPECT_EQ(r.BE(true), (Point3{1, 0, 1}));
    EXPECT_EQ(r.BT(true), 0.0);
    EXPECT_EQ(r.BT(true), 1.0);
    EXPECT_EQ(r.OT(true), 0x1F2u);
    EXPECT_EQ(r.OT(true), 0x210u);
    EXPECT_TRUE(r.ok());
}

TEST(BitReader, TextsInCodePageAndUtf16)
{
    // The length is a bit short (prefix 01, then byte 4) that counts the terminator.
    auto data = Bits().put(0b01, 2).byte(4).byte('A').byte(0xE4).byte('b').byte(0).data();
    BitReader r(data);
    EXPECT_EQ(r.T8(), "A\xE4" "b");  // code-page bytes kept as they are, terminator dropped

    // Three UTF-16 units, each two bytes low first, become one, two and three UTF-8 bytes.
    auto wide = Bits().put(0b01, 2).byte(3).le(u'Z', 2).le(0x00E4, 2).le(0x20AC, 2).data();
    BitReader w(wide);
    EXPECT_EQ(w.TU(), "Z\xC3\xA4\xE2\x82\xAC");
    EXPECT_TRUE(w.ok());

    // A length larger than the data fails without reading past it.
    auto cut = Bits().put(0b01, 2).byte(200).byte('x').data();
    BitReader c(cut);
    EXPECT_EQ(c.T8(), "");
    EXPECT_FALSE(c.ok());
}

// Passwords and other texts given as UTF-8 become UTF-16; bytes that are not UTF-8 are taken as
// Latin-1 rather than dropped, so a password typed in an 8-bit code page still counts.
TEST(BitReader, Utf8ToUtf16)
{
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"Ab", u"Ab"},
        {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x94\x91", u"\U0001F511"},
        {"\xFC" "ber", u"\u00FCber"},           // Latin-1 byte
        {"\xC0\x81", u"\u00C0\u0081"},        // overlong form
        {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},  // a surrogate written as UTF-8
        {"\xE2\x82", u"\u00E2\u0082"},        // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
    // Valid input survives a round trip back to UTF-8.
    for (const std::string valid : {"Gr\xC3\xBC\xC3\x9F" "e", "\xF0\x9F\x94\x91"})
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(valid)), valid);
}

TEST(BitReader, ReadingPastTheEndIsAnErrorValue)
{
    std::vector<uint8_t> one = {0xFF};
    BitReader r(one);
    // A two-byte short cannot come from one byte, so the reader fails and returns 0. Later reads
    // also return zero values.
    EXPECT_EQ(r.RS(), 0);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.RD(), 0.0);
    EXPECT_EQ(r.BD3(), Point3{});

    BitReader s(one);
    // With one byte of data, 9 is refused and 8 accepted.
    EXPECT_FALSE(s.canHold(9, 1));
    EXPECT_TRUE(s.canHold(8, 1));
    // Seeking to bit 9 of an eight-bit buffer fails the reader.
    s.seekBit(9);
    EXPECT_FALSE(s.ok());
}

TEST(BitReader, CheckValues)
{
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16(0, text), 0xBB3D);        // the reflected 0xA001 check of "123456789"
    EXPECT_EQ(crc32(0, text), 0xCBF43926u);   // the standard CRC-32 of "123456789"
    EXPECT_EQ(pageChecksum(1, text), (0x091Eu << 16) | 0x01DEu);
}
