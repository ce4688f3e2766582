#pragma once
// Shared by the serial-link tests: a port map that knows only the simulated devices the test put
// on it, and a bounded wait on a condition (never a blind sleep).
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "serial/PortMap.h"
#include "serial/SerialTiming.h"

namespace ferolin::machine::testing {

// Unlisted ports have no device; FEROLIN_COM<n> of the test's environment is not looked at.
inline PortMap isolatedPortMap() {
    PortMap map;
    map.setUseEnvironment(false);
    map.setDefaultPattern("");
    return map;
}

// The machine's timing with the waits that only pace a real machine made short: answers on a
// pseudo-terminal come within a millisecond or two, a missing answer is given up after 100 ms.
inline SerialTiming fastTiming(int noProgressLimitMs = 1000) {
    SerialTiming t;
    t.answerReadMultiplier = 5;
    t.referenceSettleDelay = 0;
    t.laserAnswerDelay = 20;
    t.laserPollInterval = 5;
    t.laserRowLimit = 400;
    t.noProgressLimit = noProgressLimitMs;
    return t;
}

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace ferolin::machine::testing
