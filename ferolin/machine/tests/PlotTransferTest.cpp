// The transfer of a plot file to the simulated telegram controller: what goes on the line, how the
// queue is paced, and how a run ends when the controller stops answering or the operator stops it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "ferolin/machine/PlotTransfer.h"
#include "ferolin/machine/tests/SimFixture.h"
#include "sim/TelegramController.h"
#include "support/AtomicFile.h"

using namespace ferolin;
using namespace ferolin::machine;
using namespace ferolin::machine::testing;
using ferolin::sim::Fault;
namespace fs = std::filesystem;

namespace {

constexpr int kPort = 2;

struct Transfer : ::testing::Test {
    sim::SimulatedTelegramController device;
    PortMap ports = isolatedPortMap();
    SerialTiming timing = fastTiming(800);
    TransferControl control;
    TransferSettings settings;
    fs::path plotFile = fs::temp_directory_path() / ("ferolin-transfer-" + std::to_string(::getpid()) + ".DYN");

    void SetUp() override {
        ASSERT_TRUE(device.start());
        device.setReferenceDuration(std::chrono::milliseconds(10));
        ports.setEntry(kPort, device.devicePath());
        control.link = MachineLink{&ports, &timing, nullptr};
        settings.comPort = kPort;
    }
    void TearDown() override { fs::remove(plotFile); }

    void writePlot(const std::string& text) { ASSERT_TRUE(writeFileAtomically(plotFile, text)); }

    // The path-queue entries the controller received (queries left out), as type and operands.
    struct Entry {
        int type;
        std::uint16_t first, second;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries() {
        std::vector<Entry> out;
        for (const Telegram& t : device.telegrams())
            if (t[1] == kCmdPathQueue && t[3] == kPathQueueMotor && t[2] != kQueueQuery)
                out.push_back({t[2], static_cast<std::uint16_t>(t[4] << 8 | t[5]), static_cast<std::uint16_t>(t[6] << 8 | t[7])});
        return out;
    }
    std::vector<int> types() {
        std::vector<int> out;
        for (const Entry& e : entries()) out.push_back(e.type);
        return out;
    }
};

TEST_F(Transfer, PlotCommandsBecomePathQueueEntries) {
    // Not filtered here: the two "PU;" are sent twice; "PW" and "PZ" are passed over.
    writePlot("PU;PU;PA1001,3001;PD;PA0,2000;PW5,5;PZ3;PA0,1;PU;");
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    ASSERT_EQ(result.outcome, TransferOutcome::Completed) << result.reason;
    EXPECT_EQ(result.entriesSent, 8u);  // the start's tool-up and the file's seven
    ASSERT_TRUE(eventually([&] { return types().size() >= 14; }));
    EXPECT_EQ(types(), (std::vector<int>{4, 6, 1, 9, 1, 1, 0, 5, 2, 0, 0, 1, 4, 6}));
    const auto e = entries();
    EXPECT_EQ(e[3], (Entry{9, 0, 1}));
    EXPECT_EQ(e[6], (Entry{0, 0x071C, 0xF8E4}));  // 1001, 3001 → 1820, −1820
    EXPECT_EQ(e[9], (Entry{0, 0, 0}));            // 0, 2000
    EXPECT_EQ(e[10], (Entry{0, 0, 3636}));        // 0, 1
    // The controller did it all: its recorded path ends with the tool up after the last move.
    const auto strokes = device.markedStrokes();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].size(), 3u);
    EXPECT_EQ(device.queuedEntries(), 0u);
    EXPECT_TRUE(device.referenced(0));  // the run ends with a reference run
}

TEST_F(Transfer, TheQueueIsNeverFilledBeyondItsHighWater) {
    device.setQueueCapacity(kQueueHighWater + 3);  // a real controller would lose entries beyond it
    device.setDrainRate(2000);
    std::string plot = "PU;PA0,0;PD;";
    for (int i = 1; i <= 200; ++i) plot += "PA" + std::to_string(i * 10) + "," + std::to_string(2000 + i) + ";";
    writePlot(plot + "PU;");
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    ASSERT_EQ(result.outcome, TransferOutcome::Completed) << result.reason;
    EXPECT_EQ(device.queueOverflows(), 0u);
    ASSERT_EQ(device.markedStrokes().size(), 1u);
    EXPECT_EQ(device.markedStrokes()[0].size(), 201u);
}

