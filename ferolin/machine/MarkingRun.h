#pragma once
// The marking run: piece after piece, the plot file of the piece is written and transferred to the
// telegram controller; counters and continuous texts advance only after a piece that was marked
// completely. The marking dialog (GUI) or the command line decides between pieces.
//
// A piece whose plot file lacks an object (a graphic or a font that cannot be read) is not sent:
// it would be a part that differs from the layout. The run ends there.
//
// A piece counts when the transfer completed and it was no dry run ("Marking head not ready",
// "Drive only object outlines"). An aborted, stopped or refused piece leaves the counters, the
// continuous texts and the piece counts as they were; a year-counter number it took stays used
// (it is on the disk before the transfer starts, so no number is ever marked twice).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/machine/LaserEnable.h"
#include "ferolin/machine/PlotTransfer.h"

namespace ferolin::machine {

struct MarkingOptions {
    std::filesystem::path plotFile = "PLOTFILE.DYN";  // in the working directory
    std::string logPath;  // the marking log; empty: beside the layout (when "Create text file")
    TransferControl transfer;  // link, stop flag, progress
};

enum class PieceOutcome {
    Marked,      // transferred completely and counted
    DryRun,      // transferred completely, but with "Marking head not ready" or outlines only
    Stopped,     // the stop flag ended the transfer
    Aborted,     // the controller stopped answering (5010)
    NotReady,    // no controller (5002)
    NoPlotFile,  // the plot file could not be read back (5018)
    NotWritten,  // the plot file could not be written (no markable object, no sequential number)
    Incomplete,  // an object could not be written: nothing was sent, the piece is not counted
};
const char* pieceOutcomeName(PieceOutcome outcome);

struct PieceResult {
    PieceOutcome outcome = PieceOutcome::NotWritten;
    bool counted = false;
    bool counterAtEnd = false;  // the piece carried a counter's or continuous text's last value
    std::optional<std::uint32_t> sequentialNumber;
    TransferResult transfer;
    std::vector<std::string> notes;  // from the plot file generation (Windows-1252)
    std::string error;               // Windows-1252
};

// One piece with the document's marking options (its "Marking head not ready" and "Drive only
// object outlines" flags). Messages go to the document's notifier.
PieceResult markPiece(CTAMBRIXDoc& doc, const std::string& layoutPath, const MarkingOptions& options);

// What the marking dialog (or the command line) does around the pieces.
class MarkingHost {
public:
    virtual ~MarkingHost() = default;
    // Before every piece: show the marking dialog filled from `doc`, store its values back into
    // `doc`, and return false for Cancel. `previous` is the piece before (nullptr for the first).
    virtual bool nextPiece(CTAMBRIXDoc& doc, int pieceNumber, const PieceResult* previous) = 0;
    virtual void pieceDone(CTAMBRIXDoc& /*doc*/, const PieceResult& /*piece*/) {}
    // The layout's info text, once per run ("Layout-Infotext"), before the first marking dialog.
    virtual void showInfoText(const std::string& /*text*/) {}
    // The laser step's result, when the laser is switched on in the settings.
    virtual void laserEnabled(const LaserResult& /*result*/) {}
};

struct RunSummary {
    int pieces = 0;         // pieces tried
    int marked = 0;         // pieces counted
    bool counterAtEnd = false;
    bool noMarkableObject = false;
    bool layoutMissing = false;  // the layout's file was gone when a piece was to start
    std::optional<PieceResult> last;
};

// The "Mark" command: 5009 without a markable object; the laser step; the info text; then pieces
// until the host cancels, a counter reaches its end (5011) or the stop flag is set. A layout
// marked from a file (`layoutPath` not empty) must still be there when a piece starts: the
// counters of every piece are saved into it, and a layout whose file has gone (a removed stick, a
// lost network folder) would go on marking values nobody keeps. "Beschriftungslayout nicht
// gefunden!" then ends the run before the piece.
RunSummary runMarking(CTAMBRIXDoc& doc, const std::string& layoutPath, MarkingHost& host,
                      const MarkingOptions& options);

}  // namespace ferolin::machine
