#pragma once
// The transfer of one piece's plot file to the telegram controller: the file's pen and move
// commands become path-queue entries (command 62, motor 0, two 16-bit operands in controller
// steps), fed no faster than the controller's queue takes them, and the run waits until the
// machine has done them all.
//
// Path-queue entries:
//   type 0  move to x, y            type 1  tool up ("PU")          type 2  tool down ("PD")
//   type 3  query: the answer byte is the number of entries not yet done
//   type 4, then 6: start and end of every run and after a tool switch
//   type 5  after the first move of a run      type 9  mode: 0,1 at the start; 0,2 rotary
// Flow control: before every type 0, 1 or 2 the program asks (type 3) until 20 or fewer entries
// wait; at the end it asks until none waits.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ferolin/machine/MachineCommands.h"

namespace ferolin {
class CTAMBRIXDoc;
}

namespace ferolin::machine {

// The operands of a plot point (plot units, 0.025 mm) in controller steps. They are sent as their
// low 16 bits.
struct PathOperands {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PathOperands&) const = default;
};
// XY machines: x = trunc(X × 1.819), y = trunc((Y − 2000) × −1.819).
PathOperands straightOperands(std::int64_t plotX, std::int64_t plotY);
// Rotary machines: x as above, y = 65535 − trunc(trunc(Y × 1.819) × f).
PathOperands rotaryOperands(std::int64_t plotX, std::int64_t plotY, double rotaryFactor);
// The plot point a pair of sent operands stands for: the inverse of the two above (each operand
// read as the controller holds it, 16 bits). Truncation made the operands up to one step short,
// so the point is within one plot unit of the one in the file.
struct PlotPointF {
    double x = 0, y = 0;
};
PlotPointF plotPointOfOperands(std::int32_t x, std::int32_t y, bool rotary, double rotaryFactor = 1.0);
// The start position of a rotary run (millimetres) in steps.
PathOperands rotaryStartOperands(double startXmm, double startYmm);

// Steps per plot unit of the rotary axis for a diameter d: k × 4000 ÷ (π × d) × 0.1, and 1.0 when
// π × d is 0 or less.
double rotaryFactor(double diameter, double stepsPerUnit = kStepsPerPlotUnit);
// The factor of a document: rotaryFactor(rotary diameter × 0.01, 1.819).
double documentRotaryFactor(const CTAMBRIXDoc& doc);

struct TransferSettings {
    int comPort = 1;
    int operationMode = 0;  // > 0 (rotator, hexagonal): the rotary axis carries Y
    double rotaryDiameter = 0;
    double startX = 0, startY = 0;  // millimetres: the rotary start position
    ControllerWords words;
};
TransferSettings documentTransferSettings(const CTAMBRIXDoc& doc);

// The piece's target ("SOLL") and actual ("IST") position for the operator, in millimetres on
// the plate: the target is the end of the piece's path (the plot file's last absolute position),
// the actual position the last one the controller was given. A piece that ran through shows both
// alike; a stopped or aborted piece shows how far it got.
struct PathPosition {
    double xMm = 0, yMm = 0;
    bool operator==(const PathPosition&) const = default;
};
// The last absolute position ("PA") of a plot text; none in a text without one.
std::optional<PathPosition> pathEnd(std::string_view plotText);

struct TransferProgress {
    std::size_t entriesSent = 0;  // path-queue entries of types 0, 1 and 2
    std::optional<PathPosition> target, sent;
    int queueDepth = 0;           // the controller's last answer to a query (−1: none came)
    std::int64_t elapsedMs = 0;
    std::size_t fileOffset = 0, fileSize = 0;  // how far the plot file was read
};

struct TransferControl {
    MachineLink link;
    // The stop flag: the file is left before the next plot command while it is set; the tool is
    // lifted and the run is ended as usual.
    const std::atomic<bool>* stop = nullptr;
    // Called after every entry sent and every queue answer; keep it short.
    std::function<void(const TransferProgress&)> progress;
};

enum class TransferOutcome {
    Completed,   // every command of the file was done and the queue drained
    Stopped,     // the stop flag ended the file early
    Aborted,     // the controller stopped answering or stood still longer than the limit
    NotReady,    // no version answer at the start: nothing was sent
    NoPlotFile,  // the plot file could not be read: the start entries only
};

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::NotReady;
    std::size_t entriesSent = 0;
    std::string reason;  // for Aborted, NotReady (the port and the cause) and NoPlotFile
    std::optional<PathPosition> target, sent;
};

const char* transferOutcomeName(TransferOutcome outcome);

// Opens the controller's port, initialises the controller, references it when needed, streams
// the plot file and ends the run with a reference run.
TransferResult transferPlotFile(const std::filesystem::path& plotFile, const TransferSettings& settings,
                                const TransferControl& control = {});

}  // namespace ferolin::machine