TEST_F(Transfer, AControllerFallingSilentEndsTheRunAsAnAbortWithinTheLimit) {
    std::string plot = "PU;PA0,0;PD;";
    for (int i = 1; i <= 300; ++i) plot += "PA" + std::to_string(i) + ",2000;";
    writePlot(plot + "PU;");
    device.setDrainRate(500);
    std::chrono::steady_clock::time_point silentSince{};
    control.progress = [&](const TransferProgress& p) {
        if (p.entriesSent == 50 && silentSince == std::chrono::steady_clock::time_point{}) {
            device.setFault(Fault::Silence);
            silentSince = std::chrono::steady_clock::now();
        }
    };
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    const auto took = std::chrono::steady_clock::now() - silentSince;
    EXPECT_EQ(result.outcome, TransferOutcome::Aborted);
    EXPECT_EQ(result.reason, "the controller stopped answering");
    EXPECT_LT(result.entriesSent, 80u);
    EXPECT_GE(took, std::chrono::milliseconds(timing.noProgressLimit));
    EXPECT_LT(took, std::chrono::milliseconds(timing.noProgressLimit + 1500));
    // The tool was told to lift, the run to end.
    ASSERT_TRUE(eventually([&] { return types().size() >= 3 && types().back() == 6; }));
    const auto t = types();
    EXPECT_EQ((std::vector<int>(t.end() - 3, t.end())), (std::vector<int>{1, 4, 6}));
}

// A controller that keeps answering is alive however long one move or its reference search takes:
// both cases last half as long again as the silence limit and must complete.
TEST_F(Transfer, ALongMoveOrASlowReferenceSearchIsNoSilence) {
    timing.noProgressLimit = 300;
    const auto longer = std::chrono::milliseconds(timing.noProgressLimit * 3 / 2);
    writePlot("PU;PA0,0;PD;PA4000,2000;PA8000,2000;PU;");
    // The fresh controller is not referenced, so the first run starts with a reference search.
    for (const bool slowReference : {true, false}) {
        SCOPED_TRACE(slowReference ? "slow reference search" : "long move");
        device.setReferenceDuration(slowReference ? longer : std::chrono::milliseconds(10));
        device.setDrainRate(slowReference ? 1000 : 0);
        std::chrono::steady_clock::time_point heldSince{};
        bool released = false;
        control.progress = [&](const TransferProgress& p) {
            if (slowReference || released) return;
            // The first long move holds the queue; the controller answers every query meanwhile.
            if (p.entriesSent >= 4 && heldSince == std::chrono::steady_clock::time_point{})
                heldSince = std::chrono::steady_clock::now();
            if (heldSince != std::chrono::steady_clock::time_point{} &&
                std::chrono::steady_clock::now() - heldSince > longer) {
                device.setDrainRate(1000);
                released = true;
            }
        };
        const auto started = std::chrono::steady_clock::now();
        const TransferResult result = transferPlotFile(plotFile, settings, control);
        EXPECT_EQ(result.outcome, TransferOutcome::Completed) << result.reason;
        EXPECT_GT(std::chrono::steady_clock::now() - started, longer);
    }
}

// "System not ready." alone leaves the operator guessing: the reason names the port and the cause.
TEST_F(Transfer, NotReadyNamesThePortAndTheCause) {
    writePlot("PU;PA0,0;");
    ports.setEntry(5, "/nonexistent/ferolin-tty");
    struct Case {
        int port;
        std::function<void()> prepare;
        std::string reason;
    };
    const Case cases[] = {
        {9, {}, "port 9 leads to no device"},
        {5, {}, "port 5 (/nonexistent/ferolin-tty) cannot be opened"},
        {kPort, [&] { device.setFault(Fault::Silence); }, "no controller answers on port 2 (" + device.devicePath() + ")"},
    };
    for (const Case& c : cases) {
        if (c.prepare) c.prepare();
        settings.comPort = c.port;
        const TransferResult result = transferPlotFile(plotFile, settings, control);
        EXPECT_EQ(result.outcome, TransferOutcome::NotReady);
        EXPECT_EQ(result.reason, c.reason);
    }
}

