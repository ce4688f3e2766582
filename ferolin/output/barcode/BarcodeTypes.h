#pragma once
// The symbologies FerolinPro offers, by the type numbers that layouts store in `barcodeType`.
// The numbers are this system's own (71 is DataMatrix); what a type lets through, how its check
// digit is made and which print ratios it offers are described here once and used by the barcode
// component, the bar code dialog and the plot writer.
#include <cstdint>
#include <span>
#include <string_view>

namespace ferolin::barcode {

inline constexpr unsigned kTypeDataMatrix = 71;

// How a type finishes the text before it is encoded (`BCCalcCD`).
enum class CheckDigitRule {
    None,          // the symbology carries its own check characters inside the encoding, or none
    Modulo10,      // EAN / UPC: the last digit (weights 3 and 1 from the right) is added when missing
    EvenDigits,    // Interleaved 2 of 5 encodes digit pairs: an odd count gets a leading zero
    StartStopAtoD  // Codabar: start and stop characters "A" are added when the text has none
};

enum class CharacterSet {
    Digits,  // "0" to "9"
    Listed,  // digits and the type's listed characters
    Ascii,   // printable ASCII, 32 to 126
    Latin,   // printable ASCII and the Western European letters and signs, 160 to 255
    Bytes    // every byte but 0 (DataMatrix carries control characters such as the group separator)
};

struct BarcodeType {
    unsigned number;             // `barcodeType`
    std::string_view name;       // shown in the bar code dialog
    CharacterSet characterSet;
    std::string_view characters; // CharacterSet::Listed: the characters allowed besides digits
    int minLength, maxLength;    // of the text as the user enters it (before check digits)
    int exactLengthWithCheck;    // 0, or the length that already holds the check digit
    CheckDigitRule checkDigit;
    // Print ratios: bar and gap width of each width class, in modules, as "bar:gap" pairs from
    // class A/a on ("1:1:2:2" = narrow bar and gap 1, wide bar and gap 2). The bar code dialog's
    // "width factor" picks one of them.
    std::span<const std::string_view> ratios;
    std::string_view ratioHint;  // help text shown beside the width factor
};

// The whole table in the order the bar code dialog lists it (DataMatrix last).
std::span<const BarcodeType> barcodeTypes();
// nullptr for a number the table does not know.
const BarcodeType* findBarcodeType(unsigned number);

}  // namespace ferolin::barcode
