// Fuzz target of the plot-file readers: any bytes as an imported plot file and as a plot file of a
// run, then whatever was accepted through every whole-file pass and back to text. A reader either
// refuses a value beyond the machine's range or returns records within it.
#include <cstdlib>

#include "ferolin/output/plotfile/PlotFile.h"
#include "ferolin/output/plotfile/PlotImport.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"
#include "support/fuzz/FuzzTarget.h"

using namespace ferolin::plot;

namespace {

void requireWithinRange(const PlotRecords& records) {
    for (const PlotRecord& r : records)
        if (!withinPlotRange(r.x) || !withinPlotRange(r.y)) std::abort();
}

void runPasses(PlotRecords records) {
    centreVertically(records, 500);
    rotateQuarterTurn(records);
    for (int kind = 0; kind <= 5; ++kind) (void)writePlotText(applyMachineKind(records, kind, {40, 4, 2}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PlotImportResult imported = parsePlotFile(text);
    // An arc has at most 72 chords, so the records stay proportional to the input.
    if (imported.records.size() > 1 + size * 80) std::abort();
    (void)writeHpglText(imported.records);
    if (imported.outOfRange.empty()) {
        requireWithinRange(imported.records);
        runPasses(imported.records);
    }

    PlotReadResult read = readPlotText(text);
    if (!read.error.empty() && !read.records.empty()) std::abort();
    requireWithinRange(read.records);
    runPasses(std::move(read.records));
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    return {"IN;SP1;PU0,0;PD100,0,100,100;PA10,10,20,20;PR5,0;AA0,0,400;PU;",
            "PU;PZ7;PA1,1;TI30;PD;PA2,2;PW5,5;PU;PA-3,4;PD;PA9,9;PU;"};
}
