#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "ferolin/machine/LinePort.h"
#include "ferolin/machine/TelegramPort.h"
#include "ferolin/machine/tests/SimFixture.h"
#include "sim/DotPen.h"
#include "sim/Laser.h"
#include "sim/LineController.h"
#include "sim/TelegramController.h"
#include "support/AtomicFile.h"

using namespace ferolin::machine;
using namespace ferolin::machine::testing;
using namespace ferolin::sim;

namespace {

PortMap mapOf(int port, const std::string& path) {
    PortMap map = isolatedPortMap();
    map.setEntry(port, path);
    return map;
}

TEST(FaultNames, RoundTrip) {
    for (Fault f : {Fault::None, Fault::Silence, Fault::Garbage, Fault::WrongFirstByte, Fault::Split, Fault::Slow,
                    Fault::DropLine, Fault::BadChecksum, Fault::MinusOne, Fault::WrongValue, Fault::UnknownCommand,
                    Fault::NotReady, Fault::CorruptByte, Fault::ExtraByte})
        EXPECT_EQ(parseFault(faultName(f)), f) << faultName(f);
    EXPECT_FALSE(parseFault("sometimes"));
}

class TelegramControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller.start());
        ports = mapOf(1, controller.devicePath());
        ASSERT_EQ(port.openForTelegramUse(1), kOpenOk);
    }
    int queue(std::uint8_t type, std::int32_t x = 0, std::int32_t y = 0) {
        return port.sendPlotTelegram(kCmdPathQueue, type, kPathQueueMotor, x, y);
    }
    SimulatedTelegramController controller;
    PortMap ports;
    TelegramPort port{defaultSerialTiming(), &ports};
};

TEST_F(TelegramControllerTest, ReferenceSearchAnswersZeroForAWhileThenOne) {
    controller.setReferenceDuration(std::chrono::milliseconds(400));
    EXPECT_EQ(port.sendTelegram(kCmdGetAxisParameter, kAxisParamReferenceState, 1, 0), 0);  // never searched
    port.sendTelegram(kCmdMoveAxis, 1, 1, 500);
    port.sendTelegram(kCmdReferenceSearch, 0, 1, 0);
    EXPECT_EQ(port.sendTelegram(kCmdGetAxisParameter, kAxisParamReferenceState, 1, 0), 0);
    ASSERT_TRUE(eventually([&] { return port.sendTelegram(kCmdGetAxisParameter, kAxisParamReferenceState, 1, 0) == 1; }));
    EXPECT_EQ(controller.axisPosition(1), 0);
    EXPECT_TRUE(controller.referenced(1));
    EXPECT_FALSE(controller.referenced(0));
    // Motors the controller does not have change nothing.
    EXPECT_EQ(port.sendTelegram(kCmdMoveAxis, 1, 9, 500), 0);  // the status byte is not looked at
    EXPECT_EQ(port.lastAnswer()[2], 4);                          // status: no such motor
}

TEST_F(TelegramControllerTest, PathQueueCountsDrainsAndRecordsTheMarkedPath) {
    controller.setDrainRate(0);
    queue(kQueueRunMark);
    queue(kQueueToolUp);
    queue(kQueueMove, 10, 20);
    queue(kQueueToolDown);
    queue(kQueueMove, 110, 20);
    queue(kQueueMove, 110, -80);  // sent as the low 16 bits, read back signed
    queue(kQueueToolUp);
    queue(kQueueMove, 500, 500);
    queue(kQueueToolDown);  // a dot: no stroke
    queue(kQueueToolUp);
    EXPECT_EQ(queue(kQueueQuery), 10);
    EXPECT_EQ(controller.queuedEntries(), 10u);
    controller.releaseQueued(4);
    EXPECT_EQ(queue(kQueueQuery), 6);

    controller.setDrainRate(2000);
    ASSERT_TRUE(eventually([&] { return queue(kQueueQuery) == 0; }));
    auto strokes = controller.markedStrokes();
    ASSERT_EQ(strokes.size(), 1u);
    ASSERT_EQ(strokes[0].size(), 3u);
    EXPECT_EQ(strokes[0][0].x, 10);
    EXPECT_EQ(strokes[0][1].x, 110);
    EXPECT_EQ(strokes[0][2].y, -80);
    auto events = controller.pathEvents();
    EXPECT_EQ(events.front().kind, PathEvent::Control);
    EXPECT_EQ(events.back().kind, PathEvent::ToolUp);
}

TEST_F(TelegramControllerTest, FullQueueLosesEntriesAndSaysSo) {
    controller.setDrainRate(0);
    controller.setQueueCapacity(2);
    for (int i = 0; i < 4; ++i) queue(kQueueMove, i, i);
    EXPECT_EQ(queue(kQueueQuery), 2);
    EXPECT_EQ(controller.queueOverflows(), 2u);
}

TEST_F(TelegramControllerTest, ParametersOutputsAndRecord) {
    EXPECT_EQ(port.sendTelegram(kCmdSetGlobalParameter, 1, 2, 450), 450);
    EXPECT_EQ(controller.globalParameter(1, 2), 450);
    port.sendTelegram(kCmdSetOutput, 0, 1, 1);
    port.sendTelegram(kCmdSetAxisParameter, 140, 0, 4);
    EXPECT_EQ(port.sendTelegram(kCmdGetAxisParameter, 140, 0, 0), 4);
    EXPECT_EQ(port.sendTelegram(kCmdGetAxisParameter, kAxisParamPositionReached, 0, 0), 1);
    auto events = controller.pathEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, PathEvent::ToolOutput);

    auto file = std::filesystem::temp_directory_path() / ("sim-record-" + std::to_string(::getpid()));
    ASSERT_TRUE(controller.writeRecord(file));
    std::string text;
    ASSERT_TRUE(ferolin::readWholeFile(file, text));
    EXPECT_NE(text.find("telegram 9 1 2 450\n"), std::string::npos);
    EXPECT_NE(text.find("# tool output on\n"), std::string::npos);
    std::filesystem::remove(file);
}

