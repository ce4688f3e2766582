// ferolin-sim: one simulated machine on a pseudo-terminal, for trying the suite without a machine.
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim/ControllerMemory.h"
#include "sim/DotPen.h"
#include "sim/Laser.h"
#include "sim/LineController.h"
#include "sim/TelegramController.h"

using namespace ferolin::sim;

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: ferolin-sim telegram|line|dotpen|laser|memory [--link PATH] [--baud-pacing] [--fault KIND]\n"
                 "                   [--fault-delay MS] [--fault-after N] [--record FILE] [--store DIR]\n"
                 "                   [--kind ElektroGravierer|ElektroPraeger|PneumatPraeger]\n"
                 "                   [--drain-rate ENTRIES_PER_SECOND] [--reference-ms MS] [--version N]\n\n"
                 "Runs one simulated device on a pseudo-terminal, prints its device path and runs until\n"
                 "stopped (Ctrl-C). --link makes PATH a symbolic link to the device; --record keeps what the\n"
                 "device was told in FILE, up to date while it runs. Fault kinds: %s.\n"
                 "--fault-after N: answers before drop-line or silence begins; for corrupt-byte and\n"
                 "extra-byte (the controller memory) the good frames between two faulty ones.\n"
                 "memory: the controller memory of the file-transfer program; --store DIR holds its files.\n",
                 faultNames().c_str());
}

int usage(const std::string& problem) {
    std::fprintf(stderr, "ferolin-sim: %s\n", problem.c_str());
    printUsage(stderr);
    return 2;
}

bool parseInt(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("which device?");
    std::string_view kind = argv[1];
    if (kind == "--help" || kind == "-h") {
        printUsage(stdout);
        return 0;
    }
    SimOptions options;
    std::string recordFile;
    std::string penKind = "ElektroGravierer";
    std::string storeDir;
    double drainRate = -1;
    long referenceMs = -1, version = -1;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        } else if (arg == "--baud-pacing") {
            options.baudPacing = true;
        } else if (arg == "--link") {
            if (!value(options.linkPath)) return usage("--link needs a path");
        } else if (arg == "--record") {
            if (!value(recordFile)) return usage("--record needs a file");
            options.recordFile = recordFile;
        } else if (arg == "--fault") {
            if (!value(v)) return usage("--fault needs a kind");
            auto fault = parseFault(v);
            if (!fault) return usage("unknown fault '" + v + "'");
            options.fault = *fault;
        } else if (arg == "--fault-delay") {
            if (!value(v) || !parseInt(v, number) || number < 0) return usage("--fault-delay needs milliseconds");
            options.faultDelayMs = static_cast<int>(number);
        } else if (arg == "--fault-after") {
            if (!value(v) || !parseInt(v, number) || number < 0) return usage("--fault-after needs a count");
            options.dropAfterAnswers = static_cast<int>(number);
        } else if (arg == "--store") {
            if (!value(storeDir)) return usage("--store needs a folder");
            std::error_code ec;
            if (!std::filesystem::is_directory(storeDir, ec)) return usage("--store: no folder '" + storeDir + "'");
        } else if (arg == "--kind") {
            if (!value(penKind) || !parseDotPenKind(penKind)) return usage("unknown dot pen kind");
        } else if (arg == "--drain-rate") {
            if (!value(v)) return usage("--drain-rate needs a number");
            char* end = nullptr;
            drainRate = std::strtod(v.c_str(), &end);
            if (!end || *end || drainRate < 0) return usage("--drain-rate needs a number");
        } else if (arg == "--reference-ms") {
            if (!value(v) || !parseInt(v, referenceMs) || referenceMs < 0) return usage("--reference-ms needs milliseconds");
        } else if (arg == "--version") {
            if (!value(v) || !parseInt(v, version)) return usage("--version needs a number");
        } else {
            return usage("unknown option '" + arg + "'");
        }
    }

    std::unique_ptr<SimulatedDevice> device;
    if (kind == "telegram") {
        auto controller = std::make_unique<SimulatedTelegramController>(options);
        if (drainRate >= 0) controller->setDrainRate(drainRate);
        if (referenceMs >= 0) controller->setReferenceDuration(std::chrono::milliseconds(referenceMs));
        if (version >= 0) controller->setFirmwareVersion(static_cast<std::int32_t>(version));
        device = std::move(controller);
    } else if (kind == "line") {
        device = std::make_unique<SimulatedLineController>(options);
    } else if (kind == "dotpen") {
        device = std::make_unique<SimulatedDotPen>(options, *parseDotPenKind(penKind));
    } else if (kind == "laser") {
        device = std::make_unique<SimulatedLaser>(options);
    } else if (kind == "memory") {
        device = std::make_unique<SimulatedControllerMemory>(
            options, storeDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(storeDir));
    } else {
        return usage("unknown device '" + std::string(kind) + "'");
    }

    // Block the stop signals before the device thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Paced bytes follow the line's clock closely only when the kernel wakes the device thread on
    // time; the thread inherits this from here.
    if (options.baudPacing) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    std::string error;
    if (!device->start(&error)) {
        std::fprintf(stderr, "ferolin-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", device->devicePath().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    device->stop();
    if (!recordFile.empty() && !device->writeRecord(recordFile, &error)) {
        std::fprintf(stderr, "ferolin-sim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
