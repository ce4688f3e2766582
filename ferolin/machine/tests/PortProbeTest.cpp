#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ferolin/machine/PortProbe.h"
#include "serial/SerialDevice.h"
#include "ferolin/machine/tests/SimFixture.h"
#include "sim/DotPen.h"
#include "sim/LineController.h"
#include "sim/TelegramController.h"

using namespace ferolin::machine;
using namespace ferolin::machine::testing;
using ferolin::sim::Fault;
using ferolin::sim::SimOptions;

namespace {

TEST(TelegramProbe, FindsTheControllerPastSilentBusyAndMinusOnePorts) {
    ferolin::sim::SimulatedTelegramController silent(ferolin::sim::withFault(Fault::Silence));
    ferolin::sim::SimulatedTelegramController minusOne(ferolin::sim::withFault(Fault::MinusOne));
    ferolin::sim::SimulatedTelegramController busy;
    ferolin::sim::SimulatedTelegramController controller;
    for (auto* sim : {&silent, &minusOne, &busy, &controller}) ASSERT_TRUE(sim->start());
    SerialDevice otherProgram = SerialDevice::openExclusive(busy.devicePath());
    ASSERT_TRUE(otherProgram.isOpen());

    PortMap ports = isolatedPortMap();
    ports.setEntry(1, "/nonexistent/tty");
    ports.setEntry(2, silent.devicePath());
    ports.setEntry(3, minusOne.devicePath());
    ports.setEntry(4, busy.devicePath());
    ports.setEntry(7, controller.devicePath());

    int stored = 9;
    EXPECT_TRUE(probeTelegramPort(stored, {.ports = &ports}));
    EXPECT_EQ(stored, 7);
    // Only the reachable devices were asked for their version.
    EXPECT_EQ(silent.telegrams().size(), 1u);
    EXPECT_EQ(minusOne.telegrams().size(), 1u);
    EXPECT_TRUE(busy.telegrams().empty());

    // Nothing answers: the stored port stays as it was.
    ports.setEntry(7, "/nonexistent/tty");
    stored = 9;
    EXPECT_FALSE(probeTelegramPort(stored, {.ports = &ports}));
    EXPECT_EQ(stored, 9);
}

TEST(DotPenProbe, SkipsPortsSilentForTheFirstLook) {
    // Answers after 120 ms: later than the first look at 50 ms.
    ferolin::sim::SimulatedDotPen late(ferolin::sim::withFault(Fault::Slow, 120));
    ferolin::sim::SimulatedLineController lineController;  // takes text, never answers
    ferolin::sim::SimulatedDotPen pen({}, ferolin::sim::DotPenKind::PneumatPraeger);
    for (ferolin::sim::SimulatedDevice* sim : std::initializer_list<ferolin::sim::SimulatedDevice*>{&late, &lineController, &pen})
        ASSERT_TRUE(sim->start());
    PortMap ports = isolatedPortMap();
    ports.setEntry(2, late.devicePath());
    ports.setEntry(3, lineController.devicePath());
    ports.setEntry(5, pen.devicePath());

    LinePort line(&ports);
    auto found = probeDotPenPort(line, {.ports = &ports});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->port, 5);
    EXPECT_EQ(found->identity, std::string("#01 PneumatPraeger"));
    EXPECT_TRUE(line.portOpen());
    EXPECT_EQ(line.commPort(), 5);
    EXPECT_EQ(late.record(), std::vector<std::string>{"#01"});  // it was asked, and given up
}

// A clock that only moves when the probe waits: the one-second window takes no real second.
class SteppingClock final : public MillisecondClock {
public:
    std::int64_t nowMs() override { return now; }
    void sleepMs(int ms) override {
        now += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let the pen's bytes arrive
    }
    std::int64_t now = 0;
};

TEST(DotPenProbe, IdentificationWindowIsOneWholeSecond) {
    // An endless talker that never identifies itself: the probe looks 20 times (50 ms each).
    ferolin::sim::SimulatedDotPen talker(ferolin::sim::withFault(Fault::Garbage));
    ASSERT_TRUE(talker.start());
    PortMap ports = isolatedPortMap();
    ports.setEntry(1, talker.devicePath());
    SteppingClock clock;
    LinePort line(&ports);
    line.setCommPort(6);
    EXPECT_FALSE(probeDotPenPort(line, {.ports = &ports, .clock = &clock}));
    EXPECT_EQ(clock.now, 1000);
    EXPECT_FALSE(line.portOpen());
    EXPECT_EQ(line.commPort(), 6);
}

#ifdef FEROLIN_CLI_PATH
int runCli(const std::string& arguments, std::string& out) {
    std::FILE* pipe = ::popen((std::string(FEROLIN_CLI_PATH) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProbeCommand, PrintsThePortOrFails) {
    ferolin::sim::SimulatedTelegramController controller;
    ASSERT_TRUE(controller.start());
    auto home = std::filesystem::temp_directory_path() / ("probe-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::ofstream(home / "ferolin.ini") << "[ports]\ndefault=\n";  // only the ports named below
    ::setenv("FEROLIN_HOME", home.c_str(), 1);

    ::setenv("FEROLIN_COM12", controller.devicePath().c_str(), 1);
    std::string out;
    EXPECT_EQ(runCli("probe", out), 0);
    EXPECT_EQ(out, "12\n");

    ::unsetenv("FEROLIN_COM12");
    out.clear();
    EXPECT_EQ(runCli("probe", out), 1);
    EXPECT_EQ(out, "");
    ::unsetenv("FEROLIN_HOME");
    std::filesystem::remove_all(home);
}
#endif

}  // namespace
