/*
 * Measures plot records. walkInk turns them into pen-down segments and pen dots; markedLines and
 * inkedSegments normalise those into sorted lists; penUpTravel sums the distance moved with the
 * pen up; commandCount counts motion and pen commands. Segments store their smaller end first, so
 * a line drawn in either direction compares equal.
 */
#include "plotconv/core/PlotMeasure.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plotconv {

namespace {

// Every pen-down move as a segment (a move that stays on its point as a dot), in file order with
// repeats, and the points where the pen went down and up again without moving.
void walkInk(const PlotRecords& records, std::vector<InkSegment>& segments,
             std::vector<InkPoint>& dots) {
    // Empty until the first PA, so a PD before it draws nothing.
    std::optional<InkPoint> at;
    bool down = false, movedSinceDown = false;
    // A stroke that went down and was lifted without any move is a dot at the pen's point.
    auto endStroke = [&] {
        if (down && !movedSinceDown && at)
            dots.push_back(*at);
    };
    for (const PlotRecord& r : records) {
        switch (r.tag) {
            case PlotTag::PD:
                // A repeated PD while down does not reset movedSinceDown, so "PD; PA 1,1; PD; PU;"
                // still counts as a moved stroke.
                if (!down)
                    movedSinceDown = false;
                down = true;
                break;
            case PlotTag::PU:
                endStroke();
                down = false;
                break;
            case PlotTag::PA: {
                const InkPoint to{r.x, r.y};
                if (down && at) {
                    // A PA onto the current point while down gives a zero-length segment and still
                    // counts as a move. E.g. going from (5,0) to (1,2) stores {(1,2),(5,0)}.
                    segments.push_back(std::min(*at, to) == *at ? InkSegment{*at, to}
                                                                : InkSegment{to, *at});
                    movedSinceDown = true;
                }
                at = to;
                break;
            }
            default:
                break;
        }
    }
    // Closes a stroke that the file leaves with the pen down.
    endStroke();
}

}  // namespace

std::vector<InkSegment> markedLines(const PlotRecords& records) {
    std::vector<InkSegment> segments;
    std::vector<InkPoint> dots;
    walkInk(records, segments, dots);
    // Only real lines remain: zero-length segments and dots are dropped, while repeats are kept.
    std::erase_if(segments, [](const InkSegment& s) { return s.a == s.b; });
    std::sort(segments.begin(), segments.end());
    return segments;
}

// Each mark appears once: unique lines, plus dots and zero-length moves that do not sit on a
// line's end.
std::vector<InkSegment> inkedSegments(const PlotRecords& records) {
    std::vector<InkSegment> segments;
    std::vector<InkPoint> dots;
    walkInk(records, segments, dots);
    std::vector<InkPoint> ends;
    for (const InkSegment& s : segments)
        if (s.a != s.b)
            ends.push_back(s.a), ends.push_back(s.b);
    std::sort(ends.begin(), ends.end());
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
    // a dot on the end of a line is marked by the line anyway
    std::erase_if(segments, [&](const InkSegment& s) {
        return s.a == s.b && std::binary_search(ends.begin(), ends.end(), s.a);
    });
    // The final sort and unique merge a dot that was recorded both as a zero-length move and as a
    // pen dot.
    for (const InkPoint& d : dots)
        if (!std::binary_search(ends.begin(), ends.end(), d))
            segments.push_back({d, d});
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
    return segments;
}

// Only PA moves with the pen up add distance; e.g. from (0,0), a pen-up PA to (3,4) adds 5. AA
// records do not move the tracked point.
double penUpTravel(const PlotRecords& records, double startX, double startY) {
    double travel = 0, x = startX, y = startY;
    bool down = false;
    for (const PlotRecord& r : records) {
        if (r.tag == PlotTag::PD)
            down = true;
        else if (r.tag == PlotTag::PU)
            down = false;
        else if (r.tag == PlotTag::PA) {
            if (!down)
                travel += std::hypot(r.x - x, r.y - y);
            x = r.x;
            y = r.y;
        }
    }
    return travel;
}

// AA counts as a command; depth changes and stop points do not.
std::size_t commandCount(const PlotRecords& records) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const PlotRecord& r) {
            return r.tag == PlotTag::PA || r.tag == PlotTag::PD || r.tag == PlotTag::PU ||
                   r.tag == PlotTag::AA;
        }));
}

}  // namespace plotconv
