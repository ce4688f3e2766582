#include <cstdio>
#include <type_traits>

#include "ferolin/cli/Command.h"
#include "ferolin/cli/LayoutCommands.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/LayoutFields.h"
#include "ferolin/layout/VariableText.h"
#include "ferolin/output/barcode/BarcodeTypes.h"
#include "ferolin/output/barcode/Symbol.h"
#include "ferolin/output/barcode/SymbolWriters.h"
#include "support/Codepage.h"

namespace ferolin::cli {
namespace {

std::string quoted(const std::string& cp1252) {
    return "\"" + cp1252ToUtf8(cp1252) + "\"";
}

std::string fieldText(const CTAMBRIXDoc& doc, const DocField& entry) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = doc.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>)
                return quoted(value);
            else if constexpr (std::is_same_v<T, double>)
                return formatNumber(value);
            else if constexpr (std::is_integral_v<T>)
                return std::to_string(value);
            else
                return {};
        },
        entry.member);
}

// What the object marks, as far as it can be told without marking: variables are resolved at now.
std::string shownText(const LayoutObject& o) {
    switch (o.kind) {
        case kKindDateTime:
            return expandDateFormat(o.text);
        case kKindCounter:
            return counterText(o);
        case kKindYearCounter: {
            SequentialNumber number = readSequentialNumber();
            return number ? yearCounterText(number.value) : std::string("?");
        }
        case kKindShift:
            return currentShiftSymbol();
        default:
            return o.text;
    }
}

// What a symbol object encodes and how it is marked; the content of a code made of objects is
// shown as it would be now.
std::string symbolDescription(const CTAMBRIXDoc& doc, int n) {
    const LayoutObject& o = doc.object(n);
    std::string text;
    if (o.kind == kKindDataMatrix) {
        const std::string content =
            barcode::dataMatrixContent(doc, n, [&](int m) { return shownText(doc.object(m)); });
        if (o.dataMatrixFromObjects) text += ", made of objects -> " + quoted(content);
        const DataMatrixOptions options = dataMatrixOptions(doc);
        const barcode::SymbolResult symbol = barcode::encodeDataMatrix(content, options.rectangular);
        const auto rows = barcode::symbolRows(symbol.rows);
        text += ", size factor " + formatNumber(o.sizeFactor) + " % (module " +
                formatNumber(barcode::dataMatrixPitch(o) / 40.0) + " mm)";
        if (symbol.refused())
            text += ", not encodable: " + barcode::symbolErrorText(symbol.result);
        else
            text += ", " + std::to_string(rows.size()) + " x " + std::to_string(rows.front().size()) + " modules";
        return text;
    }
    const std::string content =
        o.dataMatrixFromObjects ? barcode::dataMatrixContent(doc, n, [&](int m) { return shownText(doc.object(m)); })
                                : o.text;
    if (o.dataMatrixFromObjects) text += ", made of objects -> " + quoted(content);
    const barcode::BarcodeType* type = barcode::findBarcodeType(o.barcodeType);
    text += ", type " + std::to_string(o.barcodeType) + " (" +
            (type ? std::string(type->name) : std::string("unknown")) + ")";
    const std::vector<std::string> ratios = barcode::printRatios(o.barcodeType);
    if (!ratios.empty())
        text += ", ratio " + ratios[o.barcodeWidthFactor < ratios.size() ? o.barcodeWidthFactor : 0];
    text += ", module " + formatNumber(o.barcodeModuleWidth) + " mm, height " + formatNumber(o.barcodeHeight) +
            " mm, line " + formatNumber(barcode::barcodeLineWidth(o)) + " mm";
    if (o.barcodeVertical) text += ", vertical";
    const barcode::SymbolResult symbol = barcode::encodeBarcode(content, o.barcodeType);
    if (symbol.refused())
        text += ", not encodable: " + barcode::symbolErrorText(symbol.result);
    else if (symbol.encoded != content)
        text += ", encoded " + quoted(symbol.encoded);
    return text;
}

}  // namespace

int runShow(const std::vector<std::string>& args) {
    const Command& command = findCommand("show");
    if (args.size() != 1)
        return usageError(command, "expects one layout file");
    CTAMBRIXDoc doc;
    if (!openLayoutOrReport("show", doc, args[0]))
        return kExitFailed;

    std::printf("layout %s\n", args[0].c_str());
    for (const DocField& entry : kLayoutFileFields)
        std::printf("  %-26s %s\n", std::string(entry.name).c_str(), fieldText(doc, entry).c_str());
    std::printf("objects %d\n", doc.objectCount);
    for (int n = 1; n <= doc.objectCount; ++n) {
        const LayoutObject& o = doc.object(n);
        std::string line = "  " + std::to_string(n) + ": " + kindName(o.kind) + " at x " +
                           formatNumber(o.x / 10) + " mm, y " + formatNumber(o.y / 10) +
                           " mm, height " + formatNumber(o.charHeight / 10) + " mm, direction " +
                           std::to_string(o.direction) + ", text " + quoted(o.text);
        if (o.kind == kKindDateTime || o.kind == kKindCounter || o.kind == kKindYearCounter ||
            o.kind == kKindShift)
            line += " -> " + quoted(shownText(o));
        if (o.kind == kKindCounter)
            line +=
                ", end " + std::to_string(o.counterEnd) + ", step " + std::to_string(o.counterStep);
        if (o.kind == kKindDataMatrix || o.kind == kKindBarcode) line += symbolDescription(doc, n);
        if (!o.sourceFile.empty())
            line += ", file " + quoted(o.sourceFile);
        if (!o.graphicFile.empty())
            line += ", graphic " + quoted(o.graphicFile);
        if (o.doNotMark)
            line += ", not marked";
        std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}

}  // namespace ferolin::cli
