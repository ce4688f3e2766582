#pragma once
// Reading and writing the plot dialect of a marking run ("PLOTFILE.DYN"): ";"-ended commands
// "PU;", "PD;", "PA%d,%d;", "PW%d,%d;", "PZ%d;" (and "TI%d;", read only).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace ferolin::plot {

struct PlotReadResult {
    PlotRecords records;
    std::vector<std::string> skipped;  // commands that were not understood, for diagnostics
    // Why the text was refused (then `records` is empty): a coordinate or depth beyond
    // ±kPlotValueLimit, which the passes and the machine cannot take. Empty when it was read.
    std::string error;
};

// Parses plot-dialect text into records. Unknown commands are skipped (and listed); a "PA", "PW",
// "PZ" or "TI" number beyond ±kPlotValueLimit refuses the whole text (see `error`).
PlotReadResult readPlotText(std::string_view text);

// A number of either plot reader ("-12", "3.25"): a number too large for a double as an infinity,
// so that the range check refuses it instead of the reader dropping it; nothing when `token` is not
// a number.
std::optional<double> plotNumber(std::string_view token);

// The message for a refused command: the limit and the command as it stands (its start when long).
std::string outOfRangeMessage(std::string_view command);

// Writes records as plot-dialect text, dropping what would not change the machine's state: a "PA"
// equal to the last position written (the first always), a "PD;" or "PU;" that repeats the pen
// state. "PZ" and "PW" are always written; tags that are not part of the dialect are not.
std::string writePlotText(const PlotRecords& records);

// File forms of the two; writing is atomic. False with a reason in `error` when the file cannot be
// read or written, or was refused.
bool readPlotFile(const std::filesystem::path& path, PlotRecords& records, std::string& error);
bool writePlotFile(const std::filesystem::path& path, const PlotRecords& records, std::string& error);

}  // namespace ferolin::plot
