#include <cstdio>
#include <string>

#include "ferolin/cli/Command.h"
#include "ferolin/cli/LayoutCommands.h"
#include "ferolin/layout/LayoutFile.h"
#include "ferolin/machine/MachineTypes.h"
#include "ferolin/output/PlotGenerator.h"
#include "support/Codepage.h"

namespace ferolin::cli {

int runPlot(const std::vector<std::string>& args) {
    const Command& command = findCommand("plot");
    std::string layoutPath, plotFile = output::kPlotFileName, logPath;
    output::PlotOptions options;
    options.takeSequentialNumber = false;
    bool count = false, centreVertically = false, rotate = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output" || arg == "--log") {
            if (++i == args.size()) return usageError(command, arg + " needs a file name");
            (arg == "--log" ? logPath : plotFile) = args[i];
        } else if (arg == "--head-not-ready") {
            options.headNotReady = true;
        } else if (arg == "--outlines") {
            options.outlinesOnly = true;
        } else if (arg == "--center-vertical") {
            centreVertically = true;
        } else if (arg == "--rotate") {
            rotate = true;
        } else if (arg == "--count") {
            count = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option " + arg);
        } else if (layoutPath.empty()) {
            layoutPath = arg;
        } else {
            return usageError(command, "only one layout");
        }
    }
    if (layoutPath.empty()) return usageError(command, "no layout given");

    CTAMBRIXDoc doc;
    if (!openLayoutOrReport("plot", doc, layoutPath)) return kExitFailed;
    machine::applyMachineType(doc);
    if (centreVertically) doc.centerObjectsVertical = 1;
    if (rotate) doc.rotateObjects = 1;
    // A plot is a marking run only with --count; then the layout's own log setting holds too.
    options.logPath = logPath;
    if (!logPath.empty()) doc.createTextFile = 1;
    else if (!count) doc.createTextFile = 0;
    options.takeSequentialNumber = count && !options.headNotReady && !options.outlinesOnly;

    output::PlotGeneration result = output::generatePlotFile(doc, plotFile, options, layoutPath);
    for (const std::string& note : result.notes) std::fprintf(stderr, "ferolin plot: %s\n", cp1252ToUtf8(note).c_str());
    if (!result.written) {
        if (!result.error.empty()) std::fprintf(stderr, "ferolin plot: %s\n", result.error.c_str());
        return kExitFailed;
    }
    if (!result.complete()) {
        // The file is there for a look, but it is not the piece: no counter moves, exit 1.
        std::fprintf(stderr, "ferolin plot: %s\n", output::failedObjectsText(result).c_str());
        return kExitFailed;
    }
    if (result.counterAtEnd)
        std::fprintf(stderr, "ferolin plot: %s\n", messageText(kMsgCounterAtEnd).c_str());
    if (count && options.takeSequentialNumber) {
        output::advanceAfterMarkedPiece(doc);
        LayoutFileResult saved = saveLayout(doc, layoutPath);
        if (!saved) {
            std::fprintf(stderr, "ferolin plot: %s\n", saved.error.c_str());
            return kExitFailed;
        }
    }
    return kExitOk;
}

}  // namespace ferolin::cli
