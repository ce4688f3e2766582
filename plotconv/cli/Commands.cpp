/*
 * Reads the first command-line argument and decides whether the program runs a command and exits
 * or opens its window. The C locale is set first, then help and version words are answered,
 * "convert" and "font" go to their runners after a check for --help or --version among their
 * arguments, and the window's own options or an existing file return -1 for the window to handle.
 * Anything else that starts with '-' or names no file ends with a usage error and exit code 2.
 */
#include "plotconv/cli/Commands.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "plotconv/core/Version.h"

namespace plotconv::cli {
namespace {

// Shared by the general overview and the command's own help, so both show the same synopsis.
constexpr const char* kConvertSynopsis =
    "plotconv convert IN OUT.plt [--optimise FLAGS] [--reorder-travel] [--rotate DEG] [--scale FX "
    "FY | --size W_MM H_MM]\n"
    "                 [--origin] [--min-vector MM] [--pixels X Y] [--fonts DIR] [--default-font "
    "FILE.shx]\n"
    "                 [--xrefs DIR] [--stats]";
constexpr const char* kFontSynopsis =
    "plotconv font FAMILY OUT.sgf [--regular] [--sample TEXT] [-o PICTURE.png|.svg]";

// Lists both commands; printed for --help, -h or help as the first word.
void printOverview() {
    std::printf(
        "usage: plotconv                 the program's window\n"
        "       %s\n"
        "       %s\n\n"
        "convert  a drawing (.dxf, .dwg) or plot file (.plt, .hgl) into a clean plot file\n"
        "font     a stroke font (.sgf) from an installed TrueType/OpenType font\n\n"
        "'plotconv COMMAND --help' describes one command.\n",
        kConvertSynopsis, kFontSynopsis);
}

void printConvertHelp() {
    std::printf(
        "usage: %s\n\n"
        "Reads IN (a drawing through plotrend, or a plot file), applies the settings of the "
        "program's view in\n"
        "its order (optimisation, rotation, resize, origin, minimum vector length) and writes "
        "OUT.plt.\n"
        "Lengths are millimetres at the ScaleFactor of the settings (plot units per mm, default "
        "40).\n\n"
        "  --optimise FLAGS   sum of 1 \"PU-Befehl auf gezeichnetem Punkt entfernen.\",\n"
        "                     2 \"Aufeinander folgende PD- oder PU-Befehlen entfernen.\",\n"
        "                     4 \"PU-Befehle außerhalb der Zeichnung entfernen.\",\n"
        "                     8 \"Befehle mit gleichen Koordinaten entfernen.\" (\"all\" = 15)\n"
        "  --reorder-travel   draw the strokes in an order (and direction) that shortens pen-up "
        "travel\n"
        "  --rotate DEG       turn the drawing (positive: clockwise)\n"
        "  --scale FX FY      resize by two factors\n"
        "  --size W_MM H_MM   resize to a width and a height\n"
        "  --origin           move the drawing so that its smallest X and Y become 0\n"
        "  --min-vector MM    drop moves shorter than MM (strokes keep their ends)\n"
        "  --pixels X Y       output size for plotrend, 100 to 10000 each (default 100 100)\n"
        "  --fonts DIR, --default-font FILE.shx, --xrefs DIR   where plotrend finds fonts and "
        "references\n"
        "  --stats            print commands, pen-up travel and inked segments of the source and "
        "the result\n",
        kConvertSynopsis);
}

void printFontHelp() {
    std::printf(
        "usage: %s\n\n"
        "Builds a stroke font from the outlines of FAMILY (found through fontconfig; a "
        ".ttf/.otf/.ttc path\n"
        "is taken as it is), bold unless --regular, with the capital height of STANDARD.SGF. With "
        "-o the\n"
        "sample text (default \"Halvard\") is drawn with the new font to PICTURE.\n",
        kFontSynopsis);
}

}  // namespace

// The message names the command and points to its own help.
int usageError(const char* command, const std::string& problem) {
    std::fprintf(stderr, "plotconv %s: %s\n(plotconv %s --help)\n", command, problem.c_str(),
                 command);
    return kExitUsage;
}

int runCommandLine(int argc, char** argv) {
    // numbers in plot files are written with "." whatever the user's locale
    std::setlocale(LC_ALL, "C");
    // No arguments at all: the window opens.
    if (argc < 2)
        return -1;
    const std::string_view word = argv[1];
    if (word == "--help" || word == "-h" || word == "help") {
        printOverview();
        return kExitOk;
    }
    if (word == "--version") {
        std::printf("plotconv Version %s\n", plotconv::kVersion);
        return kExitOk;
    }
    // The arguments after the command word, as passed to runConvert or runFont.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // --help or -h anywhere after the command word shows that command's help instead of running
    // it.
    const bool help = std::find(args.begin(), args.end(), "--help") != args.end() ||
                      std::find(args.begin(), args.end(), "-h") != args.end();
    // --version is checked before help, so "plotconv convert --help --version" prints the version.
    if ((word == "convert" || word == "font") &&
        std::find(args.begin(), args.end(), "--version") != args.end()) {
        std::printf("plotconv Version %s\n", plotconv::kVersion);
        return kExitOk;
    }
    if (word == "convert") {
        // The comma operator prints the help and then returns kExitOk.
        if (help)
            return printConvertHelp(), kExitOk;
        return runConvert(args);
    }
    if (word == "font") {
        if (help)
            return printFontHelp(), kExitOk;
        return runFont(args);
    }
    // the window's own options (Qt's, and --grab for pictures of it) and a file to open go to the
    // window
    if (word == "--grab" || word == "-platform" || word == "-style")
        return -1;
    // Any other word starting with '-' is not a known option of either the command line or the
    // window.
    if (word[0] == '-') {
        std::fprintf(stderr, "plotconv: unknown option '%s' (plotconv --help)\n", argv[1]);
        return kExitUsage;
    }
    std::error_code ec;
    // The error_code overload does not throw; an error makes the check fail and the word is
    // reported like a missing file.
    if (!std::filesystem::exists(std::filesystem::path(std::string(word)), ec)) {
        std::fprintf(stderr, "plotconv: '%s' is neither a command nor a file (plotconv --help)\n",
                     argv[1]);
        return kExitUsage;
    }
    // The window receives the path through its own argument handling.
    return -1;  // a file to open in the window
}

}  // namespace plotconv::cli
