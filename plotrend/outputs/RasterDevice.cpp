/*
 * Draws the pipeline's polylines, polygons and areas into a Cairo image surface and hands its
 * pixels out as a RasterImage. The properties given to setProperty are read by begin, which
 * creates the surface from the output rectangle, paints the page and configures the PenRules.
 * Lines wider than one pixel collect in one Cairo path while their Stroke stays the same. That
 * path is stroked when the Stroke changes, when the path grows past kPointsPerStroke points, or
 * before an area or the image. Lines of one pixel or less go into the HairlineBatch, which writes
 * straight into the surface memory. Each kind of drawing first flushes the other's pending work,
 * so primitives land on the page in the order they arrived.
 */
#include "plotrend/outputs/RasterDevice.h"

#include "plotrend/api/PlotrendException.h"
#include "plotrend/outputs/Hairline.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace plotrend::outputs {

namespace {
// Cairo's image surfaces hold at most 32767 pixels a side.
constexpr int kLargestSide = 32767;
// Polylines of one pen are stroked together; a path is stroked at the latest after this many
// points so that it stays small.
constexpr std::size_t kPointsPerStroke = 4096;
// Hairlines are drawn in batches of at most this many lines (about 10 MB).
constexpr std::size_t kHairlinesPerBatch = 1 << 18;

// The LineWeightEndCapMode value that asks for round ends and joins; any other value gives end
// style 1, square.
constexpr int kRoundEnds = 256;
// End styles of a plot style: butt, square, round, diamond, the object's.
constexpr int kEndButt = 0, kEndRound = 2, kEndObject = 4;

// The names offers answers for; each has its own case in setProperty.
constexpr const char* kProperties[] = {"DisplayMode", "ForegroundColor", "LineWeightEndCapMode", "KvoPlotStyleTable",
                                       "KvoCtbStyle", "LineWeightScale", "BitPerPixel", "Antialiasing",
                                       "TransparentBackground"};
}  // namespace

// Only copies the parameters; the surface and context do not exist until begin.
RasterDevice::RasterDevice(const PLOTREND_PARAMS& params) : params_(params) {}

// The context is destroyed before the surface; Cairo's context holds its own reference to the
// surface.
RasterDevice::~RasterDevice()
{
    if (cairo_)
        cairo_destroy(cairo_);
    if (surface_)
        cairo_surface_destroy(surface_);
}

bool RasterDevice::offers(std::string_view name) const
{
    return std::find(std::begin(kProperties), std::end(kProperties), name) != std::end(kProperties);
}

// The value's alternative must match the property: "Antialiasing" given the int 1 returns false.
// ForegroundColor is masked to 24 bits, so even -1 becomes 0xFFFFFF and switches strokeOf to the
// foreground colour in display mode.
bool RasterDevice::setProperty(std::string_view name, const DeviceProperty& value)
{
    const bool* flag = std::get_if<bool>(&value);
    const int* number = std::get_if<int>(&value);
    if (name == "DisplayMode" && flag)
        displayMode_ = *flag;
    else if (name == "ForegroundColor" && number)
        foreground_ = *number & 0xFFFFFF;
    else if (name == "LineWeightEndCapMode" && number)
        endCapMode_ = *number;
    else if (name == "KvoPlotStyleTable" && std::holds_alternative<PenTable>(value))
        penTable_ = std::get<PenTable>(value);
    else if (name == "KvoCtbStyle" && flag)
        ctbStyle_ = *flag;
    else if (name == "LineWeightScale" && std::holds_alternative<double>(value))
        lineWeightScale_ = std::get<double>(value);
    else if (name == "BitPerPixel" && number)
        bitsPerPixel_ = *number;
    else if (name == "Antialiasing" && flag)
        antialias_ = *flag;
    else if (name == "TransparentBackground" && flag)
        transparent_ = *flag;
    else
        return false;
    return true;
}

