#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ferolin/cli/Command.h"
#include "ferolin/cli/LayoutCommands.h"
#include "ferolin/cli/MachineOptions.h"
#include "ferolin/layout/LayoutFile.h"
#include "ferolin/machine/MachineSettings.h"
#include "ferolin/machine/MachineTypes.h"
#include "ferolin/machine/MarkingRun.h"
#include "ferolin/output/PlotPreview.h"
#include "sim/TelegramController.h"
#include "support/Codepage.h"

namespace ferolin::cli {
namespace {

std::atomic<bool> gStop{false};

extern "C" void requestStop(int) { gStop.store(true); }

// Ctrl+C (and a polite kill) stop the run at the next plot command: the tool is lifted, the run
// ended and the piece not counted. A second Ctrl+C ends the program at once.
void installStopHandler() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// What the simulated machine did during one piece, as a plot drawing in plot units.
PlotDrawing drawingOfPath(const std::vector<sim::PathEvent>& events, std::size_t from, bool rotary, double factor) {
    PlotDrawing drawing;
    PlotPoint at{};
    bool down = false;
    for (std::size_t i = from; i < events.size(); ++i) {
        const sim::PathEvent& e = events[i];
        if (e.kind == sim::PathEvent::ToolDown) {
            if (!down) drawing.strokes.push_back({at});
            down = true;
        } else if (e.kind == sim::PathEvent::ToolUp) {
            down = false;
        } else if (e.kind == sim::PathEvent::Move) {
            const machine::PlotPointF p = machine::plotPointOfOperands(e.x, e.y, rotary, factor);
            at = {p.x, p.y};
            if (down) drawing.strokes.back().push_back(at);
        }
    }
    return drawing;
}

class CommandLineRun final : public machine::MarkingHost {
public:
    int pieces = 1;
    bool save = true;
    std::string layoutPath;
    std::int32_t createTextFileOfLayout = 0;  // --log switches the log on for this run only
    std::string picturePrefix;
    double penDiameter = kDefaultPenDiameter;  // plot units, of the dots in the pictures
    bool strokesWithPen = false;               // --pen: strokes as wide as the pen as well
    double pictureMargin = 0;                  // plot units of white around the pictures
    sim::SimulatedTelegramController* simulator = nullptr;
    bool progressLine = false;
    bool failed = false;

    bool nextPiece(CTAMBRIXDoc&, int pieceNumber, const machine::PieceResult* previous) override {
        if (previous && previous->outcome != machine::PieceOutcome::Marked &&
            previous->outcome != machine::PieceOutcome::DryRun)
            return false;  // no operator to ask: a piece that went wrong ends the run
        if (failed || pieceNumber > pieces) return false;
        piece_ = pieceNumber;
        pathStart_ = simulator ? simulator->pathEvents().size() : 0;
        started_ = std::chrono::steady_clock::now();
        lastProgress_ = {};
        return true;
    }

    // Ends the progress line, so that a message or the piece's summary starts on a line of its own.
    void endProgressLine() {
        if (shownProgress_) std::fputc('\n', stderr);
        shownProgress_ = false;
    }

    void progress(const machine::TransferProgress& p) {
        if (!progressLine) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress_ < std::chrono::milliseconds(100)) return;
        lastProgress_ = now;
        char queue[32];
        if (p.queueDepth < 0)
            std::snprintf(queue, sizeof queue, "no answer");
        else
            std::snprintf(queue, sizeof queue, "%d", p.queueDepth);
        std::fprintf(stderr, "\rferolin mark: piece %d: %zu entries sent, queue %s, %.1f s   ", piece_,
                     p.entriesSent, queue, static_cast<double>(p.elapsedMs) / 1000.0);
        std::fflush(stderr);
        shownProgress_ = true;
    }

