#include <cstdio>

#include "ferolin/cli/Command.h"
#include "ferolin/machine/PortProbe.h"

namespace ferolin::cli {

// Looks for the telegram controller on the ports of the port map, as FerolinPro does when a
// layout view is drawn for the first time, and prints the port number it answers on.
int runProbe(const std::vector<std::string>& args) {
    if (!args.empty()) return usageError(findCommand("probe"), "takes no arguments");
    auto port = machine::findTelegramPort();
    if (!port) {
        std::fprintf(stderr, "ferolin probe: no telegram controller answered on ports %d to %d\n",
                     machine::kFirstPortNumber, machine::kLastPortNumber);
        return kExitFailed;
    }
    std::printf("%d\n", *port);
    return kExitOk;
}

}  // namespace ferolin::cli
