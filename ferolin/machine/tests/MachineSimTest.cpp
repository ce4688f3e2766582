// The machine commands, Define Home, the dot pen and the laser against the simulated devices.
#include <gtest/gtest.h>

#include <chrono>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/machine/DefineHome.h"
#include "ferolin/machine/DotPenDialogue.h"
#include "ferolin/machine/LaserEnable.h"
#include "ferolin/machine/MachineCommands.h"
#include "ferolin/machine/tests/SimFixture.h"
#include "sim/DotPen.h"
#include "sim/Laser.h"
#include "sim/LineController.h"
#include "sim/TelegramController.h"

using namespace ferolin;
using namespace ferolin::machine;
using namespace ferolin::machine::testing;
using ferolin::sim::Fault;

namespace {

constexpr int kPort = 4;

struct Sent {
    int command, type, motor;
    std::int32_t operand;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> sent(const sim::SimulatedTelegramController& c) {
    std::vector<Sent> out;
    for (const Telegram& t : c.telegrams()) out.push_back({t[1], t[2], t[3], getBigEndian32(t.data() + 4)});
    return out;
}

template <class Device>
struct OnSimulator : ::testing::Test {
    Device device;
    PortMap ports = isolatedPortMap();
    SerialTiming timing = fastTiming();
    MachineLink link{&ports, &timing, nullptr};
    RecordingNotifier notifier;
    CTAMBRIXDoc doc;

