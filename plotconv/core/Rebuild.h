#pragma once
// The working records: every change of a setting rebuilds them from the source records, in this
// order: copy, optimisation (and the travel reordering), rotation, resize, move to the origin,
// minimum vector length; then the extents in millimetres and the view copy.
#include "ferolin/output/plotfile/PlotRecord.h"

namespace plotconv {

using ferolin::plot::PlotRecords;

// The settings of the program's view (dialog 130) and of dialog 146.
struct ViewSettings {
    bool originAtZero = false;            // 1000 "x-min und y-min gleich Nullpunkt"
    bool resize = false;                  // 1001 "die Größe der Grafik verändern"
    bool resizeToSize = false;            // 1003 "Höhe, Breite" (false: 1002 "Faktor")
    double factorX = 1.0, factorY = 1.0;  // 1004, 1005
    double heightMm = 0, widthMm = 0;     // 1006, 1007
    bool rotate = false;                  // 1008 "die Grafik drehen"
    double angleDegrees = 0;              // 1009
    bool minimumVector = false;           // 1018 "minimale Vektorlänge"
    double minimumVectorMm = 0;           // 1019
    unsigned optimiseFlags = 0;           // dialog 146, the bits of Optimise.h
    bool reorderTravel = false;           // the travel reordering of TravelOrder.h
};

// The box of the working records in millimetres (1011 to 1016).
struct Extents {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, height = 0, width = 0;
};

struct Rebuilt {
    PlotRecords working;
    Extents extents;
    PlotRecords view;  // the working records moved to 0 when below it and scaled to fit 1000 units
};

// `scaleFactor`: plot units per millimetre (ScaleFactor.h), above 0.
Rebuilt rebuild(const PlotRecords& source, const ViewSettings& settings, int scaleFactor);

// The single steps, for the tests and the view.
// Multiplies X by `fx` and Y by `fy` (truncated).
void resizeByFactors(PlotRecords& records, double fx, double fy);
// Scales X and Y about 0 so that the box gets the width and the height (plot units); an axis whose
// box or wanted size is 0 or less keeps its scale.
void resizeToSize(PlotRecords& records, double width, double height);
// Drops "PA" moves shorter than `minimumLength` (plot units) from the last point kept. The last
// move before the pen changes (or before any other record) is always kept, so strokes still start
// and end where they did, closed outlines stay closed, and dots stay.
PlotRecords dropShortMoves(const PlotRecords& records, double minimumLength);
// Moves the box to 0 where it lies below, and scales it by 1000 / max(width, height, 1).
PlotRecords viewCopy(const PlotRecords& records);

}  // namespace plotconv
