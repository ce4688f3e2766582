#include "serial/SerialTiming.h"

#include <chrono>
#include <thread>

namespace ferolin::machine {
namespace {

class SteadyMillisecondClock final : public MillisecondClock {
public:
    std::int64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

}  // namespace

const SerialTiming& defaultSerialTiming() {
    static const SerialTiming timing;
    return timing;
}

MillisecondClock& steadyMillisecondClock() {
    static SteadyMillisecondClock clock;
    return clock;
}

}  // namespace ferolin::machine