void RasterDevice::begin()
{
    // The absolute differences accept the rectangle in either orientation; the negated test also
    // rejects NaN sizes, because every comparison with NaN is false.
    const double w = std::fabs(rect_.x1 - rect_.x0), h = std::fabs(rect_.y0 - rect_.y1);
    if (!(w >= 1 && h >= 1 && w <= kLargestSide && h <= kLargestSide))
        throw PlotrendException(ERR_CONVERSION_FAILED, "image size " + std::to_string(std::lround(w)) + " x " +
                                                           std::to_string(std::lround(h)) + " pixels is not possible (1 to " +
                                                           std::to_string(kLargestSide) + " pixels a side)");
    // ARGB32 keeps an alpha channel only for a transparent page; RGB24 stores no alpha.
    surface_ = cairo_image_surface_create(transparent_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, static_cast<int>(w),
                                          static_cast<int>(h));
    // On failure Cairo returns an error surface, not null; surface_ is already assigned, so the
    // destructor still releases it.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        throw PlotrendException(ERR_OUT_OF_MEMORY);
    cairo_ = cairo_create(surface_);
    if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS)
        throw PlotrendException(ERR_OUT_OF_MEMORY);
    // the page: the background, or nothing at all
    cairo_set_operator(cairo_, CAIRO_OPERATOR_SOURCE);
    if (transparent_)
        cairo_set_source_rgba(cairo_, 0, 0, 0, 0);
    else
        setColour(background_);
    cairo_paint(cairo_);
    cairo_set_operator(cairo_, CAIRO_OPERATOR_OVER);
    // Display mode always draws without anti-aliasing, whatever Antialiasing says.
    smooth_ = antialias_ && !displayMode_;
    cairo_set_antialias(cairo_, smooth_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // With even-odd filling, a ring lying inside another ring of the same area is left as a hole.
    cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_EVEN_ODD);
    // A quarter-pixel tolerance for the curves Cairo builds itself, such as round caps and joins.
    cairo_set_tolerance(cairo_, 0.25);

    // the pens: widths of the pen table in width mode 1, of the line weights scaled to pixels in
    // modes 2 and 3
    PLOTREND_PARAMS pens = params_;
    // In display mode the pen colour rule sees RGB, so strokeOf can use the foreground colour or
    // the pens' own colours.
    if (displayMode_)
        pens.colormode = COLORMODE_RGB;  // the foreground colour decides, below
    if (ctbStyle_)
        pens.color2widthMode = 3;
    // The pen table and line-weight scale come from the properties set before begin.
    pens_.configure(pens, penTable_, lineWeightScale_);
}

void RasterDevice::setColour(pipeline::Rgb colour)
{
    cairo_set_source_rgb(cairo_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
}

// Colour comes from the foreground when display mode has one, else from PenRules. Widths below one
// pixel are raised to 1. Ends come from LineWeightEndCapMode, then from the plot style's end style
// unless it is 4 (the object's). A line of one pixel or less always gets round ends.
RasterDevice::Stroke RasterDevice::strokeOf(const pipeline::PenSource& pen) const
{
    Stroke stroke;
    if (displayMode_ && foreground_ >= 0)
        stroke.colour = {static_cast<std::uint8_t>(foreground_ >> 16), static_cast<std::uint8_t>((foreground_ >> 8) & 0xFF),
                         static_cast<std::uint8_t>(foreground_ & 0xFF)};
    else
        stroke.colour = pens_.colour(pen, palette_);
    // a width of 0 is the thinnest line: one pixel
    stroke.width = std::max(pens_.width(pen), 1.0);
    int ends = endCapMode_ == kRoundEnds ? kEndRound : 1;
    if (ctbStyle_ && pen.endStyle != kEndObject)
        ends = pen.endStyle;
    if (stroke.width <= 1.0)
        ends = kEndRound;  // a dot of a zero-length line stays visible
    // Only round (2) and butt (0) have their own caps. Square (1), diamond (3) and any other value
    // give a square cap; every style but round gets mitre joins. For example, end style 3 yields a
    // square cap with a mitre join.
    stroke.cap = ends == kEndRound ? CAIRO_LINE_CAP_ROUND : ends == kEndButt ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_SQUARE;
    stroke.join = ends == kEndRound ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER;
    return stroke;
}

void RasterDevice::tracePath(const std::vector<pipeline::Point2>& points, bool close)
{
    // Needs at least one point; move_to starts a new subpath, so several polylines share one path
    // without being joined.
    cairo_move_to(cairo_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cairo_, points[i].x, points[i].y);
    if (close)
        cairo_close_path(cairo_);
}

// Cairo must be flushed before its memory is written directly and marked dirty afterwards, or it
// may overwrite or ignore the hairlines.
void RasterDevice::drawHairlines()
{
    if (hairlines_.empty())
        return;
    cairo_surface_flush(surface_);
    const PixelSurface pixels{cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_),
                              cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)};
    hairlines_.draw(pixels, smooth_);
    cairo_surface_mark_dirty(surface_);
}

