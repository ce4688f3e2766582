#pragma once
// Transforms of a whole graphic's "PA" points that FerolinPro's graphic objects and plotconv share:
// the turn by a free angle, and the move of the box to the origin.
#include "ferolin/output/plotfile/PlotRecord.h"

namespace ferolin::plot {

// Every "PA" point (x, y) becomes (x·cos θ − y·sin θ, x·sin θ + y·cos θ) with θ = angle ×
// −0.0174532925 (so a positive angle turns clockwise, as the controller software always has),
// truncated towards 0.
void rotatePoints(PlotRecords& records, double angleDegrees);

// Subtracts the smallest X and the smallest Y of the "PA" points from every "PA" point, so the box
// starts at 0,0. Records without a "PA" stay as they are.
void moveBoxToOrigin(PlotRecords& records);

}  // namespace ferolin::plot