    void pieceDone(CTAMBRIXDoc& doc, const machine::PieceResult& piece) override {
        endProgressLine();
        for (const std::string& note : piece.notes)
            std::fprintf(stderr, "ferolin mark: %s\n", cp1252ToUtf8(note).c_str());
        if (!piece.error.empty()) std::fprintf(stderr, "ferolin mark: %s\n", cp1252ToUtf8(piece.error).c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        std::printf("piece %d: %s, %zu entries, %.1f s", piece_, machine::pieceOutcomeName(piece.outcome),
                    piece.transfer.entriesSent, seconds);
        if (piece.sequentialNumber) std::printf(", sequential number %u", *piece.sequentialNumber);
        std::printf("\n");
        std::fflush(stdout);

        if (simulator && !picturePrefix.empty() && piece.outcome != machine::PieceOutcome::NotWritten) {
            const std::string picture = picturePrefix + "-" + std::to_string(piece_) + ".png";
            const PlotDrawing drawing = drawingOfPath(simulator->pathEvents(), pathStart_, doc.operationMode > 0,
                                                      machine::documentRotaryFactor(doc));
            std::string error;
            PreviewOptions pictureOptions;
            pictureOptions.penDiameter = penDiameter;
            pictureOptions.strokesWithPen = strokesWithPen;
            pictureOptions.margin = pictureMargin;
            if (writePlotPreview(drawing, picture, pictureOptions, error))
                std::printf("piece %d: picture of what the machine marked: %s\n", piece_, picture.c_str());
            else
                std::fprintf(stderr, "ferolin mark: %s\n", error.c_str());
        }
        if (piece.counted && save) {
            const std::int32_t forThisRun = doc.createTextFile;
            doc.createTextFile = createTextFileOfLayout;
            LayoutFileResult saved = saveLayout(doc, layoutPath);
            doc.createTextFile = forThisRun;
            if (!saved) {
                // The counters moved on in memory only: marking further pieces would hand their
                // values out again after a restart.
                std::fprintf(stderr, "ferolin mark: the layout could not be saved, the run ends: %s\n",
                             saved.error.c_str());
                failed = true;
            }
        }
    }

    void showInfoText(const std::string& text) override {
        std::fprintf(stderr, "Layout-Infotext: %s\n", cp1252ToUtf8(text).c_str());
    }

    void laserEnabled(const machine::LaserResult& result) override {
        std::fprintf(stderr, "ferolin mark: %s\n", cp1252ToUtf8(result.status).c_str());
    }

private:
    int piece_ = 0;
    std::size_t pathStart_ = 0;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point lastProgress_{};
    bool shownProgress_ = false;
};

// Messages of the run on stderr, each on a line of its own below the progress line.
class RunNotifier final : public Notifier {
public:
    explicit RunNotifier(CommandLineRun& run) : run_(run) {}
    void message(int id, const std::string& extra, MessageIcon icon, int caption) override {
        run_.endProgressLine();
        stderrNotifier().message(id, extra, icon, caption);
    }

private:
    CommandLineRun& run_;
};

bool isLayoutName(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        const std::string s = suffix;
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".mkt") || endsWith(".cvx") || endsWith(".MKT") || endsWith(".CVX");
}

}  // namespace

