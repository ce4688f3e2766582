#include "plotconv/core/TravelOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "plotconv/core/PlotMeasure.h"

namespace plotconv {
namespace {

using ferolin::plot::PlotRecord;
using ferolin::plot::PlotTag;

struct Point {
    double x = 0, y = 0;
};

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// One stroke: the point the pen goes down on, then the points of its moves. A closed stroke (it
// ends where it starts) may be entered at any of its points.
struct Stroke {
    PlotRecords points;
    bool closed() const { return points.size() >= 3 && points.front() == points.back(); }
    static Point at(const PlotRecord& r) {
        return {static_cast<double>(r.x), static_cast<double>(r.y)};
    }
    // Drawn so that it starts at point `entry`: an open stroke from its other end, a closed one
    // from that point round. The same lines either way.
    void startAt(std::size_t entry) {
        if (entry == 0)
            return;
        if (!closed()) {
            std::reverse(points.begin(), points.end());
            return;
        }
        PlotRecords turned(points.begin() + static_cast<long>(entry), points.end());
        turned.insert(turned.end(), points.begin() + 1,
                      points.begin() + static_cast<long>(entry) + 1);
        points = std::move(turned);
    }
};

// Where strokes can be entered, on a uniform grid: the nearest free entry is searched ring by ring
// around a point.
class EntryGrid {
public:
    explicit EntryGrid(const std::vector<Stroke>& strokes) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const PlotRecords& p = strokes[i].points;
            if (strokes[i].closed()) {
                for (std::size_t k = 0; k + 1 < p.size(); ++k)
                    entries.push_back({Stroke::at(p[k]), i, k});
            } else {
                entries.push_back({Stroke::at(p.front()), i, 0});
                if (p.size() > 1)
                    entries.push_back({Stroke::at(p.back()), i, p.size() - 1});
            }
        }
        double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (const Entry& e : entries) {
            minX = std::min(minX, e.at.x), maxX = std::max(maxX, e.at.x);
            minY = std::min(minY, e.at.y), maxY = std::max(maxY, e.at.y);
        }
        originX_ = minX, originY_ = minY;
        const double area = std::max(1.0, (maxX - minX) * (maxY - minY));
        cell_ = std::max(
            1.0,
            std::sqrt(area / static_cast<double>(std::max<std::size_t>(1, entries.size()))) * 2);
        columns_ = static_cast<long>((maxX - minX) / cell_) + 1;
        rows_ = static_cast<long>((maxY - minY) / cell_) + 1;
        for (const Entry& e : entries) cells_[cellOf(e.at)].push_back(e);
    }

    // The free stroke with the entry nearest to `from`, and that entry's point index.
    std::optional<std::pair<std::size_t, std::size_t>> nearest(
        Point from, const std::vector<bool>& used) const {
        const long cx =
            std::clamp(static_cast<long>((from.x - originX_) / cell_), 0L, columns_ - 1);
        const long cy = std::clamp(static_cast<long>((from.y - originY_) / cell_), 0L, rows_ - 1);
        std::optional<std::pair<std::size_t, std::size_t>> best;
        double bestDistance = std::numeric_limits<double>::max();
        const long maxRing = std::max(columns_, rows_);
        for (long ring = 0; ring <= maxRing; ++ring) {
            // Entries not yet searched lie outside the rings searched so far, at least (ring − 1)
            // cells from `from` (or from its nearest point on the grid, when it lies outside, which
            // is nearer).
            if (best && bestDistance < static_cast<double>(ring - 1) * cell_)
                break;
            for (long y = cy - ring; y <= cy + ring; ++y) {
                if (y < 0 || y >= rows_)
                    continue;
                const bool edgeRow = y == cy - ring || y == cy + ring;
                for (long x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                    if (x >= 0 && x < columns_)
                        if (auto found = cells_.find(y * columns_ + x); found != cells_.end())
                            for (const Entry& e : found->second) {
                                if (used[e.stroke])
                                    continue;
                                const double d = distance(from, e.at);
                                if (d < bestDistance ||
                                    (d == bestDistance && best && e.stroke < best->first))
                                    bestDistance = d, best = std::pair{e.stroke, e.point};
                            }
                    if (ring == 0)
                        break;
                }
            }
        }
        return best;
    }

private:
    struct Entry {
        Point at;
        std::size_t stroke;
        std::size_t point;
    };
    long cellOf(Point p) const {
        const long x = std::clamp(static_cast<long>((p.x - originX_) / cell_), 0L, columns_ - 1);
        const long y = std::clamp(static_cast<long>((p.y - originY_) / cell_), 0L, rows_ - 1);
        return y * columns_ + x;
    }
    double originX_ = 0, originY_ = 0, cell_ = 1;
    long columns_ = 1, rows_ = 1;
    std::unordered_map<long, std::vector<Entry>> cells_;
};

