// The plot file of a layout with 20 DataMatrix codes of 100 characters each (dots, machine kind
// 0): encoding by the barcode component, the module writer and the whole-file passes. Reports the
// time per piece, the file size (counter "bytes") and the dark modules marked (counter "dots").
// A second case marks the same codes in square mode.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/output/PlotGenerator.h"
#include "support/AtomicFile.h"

using namespace ferolin;

namespace {

void codesLayout(CTAMBRIXDoc& doc, bool squares) {
    DataMatrixOptions options;
    options.squares = squares;
    setDataMatrixOptions(doc, options);
    for (int n = 0; n < 20; ++n) {
        LayoutObject& o = *doc.createObject(kKindDataMatrix);
        std::string text = "Serial " + std::to_string(4711000 + n) + " / Lot 2026-03 / Part ";
        while (text.size() < 100) text += static_cast<char>('A' + (text.size() + n) % 26);
        o.text = text;
        o.sizeFactor = 25;  // 0.5 mm per module: a 44 x 44 symbol is 22 mm wide
        o.x = 10 + (n % 5) * 150;
        o.y = 10 + (n / 5) * 120;
    }
}

void BM_PlotDataMatrixCodes(benchmark::State& state) {
    char pattern[] = "/tmp/ferolin-symbol-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = pattern, file = dir / "PLOTFILE.DYN";
    setenv("FEROLIN_HOME", pattern, 1);
    CTAMBRIXDoc doc;
    codesLayout(doc, state.range(0) != 0);
    output::PlotOptions options;
    options.takeSequentialNumber = false;
    for (auto _ : state) {
        auto result = output::generatePlotFile(doc, file, options, {});
        if (!result.written || result.marked.size() != 20) state.SkipWithError("the codes were not all written");
    }
    std::string plot;
    readWholeFile(file, plot);
    std::size_t dots = 0;
    for (std::size_t at = plot.find("PD;"); at != std::string::npos; at = plot.find("PD;", at + 3)) ++dots;
    state.counters["bytes"] = static_cast<double>(plot.size());
    state.counters["dots"] = static_cast<double>(dots);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlotDataMatrixCodes)->ArgName("squares")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