int runMark(const std::vector<std::string>& args) {
    const Command& command = findCommand("mark");
    CommandLineRun host;
    machine::MarkingOptions options;
    std::optional<int> port, pieces;
    std::optional<int> timeoutSeconds;
    bool simulate = false, headNotReady = false, outlines = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--pieces" || arg == "--timeout") {
            if (!value(text)) return usageError(command, arg + " needs a number");
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            const long limit = arg == "--pieces" ? machine::kRequiredTagsMax : 86400;
            if (text.empty() || *end != '\0' || n < 1 || n > limit)
                return usageError(command, arg + " takes a number from 1 to " + std::to_string(limit));
            (arg == "--pieces" ? pieces : timeoutSeconds) = static_cast<int>(n);
        } else if (arg == "--port") {
            if (!value(text) || !(port = parsePortNumber(text)))
                return usageError(command, "--port takes a port number from 1 to 256");
        } else if (arg == "--log") {
            if (!value(options.logPath)) return usageError(command, "--log needs a file name");
        } else if (arg == "--plot-file") {
            if (!value(text)) return usageError(command, "--plot-file needs a file name");
            options.plotFile = text;
        } else if (arg == "--simulate") {
            simulate = true;
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-' &&
                !(host.layoutPath.empty() && isLayoutName(args[i + 1])))
                host.picturePrefix = args[++i];
        } else if (arg == "--pen") {
            double millimetres = 0;
            if (!value(text) || !parsePenDiameter(text, millimetres))
                return usageError(command, "--pen needs the dot diameter in millimetres (0.05 to 10)");
            host.penDiameter = millimetres * 40.0;
            host.strokesWithPen = true;
        } else if (arg == "--margin") {
            double millimetres = 0;
            if (!value(text) || !parsePictureMargin(text, millimetres))
                return usageError(command, "--margin needs millimetres (0 to 1000)");
            host.pictureMargin = millimetres * 40.0;
        } else if (arg == "--no-save") {
            host.save = false;
        } else if (arg == "--head-not-ready") {
            headNotReady = true;
        } else if (arg == "--outlines") {
            outlines = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option " + arg);
        } else if (host.layoutPath.empty()) {
            host.layoutPath = arg;
        } else {
            return usageError(command, "only one layout");
        }
    }
    if (host.layoutPath.empty()) return usageError(command, "no layout given");

    CTAMBRIXDoc doc;
    if (!openLayoutOrReport("mark", doc, host.layoutPath)) return kExitFailed;
    machine::applyMachineType(doc);
    if (port) doc.comPort = *port;
    if (headNotReady) doc.markingHeadNotReady = 1;
    if (outlines) doc.driveOnlyOutlines = doc.markingHeadNotReady = 1;
    host.createTextFileOfLayout = doc.createTextFile;
    if (!options.logPath.empty()) doc.createTextFile = 1;
    host.pieces = pieces ? *pieces : machine::requiredTags(doc);

    machine::SerialTiming timing = machine::defaultSerialTiming();
    if (timeoutSeconds) timing.noProgressLimit = *timeoutSeconds * 1000;
    options.transfer.link.timing = &timing;

    // --simulate: the telegram controller runs in this process on a pseudo-terminal, and the
    // layout's port leads to it (whatever FEROLIN_COM<n> or the port map say).
    std::unique_ptr<sim::SimulatedTelegramController> simulator;
    machine::PortMap simulatedPorts;
    if (simulate) {
        simulator = std::make_unique<sim::SimulatedTelegramController>();
        std::string error;
        if (!simulator->start(&error)) {
            std::fprintf(stderr, "ferolin mark: the simulated controller cannot start: %s\n", error.c_str());
            return kExitFailed;
        }
        simulatedPorts = machine::portMap();
        simulatedPorts.setUseEnvironment(false);
        simulatedPorts.setEntry(doc.comPort, simulator->devicePath());
        options.transfer.link.ports = &simulatedPorts;
        host.simulator = simulator.get();
        std::fprintf(stderr, "ferolin mark: simulated telegram controller on %s as port %d\n",
                     simulator->devicePath().c_str(), doc.comPort);
    }

    host.progressLine = ::isatty(STDERR_FILENO) != 0;
    RunNotifier notifier(host);
    doc.setNotifier(&notifier);
    options.transfer.progress = [&host](const machine::TransferProgress& p) { host.progress(p); };
    gStop.store(false);
    options.transfer.stop = &gStop;
    installStopHandler();

    const machine::RunSummary summary = machine::runMarking(doc, host.layoutPath, host, options);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);

    std::printf("%d of %d pieces marked\n", summary.marked, summary.pieces);
    if (gStop.load()) {
        std::fprintf(stderr, "ferolin mark: stopped; the piece in progress was not counted\n");
        return kExitFailed;
    }
    if (summary.noMarkableObject || summary.layoutMissing || host.failed || !summary.last) return kExitFailed;
    const machine::PieceOutcome last = summary.last->outcome;
    if (last != machine::PieceOutcome::Marked && last != machine::PieceOutcome::DryRun) return kExitFailed;
    return kExitOk;
}

}  // namespace ferolin::cli
