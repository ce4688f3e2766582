#pragma once
// The plot file of one piece ("PLOTFILE.DYN"): every markable object in inscription sequence,
// written by its kind's writer, then the whole-file passes (vertical centring, quarter turn,
// machine-kind transform). Called once per piece by the marking run and by `ferolin plot`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/output/MarkingLog.h"

namespace ferolin::output {

inline constexpr const char* kPlotFileName = "PLOTFILE.DYN";

struct PlotOptions {
    bool headNotReady = false;  // "Marking head not ready": every pen-down written as "PU;"
    bool outlinesOnly = false;  // "Drive only object outlines": each object as its frame, pen up
    // Take the year counter's next sequential number for this piece (written to FNUMMER.DAT before
    // the plot file). Off for previews and dry runs: they show the number the next piece will get.
    bool takeSequentialNumber = true;
    // Where the marking log goes when the layout asks for one ("Create text file"); empty: beside
    // the layout file (`layoutPath`), or no log when the layout has no path either.
    std::string logPath;
};

struct PlotGeneration {
    bool written = false;        // the plot file was written
    bool noMarkableObject = false;  // message 5009 was given; nothing was written
    bool counterAtEnd = false;   // a counter or continuous text reached its end: the run ends (5011)
    std::optional<std::uint32_t> sequentialNumber;  // the number this piece carries, when taken
    std::vector<LoggedObject> marked;  // what the piece marks, per object (the log's lines)
    std::vector<std::string> notes;    // objects left out and other things the user should know
    std::string error;           // why nothing was written
    // Objects that could not be written (a graphic or font that cannot be read): the file was
    // written without them, so it is not the piece the layout describes and must not be marked
    // as one.
    std::vector<int> failedObjects;
    bool complete() const { return written && failedObjects.empty(); }
};

// "objects 3, 5 could not be written: ..." for a generation with failed objects.
std::string failedObjectsText(const PlotGeneration& generation);

// Writes the plot file of one piece of `doc` to `plotFile` (atomically; the previous file stays
// when writing fails). `layoutPath` is the layout's file path (for the marking log), may be empty.
// Messages go to the document's notifier. For machines with a Z axis (kinds 1 to 5) each object is
// preceded by its depth records: "PZ" with the object's Z (less the axis offset for kinds 3 to 5)
// and "TI" with its milling depth, which the machine-kind transform turns into tool depths.
PlotGeneration generatePlotFile(CTAMBRIXDoc& doc, const std::filesystem::path& plotFile,
                                const PlotOptions& options, const std::string& layoutPath);

// After a piece that was marked completely: counters step on by their increment, continuous texts
// move to their next line. Never called for aborted pieces or dry runs.
void advanceAfterMarkedPiece(CTAMBRIXDoc& doc);

}  // namespace ferolin::output
