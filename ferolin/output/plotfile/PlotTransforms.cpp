#include "ferolin/output/plotfile/PlotTransforms.h"

#include <cmath>

#include "ferolin/output/plotfile/WholeFilePasses.h"

namespace ferolin::plot {

void rotatePoints(PlotRecords& records, double angleDegrees) {
    const double theta = angleDegrees * -0.0174532925;
    const double c = std::cos(theta), s = std::sin(theta);
    for (PlotRecord& r : records) {
        if (r.tag != PlotTag::PA)
            continue;
        const double x = r.x, y = r.y;
        r.x = truncatedInt32(x * c - y * s);
        r.y = truncatedInt32(x * s + y * c);
    }
}

void moveBoxToOrigin(PlotRecords& records) {
    const PlotBox box = paBox(records);
    if (box.empty)
        return;
    for (PlotRecord& r : records) {
        if (r.tag != PlotTag::PA)
            continue;
        r.x = saturatedInt32(std::int64_t{r.x} - box.minX);
        r.y = saturatedInt32(std::int64_t{r.y} - box.minY);
    }
}

}  // namespace ferolin::plot
