#pragma once
// What FerolinPro says to its two machine controllers, as commands and answers.
//
// Telegram controller (machine type 30), 9-byte telegrams (axis: 0 X, 1 Y, 2 Z or rotary A):
//   command type           motor/bank  operand            answer used      sent by
//   136     0              0           0                  version, −1 none every operation first
//   5       parameter      axis        value              —                initController, rotary
//   6       9              axis        0                  reference state  referenceRun, the run
//   6       8              axis        0 / 65535          1 = move ended   the plot-file run
//   9       1 / 0          bank 2      speed word         —                initController
//   3       0              axis        0                  —                stop an axis
//   4       1              axis        signed steps       —                jogTelegram
//   13      0              axis        0                  —                reference search
//   14      0              bank 2 / 1  0 / tool on-off    —                initController, switchTool
//   62      7              bank 2      response word      —                initController
//   62      0..9           0           two 16-bit values  type 3: count    the path queue
//
// Line controller, ";"-ended texts, one write each:
//   "B0;X%.0f;" "B0;Y%.0f;" "Z%.0f;"   jog by 1/100 mm        "WR;"  reference run
//   "B0;" "B1;" "B2;"  operating mode   "WE;" / "WA;" tool on / off   "WT;" feed one tag
//   rotary jog: mode text ("B1;", "B2;" or none), "TA%.0f;" (diameter), "X%.0f;B0;" or "Y%.0f;B0;"
//   magazine: "CN0;", "MB%d;" "ME%d;" "MA%d;" "MS%d;" "MK%d;" (1/100 mm), "WT2;" / "WT3;" / "WT4;"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ferolin/layout/Messages.h"
#include "ferolin/machine/LinePort.h"
#include "serial/PortMap.h"
#include "serial/SerialTiming.h"
#include "ferolin/machine/TelegramPort.h"

namespace ferolin {
class CTAMBRIXDoc;
}

namespace ferolin::machine {

// How an operation reaches the machine. Empty members mean the program's own: the port map of
// the data directory, the machine's timing, the steady clock.
struct MachineLink {
    const PortMap* ports = nullptr;
    const SerialTiming* timing = nullptr;
    MillisecondClock* clock = nullptr;

