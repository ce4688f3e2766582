#include "ferolin/output/barcode/ObjectSymbol.h"

#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/output/barcode/BarcodeComponent.h"
#include "ferolin/output/barcode/BarcodeTypes.h"
#include "ferolin/output/barcode/SymbolWriters.h"

namespace ferolin::barcode {
namespace {

// The component's refusals of a text (BCCheck) get message 5054; other failures leave the object
// out with a note only.
bool refusesText(int result) {
    return result == BC_ERR_NO_TEXT || result == BC_ERR_CHARACTERS || result == BC_ERR_LENGTH ||
           result == BC_ERR_CHECK_DIGIT || result == BC_ERR_ENCODER;
}

// Sizes a layout file may hold but no machine marks: a damaged or hand-made file must not make the
// writers fill a bar with billions of strokes or place modules beyond every plate.
bool within(double value, double low, double high) { return value >= low && value <= high; }

std::string geometryProblem(const LayoutObject& o) {
    if (o.kind == kKindDataMatrix)
        return within(o.sizeFactor, 1, 10000) ? std::string() : "size factor out of range (1 to 10000 %)";
    if (!within(o.barcodeModuleWidth, 0.01, 100)) return "width of module out of range (0.01 to 100 mm)";
    if (!within(o.barcodeHeight, 0.1, 1000)) return "bar code height out of range (0.1 to 1000 mm)";
    if (!within(barcodeLineWidth(o), 0.01, 10)) return "line factor out of range (0.01 to 10 mm)";
    return {};
}

}  // namespace

ObjectSymbol objectSymbol(const CTAMBRIXDoc& doc, int n, const std::function<std::string(int)>& textOf) {
    const LayoutObject& o = doc.object(n);
    ObjectSymbol s;
    if (const std::string problem = geometryProblem(o); !problem.empty()) {
        s.symbol.result = BC_ERR_ENCODER;
        s.note = problem + "; left out";
        return s;
    }
    if (o.kind == kKindDataMatrix) {
        s.loggedText = dataMatrixContent(doc, n, textOf);
        if (s.loggedText.empty()) {
            s.symbol.result = BC_ERR_NO_TEXT;
            s.note = o.dataMatrixFromObjects ? "the DataMatrix code is made of objects, but no object's text goes into it; left out"
                                             : "the DataMatrix code has no text; left out";
            return s;
        }
        s.symbol = encodeDataMatrix(s.loggedText, dataMatrixOptions(doc).rectangular);
        if (s.symbol.refused()) {
            s.note = "DataMatrix code: " + symbolErrorText(s.symbol.result) + "; left out";
            if (refusesText(s.symbol.result)) s.message = kMsgBarcodeCharactersNotAllowed;
        }
        return s;
    }
    // A bar code made "out of objects" carries what a DataMatrix code made of them would, so a
    // serial number can stand in both on one piece.
    s.loggedText = o.dataMatrixFromObjects ? dataMatrixContent(doc, n, textOf) : o.text;
    const BarcodeType* type = findBarcodeType(o.barcodeType);
    if (!type || type->number == kTypeDataMatrix) {
        s.symbol.result = BC_ERR_TYPE;
        s.note = "bar code type " + std::to_string(o.barcodeType) + " is not known; left out";
        s.message = kMsgUnknownBarcodeType;
        return s;
    }
    s.symbol = encodeBarcode(s.loggedText, o.barcodeType);
    if (s.symbol.refused()) {
        s.note = std::string(type->name) + " \"" + s.loggedText + "\": " + symbolErrorText(s.symbol.result) + "; left out";
        if (refusesText(s.symbol.result)) s.message = kMsgBarcodeCharactersNotAllowed;
    }
    return s;
}

}  // namespace ferolin::barcode
