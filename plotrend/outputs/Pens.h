#pragma once
// How a primitive's pen becomes a colour and a width, shared by every output kind that draws with
// pens (the stream devices and the raster device): the colour mode, the bi-level paper and ink,
// the colour-to-width table with its unit factors, the line weights and the plot style widths.
#include "plotrend/pipeline/Device.h"

#include <map>
#include <string>
#include <utility>

namespace plotrend::outputs {

constexpr double kInchesPerMillimetre = 0.03937007874015748;

// (colour index, linetype name; empty matches any linetype) → width in device pixels.
using PenTable = std::map<std::pair<int, std::string>, double>;

// The colour-to-width table of the parameters with widths in pixels: millimetres × pixels per
// millimetre, points × dpi / 72, drawing units as they are.
PenTable penTable(const PLOTREND_PARAMS& params);

// Bi-level output: white paper with black ink when any channel of the background is 128 or more,
// black paper with white ink otherwise.
struct BilevelColours {
    pipeline::Rgb paper, ink;
};
BilevelColours bilevelColours(PLOTREND_COLOR background);

// Palette and background of a bi-level output: entry 0 the paper, every other entry the ink.
void applyBilevel(pipeline::Palette& palette, pipeline::Rgb& background, PLOTREND_COLOR bgcolor);

class PenRules {
public:
    // `lineWeightScale` multiplies the entities' line weights in millimetres (width mode 2).
    void configure(const PLOTREND_PARAMS& params, PenTable table, double lineWeightScale);

    // The pen's colour after the colour mode: grey in grey mode, the ink in bi-level mode.
    pipeline::Rgb colour(const pipeline::PenSource& pen, const pipeline::Palette& palette) const;
    // The pen's width in device units by the width mode (0: the thinnest line the device draws).
    double width(const pipeline::PenSource& pen) const;

    const PLOTREND_PARAMS& params() const { return params_; }

private:
    PLOTREND_PARAMS params_{};
    PenTable table_;
    double lineWeightScale_ = 1;
};

}  // namespace plotrend::outputs