// One stretch between two records that are neither moves nor pen commands, reordered when it can
// be.
void reorderStretch(const PlotRecords& in, std::size_t begin, std::size_t end, Point& at,
                    PlotRecords& out) {
    // A file may end with the pen down; its last stroke then ends there. Before a depth change or a
    // stop point the pen state must stay as it was.
    const bool atFileEnd = end == in.size();
    // The file starts with the pen up (as the import parser puts it); after a depth change or a
    // stop point the pen state is what it was.
    const bool atFileStart = begin == 0;
    const PlotRecords original(in.begin() + static_cast<long>(begin),
                               in.begin() + static_cast<long>(end));
    const Point startAt = at;
    auto keepOriginal = [&] {
        for (const PlotRecord& r : original)
            if (r.tag == PlotTag::PA)
                at = {static_cast<double>(r.x), static_cast<double>(r.y)};
        out.insert(out.end(), original.begin(), original.end());
    };
    // Cut into leading pen commands, strokes and the pen-up tail.
    std::vector<Stroke> strokes;
    PlotRecords tail;
    std::optional<PlotRecord> penAt;
    bool down = false, sawPen = false;
    for (const PlotRecord& r : original) {
        if (r.tag == PlotTag::PD) {
            if (!sawPen && !atFileStart)
                return keepOriginal();
            if (down)
                continue;  // the pen is down already: the command changes nothing
            if (!penAt)
                return keepOriginal();
            down = true;
            strokes.push_back({{*penAt}});
            tail.clear();
        } else if (r.tag == PlotTag::PU) {
            sawPen = true;
            down = false;
            tail.push_back(r);
        } else {  // PA
            // after a depth change or a stop the pen may still be down: these moves may mark
            if (!sawPen && !atFileStart)
                return keepOriginal();
            penAt = r;
            if (down)
                strokes.back().points.push_back(r);
            else
                tail.push_back(r);
        }
    }
    if ((down && !atFileEnd) || strokes.size() < 2)
        return keepOriginal();
    // the tail holds what followed the last stroke; only its moves are worth keeping
    std::erase_if(tail, [](const PlotRecord& r) { return r.tag != PlotTag::PA; });

    const EntryGrid grid(strokes);
    std::vector<bool> used(strokes.size(), false);
    PlotRecords reordered{ferolin::plot::pu()};
    Point pen = startAt;
    for (std::size_t n = 0; n < strokes.size(); ++n) {
        const auto [next, entry] = *grid.nearest(pen, used);
        used[next] = true;
        Stroke stroke = strokes[next];
        stroke.startAt(entry);
        reordered.push_back(stroke.points.front());
        reordered.push_back(ferolin::plot::pd());
        reordered.insert(reordered.end(), stroke.points.begin() + 1, stroke.points.end());
        reordered.push_back(ferolin::plot::pu());
        pen = Stroke::at(stroke.points.back());
    }
    reordered.insert(reordered.end(), tail.begin(), tail.end());
    // Before a depth change or a stop the pen ends where it ended: what follows may start from
    // there.
    if (!atFileEnd && penAt) {
        const auto lastMove =
            std::find_if(reordered.rbegin(), reordered.rend(),
                         [](const PlotRecord& r) { return r.tag == PlotTag::PA; });
        if (lastMove == reordered.rend() || !(*lastMove == *penAt))
            reordered.push_back(*penAt);
    }
    if (penUpTravel(reordered, startAt.x, startAt.y) >= penUpTravel(original, startAt.x, startAt.y))
        return keepOriginal();
    for (const PlotRecord& r : reordered)
        if (r.tag == PlotTag::PA)
            at = {static_cast<double>(r.x), static_cast<double>(r.y)};
    out.insert(out.end(), reordered.begin(), reordered.end());
}

}  // namespace

PlotRecords reorderTravel(const PlotRecords& records, double startX, double startY) {
    PlotRecords out;
    out.reserve(records.size() + 16);
    Point at{startX, startY};
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= records.size(); ++i) {
        const bool barrier = i == records.size() ||
                             !(records[i].tag == PlotTag::PA || records[i].tag == PlotTag::PD ||
                               records[i].tag == PlotTag::PU);
        if (!barrier)
            continue;
        if (i > begin)
            reorderStretch(records, begin, i, at, out);
        if (i < records.size())
            out.push_back(records[i]);
        begin = i + 1;
    }
    return out;
}

}  // namespace plotconv
