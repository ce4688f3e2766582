#pragma once
// Imported plot files (".plt", ".hgl"): the HPGL-style commands a drawing program or plotrend
// writes, read into plot records, and records written back as such a file.
#include <filesystem>
#include <string>
#include <string_view>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace ferolin::plot {

struct PlotImportResult {
    PlotRecords records;
    // A number of 10 characters or more, a coordinate beyond ±kPlotValueLimit or an arc whose circle
    // leaves that range was met: the file is not a plot file the marking output can trust (the
    // graphic writer refuses such a file). Such values are held at the 32-bit range in `records`,
    // never wrapped.
    bool faultyNumber = false;
    // Why the file is refused outright (a coordinate beyond ±kPlotValueLimit, the first one met);
    // empty when none. Unlike a merely long number (plotrend writes four decimals), such a file
    // cannot be marked at any scale.
    std::string outOfRange;
};

// The import parser. Accepts "PA x,y[,x,y…]", "PD [x,y…]", "PU [x,y…]", "PR dx,dy[,…]" (turned into
// absolute "PA" records) and "AA cx,cy,sweep" (sweep clamped to ±360 degrees, split into pieces of
// at most 45 degrees, each piece drawn as chords of at most 5 degrees, written as "PA" records).
// Other letters and numbers that follow no such command are skipped. The pen starts up: the
// result begins with a "PU;" record.
PlotImportResult parsePlotFile(std::string_view text);
// The file form; false with a reason in `error` when the file cannot be read.
bool parsePlotFile(const std::filesystem::path& path, PlotImportResult& result, std::string& error);

// Records as a plot file: "PA%d,%d;", "PD;", "PU;" and "AA%d,%d;"; other records are not written.
std::string writeHpglText(const PlotRecords& records);
bool writeHpglFile(const std::filesystem::path& path, const PlotRecords& records, std::string& error);

// Chord length of the arc division, in degrees.
constexpr double kArcChordDegrees = 5.0;

}  // namespace ferolin::plot
