#include "plotrend/db/DwgPassword.h"

#include <algorithm>
#include <vector>

namespace plotrend::db {

std::u16string capitalisedPassword(std::u16string password)
{
    for (char16_t& c : password) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
            (c >= 0x430 && c <= 0x44F))
            c = static_cast<char16_t>(c - 0x20);
        else if (c == 0xFF)
            c = 0x178;
        else if (c >= 0x450 && c <= 0x45F)
            c = static_cast<char16_t>(c - 0x50);
        else if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F)
            // Latin Extended-A pairs capital and small letters; the pairs start on an even code
            // from U+0100 and on an odd one from U+0139 to U+0148 and from U+0179.
            c = static_cast<char16_t>(((c >= 0x139 && c <= 0x148) || c >= 0x179) ? (c % 2 == 0 ? c - 1 : c) : (c & ~1));
    }
    return password;
}

bool unlockDrawing(const dwg::DwgSecurity& security, const std::string& password, Crypt& crypt)
{
    const std::u16string given = dwg::utf8ToUtf16(password);
    std::vector<std::u16string> forms{capitalisedPassword(given)};
    if (forms.front() != given)
        forms.push_back(given);
    for (const std::u16string& form : forms) {
        if (!crypt.initialize(form, security.providerName, static_cast<int>(security.providerType), security.algorithm,
                              static_cast<int>(security.keyLengthBits)))
            return false;  // a key this service cannot derive: no password opens the drawing
        std::vector<std::uint8_t> check = security.check;
        crypt.decrypt(check.data(), check.size());
        if (check.size() >= dwg::kPasswordCheck.size() &&
            std::equal(dwg::kPasswordCheck.begin(), dwg::kPasswordCheck.end(), check.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return true;
    }
    crypt.release();
    return false;
}

}  // namespace plotrend::db