// Any hairline added after a path flushes that path first, so the hairlines still waiting here all
// came before the current path.
void RasterDevice::flushStroke()
{
    if (!havePath_)
        return;
    drawHairlines();  // the hairlines that came before this path
    setColour(pathStroke_.colour);
    cairo_set_line_width(cairo_, pathStroke_.width);
    cairo_set_line_cap(cairo_, static_cast<cairo_line_cap_t>(pathStroke_.cap));
    cairo_set_line_join(cairo_, static_cast<cairo_line_join_t>(pathStroke_.join));
    // cairo_stroke consumes the path, which is why havePath_ and the point count are reset.
    cairo_stroke(cairo_);
    havePath_ = false;
    pathPoints_ = 0;
}

void RasterDevice::polyline(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points)
{
    // Fewer than two points or a device not yet begun draws nothing.
    if (points.size() < 2 || !cairo_)
        return;
    const Stroke stroke = strokeOf(pen);
    if (stroke.width <= 1.0) {
        // a hairline: straight into the pixels, after whatever Cairo still holds
        flushStroke();
        // Packed as opaque 0xFFRRGGBB, the layout of Cairo's 32-bit pixels.
        const std::uint32_t colour =
            0xFF000000u | (std::uint32_t{stroke.colour.r} << 16) | (std::uint32_t{stroke.colour.g} << 8) | stroke.colour.b;
        const std::size_t last = points.size() - 1;
        // Closed only when the last point repeats the first and there are at least three points.
        const bool closed = last >= 2 && points[0].x == points[last].x && points[0].y == points[last].y;
        // For an open polyline of 4 points the segments get (false, true), (true, true), (true,
        // false); for a closed one every flag is true.
        for (std::size_t i = 1; i <= last; ++i)
            hairlines_.add(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour, i > 1 || closed,
                           i < last || closed);
        // The batch is drawn once it holds 262144 lines, bounding its memory.
        if (hairlines_.size() >= kHairlinesPerBatch)
            drawHairlines();
        return;
    }
    // The limit is checked before this polyline is added, so a path can exceed 4096 points by one
    // polyline.
    if (havePath_ && (!(stroke == pathStroke_) || pathPoints_ > kPointsPerStroke))
        flushStroke();
    pathStroke_ = stroke;
    havePath_ = true;
    pathPoints_ += points.size();
    tracePath(points, false);
}

// An unfilled polygon goes through polyline and is not closed unless its last point repeats the
// first.
void RasterDevice::polygon(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points, bool filled)
{
    if (filled)
        area(pen, {points});
    else
        polyline(pen, points);
}

void RasterDevice::area(const pipeline::PenSource& pen, const std::vector<std::vector<pipeline::Point2>>& rings)
{
    if (!cairo_)
        return;
    // Pending lines are drawn before the fill so that they lie beneath it, as they were drawn
    // earlier.
    flushStroke();
    drawHairlines();
    for (const auto& ring : rings)
        if (ring.size() >= 2)
            tracePath(ring, true);
    // On a transparent page a background-coloured area clears its pixels to alpha 0 instead of
    // painting the background colour.
    if (pen.background && transparent_) {
        // a transparent page: the area becomes transparent again
        cairo_set_operator(cairo_, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cairo_);
        cairo_set_operator(cairo_, CAIRO_OPERATOR_OVER);
        return;
    }
    // In display mode strokeOf gives the foreground colour, so filled areas follow it too.
    setColour(pen.background ? background_ : strokeOf(pen).colour);
    cairo_fill(cairo_);
}

RasterImage RasterDevice::rasterImage()
{
    RasterImage image;
    // Before begin the image stays empty with null data, which RasterOutput reports as nothing
    // drawn.
    if (!surface_)
        return image;
    flushStroke();
    drawHairlines();
    cairo_surface_flush(surface_);
    // Cairo's error status is sticky, so one check here covers every earlier drawing call.
    if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS)
        throw PlotrendException(cairo_status(cairo_) == CAIRO_STATUS_NO_MEMORY ? ERR_OUT_OF_MEMORY : ERR_CONVERSION_FAILED,
                                cairo_status_to_string(cairo_status(cairo_)));
    image.width = cairo_image_surface_get_width(surface_);
    image.height = cairo_image_surface_get_height(surface_);
    // The pixels still belong to the surface and are freed with the device.
    image.data = cairo_image_surface_get_data(surface_);
    image.stride = cairo_image_surface_get_stride(surface_);
    image.alpha = transparent_;
    image.dpi = params_.dpiResolution;
    image.paper = background_;
    image.palette = palette_;
    return image;
}

}  // namespace plotrend::outputs
