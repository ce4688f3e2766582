#pragma once
// The layout's DataMatrix options (dialog "Options DataMatrixCode"). They travel in the layout's
// generic field `layoutInt17` (exchange key 120), one bit each, so the layout file keeps its order
// and widths:
//   bit 0  "mark squares instead of dots"
//   bit 1  "rectangular DataMatrixCode"
//   bit 2  "vertical DataMatrixCode"       (orientation 1)
//   bit 3  "Rotate 180 degree"             (orientation 2)
//   bit 4  "mark bidirectional"
//   bit 5  "interrupted finder pattern"
#include "ferolin/layout/CTAMBRIXDoc.h"

namespace ferolin {

struct DataMatrixOptions {
    bool squares = false;
    bool rectangular = false;
    bool vertical = false;
    bool rotate180 = false;
    bool bidirectional = false;
    bool interruptedFinder = false;

    // 0 upright, 1 vertical (a quarter turn), 2 turned by 180 degrees. The dialog never sets both
    // boxes; a file that does is read as vertical.
    int orientation() const { return vertical ? 1 : rotate180 ? 2 : 0; }
    bool operator==(const DataMatrixOptions&) const = default;
};

DataMatrixOptions dataMatrixOptions(const CTAMBRIXDoc& doc);
// Stores the options; "vertical" and "Rotate 180 degree" exclude each other, and the later box
// ticked wins in the dialog, so here a value with both keeps "vertical".
void setDataMatrixOptions(CTAMBRIXDoc& doc, const DataMatrixOptions& options);

}  // namespace ferolin