    void SetUp() override {
        ASSERT_TRUE(device.start());
        ports.setEntry(kPort, device.devicePath());
        doc.comPort = kPort;
    }
};

using TelegramCommands = OnSimulator<sim::SimulatedTelegramController>;
using LineCommands = OnSimulator<sim::SimulatedLineController>;

TEST_F(TelegramCommands, JogYPlusSendsMinus72StepsToAxis1AndRespectsTheLimits) {
    doc.workingAreaX = 6000;
    doc.workingAreaY = 1000;
    doc.referenceX = 5950;  // reference-switch home: X starts at 595 mm
    DefineHome home(doc, notifier, link);
    ASSERT_EQ(home.jog(JogAxis::Y, +1), JogOutcome::Sent);
    EXPECT_EQ(sent(device).back(), (Sent{4, 1, 1, -72}));
    EXPECT_EQ(device.axisPosition(1), -72);
    EXPECT_EQ(home.position(JogAxis::Y), 51.0);

    home.setStep(10.0);
    const std::size_t before = device.telegrams().size();
    EXPECT_EQ(home.jog(JogAxis::X, +1), JogOutcome::OutOfLimits);  // 605 > 600
    EXPECT_EQ(home.position(JogAxis::X), 595.0);
    EXPECT_EQ(device.telegrams().size(), before);
    // The operator is told why nothing moved.
    EXPECT_EQ(home.refusalText(JogAxis::X, JogOutcome::OutOfLimits),
              "X not moved: the step would leave its travel (0.0 to 600.0 mm)");
    EXPECT_EQ(home.refusalText(JogAxis::X, JogOutcome::Sent), "");
    EXPECT_EQ(home.jog(JogAxis::X, -1), JogOutcome::Sent);
    EXPECT_EQ(sent(device).back(), (Sent{4, 1, 0, -727}));
    EXPECT_TRUE(notifier.entries.empty());

    // After "Reference" the machine stands at its home: the display shows it, not the old position.
    device.setReferenceDuration(std::chrono::milliseconds(5));
    ASSERT_TRUE(home.reference());
    EXPECT_EQ(home.position(JogAxis::X), 595.0);
    EXPECT_EQ(home.position(JogAxis::Y), 50.0);  // jogged to 51 mm before
}

TEST_F(TelegramCommands, RotaryJogUsesTheRotaryFactorAgainstTheDirection) {
    doc.operationMode = 1;
    doc.rotaryDiameter = 0;  // factor 1.0: A PLUS 1.0 mm is −40 steps
    DefineHome home(doc, notifier, link);
    EXPECT_EQ(home.rotaryFactor(), 1.0);
    ASSERT_EQ(home.jog(JogAxis::A, +1), JogOutcome::Sent);
    EXPECT_EQ(sent(device).back(), (Sent{4, 1, 2, -40}));
    home.setStep(10.0);
    ASSERT_EQ(home.jog(JogAxis::A, -1), JogOutcome::Sent);  // A has no limits
    EXPECT_EQ(home.position(JogAxis::A), -9.0);
    EXPECT_EQ(home.displayText(JogAxis::A), "-9.0 mm");
}

TEST_F(TelegramCommands, ASilentControllerMovesNothingAndSaysSo) {
    device.setFault(Fault::Silence);
    DefineHome home(doc, notifier, link);
    EXPECT_EQ(home.jog(JogAxis::X, +1), JogOutcome::Failed);
    EXPECT_EQ(home.position(JogAxis::X), 1.0);  // as the operator's display always did
    ASSERT_EQ(notifier.entries.size(), 1u);
    EXPECT_EQ(notifier.entries[0].id, kMsgSystemNotReady);
    EXPECT_EQ(notifier.entries[0].caption, kMsgAttention);
    EXPECT_EQ(sent(device).size(), 1u);  // the version request only
    EXPECT_FALSE(home.tool(true));
    EXPECT_EQ(switchTool(kPort, true, link), -1);
    // Both name the port and why it is dead, as the reference run and the marking run do.
    const std::string why = " (no controller answers on port 4 (" + device.devicePath() + "))";
    ASSERT_EQ(notifier.entries.size(), 2u);
    for (const auto& entry : notifier.entries) EXPECT_EQ(entry.extra, why);
}

// Define Home's reference run: each axis is at home as soon as it has found its reference (Y
// first), not only when the whole command has ended.
TEST_F(TelegramCommands, ReferenceShowsEachAxisAtHomeAsItIsFound) {
    device.setReferenceDuration(std::chrono::milliseconds(20));
    doc.homeMode = 1;
    doc.referenceX = 234;
    doc.referenceY = 167;
    DefineHome home(doc, notifier, link);
    ASSERT_EQ(home.jog(JogAxis::X, +1), JogOutcome::Sent);
    ASSERT_EQ(home.jog(JogAxis::Y, +1), JogOutcome::Sent);
    std::vector<std::string> seen;
    ASSERT_TRUE(home.reference([&](JogAxis axis) {
        seen.push_back(std::string(1, jogAxisLetter(axis)) + "=" + home.displayText(JogAxis::X) + "/" +
                       home.displayText(JogAxis::Y));
    }));
    // When Y is found X still shows where it was jogged to.
    EXPECT_EQ(seen, (std::vector<std::string>{"Y=24.4 mm/16.7 mm", "X=23.4 mm/16.7 mm"}));
}

TEST_F(TelegramCommands, ToolSwitchSequence) {
    ASSERT_EQ(switchTool(kPort, true, link), 1);
    const std::vector<Sent> expected = {
        {136, 0, 0, 0}, {14, 0, 1, 1}, {62, 2, 0, 0}, {62, 5, 0, 0}, {62, 3, 0, 0}, {62, 4, 0, 0}, {62, 6, 0, 0}};
    ASSERT_TRUE(eventually([&] { return sent(device).size() >= expected.size(); }));
    EXPECT_EQ(sent(device), expected);
    ASSERT_EQ(switchTool(kPort, false, link), 1);
    ASSERT_TRUE(eventually([&] { return sent(device).size() >= 2 * expected.size(); }));
    EXPECT_EQ(sent(device)[8], (Sent{14, 0, 1, 0}));
    EXPECT_EQ(sent(device)[9], (Sent{62, 1, 0, 0}));
}

TEST_F(TelegramCommands, ReferenceCommandInitialisesReferencesAndResetsTheRotaryAxis) {
    device.setReferenceDuration(std::chrono::milliseconds(20));
    doc.operationMode = 1;
    doc.positioningSpeed = 50;
    ASSERT_TRUE(referenceCommand(doc, notifier, link));
    EXPECT_TRUE(device.referenced(0));
    EXPECT_TRUE(device.referenced(1));
    EXPECT_EQ(device.globalParameter(0, 2), 450);  // positioning speed word
    EXPECT_EQ(device.axisParameter(2, 6), 750);    // the rotary axis is initialised too
    for (int parameter : {128, 1, 0}) EXPECT_EQ(device.axisParameter(2, parameter), 65535) << parameter;
    const auto all = sent(device);
    const auto search = std::find(all.begin(), all.end(), Sent{13, 0, 1, 0});
    ASSERT_NE(search, all.end());
    EXPECT_NE(std::find(search, all.end(), Sent{13, 0, 0, 0}), all.end());  // Y first, then X

    // A search that answers "not yet" beyond the stand-still limit is a failure ("ferolin home"
    // exits 1), not a reference run.
    timing.standStillLimit = 200;
    device.setReferenceDuration(std::chrono::seconds(5));
    device.setFault(Fault::None);
    doc.operationMode = 0;
    EXPECT_FALSE(referenceCommand(doc, notifier, link));
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgHandlingAborted});

