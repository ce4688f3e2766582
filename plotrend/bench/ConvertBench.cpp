// Converting the large benchmark drawings into HPGL with `plotrend convert` (the calling programs'
// settings: page from the measured drawing at 300 dpi) and into a PNG of an A3 page at 300 dpi
// (4961 × 3508 pixels). Each conversion runs as a child process so that its peak memory (maximum
// resident set) and its processor time are its own; LibreCAD's dxf2pdf and ezdxf's drawing add-on
// (`ezdxf draw`, its own page size at 300 dpi) run on the same files when they are installed
// (librecad, python3-matplotlib).
//
// The drawings are written by make_bench_drawings.py (ezdxf) into the build tree on first use.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path drawings()
{
    static const fs::path dir = [] {
        const fs::path target = PLOTREND_BENCH_DRAWINGS;
        if (!fs::exists(target / "polylines.dxf")) {
            const std::string command = std::string("/usr/bin/python3 ") + PLOTREND_MAKE_BENCH_DRAWINGS + " '" + target.string() + "'";
            if (std::system(command.c_str()) != 0)
                return fs::path();
        }
        return target;
    }();
    return dir;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time: what the run costs on a shared machine
    double peakMiB = 0;
};

// Runs a program with its output discarded; wall time and the child's peak resident memory.
Run runChild(const std::vector<std::string>& argv)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv)
{
    if (drawings().empty()) {
        state.SkipWithError("ezdxf could not write the drawings");
        return;
    }
    Run last;
    for (auto _ : state) {
        last = runChild(argv);
        if (!last.ok) {
            state.SkipWithError(("failed: " + argv[0]).c_str());
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MiB"] = last.peakMiB;
    state.counters["cpu_s"] = last.cpuSeconds;
}

std::string out(const std::string& name) { return (fs::temp_directory_path() / ("plotrend-bench-" + name)).string(); }

void plotrendToHpgl(benchmark::State& state, const char* drawing)
{
    measure(state, {PLOTREND_TOOL, "convert", (drawings() / drawing).string(), out(std::string(drawing) + ".plt"),
                    "--auto-size", "--width", "100", "--height", "100", "--background", "100,100,100"});
}

void plotrendToPng(benchmark::State& state, const char* drawing)
{
    measure(state, {PLOTREND_TOOL, "convert", (drawings() / drawing).string(), out(std::string(drawing) + ".png"),
                    "--width", "420", "--height", "297", "--units", "mm", "--dpi", "300"});
}

void dxf2pdf(benchmark::State& state, const char* drawing)
{
    if (!fs::exists("/usr/bin/librecad")) {
        state.SkipWithError("LibreCAD (its dxf2pdf command) is not installed");
        return;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no display needed
    measure(state, {"/usr/bin/librecad", "dxf2pdf", "-o", out(std::string(drawing) + ".pdf"), (drawings() / drawing).string()});
}

void ezdxfDrawing(benchmark::State& state, const char* drawing)
{
    if (std::system("/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1") != 0) {
        state.SkipWithError("ezdxf's drawing add-on needs matplotlib, which is not installed");
        return;
    }
    measure(state, {"/usr/bin/python3", "-m", "ezdxf", "draw", "-o", out(std::string(drawing) + ".png"),
                    (drawings() / drawing).string()});
}

}  // namespace

BENCHMARK_CAPTURE(plotrendToHpgl, lines, "lines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(plotrendToPng, lines, "lines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(dxf2pdf, lines, "lines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ezdxfDrawing, lines, "lines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(plotrendToHpgl, polylines, "polylines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(plotrendToPng, polylines, "polylines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(dxf2pdf, polylines, "polylines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ezdxfDrawing, polylines, "polylines.dxf")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