TEST_F(Transfer, AQueueThatStandsStillIsAnAbortToo) {
    timing.standStillLimit = 800;  // a controller that answers but never moves on is jammed
    device.setDrainRate(0);  // holds every entry: the count never falls
    std::string plot = "PU;";
    for (int i = 0; i < 40; ++i) plot += "PA" + std::to_string(i) + ",2000;";
    writePlot(plot);
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    EXPECT_EQ(result.outcome, TransferOutcome::Aborted);
    EXPECT_NE(result.reason.find("stood still"), std::string::npos) << result.reason;
    // 21 entries wait: the start's four (4, 6, 1, 9), the file's "PU;", 15 moves and the type 5 after
    // the first; the 16th move is never sent.
    EXPECT_EQ(result.entriesSent, 17u);
}

TEST_F(Transfer, TheStopFlagLiftsTheToolAndEndsTheRun) {
    std::string plot = "PU;PA0,0;PD;";
    for (int i = 1; i <= 100; ++i) plot += "PA" + std::to_string(i) + ",2000;";
    writePlot(plot + "PU;");
    std::atomic<bool> stop{false};
    control.stop = &stop;
    control.progress = [&](const TransferProgress& p) {
        if (p.entriesSent == 10) stop = true;
    };
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    EXPECT_EQ(result.outcome, TransferOutcome::Stopped);
    ASSERT_TRUE(eventually([&] { return !types().empty() && types().back() == 6; }));
    const auto t = types();
    EXPECT_EQ((std::vector<int>(t.end() - 3, t.end())), (std::vector<int>{1, 4, 6}));
    EXPECT_EQ(device.queuedEntries(), 0u);  // drained before the reference run
}

TEST_F(Transfer, NoControllerOrNoPlotFile) {
    device.setFault(Fault::Silence);
    writePlot("PU;PA0,0;");
    EXPECT_EQ(transferPlotFile(plotFile, settings, control).outcome, TransferOutcome::NotReady);
    EXPECT_EQ(device.telegrams().size(), 1u);  // the version request

    device.setFault(Fault::None);
    fs::remove(plotFile);
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    EXPECT_EQ(result.outcome, TransferOutcome::NoPlotFile);
    ASSERT_TRUE(eventually([&] { return types().size() >= 4; }));
    EXPECT_EQ(types(), (std::vector<int>{4, 6, 1, 9}));  // the start entries only
}

TEST_F(Transfer, RotaryRunStartsAtTheStartPositionAndCarriesYOnTheRotaryAxis) {
    settings.operationMode = 1;
    settings.rotaryDiameter = 2000;  // 20 mm after × 0.01
    settings.startX = 10;
    settings.startY = 60;
    writePlot("PU;PA1001,400;PD;PA1001,800;PU;");
    const TransferResult result = transferPlotFile(plotFile, settings, control);
    ASSERT_EQ(result.outcome, TransferOutcome::Completed) << result.reason;
    const double f = rotaryFactor(20);
    const auto e = entries();
    ASSERT_GE(e.size(), 10u);
    EXPECT_EQ(e[4], (Entry{0, 727, static_cast<std::uint16_t>(-727)}));  // the start position
    EXPECT_EQ(e[5], (Entry{5, 0, 0}));
    EXPECT_EQ(e[6], (Entry{9, 0, 2}));
    EXPECT_EQ(e[7], (Entry{0, 727, 65535}));
    const PathOperands first = rotaryOperands(1001, 400, f);
    EXPECT_EQ(e[9], (Entry{0, static_cast<std::uint16_t>(first.x), static_cast<std::uint16_t>(first.y)}));
    EXPECT_EQ(device.axisParameter(2, 1), 65535);
}


// The target position shown to the operator is the last absolute position of the plot file, in
// millimetres (40 plot units each); the pen commands between do not count.
TEST(PathEnd, IsTheLastAbsolutePositionInMillimetres) {
    struct Case {
        const char* plot;
        std::optional<PathPosition> end;
    } cases[] = {
        {"IN;PU;PA400,120;PD;PA800,120;PU;", PathPosition{20.0, 3.0}},
        {"PA0,2000;PU;PD;", PathPosition{0.0, 50.0}},
        {"PA-40,10;", PathPosition{-1.0, 0.25}},
        {"IN;PU;PD;", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pathEnd(c.plot), c.end) << c.plot;
}

}  // namespace
