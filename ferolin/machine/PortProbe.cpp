/*
 * Looks for the serial port a device answers on. findTelegramPort walks the ports within both the
 * options' range and the fixed limits, skips devices that do not open exclusively, and takes the
 * first whose controller answers the firmware-version telegram. probeDotPenPort drives a LinePort
 * instead: it sends the identify command on each free port and watches the collected input for a
 * known identity, giving the line its earlier port back when none answers. Ports, timing and clock
 * left out of the options fall back to the defaults through resolve.
 */
#include "ferolin/machine/PortProbe.h"

#include <algorithm>

#include "serial/SerialDevice.h"
#include "ferolin/machine/TelegramPort.h"
#include "ferolin/machine/TelegramProtocol.h"

namespace ferolin::machine {
namespace {

struct Resolved {
    const PortMap& ports;
    const SerialTiming& timing;
    MillisecondClock& clock;
};

Resolved resolve(const ProbeOptions& options) {
    return {options.ports ? *options.ports : portMap(), options.timing ? *options.timing : defaultSerialTiming(),
            options.clock ? *options.clock : steadyMillisecondClock()};
}

// Whether the device of port n exists and is free: opened exclusively and closed again at once.
bool deviceOpens(const PortMap& ports, int port) {
    auto path = ports.devicePath(port);
    if (!path) return false;
    return SerialDevice::openExclusive(*path).isOpen();
}

}  // namespace

std::optional<int> findTelegramPort(const ProbeOptions& options) {
    Resolved r = resolve(options);
    // When firstPort exceeds lastPort after clamping, no port is tried and the result is empty.
    const int first = std::max(options.firstPort, kFirstPortNumber);
    const int last = std::min(options.lastPort, kLastPortNumber);
    for (int port = first; port <= last; ++port) {
        if (!deviceOpens(r.ports, port)) continue;
        // The exclusive test has just opened and closed the device; the delay comes before it is
        // opened again for telegrams.
        r.clock.sleepMs(r.timing.probeReopenDelay);
        TelegramPort telegram(r.timing, &r.ports);
        telegram.openForTelegramUse(port);
        std::int32_t version = telegram.sendTelegram(kCmdFirmwareVersion, 0, 0, 0);
        telegram.closeTelegramPort();
        if (version != -1) return port;
    }
    return std::nullopt;
}

bool probeTelegramPort(int& storedPort, const ProbeOptions& options) {
    auto found = findTelegramPort(options);
    if (!found) return false;
    // storedPort keeps its value when no port answers.
    storedPort = *found;
    return true;
}

std::optional<DotPenProbeResult> probeDotPenPort(LinePort& line, const ProbeOptions& options) {
    Resolved r = resolve(options);
    // The line is closed first so that setCommPort can switch ports.
    if (line.portOpen()) line.setPortOpen(false);
    const int earlierPort = line.commPort();
    const int first = std::max(options.firstPort, kFirstPortNumber);
    const int last = std::min(options.lastPort, kLastPortNumber);
    for (int port = first; port <= last; ++port) {
        if (!deviceOpens(r.ports, port)) continue;
        if (!line.setCommPort(port) || !line.setPortOpen(true)) continue;
        line.setOutput(kDotPenIdentifyCommand);
        const std::int64_t start = r.clock.nowMs();
        std::string collected;
        for (;;) {
            r.clock.sleepMs(r.timing.dotPenPollInterval);
            collected += line.input();
            // An empty input after the first wait moves on to the next port; once anything
            // arrived, polling goes on until an identity appears or the identify limit passes.
            if (collected.empty()) break;  // no sign of life within the first look
            for (const char* identity : kDotPenIdentities)
                if (collected.find(identity) != std::string::npos) return DotPenProbeResult{port, identity, collected};
            // "Less than one whole second passed" (elapsed ms / 1000, rounded toward zero, below 1)
            // is elapsed < 1000 ms.
            if (r.clock.nowMs() - start >= r.timing.dotPenIdentifyLimit) break;
        }
        if (line.portOpen()) line.setPortOpen(false);
    }
    line.setCommPort(earlierPort);  // nobody identified itself: the dialog keeps its earlier port
    return std::nullopt;
}

}  // namespace ferolin::machine
