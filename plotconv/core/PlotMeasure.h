#pragma once
// What a sequence of plot records marks, and how far the pen travels lifted: the measures by which
// plotconv's passes are judged (a pass that reorders or removes commands must leave the first
// unchanged and should shorten the second).
#include <cstdint>
#include <vector>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace plotconv {

using ferolin::plot::PlotRecord;
using ferolin::plot::PlotRecords;
using ferolin::plot::PlotTag;

struct InkPoint {
    std::int32_t x = 0, y = 0;  // plot units
    auto operator<=>(const InkPoint&) const = default;
};

// A marked straight line between two points, without direction (the smaller point first). A dot
// (the pen lowered and raised without moving, or a move that stays on its point) has a == b.
struct InkSegment {
    InkPoint a, b;
    auto operator<=>(const InkSegment&) const = default;
};

// The set of inked segments, sorted and without repeats. A dot that lies on the end of a marked
// line is part of that line and is not listed apart. The pen starts lifted; moves before the first
// known position mark nothing.
std::vector<InkSegment> inkedSegments(const PlotRecords& records);

// Every marked line of non-zero length, with repeats (a line drawn twice is engraved twice),
// sorted.
std::vector<InkSegment> markedLines(const PlotRecords& records);

// Length of all moves made with the pen lifted, in plot units, starting from `startX`, `startY`
// (where the machine stands when the file begins).
double penUpTravel(const PlotRecords& records, double startX = 0, double startY = 0);

// Counts of the commands that the plot-file writer puts out (the records it writes).
std::size_t commandCount(const PlotRecords& records);

}  // namespace plotconv
