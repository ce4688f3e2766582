#include "ferolin/output/barcode/ObjectSymbol.h"

#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/output/barcode/BarcodeComponent.h"
#include "ferolin/output/barcode/BarcodeTypes.h"

namespace ferolin::barcode {
namespace {

// The component's refusals of a text (BCCheck) get message 5054; other failures leave the object
// out with a note only.
bool refusesText(int result) {
    return result == BC_ERR_NO_TEXT || result == BC_ERR_CHARACTERS || result == BC_ERR_LENGTH ||
           result == BC_ERR_CHECK_DIGIT || result == BC_ERR_ENCODER;
}

}  // namespace

ObjectSymbol objectSymbol(const CTAMBRIXDoc& doc, int n, const std::function<std::string(int)>& textOf) {
    const LayoutObject& o = doc.object(n);
    ObjectSymbol s;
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
