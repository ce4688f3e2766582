#pragma once
// The optimisation passes of dialog 146 "Optimieren", one bit each, and the travel reordering that
// plotconv adds to them. Every pass leaves what is marked unchanged (the set of inked segments of
// PlotMeasure.h): it only removes commands that make no mark and no difference to where the pen
// is when it next marks, or reorders whole strokes.
//
// The conditions of the four passes:
// 1 "PU-Befehl auf gezeichnetem Punkt entfernen.": a "PU;" given while the pen is down, followed
//   before the next "PD;" only by "PA" moves to the point just drawn (or by none), is removed with
//   those moves and that "PD;": the pen would be lifted and lowered on the same point.
// 2 "Aufeinander folgende PD- oder PU-Befehlen entfernen.": a "PD;" while the pen is down, or a
//   "PU;" while it is up, is removed (the first pen command of the file is always kept: the state
//   of the machine before it is not known).
// 4 "PU-Befehle außerhalb der Zeichnung entfernen.": a "PA" made with the pen up whose point lies
//   outside the box of everything marked is removed. The start of a stroke is marked and so inside
//   the box; what goes is travel to and from points the drawing never reaches (a park position, the
//   origin of the drawing program). A file that marks nothing is left as it is.
// 8 "Befehle mit gleichen Koordinaten entfernen.": a "PA" to the point the pen already stands on is
//   removed. With the pen down that move is a dot, which the "PD;" before it marks already.
// The passes run in the order of their bits. Records other than "PA", "PD;" and "PU;" (depth, stop
// points) are kept where they are, and a pass does not reach across them.
#include <cstdint>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace plotconv {

using ferolin::plot::PlotRecords;

enum OptimiseFlag : unsigned {
    kRemovePenUpOnDrawnPoint = 1,
    kRemoveRepeatedPenCommands = 2,
    kRemovePenUpOutsideDrawing = 4,
    kRemoveRepeatedCoordinates = 8,
};
inline constexpr unsigned kAllOptimiseFlags = 15;

struct OptimiseFlagText {
    OptimiseFlag flag;
    const char* text;  // the label of dialog 146, as it stands
};
inline constexpr OptimiseFlagText kOptimiseFlagTexts[] = {
    {kRemovePenUpOnDrawnPoint, "PU-Befehl auf gezeichnetem Punkt entfernen."},
    {kRemoveRepeatedPenCommands, "Aufeinander folgende PD- oder PU-Befehlen entfernen."},
    {kRemovePenUpOutsideDrawing, "PU-Befehle außerhalb der Zeichnung entfernen."},
    {kRemoveRepeatedCoordinates, "Befehle mit gleichen Koordinaten entfernen."},
};

PlotRecords removePenUpOnDrawnPoint(const PlotRecords& records);
PlotRecords removeRepeatedPenCommands(const PlotRecords& records);
PlotRecords removePenUpOutsideDrawing(const PlotRecords& records);
PlotRecords removeRepeatedCoordinates(const PlotRecords& records);

// The passes whose bits are set in `flags`, in the order of their bits.
PlotRecords optimise(const PlotRecords& records, unsigned flags);

}  // namespace plotconv
