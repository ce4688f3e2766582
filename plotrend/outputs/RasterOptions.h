#pragma once
// The checks of a raster output's options before anything is drawn: every combination the
// format cannot store is corrected, and each correction is told as a warning text (error code
// 200); the conversion goes on with the corrected values.
#include "plotrend/plotrend.h"

#include <string>
#include <vector>

namespace plotrend::outputs {

// Corrects `params` (format 0 to 3) in place; the warnings in the order the checks ran.
std::vector<std::string> checkRasterOptions(PLOTREND_PARAMS& params);

}  // namespace plotrend::outputs
