#pragma once
// The raster device: draws the pipeline's primitives into a Cairo image surface of the page's
// size. It is set up only through named device properties, the interface between the raster
// output and its device; after drawing, "RasterImage" gives the drawn page.
#include "plotrend/outputs/Bitmap.h"
#include "plotrend/outputs/Hairline.h"
#include "plotrend/outputs/Pens.h"
#include "plotrend/pipeline/Device.h"

#include <string_view>
#include <variant>

struct _cairo;
struct _cairo_surface;

namespace plotrend::outputs {

// A device property's value: a switch, a number, a colour (0xRRGGBB) or the pen table.
using DeviceProperty = std::variant<bool, int, double, PenTable>;

class RasterDevice final : public pipeline::Device {
public:
    // `params` is the conversion's parameter copy (dpi, colour mode and width mode of the pens).
    explicit RasterDevice(const PLOTREND_PARAMS& params);
    ~RasterDevice() override;
    RasterDevice(const RasterDevice&) = delete;
    RasterDevice& operator=(const RasterDevice&) = delete;

    // Sets a property the device offers; false (and nothing changes) for one it does not offer or
    // a value of the wrong kind. Offered: "DisplayMode" (bool: two colours, no anti-aliasing),
    // "ForegroundColor" (int 0xRRGGBB: the one pen colour of the two-colour mode),
    // "LineWeightEndCapMode" (int: 256 round ends and joins, 0 square), "KvoPlotStyleTable"
    // (pen table), "KvoCtbStyle" (bool: widths and ends from the plot style), "LineWeightScale"
    // (double: pixels per millimetre of line weight), "BitPerPixel" (int), "Antialiasing" (bool),
    // "TransparentBackground" (bool: the page starts transparent instead of the background).
    bool setProperty(std::string_view name, const DeviceProperty& value);
    bool offers(std::string_view name) const;

    void begin() override;
    void polyline(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points) override;
    void polygon(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points, bool filled) override;
    void area(const pipeline::PenSource& pen, const std::vector<std::vector<pipeline::Point2>>& rings) override;
    bool paintsBackground() const override { return true; }

    // The drawn page ("RasterImage"); valid while the device lives.
    RasterImage rasterImage();

    // The device writes no file itself.
    void finish() override {}
    void discard() override {}

private:
    struct Stroke {
        pipeline::Rgb colour;
        double width = 0;
        int cap = 0, join = 0;
        bool operator==(const Stroke&) const = default;
    };
    Stroke strokeOf(const pipeline::PenSource& pen) const;
    void flushStroke();
    void drawHairlines();
    void setColour(pipeline::Rgb colour);
    void tracePath(const std::vector<pipeline::Point2>& points, bool close);

    PLOTREND_PARAMS params_;
    PenRules pens_;
    bool displayMode_ = false;
    std::int32_t foreground_ = -1;
    int endCapMode_ = 0;
    PenTable penTable_;
    bool ctbStyle_ = false;
    double lineWeightScale_ = 1;
    int bitsPerPixel_ = 24;
    bool antialias_ = true;
    bool transparent_ = false;

    _cairo_surface* surface_ = nullptr;
    _cairo* cairo_ = nullptr;
    bool smooth_ = true;     // anti-aliasing in effect
    HairlineBatch hairlines_;  // drawn before anything Cairo draws, so the order holds
    bool havePath_ = false;
    Stroke pathStroke_;
    std::size_t pathPoints_ = 0;
};

}  // namespace plotrend::outputs
