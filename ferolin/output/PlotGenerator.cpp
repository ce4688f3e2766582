#include "ferolin/output/PlotGenerator.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "ferolin/layout/VariableText.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/output/GraphicWriter.h"
#include "ferolin/output/barcode/ObjectSymbol.h"
#include "ferolin/output/barcode/SymbolWriters.h"
#include "ferolin/output/TextVectoriser.h"
#include "ferolin/output/plotfile/PlotFile.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"
#include "support/AtomicFile.h"
#include "support/Clock.h"
#include "support/Codepage.h"

namespace ferolin::output {
namespace {

std::int32_t plotUnits(double layoutUnits) { return plot::truncatedInt32(layoutUnits * plot::kPlotUnitsPerLayoutUnit); }

void appendCommand(std::string& plot, const char* format, long long a, long long b = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    plot += buffer;
}

// "Drive only object outlines": the object's frame, travelled with the pen up.
void appendOutline(std::string& plot, const LayoutObject& o) {
    double left = o.x, bottom = o.y, width = o.extentWidth, height = o.charHeight;
    if (o.direction == kDirectionVerticalBottomUp || o.direction == kDirectionVerticalTopDown) std::swap(width, height);
    if (o.direction == kDirectionCircular) {
        const double extent = o.radius + o.charHeight;
        left = o.x - extent;
        bottom = o.y - extent;
        width = height = 2 * extent;
    }
    const std::int32_t x0 = plotUnits(left), y0 = plotUnits(bottom);
    const std::int32_t x1 = plotUnits(left + width), y1 = plotUnits(bottom + height);
    plot += "PU;";
    appendCommand(plot, "PA%lld,%lld;", x0, y0);
    plot += "PU;";
    appendCommand(plot, "PA%lld,%lld;", x1, y0);
    appendCommand(plot, "PA%lld,%lld;", x1, y1);
    appendCommand(plot, "PA%lld,%lld;", x0, y1);
    appendCommand(plot, "PA%lld,%lld;", x0, y0);
    plot += "PU;";
}

// A code's frame is the box of what it marks, whatever size a drawing last left in the object.
void frameSymbol(LayoutObject& o, const std::string& symbol, const CTAMBRIXDoc& doc) {
    std::string marks;
    if (o.kind == kKindDataMatrix)
        barcode::appendDataMatrix(marks, o, symbol, dataMatrixOptions(doc), false);
    else
        barcode::appendBarcode(marks, o, symbol, barcode::barWidthTableFor(o.barcodeType, o.barcodeWidthFactor), false);
    const plot::PlotBox box = plot::paBox(plot::readPlotText(marks).records);
    if (box.empty) return;
    o.x = box.minX / plot::kPlotUnitsPerLayoutUnit;
    o.y = box.minY / plot::kPlotUnitsPerLayoutUnit;
    o.extentWidth = static_cast<std::int32_t>(std::ceil((box.maxX - box.minX) / plot::kPlotUnitsPerLayoutUnit));
    o.charHeight = (box.maxY - box.minY) / plot::kPlotUnitsPerLayoutUnit;
    o.direction = kDirectionHorizontal;
}

bool hasZAxis(int machineKind) { return machineKind >= 1 && machineKind <= 5; }
bool subtractsAxisOffset(int machineKind) { return machineKind >= 3 && machineKind <= 5; }

// The texts one piece marks, decided before anything is written (the log entry comes first).
struct MarkedObject {
    int number;
    std::string line;    // the marked text (Windows-1252); the plot file path for graphics
    std::string symbol;  // barcodes and DataMatrix codes: the symbol's rows (the working text)
};

}  // namespace

PlotGeneration generatePlotFile(CTAMBRIXDoc& doc, const std::filesystem::path& plotFile,
                                const PlotOptions& options, const std::string& layoutPath) {
    PlotGeneration result;
    Notifier& notifier = doc.notifier();

    bool anyMarkable = false;
    for (int n = 1; n <= doc.objectCount; ++n) anyMarkable |= doc.object(n).doNotMark == 0;
    if (!anyMarkable) {
        notifier.message(kMsgNoObjects);
        result.noMarkableObject = true;
        return result;
    }

    // The year counter's number of this piece: one number per piece, on the disk before the plot
    // file exists, so no crash can hand it to a second piece.
    std::optional<std::uint32_t> yearNumber;
    auto sequentialNumber = [&]() -> std::optional<std::uint32_t> {
        if (yearNumber) return yearNumber;
        SequentialNumber number = options.takeSequentialNumber ? issueNextSequentialNumber() : readSequentialNumber();
        if (!number) {
            result.error = number.error;
            return std::nullopt;
        }
        yearNumber = options.takeSequentialNumber ? number.value : number.value + 1;
        if (options.takeSequentialNumber) result.sequentialNumber = yearNumber;
        return yearNumber;
    };

    // A DataMatrix code made "out of objects" carries the texts of objects that may not be marked
    // themselves; their texts are taken all the same, so the code holds what this piece carries.
    bool composesFromObjects = false;
    for (int n = 1; n <= doc.objectCount; ++n) {
        const LayoutObject& o = doc.object(n);
        composesFromObjects |= (o.kind == kKindDataMatrix || o.kind == kKindBarcode) && o.dataMatrixFromObjects &&
                               !o.doNotMark;
    }

    std::vector<std::optional<std::string>> texts(static_cast<std::size_t>(doc.objectCount) + 1);
    for (int n = 1; n <= doc.objectCount; ++n) {
        const LayoutObject& o = doc.object(n);
        const bool intoCode = composesFromObjects && o.insertIntoDataMatrix && isTextLike(o.kind);
        if (o.doNotMark && !intoCode) continue;
        std::string line;
        switch (o.kind) {
            case kKindFixedText:
            case kKindTextFileLine:
            case kKindImportedText: line = o.text; break;
            case kKindDateTime: line = expandDateFormat(o.text); break;
            case kKindCounter:
                line = counterText(o);
                if (!o.doNotMark && (o.counterValue >= o.counterEnd ||
                                     static_cast<std::uint64_t>(o.counterValue) +
                                             static_cast<std::uint32_t>(std::max(0, o.counterStep)) >
                                         o.counterEnd))
                    result.counterAtEnd = true;
                break;
            case kKindYearCounter: {
                auto number = sequentialNumber();
                if (!number) return result;  // never mark a number that is not recorded
                line = yearCounterText(*number);
                break;
            }
            case kKindContinuousText:
                line = readTextFileLine(o.sourceFile, o.lineFirst, o.tableColumn, notifier);
                if (!o.doNotMark && o.lineFirst >= o.lineLast) result.counterAtEnd = true;
                break;
            case kKindShift: line = currentShiftSymbol(); break;
            case kKindGraphic: line = o.graphicFile; break;
            default: break;
        }
        texts[static_cast<std::size_t>(n)] = std::move(line);
    }
    const auto textOf = [&](int m) { return texts[static_cast<std::size_t>(m)].value_or(std::string()); };

    std::vector<MarkedObject> marked;
    for (int n = 1; n <= doc.objectCount; ++n) {
        const LayoutObject& o = doc.object(n);
        if (o.doNotMark) continue;
        std::string line = textOf(n);
        std::string symbol;
        switch (o.kind) {
            case kKindFixedText:
                if (line.empty()) continue;
                break;
            case kKindDataMatrix:
            case kKindBarcode: {
                barcode::ObjectSymbol s = barcode::objectSymbol(doc, n, textOf);
                if (!s.note.empty()) result.notes.push_back("object " + std::to_string(n) + ": " + s.note);
                if (s.symbol.refused()) {
                    if (s.message) notifier.message(s.message);
                    continue;
                }
                line = s.loggedText;
                symbol = std::move(s.symbol.rows);
                break;
            }
            case kKindTextFileLine:
            case kKindDateTime:
            case kKindCounter:
            case kKindYearCounter:
            case kKindContinuousText:
            case kKindImportedText:
            case kKindShift:
            case kKindGraphic:
            case kKindStopPoint: break;
            default: continue;
        }
        marked.push_back({n, line, std::move(symbol)});
        if (o.kind != kKindStopPoint) result.marked.push_back({line, o.kind});
    }

    if (doc.createTextFile) {
        std::filesystem::path logPath = !options.logPath.empty() ? std::filesystem::path(options.logPath)
                                        : !layoutPath.empty()     ? markingLogPath(layoutPath)
                                                                  : std::filesystem::path();
        std::string logError;
        if (logPath.empty())
            result.notes.push_back("the layout has no file yet: no marking log entry was written");
        else if (!appendMarkingLog(logPath, formatMarkingLogEntry(layoutPath.empty() ? logPath.string() : layoutPath,
                                                                  clock().now(), result.marked),
                                   logError))
            result.notes.push_back(utf8ToCp1252(logError));
    }

    const int kind = doc.machineKind;
    const double axisOffset = subtractsAxisOffset(kind) ? doc.zSafetyClearance : 0.0;
    std::string plot;
    for (const MarkedObject& m : marked) {
        LayoutObject o = doc.object(m.number);
        o.z -= axisOffset;
        if (options.outlinesOnly) {
            if (!m.symbol.empty()) frameSymbol(o, m.symbol, doc);
            appendOutline(plot, o);
            continue;
        }
        if (hasZAxis(kind) && o.kind != kKindStopPoint) {
            appendCommand(plot, "PZ%lld;", plotUnits(o.z));
            appendCommand(plot, "TI%lld;", plotUnits(o.millingDepth));
        }
        if (isTextLike(o.kind)) {
            if (!m.line.empty() && !appendTextObject(plot, o, m.line, doc, options.headNotReady, notifier))
                result.failedObjects.push_back(m.number);
        } else if (o.kind == kKindGraphic) {
            // A plot file named without a folder is looked for beside the layout first.
            const std::filesystem::path graphic = pathFromCp1252(o.graphicFile);
            if (graphic.is_relative() && !layoutPath.empty()) {
                const auto besideLayout = std::filesystem::path(layoutPath).parent_path() / graphic;
                std::error_code ec;
                if (std::filesystem::exists(besideLayout, ec)) o.graphicFile = cp1252FromPath(besideLayout);
            }
            if (!writeGraphicToPlotFile(o, plot, options.headNotReady, notifier))
                result.failedObjects.push_back(m.number);
        } else if (o.kind == kKindDataMatrix) {
            barcode::appendDataMatrix(plot, o, m.symbol, dataMatrixOptions(doc), options.headNotReady);
        } else if (o.kind == kKindBarcode) {
            barcode::appendBarcode(plot, o, m.symbol, barcode::barWidthTableFor(o.barcodeType, o.barcodeWidthFactor),
                                   options.headNotReady);
        } else if (o.kind == kKindStopPoint) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "PW%.0f,%.0f;", o.x * plot::kPlotUnitsPerLayoutUnit,
                          o.y * plot::kPlotUnitsPerLayoutUnit);
            plot += buffer;
        }
    }

    // The whole-file passes run for the last piece of a counter too, so that it is placed and
    // cut like every piece before it.
    plot::PlotReadResult read = plot::readPlotText(plot);
    if (!read.error.empty()) {
        // An object placed, scaled or cut beyond what the machine can take: no piece from it.
        notifier.message(kMsgPlotValueOutOfRange, read.error, MessageIcon::Error);
        result.error = read.error;
        return result;
    }
    plot::PlotRecords records = std::move(read.records);
    if (doc.centerObjectsVertical) plot::centreVertically(records, doc.plateHeight);
    if (doc.rotateObjects) plot::rotateQuarterTurn(records);
    const plot::MachineKindValues values{plotUnits(doc.zSafetyPosition), plotUnits(doc.millingDepthPerStep),
                                         plotUnits(doc.zSafetyClearance)};
    records = plot::applyMachineKind(records, kind, values);

    WriteResult written = writeFileAtomically(plotFile, plot::writePlotText(records));
    if (!written) {
        notifier.message(kMsgNoAccessToPlotFile, cp1252FromPath(plotFile));
        result.error = written.error;
        return result;
    }
    result.written = true;
    return result;
}

std::string failedObjectsText(const PlotGeneration& generation) {
    std::string numbers;
    for (int n : generation.failedObjects) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    const bool one = generation.failedObjects.size() == 1;
    return (one ? "object " : "objects ") + numbers + " could not be written: the plot file lacks " +
           (one ? "it" : "them") + " and is not the piece the layout describes";
}

void advanceAfterMarkedPiece(CTAMBRIXDoc& doc) {
    for (int n = 1; n <= doc.objectCount; ++n) {
        LayoutObject& o = doc.object(n);
        if (o.doNotMark) continue;
        if (o.kind == kKindCounter) {
            const std::uint64_t next = static_cast<std::uint64_t>(o.counterValue) + static_cast<std::uint32_t>(std::max(0, o.counterStep));
            o.counterValue = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, std::numeric_limits<std::uint32_t>::max()));
        } else if (o.kind == kKindContinuousText && o.lineFirst < o.lineLast) {
            o.lineFirst += 1;
        }
    }
    doc.changed();
}

}  // namespace ferolin::output
