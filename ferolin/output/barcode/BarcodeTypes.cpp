#include "ferolin/output/barcode/BarcodeTypes.h"

#include <algorithm>
#include <array>

namespace ferolin::barcode {
namespace {

// Symbologies of four bar and gap widths (1 to 4 modules).
constexpr std::array<std::string_view, 1> kFourWidths{"1:1:2:2:3:3:4:4"};
// Two-width symbologies: the wide element is 2, 2.5 or 3 times the narrow one.
constexpr std::array<std::string_view, 3> kTwoWidths{"1:1:2:2", "1:1:2.5:2.5", "1:1:3:3"};
constexpr std::string_view kFourWidthsHint = "Bar:gap widths of the classes A/a to D/d in modules (fixed by the symbology)";
constexpr std::string_view kTwoWidthsHint = "Narrow bar:gap, then wide bar:gap in modules; wide 2 to 3 times narrow";

constexpr std::string_view kCode39Characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%";
constexpr std::string_view kCodabarCharacters = "-$:/.+ABCD";

const std::array<BarcodeType, 11> kTypes{{
    {20, "Code 128", CharacterSet::Latin, {}, 1, 80, 0, CheckDigitRule::None, kFourWidths, kFourWidthsHint},
    {16, "GS1-128", CharacterSet::Ascii, {}, 1, 80, 0, CheckDigitRule::None, kFourWidths, kFourWidthsHint},
    {8, "Code 39", CharacterSet::Listed, kCode39Characters, 1, 80, 0, CheckDigitRule::None, kTwoWidths, kTwoWidthsHint},
    {25, "Code 93", CharacterSet::Ascii, {}, 1, 80, 0, CheckDigitRule::None, kFourWidths, kFourWidthsHint},
    {3, "Interleaved 2 of 5", CharacterSet::Digits, {}, 1, 80, 0, CheckDigitRule::EvenDigits, kTwoWidths, kTwoWidthsHint},
    {13, "EAN-13", CharacterSet::Digits, {}, 12, 13, 13, CheckDigitRule::Modulo10, kFourWidths, kFourWidthsHint},
    {10, "EAN-8", CharacterSet::Digits, {}, 7, 8, 8, CheckDigitRule::Modulo10, kFourWidths, kFourWidthsHint},
    {34, "UPC-A", CharacterSet::Digits, {}, 11, 12, 12, CheckDigitRule::Modulo10, kFourWidths, kFourWidthsHint},
    {18, "Codabar", CharacterSet::Listed, kCodabarCharacters, 1, 60, 0, CheckDigitRule::StartStopAtoD, kTwoWidths, kTwoWidthsHint},
    {9, "Code 39 Full ASCII", CharacterSet::Ascii, {}, 1, 80, 0, CheckDigitRule::None, kTwoWidths, kTwoWidthsHint},
    {kTypeDataMatrix, "DataMatrix", CharacterSet::Bytes, {}, 1, 2335, 0, CheckDigitRule::None, {}, {}},
}};

}  // namespace

std::span<const BarcodeType> barcodeTypes() { return kTypes; }

const BarcodeType* findBarcodeType(unsigned number) {
    const auto it = std::find_if(kTypes.begin(), kTypes.end(), [&](const BarcodeType& t) { return t.number == number; });
    return it == kTypes.end() ? nullptr : &*it;
}

}  // namespace ferolin::barcode