TEST(LineController, KnowsItsCommands) {
    struct Case {
        const char* command;
        bool known;
    } cases[] = {
        {"B0;", true}, {"WR;", true}, {"WT3;", true}, {"X-150;", true}, {"TA2500;", true},
        {"MB1234;", true}, {"CN0;", true}, {"WT5;", false}, {"X;", false}, {"Q1;", false}, {"B0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isLineControllerCommand(c.command), c.known) << c.command;
}

struct Dialogue {
    explicit Dialogue(SimulatedDevice& device) : ports(mapOf(1, device.devicePath())), line(&ports) {
        EXPECT_TRUE(openLinePort(line, 1));
    }
    // Writes `command` and collects the answer until it ends with `end` or stops coming.
    std::string ask(const std::string& command, std::size_t lineEnds = 1) {
        line.setOutput(command);
        std::string answer;
        eventually([&] {
            answer += line.input();
            std::size_t count = 0;
            for (std::size_t at = answer.find("\r\n"); at != std::string::npos; at = answer.find("\r\n", at + 2)) ++count;
            return count >= lineEnds;
        });
        return answer;
    }
    PortMap ports;
    LinePort line;
};

TEST(DotPen, AnswersReadsAndSetsWithReadBackLines) {
    struct Case {
        Fault fault;
        const char* command;
        const char* answer;
    } cases[] = {
        {Fault::None, "#01\r\n", "#01 ElektroPraeger\r\n"},
        {Fault::None, "#02 150\r\n", "#03 150\r\n"},
        {Fault::None, "#04 042\r\n", "#03 042\r\n"},
        {Fault::None, "#06 050\r\n", "#07 050\r\n"},
        {Fault::None, "#08 007\r\n", "#07 007\r\n"},
        {Fault::None, "#03 000\r\n", "#03 042\r\n"},
        {Fault::None, "#07 000\r\n", "#07 007\r\n"},
        {Fault::WrongValue, "#02 150\r\n", "#03 149\r\n"},
        {Fault::UnknownCommand, "#06 050\r\n", "#05 123\r\n"},
        {Fault::WrongFirstByte, "#07 000\r\n", "$07 050\r\n"},
    };
    SimulatedDotPen pen({}, DotPenKind::ElektroPraeger);
    ASSERT_TRUE(pen.start());
    Dialogue dialogue(pen);
    for (const Case& c : cases) {
        pen.setFault(c.fault);
        EXPECT_EQ(dialogue.ask(c.command), c.answer) << c.command;
    }
}

TEST(Laser, EchoReadBackAndSplitAnswers) {
    SimulatedLaser laser;
    ASSERT_TRUE(laser.start());
    Dialogue dialogue(laser);
    EXPECT_EQ(dialogue.ask("Mode=ON\r"), "Mode=ON\r\n");
    EXPECT_EQ(dialogue.ask("Mode?\r", 2), "Mode?\r\nON\r\n");
    laser.setFault(Fault::WrongValue);
    EXPECT_EQ(dialogue.ask("Mode?\r", 2), "Mode?\r\n0\r\n");

    // A split echo arrives as two separate pieces of text.
    laser.setFault(Fault::Split, 80);
    dialogue.line.setOutput("EPULS=0\r");
    std::string first;
    ASSERT_TRUE(eventually([&] { return !(first = dialogue.line.input()).empty(); }));
    EXPECT_EQ(first, "EPUL");
    std::string rest;
    ASSERT_TRUE(eventually([&] { return (rest += dialogue.line.input()).size() >= 5; }));
    EXPECT_EQ(rest, "S=0\r\n");
}

#ifdef FEROLIN_SIM_PATH
TEST(SimProgram, RunsOnALinkAndRecordsWhenStopped) {
    auto dir = std::filesystem::temp_directory_path() / ("ferolin-sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto link = dir / "controller";
    auto record = dir / "record.txt";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::execl(FEROLIN_SIM_PATH, "ferolin-sim", "line", "--link", link.c_str(), "--record", record.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[256] = {};
    ssize_t n = ::read(out[0], buffer, sizeof buffer - 1);
    ::close(out[0]);
    ASSERT_GT(n, 0);
    std::string path(buffer, static_cast<std::size_t>(n));
    ASSERT_EQ(path.back(), '\n');
    path.pop_back();
    EXPECT_EQ(std::filesystem::read_symlink(link), path);

    PortMap ports = mapOf(1, link.string());
    {
        LinePort line(&ports);
        ASSERT_TRUE(openLinePort(line, 1));
        EXPECT_TRUE(lineSystemReady(line));
        line.setOutput("WR;B0;");
    }
    // The record is kept up to date while the device runs.
    std::string text;
    EXPECT_TRUE(eventually([&] { return ferolin::readWholeFile(record, text) && text == "WR;\nB0;\n"; })) << text;
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(link));
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
