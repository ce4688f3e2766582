#include "plotrend/outputs/Hairline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plotrend::outputs {

namespace {

constexpr int kBandRows = 32;

// colour over the pixel with coverage a (0..256), all four channels at once, two per multiply
inline std::uint32_t blend(std::uint32_t pixel, std::uint32_t colour, std::uint32_t a)
{
    const std::uint32_t rest = 256 - a;
    const std::uint32_t rb = ((colour & 0xFF00FFu) * a + (pixel & 0xFF00FFu) * rest) >> 8;
    const std::uint32_t ag = ((colour >> 8) & 0xFF00FFu) * a + ((pixel >> 8) & 0xFF00FFu) * rest;
    return (rb & 0xFF00FFu) | (ag & 0xFF00FF00u);
}

class Plotter {
public:
    Plotter(const PixelSurface& s, std::uint32_t colour, bool steep, int firstRow, int endRow)
        : s_(s), colour_(colour), steep_(steep), firstRow_(std::max(firstRow, 0)), endRow_(std::min(endRow, s.height))
    {
    }
    // coverage 0..1 at (major, minor)
    void plot(int major, int minor, double coverage) const
    {
        const int x = steep_ ? minor : major, y = steep_ ? major : minor;
        if (x < 0 || x >= s_.width || y < firstRow_ || y >= endRow_)
            return;
        const auto a = static_cast<std::uint32_t>(coverage * 256 + 0.5);
        if (a == 0)
            return;
        auto* pixel = reinterpret_cast<std::uint32_t*>(s_.data + static_cast<std::ptrdiff_t>(y) * s_.stride) + x;
        *pixel = a >= 256 ? colour_ : blend(*pixel, colour_, a);
    }
    int firstRow() const { return firstRow_; }
    int endRow() const { return endRow_; }

private:
    const PixelSurface& s_;
    std::uint32_t colour_;
    bool steep_;
    int firstRow_, endRow_;
};

// Liang–Barsky: the part of the segment inside [lo, hi] on both axes; false when none.
bool clip(double& x0, double& y0, double& x1, double& y1, double loX, double loY, double hiX, double hiY)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - loX, hiX - x0, y0 - loY, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return true;
}

double fraction(double v) { return v - std::floor(v); }

// The steps first..last of a line whose minor coordinate at step x is base + gradient × (x -
// origin), narrowed to those that can reach the rows of the plotter (for a steep line the step
// is the row itself).
void narrow(int& first, int& last, bool steep, const Plotter& plotter, double base, double gradient, int origin)
{
    const int lo = plotter.firstRow(), hi = plotter.endRow();
    if (steep) {
        first = std::max(first, lo);
        last = std::min(last, hi - 1);
        return;
    }
    if (gradient == 0) {
        if (base < lo - 1 || base >= hi)
            last = first - 1;
        return;
    }
    // the minor coordinate must lie in [lo - 1, hi): one step of room on either side
    const double a = origin + (lo - 1 - base) / gradient, b = origin + (hi - base) / gradient;
    first = std::max(first, static_cast<int>(std::floor(std::min(a, b))) - 1);
    last = std::min(last, static_cast<int>(std::ceil(std::max(a, b))) + 1);
}

}  // namespace

