#pragma once
// Travel reordering: the pen-down strokes are drawn in another order, each may be drawn from its
// other end, and a closed stroke (an outline) from any of its points round, so that the pen travels
// lifted as little as the search finds. What is marked stays
// the same set of segments.
//
// A stroke is a "PD;" with the moves that follow it until the next "PU;", together with the point
// the pen went down on. The strokes between two records that are neither moves nor pen commands
// (depth, stop points) are reordered among themselves only, and a stretch that starts or ends with
// the pen down, or whose first stroke has no known start, is left as it is. Pen-up moves between
// strokes are replaced by one move to the next stroke's start; pen-up moves after the last stroke
// of a stretch (a park position) are kept, and a stretch before a depth change or a stop ends
// where it ended. The order is found greedily (the nearest free stroke
// entry next, on a grid so that large drawings take milliseconds); when it is not shorter than the
// file's own order, the stretch is left as it is. A file that ends with the pen down gets a closing
// "PU;".
#include "ferolin/output/plotfile/PlotRecord.h"

namespace plotconv {

using ferolin::plot::PlotRecords;

// `startX`, `startY`: where the machine stands when the file begins (plot units).
PlotRecords reorderTravel(const PlotRecords& records, double startX = 0, double startY = 0);

// The machine's pen-up speed for the time figures, in millimetres per second: the telegram
// controller's default positioning speed 65, sent as the word 65 × 9 = 585, read as steps per
// second at 1.819 steps per plot unit of 0.025 mm. An assumption of this program, stated wherever
// it is used.
inline constexpr double kAssumedTravelSpeedMmPerSecond = 585.0 / 1.819 * 0.025;

}  // namespace plotconv
