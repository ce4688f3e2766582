#pragma once
// Barcode and DataMatrix objects through the barcode component: the content of a DataMatrix code,
// the symbol as the component reports it (one line of text per row, the object's working text),
// and the bar-width table of a print ratio. The only user of BarcodeComponent.h.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ferolin/layout/CTAMBRIXDoc.h"

namespace ferolin::barcode {

struct SymbolResult {
    int result = 0;       // 0, or the failing call's BCResult
    std::string rows;     // the rows, each ended by "\n"; empty when the symbol failed
    std::string encoded;  // the text as encoded (with a check digit the symbology added)
    bool refused() const { return result != 0; }
};

// A DataMatrix symbol of `content` (square forms unless `rectangular`).
SymbolResult encodeDataMatrix(std::string_view content, bool rectangular);
// A bar code symbol of `text` in symbology `type` (BarcodeTypes.h). A refused text, an unknown
// type or any failing call gives no rows.
SymbolResult encodeBarcode(std::string_view text, unsigned type);
// The component's reason for a failed symbol.
std::string symbolErrorText(int result);

// The rows of a working text, without the line ends.
std::vector<std::string_view> symbolRows(std::string_view rows);

// The content of DataMatrix (or bar code) object `n`: its own text, or, when it is made "out of objects", the
// texts of every other object whose `insertIntoDataMatrix` is set, in inscription order.
// `textOf(m)` is the text object m marks (or shows) now, so a serial number or a date inside the
// code is the one on the same piece.
std::string dataMatrixContent(const CTAMBRIXDoc& doc, int n, const std::function<std::string(int)>& textOf);

// Bar and gap widths of the width classes A/a to J/j in modules, read from a print ratio: its
// numbers in order, bar then gap of each class; entries beyond the numbers read are 0.
struct BarWidthTable {
    std::array<double, 10> bar{};
    std::array<double, 10> gap{};
};
BarWidthTable barWidthTable(std::string_view ratio);
// The table of a type's print ratio number `widthFactor` (the first ratio when the type offers
// fewer); all zero for an unknown type.
BarWidthTable barWidthTableFor(unsigned type, unsigned widthFactor);
// The print ratios a type offers (for the bar code dialog's "width factor") and their hint.
std::vector<std::string> printRatios(unsigned type);
std::string printRatioHint(unsigned type);

}  // namespace ferolin::barcode