    const PortMap& portMapOrDefault() const { return ports ? *ports : portMap(); }
    const SerialTiming& timingOrDefault() const { return timing ? *timing : defaultSerialTiming(); }
    MillisecondClock& clockOrDefault() const { return clock ? *clock : steadyMillisecondClock(); }
};

// Steps of the telegram controller per plot unit (0.025 mm); 40 plot units are a millimetre.
inline constexpr double kStepsPerPlotUnit = 1.819;
inline constexpr double kPlotUnitsPerMm = 40.0;
// Path-queue entries the controller may hold before the program waits.
inline constexpr int kQueueHighWater = 20;

// ---- telegram controller ----

// One telegram of a fixed sequence.
struct TelegramStep {
    std::uint8_t command;
    std::uint8_t type;
    std::uint8_t motor;
    std::int32_t operand;
    bool operator==(const TelegramStep&) const = default;
};

// The three words initController sends: speeds of the marking dialog (1..100) × 9, the response
// time in milliseconds.
struct ControllerWords {
    std::int32_t positioningSpeed = 0;
    std::int32_t processingSpeed = 0;
    std::int32_t responseTime = 0;
};
ControllerWords controllerWords(int positioningSpeed, int processingSpeed, int responseTimeMs);
void fillControllerWords(TelegramPort& port, const ControllerWords& words);
ControllerWords documentControllerWords(const CTAMBRIXDoc& doc);  // the last marking dialog's

// Command 136; stores the answer in port.firmwareVersion and returns it (−1: no controller).
std::int32_t readFirmwareVersion(TelegramPort& port);

// The initialisation telegrams for a rotary flag (> 0: also axis 2), in the order they are sent.
std::vector<TelegramStep> initControllerSequence(int rotary, const ControllerWords& words);
// Sends initControllerSequence with the words the port's owner filled in.
void initController(TelegramPort& port, int rotary);

// Reference search of Y, then X, each polled until its reference state is not 0 (−1, a missing
// answer, ends the poll as the controller has always been asked); then the settle pause and a stop
// of both axes. A search that still answers 0 after the no-progress limit is given up: false.
// `atReference` hears of each axis (telegram axis number) as soon as it has found its reference,
// so a window can show the home position of that axis while the other one still searches.
using AxisReferenced = std::function<void(int telegramAxis)>;
bool referenceRun(TelegramPort& port, const MachineLink& link = {}, const AxisReferenced& atReference = {});

// Relative move of one axis by a signed step count: 1, or −1 when the controller did not answer
// the version request (nothing was moved).
// `openResult`, when given, receives how the port opened, for `notReadyReason`.
int jogTelegram(int comPort, int axis, std::int32_t steps, const MachineLink& link = {}, int* openResult = nullptr);
// Marking tool output on or off, with its path-queue entries: 1, or −1 without a controller.
int switchTool(int comPort, bool on, const MachineLink& link = {}, int* openResult = nullptr);

// The "Reference" button: the telegram controller (init, reference run, rotary reset) or the line
// controller ("WR;" with the switch home, then the mode). Reports 5002 "System not ready." when the
// machine does not answer; false then.
bool referenceCommand(const CTAMBRIXDoc& doc, Notifier& notifier, const MachineLink& link = {},
                      const AxisReferenced& atReference = {});

// Why the telegram controller on `comPort` is not ready, for the operator: the port does not
// exist, leads to no device, cannot be opened, or no controller answers on it. `openResult` is
// what opening the port for telegram use gave.
std::string notReadyReason(int comPort, int openResult, const MachineLink& link);

// ---- jog steps ----

enum class JogAxis { X, Y, Z, A };
char jogAxisLetter(JogAxis axis);

// The telegram controller's relative steps for a signed jog in millimetres: X and Z with the sign
// of the jog, Y and A against it (Y PLUS moves by a negative count); A uses the rotary factor in
// place of 1.819. Truncated toward zero.
std::int32_t telegramJogSteps(JogAxis axis, double signedStepMm, double rotaryFactor = 1.0);
// The motor of an axis: X 0, Y 1, Z and A 2.
int telegramAxis(JogAxis axis);

// ---- line controller texts ----

inline constexpr const char* kLineReferenceText = "WR;";
inline constexpr const char* kLineToolOnText = "WE;";
inline constexpr const char* kLineToolOffText = "WA;";
inline constexpr const char* kLineTagFeedText = "WT;";
inline constexpr const char* kLineMagazineBlockText = "CN0;";
inline constexpr std::array<const char*, 5> kMagazineLetters = {"MB", "ME", "MA", "MS", "MK"};

// The tag feeder's places: clamp, removal and ejector position.
enum TagFeederPosition : int { kClampPosition = 2, kRemovalPosition = 3, kEjectorPosition = 4 };

// "B0;X%.0f;", "B0;Y%.0f;" or "Z%.0f;" with the signed jog in 1/100 mm (not for A).
std::string lineJogText(JogAxis axis, double signedStepMm);
// The rotary jog: the mode text (none in XY mode), the diameter, the travel along X or Y.
std::vector<std::string> rotaryJogTexts(int operationMode, double rotaryDiameter, bool alongX,
                                        double signedStepMm);
std::string operatingModeText(int operationMode);  // "B0;", "B1;", "B2;"
// The reference run: "WR;" with the switch home, then the operating mode.
std::vector<std::string> lineReferenceTexts(int homeMode, int operationMode);
// One magazine position in millimetres: its two letters, the value × 100 truncated, ";".
std::string magazineText(int index, double positionMm);
// "CN0;", the five positions, then the tag feeder's "WT2;", "WT3;" or "WT4;".
std::vector<std::string> magazineTexts(const std::array<double, 5>& positionsMm, int feederPosition);
std::string tagFeederText(int feederPosition);

struct LineCommandOptions {
    bool raiseDtr = true;     // jog, on/off, magazine, tag feed
    int outBufferSize = 0;    // the reference command sets 1000
};

// Opens the line controller's port, checks the ready line, writes the texts one by one, lowers DTR
// and closes. Not ready (or no port): message 5002 "System not ready." / 5003 "Attention!", nothing
// is written, false.
bool lineCommand(int comPort, const std::vector<std::string>& texts, Notifier& notifier,
                 const LineCommandOptions& options = {}, const MachineLink& link = {});

}  // namespace ferolin::machine
