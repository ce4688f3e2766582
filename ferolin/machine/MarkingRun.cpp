#include "ferolin/machine/MarkingRun.h"

#include "ferolin/machine/MachineSettings.h"
#include "ferolin/output/PlotGenerator.h"
#include "support/Codepage.h"

#include <system_error>

namespace ferolin::machine {
namespace {

bool stopRequested(const MarkingOptions& options) {
    return options.transfer.stop && options.transfer.stop->load();
}

}  // namespace

const char* pieceOutcomeName(PieceOutcome outcome) {
    switch (outcome) {
        case PieceOutcome::Marked: return "marked";
        case PieceOutcome::DryRun: return "dry run";
        case PieceOutcome::Stopped: return "stopped";
        case PieceOutcome::Aborted: return "aborted";
        case PieceOutcome::NotReady: return "not ready";
        case PieceOutcome::NoPlotFile: return "no plot file";
        case PieceOutcome::Incomplete: return "incomplete, not sent";
        default: return "not written";
    }
}

PieceResult markPiece(CTAMBRIXDoc& doc, const std::string& layoutPath, const MarkingOptions& options) {
    PieceResult piece;
    Notifier& notifier = doc.notifier();
    const bool dryRun = doc.markingHeadNotReady != 0 || doc.driveOnlyOutlines != 0;

    output::PlotOptions plot;
    plot.headNotReady = doc.markingHeadNotReady != 0;
    plot.outlinesOnly = doc.driveOnlyOutlines != 0;
    plot.takeSequentialNumber = !dryRun;
    plot.logPath = options.logPath;
    output::PlotGeneration generated = output::generatePlotFile(doc, options.plotFile, plot, layoutPath);
    piece.notes = generated.notes;
    piece.sequentialNumber = generated.sequentialNumber;
    if (!generated.written) {
        piece.outcome = PieceOutcome::NotWritten;
        // The piece's texts are in the system's code page, as the messages are; the file
        // system's reasons come in UTF-8.
        piece.error = generated.noMarkableObject ? messageText(kMsgNoObjects) : utf8ToCp1252(generated.error);
        return piece;
    }
    if (!generated.complete()) {
        piece.outcome = PieceOutcome::Incomplete;
        piece.error = output::failedObjectsText(generated);
        return piece;
    }
    piece.counterAtEnd = generated.counterAtEnd;

    piece.transfer = transferPlotFile(options.plotFile, documentTransferSettings(doc), options.transfer);
    switch (piece.transfer.outcome) {
        case TransferOutcome::Completed:
            piece.outcome = dryRun ? PieceOutcome::DryRun : PieceOutcome::Marked;
            break;
        case TransferOutcome::Stopped:
            piece.outcome = PieceOutcome::Stopped;
            break;
        case TransferOutcome::Aborted:
            piece.outcome = PieceOutcome::Aborted;
            notifier.message(kMsgHandlingAborted, piece.transfer.reason.empty() ? "" : " (" + piece.transfer.reason + ")");
            break;
        case TransferOutcome::NotReady:
            piece.outcome = PieceOutcome::NotReady;
            notifier.message(kMsgSystemNotReady,
                             piece.transfer.reason.empty() ? "" : " (" + utf8ToCp1252(piece.transfer.reason) + ")");
            break;
        case TransferOutcome::NoPlotFile:
            piece.outcome = PieceOutcome::NoPlotFile;
            notifier.message(kMsgNoAccessToPlotFile, cp1252FromPath(options.plotFile));
            break;
    }
    if (piece.outcome == PieceOutcome::Marked) {
        output::advanceAfterMarkedPiece(doc);
        countMarkedPiece(doc);
        // The marking dialog's "Counter reading": the pieces this run has marked.
        setCounterReading(doc, counterReading(doc) + 1);
        piece.counted = true;
    }
    return piece;
}

RunSummary runMarking(CTAMBRIXDoc& doc, const std::string& layoutPath, MarkingHost& host,
                      const MarkingOptions& options) {
    RunSummary summary;
    bool anyMarkable = false;
    for (int n = 1; n <= doc.objectCount; ++n) anyMarkable |= doc.object(n).doNotMark == 0;
    if (!anyMarkable) {
        doc.notifier().message(kMsgNoObjects);
        summary.noMarkableObject = true;
        return summary;
    }
    setCounterReading(doc, 0);

    if (doc.laserOn) host.laserEnabled(laserEnable(doc.laserPort, doc.laserPower, options.transfer.link));
    if (doc.showInfoText && !doc.infoText.empty()) host.showInfoText(doc.infoText);

    for (;;) {
        if (stopRequested(options)) break;
        const PieceResult* previous = summary.last ? &*summary.last : nullptr;
        if (!host.nextPiece(doc, summary.pieces + 1, previous)) break;
        std::error_code error;
        if (!layoutPath.empty() && !std::filesystem::is_regular_file(layoutPath, error)) {
            doc.notifier().message(kMsgLayoutNotFound, " (" + utf8ToCp1252(layoutPath) + ")");
            summary.layoutMissing = true;
            break;
        }
        PieceResult piece = markPiece(doc, layoutPath, options);
        ++summary.pieces;
        if (piece.counted) ++summary.marked;
        host.pieceDone(doc, piece);
        const bool writeFailed =
            piece.outcome == PieceOutcome::NotWritten || piece.outcome == PieceOutcome::Incomplete;
        // The last value of a counter ends the run once it is on a piece; a piece that was not
        // marked leaves it to the next one.
        const bool atEnd = piece.counterAtEnd && piece.counted;
        summary.last = std::move(piece);
        if (atEnd) {
            summary.counterAtEnd = true;
            doc.notifier().message(kMsgCounterAtEnd);
            break;
        }
        if (writeFailed) break;
    }
    return summary;
}

}  // namespace ferolin::machine
