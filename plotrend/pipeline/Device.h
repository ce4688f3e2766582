#pragma once
// The small set of primitives every output kind draws, and the device interface each output kind
// implements. The conversion front end (Converter) does everything else: it chooses the layout,
// sets up the view, breaks the geometry into these primitives in device coordinates, counts them
// for the progress and polls the abort callback.
#include "plotrend/plotrend.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plotrend::pipeline {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

struct Point2 {
    double x = 0, y = 0;
};

// What decides a primitive's pen: its colour (a true colour, or an index into the palette), its
// linetype name (for the colour-to-width table) and its line weight.
struct PenSource {
    int colorIndex = 7;           // 1..255 after by-layer and by-block resolution
    std::int32_t trueColor = -1;  // 0xRRGGBB, or -1 when the colour index holds
    std::string linetype;         // resolved linetype name
    int lineWeight = 0;           // hundredths of a millimetre, resolved
    // From the plot style table (width mode 3): line weight in millimetres (< 0: the object's)
    // and end-cap style (0 butt, 1 square, 2 round, 3 diamond, 4 the object's).
    double plotStyleWeight = -1;
    int endStyle = 4;
    // Fill with the page's background instead of the colour (a wipeout); only devices that
    // answer `paintsBackground` are given such areas.
    bool background = false;
};

// A raster image placed by its four corners (lower-left, lower-right, upper-right, upper-left).
struct ImagePrimitive {
    std::string fileName;
    std::array<Point2, 4> corners;
};

// The device rectangle the page is mapped onto: (x0, y0) is the device point of the page's left
// edge and lower edge; y1 < y0 for devices whose y grows downwards.
struct OutputRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class Device {
public:
    virtual ~Device() = default;

    // Palette and background after the colour mode was applied.
    virtual void setPalette(const Palette& palette, Rgb background)
    {
        palette_ = palette;
        background_ = background;
    }
    // The device's own properties, from the converter's parameter copy.
    virtual void setProperties(const PLOTREND_PARAMS& params) { (void)params; }
    virtual void setOutputRect(const OutputRect& rect) { rect_ = rect; }
    // Called once after the view set-up, before the first primitive.
    virtual void begin() {}

    virtual void polyline(const PenSource& pen, const std::vector<Point2>& points) = 0;
    virtual void polygon(const PenSource& pen, const std::vector<Point2>& points, bool filled) = 0;
    // A filled area of several rings, holes by the even-odd rule; a device that fills ring by ring
    // keeps this default.
    virtual void area(const PenSource& pen, const std::vector<std::vector<Point2>>& rings)
    {
        for (const std::vector<Point2>& ring : rings)
            polygon(pen, ring, true);
    }
    virtual void image(const PenSource& pen, const ImagePrimitive& image)
    {
        (void)pen;
        (void)image;
    }

    // Whether the device can paint an area in the page's background over what it drew before (a
    // pen plotter cannot take ink away).
    virtual bool paintsBackground() const { return false; }

    // Completes the output file; throws a PlotrendException when it cannot be written.
    virtual void finish() = 0;
    // Drops whatever was written (failure or abort): no output file remains.
    virtual void discard() = 0;

protected:
    Palette palette_{};
    Rgb background_{255, 255, 255};
    OutputRect rect_;
};

// The standard 256-colour CAD palette matched to a background: colour 7 is black on a light
// background and white on a dark one.
Palette standardPalette(Rgb background);
int greyOf(Rgb colour);  // (30 r + 59 g + 11 b) / 100

}  // namespace plotrend::pipeline
