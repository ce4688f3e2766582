#pragma once
// The thinnest lines, one pixel wide, drawn straight into a 32-bit surface. Most of a drawing is
// hairlines; a general stroker spends far more per line than the pixels it covers, so these are
// drawn here: Xiaolin Wu's anti-aliased line (coverage split between the two pixels nearest the
// line at each step) or, without anti-aliasing, the one nearest pixel per step.
//
// A large page does not fit the processor's caches, and long lines touch a new row at every
// step: the lines are therefore collected and drawn band by band of rows, each band's lines in
// the order they came, so that every pixel still sees its lines in drawing order.
#include <cstdint>
#include <vector>

namespace plotrend::outputs {

struct PixelSurface {
    std::uint8_t* data = nullptr;
    int stride = 0;  // bytes per row
    int width = 0, height = 0;
};

// A line between two points of the page (x right, y down, pixel (i, j) covering [i, i+1) ×
// [j, j+1)), in an opaque colour 0xFFRRGGBB (premultiplied surfaces take it as it is); only the
// rows from `firstRow` to before `endRow` are touched. A joint with the line before (joinStart)
// is drawn whole, one with the line after (joinEnd) is left to that line.
void drawHairline(const PixelSurface& surface, double x0, double y0, double x1, double y1, std::uint32_t colour,
                  bool antialias, int firstRow, int endRow, bool joinStart = false, bool joinEnd = false);

class HairlineBatch {
public:
    void add(double x0, double y0, double x1, double y1, std::uint32_t colour, bool joinStart, bool joinEnd);
    bool empty() const { return lines_.empty(); }
    std::size_t size() const { return lines_.size(); }
    // Draws the collected lines and forgets them.
    void draw(const PixelSurface& surface, bool antialias);

private:
    struct Line {
        double x0, y0, x1, y1;
        std::uint32_t colour;
        bool joinStart, joinEnd;
    };
    std::vector<Line> lines_;
    std::vector<std::uint32_t> order_;  // line indices grouped by band
    std::vector<std::uint32_t> start_;  // first entry of each band in order_
};

}  // namespace plotrend::outputs
