#include "ferolin/output/barcode/Symbol.h"

#include <charconv>

#include "ferolin/output/barcode/BarcodeComponent.h"
#include "ferolin/output/barcode/BarcodeTypes.h"

namespace ferolin::barcode {
namespace {

// The row callback: every row and a line feed into the collected text.
void collectRow(const BCRow& row, void* context) {
    std::string& collected = *static_cast<std::string*>(context);
    collected.append(row.text);
    collected += '\n';
}

struct Handle {
    BCHandle handle = nullptr;
    int result = BCAlloc(&handle);
    ~Handle() {
        if (handle) BCFree(handle);
    }
};

// BCCheck, BCCalcCD, BCCreate, BCDraw: the part of the order both kinds share.
SymbolResult createAndDraw(BCHandle handle, std::string& collected) {
    SymbolResult s;
    for (auto call : {BCCheck, BCCalcCD, BCCreate, BCDraw}) {
        if ((s.result = call(handle))) {
            collected.clear();
            return s;
        }
    }
    BCGetEncodedText(handle, s.encoded);
    s.rows = std::move(collected);
    return s;
}

}  // namespace

SymbolResult encodeDataMatrix(std::string_view content, bool rectangular) {
    Handle h;
    if (h.result) return {h.result, {}, {}};
    std::string collected;
    int r = BCSetFuncDrawRow(h.handle, collectRow, &collected);
    if (!r && rectangular) r = BCSet_DM_Rectangular(h.handle, 1);
    if (!r) r = BCSetBCType(h.handle, kTypeDataMatrix);
    if (!r) r = BCSetText(h.handle, content);
    if (r) return {r, {}, {}};
    return createAndDraw(h.handle, collected);
}

SymbolResult encodeBarcode(std::string_view text, unsigned type) {
    // DataMatrix is no bar code: a bar code object of type 71 would be marked as bars.
    if (type == kTypeDataMatrix) return {BC_ERR_TYPE, {}, {}};
    Handle h;
    if (h.result) return {h.result, {}, {}};
    std::string collected;
    int r = BCSetFuncDrawRow(h.handle, collectRow, &collected);
    if (!r) r = BCSetBCType(h.handle, type);
    if (!r) r = BCSetPrintText(h.handle, 0);
    if (!r) r = BCSetText(h.handle, text);
    if (r) return {r, {}, {}};
    return createAndDraw(h.handle, collected);
}

std::string symbolErrorText(int result) { return BCErrorText(result); }

std::vector<std::string_view> symbolRows(std::string_view rows) {
    std::vector<std::string_view> out;
    while (!rows.empty()) {
        const auto end = rows.find('\n');
        out.push_back(rows.substr(0, end));
        if (end == std::string_view::npos) break;
        rows.remove_prefix(end + 1);
    }
    return out;
}

std::string dataMatrixContent(const CTAMBRIXDoc& doc, int n, const std::function<std::string(int)>& textOf) {
    const LayoutObject& object = doc.object(n);
    if (!object.dataMatrixFromObjects) return object.text;
    std::string content;
    for (int m = 1; m <= doc.objectCount; ++m) {
        const LayoutObject& o = doc.object(m);
        // Symbols and graphics have no text to give; a code never contains itself.
        if (m == n || !o.insertIntoDataMatrix || !isTextLike(o.kind)) continue;
        content += textOf(m);
    }
    return content;
}

BarWidthTable barWidthTable(std::string_view ratio) {
    BarWidthTable table;
    std::size_t entry = 0;
    while (!ratio.empty() && entry < 20) {
        const auto end = ratio.find(':');
        const std::string_view number = ratio.substr(0, end);
        double value = 0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (ec != std::errc() || ptr != number.data() + number.size() || value < 0) break;
        (entry % 2 == 0 ? table.bar : table.gap)[entry / 2] = value;
        ++entry;
        if (end == std::string_view::npos) break;
        ratio.remove_prefix(end + 1);
    }
    return table;
}

BarWidthTable barWidthTableFor(unsigned type, unsigned widthFactor) {
    std::string ratio;
    if (BCGetRatioString(type, widthFactor, ratio) != BC_OK && BCGetRatioString(type, 0, ratio) != BC_OK) return {};
    return barWidthTable(ratio);
}

std::vector<std::string> printRatios(unsigned type) {
    std::vector<std::string> ratios;
    std::string ratio;
    for (unsigned choice = 0; BCGetRatioString(type, choice, ratio) == BC_OK; ++choice) ratios.push_back(ratio);
    return ratios;
}

std::string printRatioHint(unsigned type) {
    std::string hint;
    BCGetRatioHint(type, hint);
    return hint;
}

}  // namespace ferolin::barcode
