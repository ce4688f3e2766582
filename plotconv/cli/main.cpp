// `plotconv` without the graphical program: the command line only.
#include <cstdio>

#include "plotconv/cli/Commands.h"

int main(int argc, char** argv) {
    const int code = plotconv::cli::runCommandLine(argc, argv);
    if (code >= 0)
        return code;
    std::fprintf(stderr, "plotconv: this build has no window; give a command (plotconv --help)\n");
    return plotconv::cli::kExitUsage;
}