    notifier.entries.clear();
    device.setFault(Fault::Silence);
    EXPECT_FALSE(referenceCommand(doc, notifier, link));
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgSystemNotReady});
    // "System not ready." names the port and the cause.
    EXPECT_EQ(notifier.entries[0].extra, " (no controller answers on port 4 (" + device.devicePath() + "))");
}

TEST_F(LineCommands, JogsReferenceToolAndMagazine) {
    doc.machineType = 1;
    doc.workingAreaX = 1000;
    doc.magazinePositions = {12.345, 20, 30, 40, 50};
    DefineHome home(doc, notifier, link);
    ASSERT_TRUE(home.open());  // the dialog references at once: "WR;" with the switch home, "B0;"
    EXPECT_EQ(home.jog(JogAxis::X, +1), JogOutcome::Sent);
    EXPECT_TRUE(home.tool(true));
    EXPECT_TRUE(home.feeder(kClampPosition));
    std::vector<std::string> expected = {"WR;", "B0;", "B0;", "X100;", "WE;", "CN0;", "MB1234;", "ME2000;",
                                         "MA3000;", "MS4000;", "MK5000;", "WT2;"};
    ASSERT_TRUE(eventually([&] { return device.commands().size() >= expected.size(); }));
    std::vector<std::string> got;
    for (const auto& c : device.commands()) got.push_back(c.text);
    EXPECT_EQ(got, expected);

    // Past the upper limit nothing is sent; a controller that is not ready keeps the position.
    home.setStep(10.0);
    for (int i = 0; i < 9; ++i) home.jog(JogAxis::X, +1);
    EXPECT_EQ(home.position(JogAxis::X), 91.0);
    device.setReady(false);
    EXPECT_EQ(home.jog(JogAxis::X, +1), JogOutcome::OutOfLimits);
    EXPECT_TRUE(notifier.entries.empty());
    EXPECT_EQ(home.jog(JogAxis::X, -1), JogOutcome::NotReady);
    EXPECT_EQ(home.position(JogAxis::X), 91.0);
    ASSERT_EQ(notifier.entries.size(), 1u);
    EXPECT_EQ(notifier.entries[0].id, kMsgSystemNotReady);
    EXPECT_EQ(notifier.entries[0].caption, kMsgAttention);
    // Nine jogs of "B0;" and "X1000;", nothing after them.
    ASSERT_TRUE(eventually([&] { return device.commands().size() >= expected.size() + 18; }));
    EXPECT_EQ(device.commands().size(), expected.size() + 18);
}

// ---- the electric dot pen ----

struct DotPen : OnSimulator<sim::SimulatedDotPen> {
    LinePort line{&ports};
    DotPenDialogue dialogue{line};