void drawHairline(const PixelSurface& surface, double x0, double y0, double x1, double y1, std::uint32_t colour,
                  bool antialias, int firstRow, int endRow, bool joinStart, bool joinEnd)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    // to pixel centres, and to the page with a pixel of room for the partly covered neighbours
    x0 -= 0.5;
    y0 -= 0.5;
    x1 -= 0.5;
    y1 -= 0.5;
    if (!clip(x0, y0, x1, y1, -1.0, -1.0, surface.width, surface.height))
        return;
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(joinStart, joinEnd);
    }
    const Plotter plotter(surface, colour, steep, firstRow, endRow);
    const double dx = x1 - x0;
    const double gradient = dx < 1e-12 ? 0.0 : (y1 - y0) / dx;
    if (!antialias) {
        // one pixel per step, the nearest to the line
        int first = static_cast<int>(std::lround(x0)), last = static_cast<int>(std::lround(x1));
        const double base = y0 + gradient * (first - x0);
        const int origin = first;
        narrow(first, last, steep, plotter, base, gradient, origin);
        for (int x = first; x <= last; ++x)
            plotter.plot(x, static_cast<int>(std::lround(base + gradient * (x - origin))), 1.0);
        return;
    }
    // The end pixels get the share of their step that the line covers. A joint of a polyline is
    // drawn once, whole, by the line that starts there, so that it is neither lighter nor darker
    // than the lines on either side.
    auto endpoint = [&](double x, double y, bool start, int& column, double& intercept) {
        const double xEnd = std::round(x);
        const double yEnd = y + gradient * (xEnd - x);
        double gap = start ? 1 - fraction(x + 0.5) : fraction(x + 0.5);
        if (start ? joinStart : joinEnd)
            gap = start ? 1.0 : 0.0;
        column = static_cast<int>(xEnd);
        const int row = static_cast<int>(std::floor(yEnd));
        plotter.plot(column, row, (1 - fraction(yEnd)) * gap);
        plotter.plot(column, row + 1, fraction(yEnd) * gap);
        intercept = yEnd;
    };
    int firstColumn = 0, lastColumn = 0;
    double base = 0, ignored = 0;
    endpoint(x0, y0, true, firstColumn, base);
    endpoint(x1, y1, false, lastColumn, ignored);
    int first = firstColumn + 1, last = lastColumn - 1;
    narrow(first, last, steep, plotter, base, gradient, firstColumn);
    if (first > last)
        return;
    // The steps in 32.32 fixed point, counted from the line's first column, so that a band drawn
    // alone gives the same pixels as the whole line; the top 8 bits of the fraction are the lower
    // pixel's coverage.
    constexpr double kOne = 4294967296.0;
    const std::int64_t origin = std::llround(base * kOne), step = std::llround(gradient * kOne);
    // the steps themselves stay on the page: the major coordinate is a column (or, steep, a row
    // of the band); only the minor one is checked per pixel
    first = std::max(first, steep ? plotter.firstRow() : 0);
    last = std::min(last, steep ? plotter.endRow() - 1 : surface.width - 1);
    std::int64_t y = origin + step * (first - firstColumn);
    const std::ptrdiff_t stride = surface.stride;
    if (steep) {
        const auto width = static_cast<unsigned>(surface.width);
        for (int row = first; row <= last; ++row, y += step) {
            const int column = static_cast<int>(y >> 32);
            const auto f = static_cast<std::uint32_t>((y >> 24) & 0xFF);
            auto* line = reinterpret_cast<std::uint32_t*>(surface.data + row * stride);
            if (static_cast<unsigned>(column) < width)
                line[column] = f == 0 ? colour : blend(line[column], colour, 256 - f);
            if (f != 0 && static_cast<unsigned>(column + 1) < width)
                line[column + 1] = blend(line[column + 1], colour, f);
        }
        return;
    }
    const int top = plotter.firstRow(), end = plotter.endRow();
    for (int column = first; column <= last; ++column, y += step) {
        const int row = static_cast<int>(y >> 32);
        const auto f = static_cast<std::uint32_t>((y >> 24) & 0xFF);
        if (row >= top && row < end) {
            auto* pixel = reinterpret_cast<std::uint32_t*>(surface.data + row * stride) + column;
            *pixel = f == 0 ? colour : blend(*pixel, colour, 256 - f);
        }
        if (f != 0 && row + 1 >= top && row + 1 < end) {
            auto* below = reinterpret_cast<std::uint32_t*>(surface.data + (row + 1) * stride) + column;
            *below = blend(*below, colour, f);
        }
    }
}

void HairlineBatch::add(double x0, double y0, double x1, double y1, std::uint32_t colour, bool joinStart, bool joinEnd)
{
    lines_.push_back({x0, y0, x1, y1, colour, joinStart, joinEnd});
}

void HairlineBatch::draw(const PixelSurface& surface, bool antialias)
{
    if (lines_.empty())
        return;
    const int bands = (surface.height + kBandRows - 1) / kBandRows;
    // each line into the bands its rows (one pixel of room) reach: a counting sort that keeps
    // the drawing order within a band
    auto bandRange = [&](const Line& l, int& lo, int& hi) {
        const double top = std::min(l.y0, l.y1) - 1.5, bottom = std::max(l.y0, l.y1) + 1.5;
        if (!(bottom >= 0 && top < surface.height)) {
            lo = 0;
            hi = -1;
            return;
        }
        lo = std::clamp(static_cast<int>(std::floor(top)) / kBandRows, 0, bands - 1);
        hi = std::clamp(static_cast<int>(std::floor(bottom)) / kBandRows, 0, bands - 1);
    };
    start_.assign(static_cast<std::size_t>(bands) + 1, 0);
    for (const Line& l : lines_) {
        int lo = 0, hi = 0;
        bandRange(l, lo, hi);
        for (int b = lo; b <= hi; ++b)
            ++start_[static_cast<std::size_t>(b) + 1];
    }
    for (std::size_t b = 1; b < start_.size(); ++b)
        start_[b] += start_[b - 1];
    order_.resize(start_.back());
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        int lo = 0, hi = 0;
        bandRange(lines_[i], lo, hi);
        for (int b = lo; b <= hi; ++b)
            order_[next[static_cast<std::size_t>(b)]++] = static_cast<std::uint32_t>(i);
    }
    for (int b = 0; b < bands; ++b)
        for (std::uint32_t k = start_[static_cast<std::size_t>(b)]; k < start_[static_cast<std::size_t>(b) + 1]; ++k) {
            const Line& l = lines_[order_[k]];
            drawHairline(surface, l.x0, l.y0, l.x1, l.y1, l.colour, antialias, b * kBandRows, (b + 1) * kBandRows,
                         l.joinStart, l.joinEnd);
        }
    lines_.clear();
}

}  // namespace plotrend::outputs
