// Sending a 200 kB file into the simulated controller memory at the real line rate (the memory
// paces every byte at 115200 baud, 10 bits a byte). The protocol's limit is 24 file bytes per
// 34-byte frame and its 34-byte echo: 11520 * 24 / 68 = 4066 bytes per second. The counter
// "of_protocol_limit" gives the measured rate as a share of it; the unpaced run gives the time a
// frame's round trip takes apart from line time ("ms_per_frame"), 5.90 ms being the line time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "sim/ControllerMemory.h"
#include "telmo/core/SendFile.h"

namespace {

constexpr double kBytesPerSecondLimit = 115200.0 / 10.0 * 24.0 / 68.0;

void BM_SendFileAtLineRate(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const bool pacing = state.range(1) != 0;
    // The memory's thread inherits both: paced bytes leave on time only when it wakes on time. On
    // a busy machine the line would otherwise measure the scheduler; real-time priority (where the
    // user may have it) keeps the measurement on the protocol. Both threads sleep nearly always.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param priority{};
    priority.sched_priority = 10;
    const bool realTime = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority) == 0;
    state.counters["real_time_priority"] = realTime ? 1 : 0;
    ferolin::sim::SimOptions options;
    options.baudPacing = pacing;
    ferolin::sim::SimulatedControllerMemory memory(options);
    if (!memory.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ferolin::machine::PortMap ports;
    ports.setUseEnvironment(false);
    ports.setEntry(1, memory.devicePath());
    char pattern[] = "/tmp/telmo-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const auto path = dir / "BENCH.plt";
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 3));
    }
    telmo::TransferSettings settings;
    settings.ports = &ports;
    const telmo::FileEntry entry = *telmo::fileEntryOf(path);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        telmo::sendFile(1, entry, settings);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::filesystem::remove_all(dir);
    std::size_t packets = 0;
    for (const std::string& line : memory.record())
        if (line.rfind("< 31 '7'", 0) == 0) ++packets;
    // Packets sent more than once (an echo late or changed); 0 on a sound line.
    state.counters["packets_sent_again"] = static_cast<double>(packets) - static_cast<double>((size + 23) / 24);
    priority.sched_priority = 0;
    ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &priority);
    const double bytes = static_cast<double>(size) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    if (pacing) state.counters["of_protocol_limit"] = bytes / seconds / kBytesPerSecondLimit;
    // Without pacing: the time one frame and its echo take through the program, the pseudo-terminal
    // and the scheduler alone, the part of a paced frame that is not line time.
    const double frames = static_cast<double>((size + 23) / 24) * static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = seconds * 1000.0 / frames;
}
BENCHMARK(BM_SendFileAtLineRate)->ArgNames({"bytes", "paced"})->Args({200000, 1})->Args({20000, 1})->Args({20000, 0})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
