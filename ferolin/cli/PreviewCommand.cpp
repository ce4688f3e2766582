#include <cstdio>
#include <string>

#include "ferolin/cli/Command.h"
#include "ferolin/cli/LayoutCommands.h"
#include "ferolin/output/PlotPreview.h"
#include "support/AtomicFile.h"

namespace ferolin::cli {

int runPreview(const std::vector<std::string>& args) {
    const Command& command = findCommand("preview");
    std::string plotFile, out;
    PreviewOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output") {
            if (++i == args.size())
                return usageError(command, "-o needs a file name");
            out = args[i];
        } else if (arg == "--travel") {
            options.travel = true;
        } else if (arg == "--size") {
            if (++i == args.size())
                return usageError(command, "--size needs a number of pixels");
            try {
                options.longSide = std::stoi(args[i]);
            } catch (...) {
                return usageError(command, "--size needs a number of pixels");
            }
        } else if (arg == "--pen") {
            // The marking pen in millimetres: dots and strokes as wide as the tool leaves them, so a
            // dotted code looks as it will on the part.
            double millimetres = 0;
            if (++i == args.size() || !parsePenDiameter(args[i], millimetres))
                return usageError(command, "--pen needs the dot diameter in millimetres (0.05 to 10)");
            options.penDiameter = millimetres * 40.0;
            options.strokesWithPen = true;
        } else if (arg == "--margin") {
            double millimetres = 0;
            if (++i == args.size() || !parsePictureMargin(args[i], millimetres))
                return usageError(command, "--margin needs millimetres (0 to 1000)");
            options.margin = millimetres * 40.0;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option " + arg);
        } else if (plotFile.empty()) {
            plotFile = arg;
        } else {
            return usageError(command, "only one plot file");
        }
    }
    if (plotFile.empty())
        return usageError(command, "no plot file given");
    if (out.empty())
        return usageError(command, "no picture given (-o OUT.png or OUT.svg)");
    std::string extension = std::filesystem::path(out).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png" && extension != ".svg")
        return usageError(command, "the picture must end in .png or .svg");

    std::string plot, error;
    if (!readWholeFile(plotFile, plot, &error)) {
        std::fprintf(stderr, "ferolin preview: %s\n", error.c_str());
        return kExitFailed;
    }
    if (!writePlotPreview(readPlotDrawing(plot), out, options, error)) {
        std::fprintf(stderr, "ferolin preview: %s\n", error.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace ferolin::cli
