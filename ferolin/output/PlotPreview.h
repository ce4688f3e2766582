#pragma once
// A picture of a plot file: pen-down strokes in black, optionally pen-up travel in a light colour,
// stop points as red crosses. For looking at what a layout or a font will mark before a machine is
// attached, and for the simulated machines' pictures of what they marked.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ferolin {

struct PlotPoint {
    double x = 0, y = 0;  // plot units (0.025 mm), Y upwards as on the machine
    bool operator==(const PlotPoint&) const = default;
};

struct PlotDrawing {
    std::vector<std::vector<PlotPoint>> strokes;  // marked with the pen down; one point = a dot
    std::vector<std::vector<PlotPoint>> travel;   // moves with the pen up
    std::vector<PlotPoint> stopPoints;            // "PW"
};

// Reads the plot dialect: "PU;", "PD;", "PA x,y;", "PR dx,dy;", "PW x,y;"; other commands ("PZ"...)
// are passed over, and so is anything that is not a command.
PlotDrawing readPlotDrawing(std::string_view plot);

// Diameter of the mark a pen-down without a move leaves (a dot-peen or dot-pen dot), plot units:
// 0.5 mm, the dot of a common dot-peen stylus.
inline constexpr double kDefaultPenDiameter = 20;

struct PreviewOptions {
    bool travel = false;  // also draw the pen-up moves
    int longSide = 1600;  // picture size in pixels along the longer side of the drawing
    double penDiameter = kDefaultPenDiameter;  // plot units; a dot is never drawn smaller than a stroke
    // Strokes as wide as the pen too (the marks as the tool leaves them), not as thin lines.
    bool strokesWithPen = false;
    double margin = 0;  // plot units of white around the drawing (a quiet zone for reading codes)
};

// Draws to OUT.png or OUT.svg (chosen by the extension), written atomically. Returns false with a
// reason in `error` when the file cannot be written or the extension is neither.
bool writePlotPreview(const PlotDrawing& drawing, const std::filesystem::path& out,
                      const PreviewOptions& options, std::string& error);

}  // namespace ferolin
