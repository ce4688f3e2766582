/*
 * Connects the pipeline to a RasterDevice and turns its drawn page into a file. setPalette and
 * setProperties translate the parameters into the device's palette and named properties: bi-level
 * paper and ink, pen table, line-weight scale, depth, anti-aliasing and transparency. The drawing
 * calls pass straight through to the device. finish converts the device's RasterImage to a Bitmap
 * of the requested colour mode and depth and writes it with the writer chosen by the output
 * format. Any write or commit failure becomes a PlotrendException naming the path; discard deletes
 * the path instead.
 */
#include "plotrend/outputs/RasterOutput.h"

#include "plotrend/api/PlotrendException.h"
#include "support/AtomicFile.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace plotrend::outputs {

RasterOutput::RasterOutput(std::string path, const PLOTREND_PARAMS& params, ImageTags tags)
    : path_(std::move(path)), params_(params), tags_(std::move(tags)), device_(params)
{
}

// In bi-level mode the palette and background become paper and ink before the device sees them.
void RasterOutput::setPalette(const pipeline::Palette& palette, pipeline::Rgb background)
{
    pipeline::Palette colours = palette;
    if (params_.colormode == COLORMODE_BILEVEL)
        applyBilevel(colours, background, params_.bgcolor);
    device_.setPalette(colours, background);
}

// The device reads these properties in begin, so they take effect only when set before it.
void RasterOutput::setProperties(const PLOTREND_PARAMS& params)
{
    params_ = params;
    const bool bilevel = params.colormode == COLORMODE_BILEVEL;
    // At 300 dpi this is about 11.81 pixels per millimetre, so a 0.5 mm weight is about 5.9 pixels
    // wide.
    const double pixelsPerMillimetre = params.dpiResolution * kInchesPerMillimetre;
    const PenTable pens = penTable(params);
    // each property only where the device offers it
    auto set = [&](const char* name, const DeviceProperty& value) {
        if (device_.offers(name))
            device_.setProperty(name, value);
    };
    set("DisplayMode", bilevel);
    if (bilevel) {
        // The ink packed as 0xRRGGBB; white ink gives 0xFFFFFF.
        const pipeline::Rgb ink = bilevelColours(params.bgcolor).ink;
        set("ForegroundColor", (ink.r << 16) | (ink.g << 8) | ink.b);
    }
    set("LineWeightEndCapMode", params.linecaps == LINECAPS_ROUNDED ? 256 : 0);
    // In width modes other than 1 an empty table is set, so table widths apply only in mode 1.
    if (!pens.empty())
        set("KvoPlotStyleTable", params.color2widthMode == 1 ? pens : PenTable());
    if (params.color2widthMode == 3)
        set("KvoCtbStyle", true);
    // Line weights in pixels: the entities' own (mode 2) as well as the plot style's (mode 3),
    // so that a 0.5 mm line is 0.5 mm wide at every resolution.
    if (params.color2widthMode == 2 || params.color2widthMode == 3)
        set("LineWeightScale", pixelsPerMillimetre);
    set("BitPerPixel", params.colorDepth);
    // Smooth edges where the stored picture keeps the shades between ink and paper.
    const bool shades = !bilevel && params.colorDepth != 1 &&
                        (params.colorDepth >= 24 || params.colormode == COLORMODE_GRAYSCALE);
    set("Antialiasing", shades);
    set("TransparentBackground",
        params.outputFormat == FORMAT_PNG && params.outputPngTransparency != 0 && params.colorDepth == 32 && !bilevel &&
            params.colormode == COLORMODE_RGB);
}

void RasterOutput::setOutputRect(const pipeline::OutputRect& rect)
{
    device_.setOutputRect(rect);
}

void RasterOutput::finish()
{
    const RasterImage image = device_.rasterImage();
    // Null data means begin never ran.
    if (!image.data)
        throw PlotrendException(ERR_CONVERSION_FAILED, "nothing was drawn");
    const Bitmap bitmap(image, params_.colormode, params_.colorDepth);
    // The output is written to a temporary file and takes the path's name only at commit.
    ferolin::AtomicOutput out(path_);
    if (out.fd() < 0)
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, path_, out.error());
    try {
        switch (params_.outputFormat) {
        case FORMAT_TIFF: writeTiff(out.fd(), bitmap, params_.outputCompression, params_.outputJpegQuality, tags_); break;
        case FORMAT_JPEG: writeJpeg(out.fd(), bitmap, params_.outputJpegQuality, tags_); break;
        // The transparency switch is passed even when the device painted an opaque page; then the
        // paper colour can still become the transparent key.
        case FORMAT_PNG: writePng(out.fd(), bitmap, params_.outputPngTransparency != 0, tags_); break;
        default: writeBmp(out.fd(), bitmap); break;
        }
    } catch (const std::runtime_error& e) {
        // Writer errors come as runtime_error and are rethrown with the output path.
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, path_, e.what());
    }
    if (const ferolin::WriteResult result = out.commit(); !result)
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, path_, result.error);
}

void RasterOutput::discard()
{
    // a failed conversion leaves no output behind, not even an older one of the same name
    std::error_code ignored;
    // Removal errors, such as a file that never existed, are ignored.
    std::filesystem::remove(path_, ignored);
}

}  // namespace plotrend::outputs
