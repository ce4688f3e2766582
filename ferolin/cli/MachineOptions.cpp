#include "ferolin/cli/MachineOptions.h"

#include <charconv>

#include "ferolin/cli/LayoutCommands.h"
#include "ferolin/machine/MachineTypes.h"
#include "serial/PortMap.h"

namespace ferolin::cli {

std::optional<int> parsePortNumber(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < machine::kFirstPortNumber || value > machine::kLastPortNumber) return std::nullopt;
    return value;
}

bool parseMachineArgs(const Command& command, const std::vector<std::string>& args, MachineArgs& out, int& exitCode) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--port" || arg == "--layout") {
            if (++i == args.size()) {
                exitCode = usageError(command, arg + " needs a value");
                return false;
            }
            if (arg == "--layout") {
                out.layoutPath = args[i];
                continue;
            }
            out.port = parsePortNumber(args[i]);
            if (!out.port) {
                exitCode = usageError(command, "--port takes a port number from 1 to 256");
                return false;
            }
            continue;
        }
        out.rest.push_back(arg);
    }
    return true;
}

bool machineDocument(const char* command, const MachineArgs& args, CTAMBRIXDoc& doc) {
    if (!args.layoutPath.empty() && !openLayoutOrReport(command, doc, args.layoutPath)) return false;
    machine::applyMachineType(doc);
    if (args.port) doc.comPort = *args.port;
    return true;
}

}  // namespace ferolin::cli
