#pragma once
// The in-memory form of a plot file: an ordered sequence of commands, each a tag and two signed
// 32-bit integers in plot units (0.025 mm, 40 per millimetre). FerolinPro's marking output and
// plotconv both read, transform and write plot files through these records.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace ferolin::plot {

enum class PlotTag : std::uint8_t {
    PA,  // absolute move to (x, y)
    PD,  // pen down
    PU,  // pen up
    PR,  // relative move by (x, y); the import turns it into PA
    AA,  // arc about the centre (x, y); the sweep travels separately through the import
    PZ,  // depth (Z axis) in x
    PW,  // stop point at (x, y)
    TI,  // target depth in x; read, never written
};

struct PlotRecord {
    PlotTag tag;
    std::int32_t x = 0;  // plot units
    std::int32_t y = 0;  // plot units
    bool operator==(const PlotRecord&) const = default;
};

using PlotRecords = std::vector<PlotRecord>;

// The tag as the plot dialect spells it ("PA", "PD;", "PU;", ...).
std::string_view tagName(PlotTag tag);

// Plot units per layout unit (tenths of a millimetre).
constexpr double kPlotUnitsPerLayoutUnit = 4.0;
// Millimetres per plot unit.
constexpr double kMillimetresPerPlotUnit = 0.025;

// The largest coordinate or depth, either way, that a plot file may hold: 100 000 000 plot units
// (2.5 km). No machine's working area or milling depth comes near it, the controller's step count
// (× 1.819) stays far inside its 32 bits, and the whole-file passes, which at most triple a
// magnitude (a quarter turn about the corner of a box), give results that a record still holds.
// The readers refuse a file with a number beyond it.
constexpr std::int32_t kPlotValueLimit = 100'000'000;
inline bool withinPlotRange(double value) { return value >= -kPlotValueLimit && value <= kPlotValueLimit; }

// A value computed in 64 bits (or as a double, truncated towards 0) into a record: held at the
// 32-bit range rather than wrapped, NaN as 0. Values from accepted files never reach the bounds.
constexpr std::int32_t saturatedInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
inline std::int32_t truncatedInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

inline PlotRecord pa(std::int32_t x, std::int32_t y) { return {PlotTag::PA, x, y}; }
inline PlotRecord pd() { return {PlotTag::PD}; }
inline PlotRecord pu() { return {PlotTag::PU}; }
inline PlotRecord pz(std::int32_t z) { return {PlotTag::PZ, z}; }
inline PlotRecord pw(std::int32_t x, std::int32_t y) { return {PlotTag::PW, x, y}; }
inline PlotRecord ti(std::int32_t t) { return {PlotTag::TI, t}; }

}  // namespace ferolin::plot
