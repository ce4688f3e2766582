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

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// One stroke: the point the pen goes down on, then the records while it is down (moves, and
// repeated "PD;" as they came).
struct Stroke {
    PlotRecord start;
    PlotRecords body;  // without the opening "PD;" and the closing "PU;"
    Point first() const { return {static_cast<double>(start.x), static_cast<double>(start.y)}; }
    Point last() const {
        for (auto it = body.rbegin(); it != body.rend(); ++it)
            if (it->tag == PlotTag::PA) return {static_cast<double>(it->x), static_cast<double>(it->y)};
        return first();
    }
    // The same marks drawn from the other end.
    void reverse() {
        std::vector<PlotRecord> points{start};
        for (const PlotRecord& r : body)
            if (r.tag == PlotTag::PA) points.push_back(r);
        std::reverse(points.begin(), points.end());
        start = points.front();
        body.assign(points.begin() + 1, points.end());
    }
};

// The strokes' ends on a uniform grid: the nearest free end is searched ring by ring around a point.
class EndGrid {
public:
    EndGrid(const std::vector<Stroke>& strokes) {
        double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (const Stroke& s : strokes)
            for (Point p : {s.first(), s.last()}) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
        originX_ = minX, originY_ = minY;
        const double area = std::max(1.0, (maxX - minX) * (maxY - minY));
        cell_ = std::max(1.0, std::sqrt(area / static_cast<double>(std::max<std::size_t>(1, strokes.size()))) * 2);
        columns_ = static_cast<long>((maxX - minX) / cell_) + 1;
        rows_ = static_cast<long>((maxY - minY) / cell_) + 1;
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            add(strokes[i].first(), i, false);
            add(strokes[i].last(), i, true);
        }
    }

    // The free stroke whose end is nearest to `from`; `reversed` when that end is its last point.
    std::optional<std::size_t> nearest(Point from, const std::vector<bool>& used, bool& reversed) const {
        const long cx = std::clamp(static_cast<long>((from.x - originX_) / cell_), 0L, columns_ - 1);
        const long cy = std::clamp(static_cast<long>((from.y - originY_) / cell_), 0L, rows_ - 1);
        std::optional<std::size_t> best;
        double bestDistance = std::numeric_limits<double>::max();
        const long maxRing = std::max(columns_, rows_);
        for (long ring = 0; ring <= maxRing; ++ring) {
            // Ends not yet searched lie outside the rings searched so far, at least (ring − 1) cells from
            // `from` (or from its nearest point on the grid, when it lies outside, which is nearer).
            if (best && bestDistance < static_cast<double>(ring - 1) * cell_) break;
            for (long y = cy - ring; y <= cy + ring; ++y) {
                if (y < 0 || y >= rows_) continue;
                const bool edgeRow = y == cy - ring || y == cy + ring;
                for (long x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                    if (x >= 0 && x < columns_)
                        if (auto found = cells_.find(y * columns_ + x); found != cells_.end())
                            for (const End& e : found->second) {
                                if (used[e.stroke]) continue;
                                const double d = distance(from, e.at);
                                if (d < bestDistance || (d == bestDistance && best && e.stroke < *best)) {
                                    bestDistance = d, best = e.stroke, reversed = e.last;
                                }
                            }
                    if (ring == 0) break;
                }
            }
        }
        return best;
    }

private:
    struct End {
        Point at;
        std::size_t stroke;
        bool last;
    };
    void add(Point p, std::size_t stroke, bool last) {
        const long x = std::clamp(static_cast<long>((p.x - originX_) / cell_), 0L, columns_ - 1);
        const long y = std::clamp(static_cast<long>((p.y - originY_) / cell_), 0L, rows_ - 1);
        cells_[y * columns_ + x].push_back({p, stroke, last});
    }
    double originX_ = 0, originY_ = 0, cell_ = 1;
    long columns_ = 1, rows_ = 1;
    std::unordered_map<long, std::vector<End>> cells_;
};

// One stretch between two records that are neither moves nor pen commands, reordered when it can be.
void reorderStretch(const PlotRecords& in, std::size_t begin, std::size_t end, Point& at, PlotRecords& out) {
    // A file may end with the pen down; its last stroke then ends there. Before a depth change or a
    // stop point the pen state must stay as it was.
    const bool atFileEnd = end == in.size();
    const PlotRecords original(in.begin() + static_cast<long>(begin), in.begin() + static_cast<long>(end));
    const Point startAt = at;
    auto keepOriginal = [&] {
        for (const PlotRecord& r : original)
            if (r.tag == PlotTag::PA) at = {static_cast<double>(r.x), static_cast<double>(r.y)};
        out.insert(out.end(), original.begin(), original.end());
    };
    // Cut into leading pen commands, strokes and the pen-up tail.
    std::vector<Stroke> strokes;
    PlotRecords tail;
    std::optional<PlotRecord> penAt;
    bool down = false, sawPen = false;
    for (const PlotRecord& r : original) {
        if (r.tag == PlotTag::PD) {
            if (!sawPen) return keepOriginal();  // the pen may be down already: the state is not known
            if (down) {
                strokes.back().body.push_back(r);
                continue;
            }
            if (!penAt) return keepOriginal();
            down = true;
            strokes.push_back({*penAt, {}});
            tail.clear();
        } else if (r.tag == PlotTag::PU) {
            sawPen = true;
            down = false;
            tail.push_back(r);
        } else {  // PA
            penAt = r;
            if (down) strokes.back().body.push_back(r);
            else tail.push_back(r);
        }
    }
    if ((down && !atFileEnd) || strokes.size() < 2) return keepOriginal();
    // the tail holds what followed the last stroke; only its moves are worth keeping
    std::erase_if(tail, [](const PlotRecord& r) { return r.tag != PlotTag::PA; });

    const EndGrid grid(strokes);
    std::vector<bool> used(strokes.size(), false);
    PlotRecords reordered{ferolin::plot::pu()};
    Point pen = startAt;
    for (std::size_t n = 0; n < strokes.size(); ++n) {
        bool reversed = false;
        const std::size_t next = *grid.nearest(pen, used, reversed);
        used[next] = true;
        Stroke stroke = strokes[next];
        if (reversed) stroke.reverse();
        reordered.push_back(stroke.start);
        reordered.push_back(ferolin::plot::pd());
        reordered.insert(reordered.end(), stroke.body.begin(), stroke.body.end());
        reordered.push_back(ferolin::plot::pu());
        pen = stroke.last();
    }
    reordered.insert(reordered.end(), tail.begin(), tail.end());
    if (penUpTravel(reordered, startAt.x, startAt.y) >= penUpTravel(original, startAt.x, startAt.y)) return keepOriginal();
    for (const PlotRecord& r : reordered)
        if (r.tag == PlotTag::PA) at = {static_cast<double>(r.x), static_cast<double>(r.y)};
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
                             !(records[i].tag == PlotTag::PA || records[i].tag == PlotTag::PD || records[i].tag == PlotTag::PU);
        if (!barrier) continue;
        if (i > begin) reorderStretch(records, begin, i, at, out);
        if (i < records.size()) out.push_back(records[i]);
        begin = i + 1;
    }
    return out;
}

}  // namespace plotconv
