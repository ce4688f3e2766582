// plotconv's passes over a large drawing: the four optimisation passes and the travel reordering
// on 20,000 random strokes of four points each (about 120,000 commands), and the font generator
// on DejaVu Sans.
#include <benchmark/benchmark.h>

#include <random>

#include "plotconv/core/FontGenerator.h"
#include "plotconv/core/Optimise.h"
#include "plotconv/core/TravelOrder.h"

namespace {

ferolin::plot::PlotRecords randomStrokes(int strokes) {
    std::mt19937 engine(20);
    auto coordinate = [&] {
        return static_cast<std::int32_t>(engine() % 400000);
    };  // a 10 m square
    ferolin::plot::PlotRecords records{ferolin::plot::pu()};
    for (int s = 0; s < strokes; ++s) {
        records.push_back(ferolin::plot::pa(coordinate(), coordinate()));
        records.push_back(ferolin::plot::pd());
        for (int p = 0; p < 3; ++p)
            records.push_back(ferolin::plot::pa(coordinate(), coordinate()));
        records.push_back(ferolin::plot::pu());
    }
    return records;
}

void optimiseAllPasses(benchmark::State& state) {
    const auto records = randomStrokes(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(plotconv::optimise(records, plotconv::kAllOptimiseFlags));
}
BENCHMARK(optimiseAllPasses)->Unit(benchmark::kMillisecond);

void reorderTravel(benchmark::State& state) {
    const auto records = randomStrokes(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plotconv::reorderTravel(records));
}
BENCHMARK(reorderTravel)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void generateDejaVuSans(benchmark::State& state) {
    const std::string file = plotconv::findFontFile("DejaVu Sans", true);
    for (auto _ : state) {
        plotconv::GeneratedFont font;
        std::string error;
        benchmark::DoNotOptimize(plotconv::generateStrokeFont(file, font, error));
    }
}
BENCHMARK(generateDejaVuSans)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
