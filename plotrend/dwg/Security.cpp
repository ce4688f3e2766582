// The security section of a password-protected drawing (2004 and later). It is never encrypted
// itself: it names the cryptographic provider and algorithm the drawing's key is derived for and
// carries a block that decrypts to kPasswordCheck with the right password.
//
// Layout: three 32-bit words of no known use, the provider's type number, the provider's name
// (32-bit byte length, then the bytes), the algorithm, the key length in bits, and the check
// block (32-bit byte length, then the bytes).
#include "plotrend/dwg/DwgInternal.h"

namespace plotrend::dwg::detail {

namespace {

// The check block is one RC4 block of the 16-character check text; anything much larger is not
// a security section.
constexpr uint32_t kMaxCheckSize = 1024;
constexpr uint32_t kMaxNameSize = 1024;

struct WordReader {
    std::span<const uint8_t> data;
    size_t pos = 0;
    bool bad = false;

    uint32_t word()
    {
        if (data.size() - pos < 4) {
            bad = true;
            return 0;
        }
        pos += 4;
        return le32(data.data() + pos - 4);
    }
    std::span<const uint8_t> bytes(uint32_t count, uint32_t limit)
    {
        if (bad || count > limit || count > data.size() - pos) {
            bad = true;
            return {};
        }
        auto out = data.subspan(pos, count);
        pos += count;
        return out;
    }
};

// Provider names are written as UTF-16 by some writers and as 8-bit text by others.
std::string providerNameText(std::span<const uint8_t> raw)
{
    bool wide = raw.size() % 2 == 0 && !raw.empty();
    for (size_t i = 1; wide && i < raw.size(); i += 2)
        wide = raw[i] == 0 || raw[i - 1] == 0;
    std::u16string units;
    if (wide) {
        for (size_t i = 0; i + 1 < raw.size(); i += 2) units.push_back(static_cast<char16_t>(raw[i] | (raw[i + 1] << 8)));
    } else {
        for (uint8_t b : raw) units.push_back(b);
    }
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    return utf16ToUtf8(units);
}

}  // namespace

bool readSecuritySection(std::span<const uint8_t> section, DwgSecurity& security)
{
    WordReader in{section};
    for (int i = 0; i < 3; ++i) in.word();
    security.providerType = in.word();
    const uint32_t nameSize = in.word();
    security.providerName = providerNameText(in.bytes(nameSize, kMaxNameSize));
    security.algorithm = in.word();
    security.keyLengthBits = in.word();
    const uint32_t checkSize = in.word();
    auto check = in.bytes(checkSize, kMaxCheckSize);
    if (in.bad || check.empty()) return false;
    security.check.assign(check.begin(), check.end());
    return true;
}

}  // namespace plotrend::dwg::detail
