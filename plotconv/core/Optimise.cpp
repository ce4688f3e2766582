/*
 * Each pass makes one forward walk that copies the records into a new list, leaving out what it
 * need not keep, and tracks the pen's up or down state and its point as it goes.
 * removePenUpOutsideDrawing walks twice: once to find the box of everything marked, once to
 * filter. optimise chains the selected passes, each running on the previous pass's output.
 */
#include "plotconv/core/Optimise.h"

#include <algorithm>
#include <limits>

namespace plotconv {
namespace {

using ferolin::plot::PlotRecord;
using ferolin::plot::PlotTag;

// AA is not among these, so in the passes that use this test an arc counts as another record and
// resets their state.
bool isPenOrMove(const PlotRecord& r) {
    return r.tag == PlotTag::PA || r.tag == PlotTag::PD || r.tag == PlotTag::PU;
}

}  // namespace

PlotRecords removePenUpOnDrawnPoint(const PlotRecords& records) {
    PlotRecords out;
    out.reserve(records.size());
    // With down and known both false, nothing can be skipped before a PD and a PA have been seen.
    bool down = false, known = false;
    PlotRecord at = ferolin::plot::pa(0, 0);  // the pen's point, when known
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PlotRecord& r = records[i];
        // Only a lift from a down pen at a known point is a candidate for removal.
        if (r.tag == PlotTag::PU && down && known) {
            // look for the next "PD;" with nothing but moves onto this point before it
            std::size_t k = i + 1;
            // E.g. "PD; PA 5,5; PU; PA 5,5; PD;" drops the PU, the second PA and the final PD, and
            // the pen carries on down at 5,5.
            while (k < records.size() && ((records[k].tag == PlotTag::PA && records[k].x == at.x &&
                                           records[k].y == at.y) ||
                                          records[k].tag == PlotTag::PU))
                ++k;
            if (k < records.size() && records[k].tag == PlotTag::PD) {
                // Jumping to the PD's index skips everything from the PU through that PD. down and
                // at stay as they were, which matches the pen's state after the skipped commands.
                i = k;  // the pen stays down
                continue;
            }
        }
        if (r.tag == PlotTag::PD)
            down = true;
        else if (r.tag == PlotTag::PU)
            down = false;
        else if (r.tag == PlotTag::PA)
            at = r, known = true;
        else
            down = false, known = false;  // nothing is joined across a depth or a stop point
        out.push_back(r);
    }
    return out;
}

PlotRecords removeRepeatedPenCommands(const PlotRecords& records) {
    PlotRecords out;
    out.reserve(records.size());
    // Starts as Unknown, so the first PD or PU is always kept.
    enum class Pen { Unknown, Up, Down } pen = Pen::Unknown;
    for (const PlotRecord& r : records) {
        if (r.tag == PlotTag::PD || r.tag == PlotTag::PU) {
            const Pen now = r.tag == PlotTag::PD ? Pen::Down : Pen::Up;
            if (pen == now)
                continue;
            pen = now;
        } else if (!isPenOrMove(r)) {
            pen = Pen::Unknown;  // a depth change or a stop may leave the pen in another state
        }
        out.push_back(r);
    }
    return out;
}

PlotRecords removePenUpOutsideDrawing(const PlotRecords& records) {
    // the box of everything marked: the points of pen-down moves and the points where the pen goes
    // down
    std::int32_t minX = std::numeric_limits<std::int32_t>::max(), minY = minX;
    std::int32_t maxX = std::numeric_limits<std::int32_t>::min(), maxY = maxX;
    bool inked = false, down = false, known = false;
    PlotRecord at = ferolin::plot::pa(0, 0);
    auto include = [&](const PlotRecord& p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        inked = true;
    };
    for (const PlotRecord& r : records) {
        if (r.tag == PlotTag::PD) {
            down = true;
            // A PD before any PA adds nothing to the box.
            if (known)
                include(at);
        } else if (r.tag == PlotTag::PU) {
            down = false;
        } else if (r.tag == PlotTag::PA) {
            at = r, known = true;
            if (down)
                include(r);
        }
    }
    // Without any mark the bounds keep their extreme start values, and every pen-up move would
    // count as outside; the records come back unchanged instead.
    if (!inked)
        return records;
    PlotRecords out;
    out.reserve(records.size());
    down = false;
    for (const PlotRecord& r : records) {
        if (r.tag == PlotTag::PD)
            down = true;
        else if (r.tag == PlotTag::PU)
            down = false;
        else if (r.tag == PlotTag::PA && !down &&
                 (r.x < minX || r.x > maxX || r.y < minY || r.y > maxY))
            continue;
        out.push_back(r);
    }
    return out;
}

PlotRecords removeRepeatedCoordinates(const PlotRecords& records) {
    PlotRecords out;
    out.reserve(records.size());
    bool known = false;
    PlotRecord at = ferolin::plot::pa(0, 0);
    for (const PlotRecord& r : records) {
        if (r.tag == PlotTag::PA) {
            // A repeated point adds no line with the pen down and no travel with it up.
            if (known && at.x == r.x && at.y == r.y)
                continue;
            at = r, known = true;
        } else if (!isPenOrMove(r)) {
            known = false;
        }
        out.push_back(r);
    }
    return out;
}

// Each pass gets the previous pass's result, so bit order is run order; e.g. flags 5 runs pass 1,
// then pass 4. Flags 0 return a copy.
PlotRecords optimise(const PlotRecords& records, unsigned flags) {
    PlotRecords out = records;
    if (flags & kRemovePenUpOnDrawnPoint)
        out = removePenUpOnDrawnPoint(out);
    if (flags & kRemoveRepeatedPenCommands)
        out = removeRepeatedPenCommands(out);
    if (flags & kRemovePenUpOutsideDrawing)
        out = removePenUpOutsideDrawing(out);
    if (flags & kRemoveRepeatedCoordinates)
        out = removeRepeatedCoordinates(out);
    return out;
}

}  // namespace plotconv
