/*
 * Writes a text output through a fully buffered stdio stream opened on the target path plus
 * ".part", and moves it over the target only in finish. Write, flush and close record a failure in
 * failed_ instead of throwing, so finish is where an error is reported: it flushes, closes and
 * renames, and on any failure it discards both files and throws ERR_UNABLE_WRITE_TO_OUTPUT with
 * the target path. The destructor discards while the file is still open, so an object dropped
 * before finish leaves neither file. HpglDevice emits its commands through write and writef and
 * skips the pen command while the pen is unchanged.
 */
#include "plotrend/outputs/StreamDevice.h"

#include "plotrend/api/PlotrendException.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <system_error>

namespace plotrend::outputs {

namespace {
// A 1 MiB stdio buffer, so that the many small writef calls reach the file in large blocks.
constexpr std::size_t kBufferSize = 1 << 20;
}  // namespace

StreamDevice::StreamDevice(std::string path) : path_(std::move(path)), partPath_(path_ + ".part")
{
    file_ = std::fopen(partPath_.c_str(), "wb");
    if (!file_)
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, path_);
    // setvbuf has to come before any other operation on the stream, hence straight after fopen.
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

StreamDevice::~StreamDevice()
{
    // After finish or discard file_ is null, so the destructor then does nothing.
    if (file_)
        discard();
}

void StreamDevice::closeFile()
{
    if (file_) {
        if (std::fclose(file_) != 0)
            failed_ = true;
        // Nulled even when fclose fails, so a second closeFile never touches the closed stream.
        file_ = nullptr;
    }
}

void StreamDevice::discard()
{
    closeFile();
    std::error_code ignored;
    std::filesystem::remove(partPath_, ignored);
    // a failed conversion leaves no output behind, not even an older one of the same name
    std::filesystem::remove(path_, ignored);
}

void StreamDevice::finish()
{
    // A second finish, or finish after discard, finds no file and throws.
    if (!file_)
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, path_);
    // ferror also catches errors from earlier writes that the stream recorded.
    if (std::fflush(file_) != 0 || std::ferror(file_))
        failed_ = true;
    closeFile();
    std::error_code ec;
    if (!failed_)
        std::filesystem::rename(partPath_, path_, ec);
    if (failed_ || ec) {
        // Removes the part file and any older file at the target, so nothing is left behind.
        discard();
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, path_);
    }
}

void StreamDevice::write(const char* text)
{
    if (std::fputs(text, file_) < 0)
        failed_ = true;
}

void StreamDevice::writef(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file_, format, args) < 0)
        failed_ = true;
    va_end(args);
}

void StreamDevice::flush()
{
    if (std::fflush(file_) != 0)
        failed_ = true;
}

void StreamDevice::setProperties(const PLOTREND_PARAMS& params)
{
    params_ = params;
    if (params.colormode == COLORMODE_BILEVEL)
        applyBilevel(palette_, background_, params.bgcolor);
    double lineWeightScale = 1;
    // Dots per millimetre: 300 dpi gives about 11.8; width modes 1 and 2 scale line weights by it,
    // other modes and a resolution of zero or less keep a scale of 1.
    const double pixelsPerMillimetre = params.dpiResolution * kInchesPerMillimetre;
    if ((params.color2widthMode == 1 || params.color2widthMode == 2) && pixelsPerMillimetre > 0)
        lineWeightScale = pixelsPerMillimetre;
    pens_.configure(params, penTable(params), lineWeightScale);
    endCap_ = params.linecaps;
}

// ---- HPGL ---------------------------------------------------------------------------------------

void HpglDevice::begin()
{
    const double w = params_.width, h = params_.height;
    write("INPA0,0");
    // Page size and scaling points both span width by height.
    writef("PS%.4f %.4f", w, h);
    writef("IP%.4f %.4f %.4f %.4f", 0.0, 0.0, w, h);
    flush();
}

void HpglDevice::selectPen(const pipeline::PenSource& pen, bool filled)
{
    const pipeline::Rgb colour = penColour(pen);
    const double width = penWidth(pen);
    // In width mode 3 the pen's end style sets the cap, except end style 4, which keeps the
    // current one.
    if (params_.color2widthMode == 3 && pen.endStyle != 4)
        endCap_ = pen.endStyle;
    // An unchanged colour, width and fill writes no pen command.
    if (havePen_ && colour == lastColour_ && filled == lastFilled_ && width == lastWidth_)
        return;
    havePen_ = true;
    lastColour_ = colour;
    lastFilled_ = filled;
    lastWidth_ = width;
    writef("PUPW%.4f\r\nPC0,%d,%d,%d \r\n", width, colour.r, colour.g, colour.b);
}

void HpglDevice::polyline(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points)
{
    selectPen(pen, false);
    if (points.size() < 2)
        return;
    writef("PUPA%.4f,%.4fPD", points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        writef("%.4f %.4f ", points[i].x, points[i].y);
}

void HpglDevice::polygon(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points, bool filled)
{
    selectPen(pen, filled);
    if (points.size() < 2)
        return;
    const pipeline::Point2 first = points.front();
    // PM0 opens polygon mode at the first point; PM2 below closes it.
    writef("PUPA%.4f %.4fPM0PA%.4f %.4f ", first.x, first.y, first.x, first.y);
    for (std::size_t i = 1; i < points.size(); ++i)
        writef("%.4f %.4f ", points[i].x, points[i].y);
    constexpr double kTolerance = 1e-10;
    const pipeline::Point2 last = points.back();
    // Repeats the first point when the ring is not already closed within 1e-10.
    if (std::fabs(last.x - first.x) > kTolerance || std::fabs(last.y - first.y) > kTolerance)
        writef("%.4f %.4f", first.x, first.y);
    write("PM2\r\n");
    // FP fills the polygon just stored.
    if (filled)
        write("FP\r\n");
}

void HpglDevice::finish()
{
    // The trailing commands go out before the base finish flushes and renames.
    write("PW0SP0");
    StreamDevice::finish();
}

}  // namespace plotrend::outputs