    void SetUp() override {
        OnSimulator::SetUp();
        LineOpenOptions open;
        open.outBufferSize = kLineOutBufferSize;
        open.rThreshold = kDotPenRThreshold;
        ASSERT_TRUE(openLinePort(line, kPort, open));
        dialogue.bindTo();
    }
    // Handles what arrives until the transaction is done or failed.
    bool settle() {
        return eventually([&] {
            line.pollComm(5);
            return dialogue.state() == 0 || dialogue.state() == 3;
        });
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string& l : device.record())
            if (!l.empty() && l[0] == '#') out.push_back(l);
        return out;
    }
};

TEST_F(DotPen, TransmitLimitsTheValuesAndSendsFrequencyThenPower) {
    dialogue.transmit(200, 75, false);
    EXPECT_EQ(dialogue.frequency(), 150);  // the dialog shows the limited values at once
    EXPECT_EQ(dialogue.power(), 50);
    EXPECT_EQ(dialogue.status(), kDotPenSending);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialogue.state(), 3);
    EXPECT_EQ(dialogue.status(), kDotPenOk);
    EXPECT_EQ(lines(), (std::vector<std::string>{"#02 150", "#06 050"}));
    EXPECT_EQ(device.frequency(), 150);
    EXPECT_EQ(dialogue.powerReadBack(), 50);

    dialogue.transmit(20, 5, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(lines().back(), "#08 005");
}

TEST_F(DotPen, FailuresStopBeforeThePowerCommand) {
    struct Case {
        Fault fault;
        const char* status;
    };
    for (const Case& c : {Case{Fault::WrongValue, kDotPenTransferError}, Case{Fault::UnknownCommand, kDotPenUnknownCommand}}) {
        device.setFault(c.fault);
        const std::size_t before = lines().size();
        dialogue.transmit(150, 50, false);
        ASSERT_TRUE(settle());
        EXPECT_EQ(dialogue.state(), 0);
        EXPECT_EQ(dialogue.status(), c.status);
        ASSERT_TRUE(eventually([&] { return lines().size() == before + 1; }));
        EXPECT_EQ(lines().back(), "#02 150");  // the power command was not sent
    }
}

TEST_F(DotPen, ReceiveTakesEveryValueAlsoInTwoPieces) {
    device.setFault(Fault::Split, 30);
    dialogue.receive();
    ASSERT_TRUE(settle());
    EXPECT_EQ(dialogue.state(), 3);
    EXPECT_EQ(dialogue.frequencyReadBack(), 100);  // the pen's own values
    EXPECT_EQ(dialogue.power(), 25);
    EXPECT_EQ(lines(), (std::vector<std::string>{"#03 000", "#07 000"}));

    dialogue.identify("#01 PneumatPraeger");
    EXPECT_EQ(dialogue.kind(), DotPenKind::Pneumatic);
    EXPECT_FALSE(dialogue.valuesEditable());
    EXPECT_EQ(dialogue.frequency(), 255);
}

// ---- the laser ----

using Laser = OnSimulator<sim::SimulatedLaser>;

TEST_F(Laser, SixRowsConfirmedByEchoAndReadBack) {
    const LaserResult result = laserEnable(kPort, 18000, link);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.status, "Laser ready.");
    const auto settings = device.settings();
    EXPECT_EQ(settings.at("POW"), "18000");
    EXPECT_EQ(settings.at("PILOT"), "55");
    EXPECT_EQ(settings.at("Mode"), "READY");
}

TEST_F(Laser, AnEchoSplitOverTwoReadsRunsOutOfTime) {
    device.setFault(Fault::Split, 100);  // the second half comes after the first look
    const auto start = std::chrono::steady_clock::now();
    const LaserResult result = laserEnable(kPort, 18000, link);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status.rfind("Enabling laser / error", 0), 0u) << result.status;
    EXPECT_GE(took, std::chrono::milliseconds(timing.laserRowLimit - 2));  // a whole-millisecond clock
    EXPECT_EQ(device.record(), std::vector<std::string>{"Mode=ON"});  // the other rows are not sent

    device.setFault(Fault::WrongValue);
    EXPECT_FALSE(laserEnable(kPort, 18000, link).ok);
}

}  // namespace
