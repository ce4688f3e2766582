/*
 * Builds the working records, their extents in millimetres and a view copy from the source by
 * running the passes in a fixed order inside rebuild, each pass working on the previous pass's
 * output. Resizing and the view copy change only the coordinates of "PA" records, computing in
 * double and converting back with truncated.
 */
#include "plotconv/core/Rebuild.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ferolin/output/plotfile/PlotTransforms.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"
#include "plotconv/core/Optimise.h"
#include "plotconv/core/TravelOrder.h"

namespace plotconv {
namespace {

using ferolin::plot::PlotRecord;
using ferolin::plot::PlotTag;

// Clamps into the int32 range before truncating toward zero, so a scaled coordinate never
// overflows the cast: 2.5e9 gives 2147483647, and −3.7 gives −3.
std::int32_t truncated(double value) {
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

}  // namespace

void resizeByFactors(PlotRecords& records, double fx, double fy) {
    for (PlotRecord& r : records)
        if (r.tag == PlotTag::PA)
            r.x = truncated(r.x * fx), r.y = truncated(r.y * fy);
}

void resizeToSize(PlotRecords& records, double width, double height) {
    const ferolin::plot::PlotBox box = ferolin::plot::paBox(records);
    if (box.empty)
        return;
    // The box size is computed in double so that maxX − minX cannot overflow int32. Scaling is
    // about 0, not about the box corner: a box from 100 to 300 asked for width 400 gets factor 2
    // and lands on 200 to 600.
    const double boxWidth = static_cast<double>(box.maxX) - box.minX,
                 boxHeight = static_cast<double>(box.maxY) - box.minY;
    resizeByFactors(records, boxWidth > 0 && width > 0 ? width / boxWidth : 1.0,
                    boxHeight > 0 && height > 0 ? height / boxHeight : 1.0);
}

PlotRecords dropShortMoves(const PlotRecords& records, double minimumLength) {
    PlotRecords out;
    out.reserve(records.size());
    std::optional<PlotRecord> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PlotRecord& r = records[i];
        if (r.tag == PlotTag::PA) {
            const bool lastOfRun = i + 1 == records.size() || records[i + 1].tag != PlotTag::PA;
            // kept holds the last "PA" point written and carries it across pen commands. It is
            // empty for the first move, so that move is always kept. With minimumLength 5 and
            // moves (0,0), (3,0), (10,0) followed by PU: (3,0) lies 3 away and is dropped, while
            // (10,0) ends the run and stays.
            if (kept && !lastOfRun && std::hypot(r.x - kept->x, r.y - kept->y) < minimumLength)
                continue;
            kept = r;
        }
        out.push_back(r);
    }
    return out;
}

PlotRecords viewCopy(const PlotRecords& records) {
    PlotRecords view = records;
    const ferolin::plot::PlotBox box = ferolin::plot::paBox(view);
    if (box.empty)
        return view;
    const double shiftX = box.minX < 0 ? -static_cast<double>(box.minX) : 0.0;
    const double shiftY = box.minY < 0 ? -static_cast<double>(box.minY) : 0.0;
    const double width = static_cast<double>(box.maxX) - box.minX,
                 height = static_cast<double>(box.maxY) - box.minY;
    // The floor of 1 avoids dividing by zero for a single point or a line along one axis. Example:
    // x from −500 to 1500 is shifted by 500 and scaled by 0.5, so it spans 0 to 1000.
    const double scale = 1000.0 / std::max({width, height, 1.0});
    for (PlotRecord& r : view)
        if (r.tag == PlotTag::PA)
            r.x = truncated((r.x + shiftX) * scale), r.y = truncated((r.y + shiftY) * scale);
    return view;
}

Rebuilt rebuild(const PlotRecords& source, const ViewSettings& settings, int scaleFactor) {
    const double s = scaleFactor;
    Rebuilt result;
    result.working = optimise(source, settings.optimiseFlags);
    if (settings.reorderTravel)
        result.working = reorderTravel(result.working);
    if (settings.rotate)
        ferolin::plot::rotatePoints(result.working, settings.angleDegrees);
    if (settings.resize) {
        if (settings.resizeToSize)
            resizeToSize(result.working, settings.widthMm * s, settings.heightMm * s);
        else
            resizeByFactors(result.working, settings.factorX, settings.factorY);
    }
    if (settings.originAtZero)
        ferolin::plot::moveBoxToOrigin(result.working);
    // Runs after the resize and the move to the origin, so the threshold applies in the final plot
    // units.
    if (settings.minimumVector && settings.minimumVectorMm > 0)
        result.working = dropShortMoves(result.working, settings.minimumVectorMm * s);
    if (const ferolin::plot::PlotBox box = ferolin::plot::paBox(result.working); !box.empty) {
        result.extents = {box.minX / s, box.maxX / s, box.minY / s, box.maxY / s, 0, 0};
        result.extents.height = result.extents.yMax - result.extents.yMin;
        result.extents.width = result.extents.xMax - result.extents.xMin;
    }
    result.view = viewCopy(result.working);
    return result;
}

}  // namespace plotconv
