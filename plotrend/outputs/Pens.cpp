/*
 * Turns the drawing parameters into the colour and width of each pen. penTable converts the
 * colour-to-width map into pixels, keyed by colour index and linetype. PenRules::configure keeps
 * the parameters, that table and a line-weight scale, and colour() and width() then answer per pen
 * from them. The bilevel helpers pick paper and ink from how light the background is.
 */
#include "plotrend/outputs/Pens.h"

#include "plotrend/api/PlotrendException.h"

#include <climits>
#include <cmath>

namespace plotrend::outputs {

PenTable penTable(const PLOTREND_PARAMS& params)
{
    double factor = 1;
    // The factor turns map values into pixels: millimetres times dpi times inches per millimetre,
    // points times dpi over 72, and any other unit as given; e.g. 0.5 mm at 300 dpi is about 5.9
    // pixels.
    if (params.color2widthUnits == UNITS_MM)
        factor = params.dpiResolution * kInchesPerMillimetre;
    else if (params.color2widthUnits == UNITS_POINT)
        factor = params.dpiResolution / 72;
    PenTable table;
    if (params.color2widthMap && params.color2widthMapSize > 0)
        for (int i = 0; i < params.color2widthMapSize; ++i) {
            const PLOTREND_COLOR_TO_WIDTH_MAP& entry = params.color2widthMap[i];
            const std::string linetype = entry.keyLinetype ? entry.keyLinetype : "";
            // try_emplace keeps the first entry of a duplicate key; a null linetype becomes the
            // empty string, which width() uses as its fallback key.
            table.try_emplace({entry.keyColor, linetype}, entry.value * factor);
        }
    return table;
}

BilevelColours bilevelColours(PLOTREND_COLOR background)
{
    // Light when any channel reaches 128, so (200, 0, 0) gives white paper with black ink.
    const bool light = background.r >= 128 || background.g >= 128 || background.b >= 128;
    const pipeline::Rgb white{255, 255, 255}, black{0, 0, 0};
    return light ? BilevelColours{white, black} : BilevelColours{black, white};
}

void applyBilevel(pipeline::Palette& palette, pipeline::Rgb& background, PLOTREND_COLOR bgcolor)
{
    const BilevelColours colours = bilevelColours(bgcolor);
    background = colours.paper;
    palette[0] = colours.paper;
    for (std::size_t i = 1; i < palette.size(); ++i)
        palette[i] = colours.ink;
}

void PenRules::configure(const PLOTREND_PARAMS& params, PenTable table, double lineWeightScale)
{
    params_ = params;
    table_ = std::move(table);
    lineWeightScale_ = lineWeightScale;
}

pipeline::Rgb PenRules::colour(const pipeline::PenSource& pen, const pipeline::Palette& palette) const
{
    pipeline::Rgb colour;
    // A true colour of 0 or more is packed as 0xRRGGBB; otherwise only the low 8 bits of the
    // colour index pick the palette entry.
    if (pen.trueColor >= 0)
        colour = {static_cast<std::uint8_t>((pen.trueColor >> 16) & 0xFF), static_cast<std::uint8_t>((pen.trueColor >> 8) & 0xFF),
                  static_cast<std::uint8_t>(pen.trueColor & 0xFF)};
    else
        colour = palette[static_cast<std::size_t>(pen.colorIndex & 0xFF)];
    if (params_.colormode == COLORMODE_GRAYSCALE) {
        const auto g = static_cast<std::uint8_t>(pipeline::greyOf(colour));
        colour = {g, g, g};
    } else if (params_.colormode == COLORMODE_BILEVEL) {
        colour = bilevelColours(params_.bgcolor).ink;
    }
    return colour;
}

double PenRules::width(const pipeline::PenSource& pen) const
{
    switch (params_.color2widthMode) {
    case 1: {
        // Mode 1: true-colour pens get width 0; an exact linetype match is tried before the entry
        // with the empty linetype.
        if (pen.trueColor >= 0)
            return 0;
        auto hit = table_.find({pen.colorIndex, pen.linetype});
        if (hit == table_.end())
            hit = table_.find({pen.colorIndex, std::string()});
        return hit == table_.end() ? 0 : hit->second;
    }
    case 2:
        // Mode 2: line weight in hundredths, times the scale; a weight of 0 or below falls back to
        // 0.1 times the scale.
        return pen.lineWeight > 0 ? pen.lineWeight * 0.01 * lineWeightScale_ : 0.1 * lineWeightScale_;
    case 3: {
        // Mode 3: millimetres to whole pixels; a NaN fails both comparisons and throws as well.
        const double pixels = std::round(pen.plotStyleWeight * params_.dpiResolution * kInchesPerMillimetre);
        if (!(pixels >= INT_MIN && pixels <= INT_MAX))
            throw PlotrendException(ERR_CONVERSION_FAILED, "line weight out of range");
        return pixels;
    }
    default:
        return 0;
    }
}

}  // namespace plotrend::outputs
