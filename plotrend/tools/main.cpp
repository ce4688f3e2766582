// plotrend — the conversion library's command-line tool.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int runInfo(const std::vector<std::string>& args);
int runConvert(const std::vector<std::string>& args);

namespace {
constexpr const char* kUsage =
    "usage: plotrend COMMAND [ARGS...]\n"
    "\n"
    "commands:\n"
    "  info DRAWING [--json]   layouts with their paper settings, layers with their flags,\n"
    "                          extents, entity counts by type\n"
    "  convert DRAWING OUT     one layout into a plot file (HPGL) or an image (PNG, JPEG,\n"
    "                          TIFF, BMP), with a progress bar\n"
    "\n"
    "plotrend COMMAND --help describes a command.\n";
}

// With no command, the usage goes to stderr with status 2; an explicit --help or -h writes it to
// stdout with status 0.
int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    // The arguments passed on exclude both the program name and the command word, so runInfo sees
    // only what follows "info".
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "info")
        return runInfo(args);
    if (command == "convert")
        return runConvert(args);
    // An unknown command gets status 2, the same status as wrong usage inside a command.
    std::fprintf(stderr, "plotrend: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return 2;
}
