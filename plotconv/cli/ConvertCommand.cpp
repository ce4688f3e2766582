// `plotconv convert IN OUT.plt [...]`: the program's view on the command line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ferolin/output/plotfile/PlotImport.h"
#include "plotconv/cli/Commands.h"
#include "plotconv/core/PlotMeasure.h"
#include "plotconv/core/Rebuild.h"
#include "plotconv/core/ScaleFactor.h"
#include "plotconv/core/SourceFile.h"
#include "plotconv/core/TravelOrder.h"

namespace plotconv::cli {
namespace {

// The whole text must be a number: "12" passes, "12mm" and "" fail; strtod reads "." as the
// decimal point under the C locale set in runCommandLine.
bool toNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// Only numbers without a fraction pass: "3" and "3.0" give 3, "3.5" fails.
bool toWhole(const std::string& text, int& value) {
    double v = 0;
    if (!toNumber(text, v) || v != static_cast<int>(v))
        return false;
    value = static_cast<int>(v);
    return true;
}

// penUpTravel is divided by the scale factor to get millimetres: 4000 plot units at 40 units per
// mm is 100 mm, and the time assumes kAssumedTravelSpeedMmPerSecond.
void printFigures(const char* what, const PlotRecords& records, int scaleFactor) {
    const double travel = penUpTravel(records) / scaleFactor;
    std::printf(
        "%s: %zu commands, %zu inked segments, pen-up travel %.1f mm (%.1f s at %.2f mm/s)\n", what,
        commandCount(records), inkedSegments(records).size(), travel,
        travel / kAssumedTravelSpeedMmPerSecond, kAssumedTravelSpeedMmPerSecond);
}

}  // namespace

// Parses the options into view and conversion settings, checks the file count and the scale and
// size exclusion, reads the scale factor, opens the source with a progress bar, rebuilds it with
// the settings and writes OUT; figures are printed only after a successful write.
int runConvert(const std::vector<std::string>& args) {
    constexpr const char* kCommand = "convert";
    std::vector<std::string> files;
    ViewSettings settings;
    ConversionSettings conversion;
    bool stats = false, scaleGiven = false, sizeGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Each value moves i one argument on; a missing or non-numeric value returns false, after
        // earlier values may already have been written.
        auto numbers = [&](std::initializer_list<double*> into) {
            for (double* value : into)
                if (++i == args.size() || !toNumber(args[i], *value))
                    return false;
            return true;
        };
        auto text = [&](std::string& into) {
            if (++i == args.size())
                return false;
            into = args[i];
            return true;
        };
        bool ok = true;
        // "all" stands for 15; a whole number from 0 to 15 is accepted, so "16" or "2.5" end in a
        // usage error.
        if (arg == "--optimise" || arg == "--optimize") {
            int flags = 0;
            ok = ++i < args.size() &&
                 (args[i] == "all" ? (flags = 15, true) : toWhole(args[i], flags)) && flags >= 0 &&
                 flags <= 15;
            settings.optimiseFlags = static_cast<unsigned>(flags);
        } else if (arg == "--reorder-travel") {
            settings.reorderTravel = true;
        } else if (arg == "--rotate") {
            settings.rotate = true;
            ok = numbers({&settings.angleDegrees});
        } else if (arg == "--scale") {
            // --scale and --size may each be given, but both together are refused after the loop.
            settings.resize = true, scaleGiven = true;
            ok = numbers({&settings.factorX, &settings.factorY});
        } else if (arg == "--size") {
            settings.resize = settings.resizeToSize = sizeGiven = true;
            ok = numbers({&settings.widthMm, &settings.heightMm}) && settings.widthMm > 0 &&
                 settings.heightMm > 0;
        } else if (arg == "--origin") {
            settings.originAtZero = true;
        } else if (arg == "--min-vector") {
            settings.minimumVector = true;
            ok = numbers({&settings.minimumVectorMm}) && settings.minimumVectorMm >= 0;
        } else if (arg == "--pixels") {
            double x = 0, y = 0;
            // Fractional pixel counts pass the range check and are cut towards zero: 150.7 becomes
            // 150.
            ok = numbers({&x, &y}) && x >= kMinPixels && x <= kMaxPixels && y >= kMinPixels &&
                 y <= kMaxPixels;
            conversion.pixelsX = static_cast<int>(x), conversion.pixelsY = static_cast<int>(y);
        } else if (arg == "--fonts") {
            ok = text(conversion.fontsFolder);
        } else if (arg == "--default-font") {
            ok = text(conversion.defaultFont);
        } else if (arg == "--xrefs") {
            ok = text(conversion.xrefFolder);
        } else if (arg == "--stats") {
            stats = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError(kCommand, "unknown option " + arg);
        } else {
            files.push_back(arg);
        }
        // Checked after every option, so the first bad value stops the parse and names that
        // option.
        if (!ok)
            return usageError(kCommand, "bad or missing value for " + arg);
    }
    // Input and output are the first and second plain arguments, wherever they stand among the
    // options.
    if (files.size() != 2)
        return usageError(kCommand, "give one input file and one output file");
    if (scaleGiven && sizeGiven)
        return usageError(kCommand, "--scale and --size exclude each other");

    // The scale factor comes from the settings file; an unreadable one fails the command with exit
    // code 1 before the source is opened.
    int scaleFactor = 0;
    try {
        scaleFactor = readScaleFactor();
    } catch (const ScaleFactorError& e) {
        std::fprintf(stderr, "plotconv convert: ScaleFactorError: %s (in %s)\n", e.what(),
                     settingsFile().c_str());
        return kExitFailed;
    }

    // The bar is drawn only when stderr is a terminal, and only when the percentage changes; 50%
    // fills 15 of the 30 places.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    int shown = -1;
    const SourceResult source = openSource(files[0], conversion, [&](int percent) {
        if (!terminal || percent == shown)
            return;
        shown = percent;
        const int filled = std::clamp(percent, 0, 100) * 30 / 100;
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", files[0].c_str(), filled,
                     "##############################", 30 - filled, "", percent);
    });
    // shown is still -1 when no bar was drawn, so the closing newline is written only after a bar.
    if (shown >= 0)
        std::fputc('\n', stderr);
    // Status lines from opening the source are printed whether it succeeded or not.
    for (const std::string& line : source.status) std::fprintf(stderr, "%s\n", line.c_str());
    if (!source.ok) {
        std::fprintf(stderr, "plotconv convert: %s\n", source.error.c_str());
        return kExitFailed;
    }
    // result.working is what gets written; result.extents feeds the box line of --stats.
    const Rebuilt result = rebuild(source.records, settings, scaleFactor);
    std::string error;
    if (!ferolin::plot::writeHpglFile(files[1], result.working, error)) {
        std::fprintf(stderr, "plotconv convert: %s\n", error.c_str());
        return kExitFailed;
    }
    // The figures go to stdout, the progress and errors to stderr, so they can be redirected
    // apart.
    if (stats) {
        printFigures("source", source.records, scaleFactor);
        printFigures("result", result.working, scaleFactor);
        std::printf("box: x %f .. %f mm, y %f .. %f mm, height %f mm, width %f mm\n",
                    result.extents.xMin, result.extents.xMax, result.extents.yMin,
                    result.extents.yMax, result.extents.height, result.extents.width);
    }
    return kExitOk;
}

}  // namespace plotconv::cli
