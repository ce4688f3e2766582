#include "ferolin/layout/DataMatrixOptions.h"

namespace ferolin {
namespace {
enum : std::int32_t {
    kSquares = 1 << 0,
    kRectangular = 1 << 1,
    kVertical = 1 << 2,
    kRotate180 = 1 << 3,
    kBidirectional = 1 << 4,
    kInterruptedFinder = 1 << 5,
};
}  // namespace

DataMatrixOptions dataMatrixOptions(const CTAMBRIXDoc& doc) {
    const std::int32_t bits = doc.layoutInt17;
    return {(bits & kSquares) != 0,       (bits & kRectangular) != 0,   (bits & kVertical) != 0,
            (bits & kRotate180) != 0,     (bits & kBidirectional) != 0, (bits & kInterruptedFinder) != 0};
}

void setDataMatrixOptions(CTAMBRIXDoc& doc, const DataMatrixOptions& o) {
    std::int32_t bits = doc.layoutInt17 & ~(kSquares | kRectangular | kVertical | kRotate180 | kBidirectional | kInterruptedFinder);
    if (o.squares) bits |= kSquares;
    if (o.rectangular) bits |= kRectangular;
    if (o.vertical) bits |= kVertical;
    else if (o.rotate180) bits |= kRotate180;
    if (o.bidirectional) bits |= kBidirectional;
    if (o.interruptedFinder) bits |= kInterruptedFinder;
    doc.layoutInt17 = bits;
}

}  // namespace ferolin
