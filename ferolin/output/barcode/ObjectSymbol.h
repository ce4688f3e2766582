#pragma once
// The symbol of one barcode (kind 91) or DataMatrix (kind 90) object, as a marking run and the
// layout view need it: encoded from the object's settings and the document's DataMatrix options,
// with what the log records and what the user is told when the object is left out.
#include <functional>
#include <string>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/output/barcode/Symbol.h"

namespace ferolin::barcode {

struct ObjectSymbol {
    SymbolResult symbol;     // refused(): the object is left out
    std::string loggedText;  // the content: the object's text, or the texts of the objects it is made of
    std::string note;        // why the object is left out (for the command line and the run's notes)
    int message = 0;         // the numbered message the user gets, 0 for none
};

// `textOf(m)` is the text object m marks on this piece (for codes made of objects: DataMatrix
// codes, and bar codes whose `dataMatrixFromObjects` is set as well).
ObjectSymbol objectSymbol(const CTAMBRIXDoc& doc, int n, const std::function<std::string(int)>& textOf);

}  // namespace ferolin::barcode
