#pragma once
// The two port probes: which port number the telegram controller answers on, and which port an
// electric dot pen identifies itself on. Probes never report failure to the operator; when nothing
// answers the stored port stays as it was.
#include <array>
#include <optional>
#include <string>

#include "ferolin/machine/LinePort.h"
#include "serial/PortMap.h"
#include "serial/SerialTiming.h"

namespace ferolin::machine {

struct ProbeOptions {
    const PortMap* ports = nullptr;          // nullptr: the program-wide map
    const SerialTiming* timing = nullptr;    // nullptr: the machine's timing
    MillisecondClock* clock = nullptr;       // nullptr: the steady clock
    int firstPort = kFirstPortNumber;
    int lastPort = kLastPortNumber;
};

// The first port whose device opens and answers the firmware-version request with a value other
// than −1. A controller that answers −1 itself counts as absent.
std::optional<int> findTelegramPort(const ProbeOptions& options = {});
// As findTelegramPort; stores the port in `storedPort` only when one answered.
bool probeTelegramPort(int& storedPort, const ProbeOptions& options = {});

inline constexpr const char* kDotPenIdentifyCommand = "#01\r\n";
// The three answers of an electric dot pen to the identify command.
inline constexpr std::array<const char*, 3> kDotPenIdentities = {
    "#01 ElektroGravierer", "#01 ElektroPraeger", "#01 PneumatPraeger"};

struct DotPenProbeResult {
    int port = 0;
    std::string identity;  // one of kDotPenIdentities
    std::string answer;    // everything the pen sent during the identification
};

// Closes `line` when it is open, then tries the ports in turn: write "#01\r\n", look at the answer
// every 50 ms, give the port up when nothing came by the first look, accept it when one of the three
// identities arrived within one second. On success `line` stays open on the found port; otherwise
// it is closed and set to its earlier port again.
std::optional<DotPenProbeResult> probeDotPenPort(LinePort& line, const ProbeOptions& options = {});

}  // namespace ferolin::machine
