#include "ferolin/output/GraphicWriter.h"

#include <cmath>
#include <cstdio>

#include "ferolin/output/plotfile/PlotImport.h"
#include "ferolin/output/plotfile/PlotTransforms.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"
#include "support/Codepage.h"

namespace ferolin::output {
namespace {

using plot::PlotRecords;
using plot::PlotTag;

void appendMove(std::string& out, double x, double y) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "PA%.0f,%.0f;", x, y);
    out += buffer;
}

}  // namespace

bool writeGraphicToPlotFile(const LayoutObject& object, std::string& plot, bool headNotReady, Notifier& notifier) {
    plot::PlotImportResult parsed;
    std::string error;
    if (!plot::parsePlotFile(pathFromCp1252(object.graphicFile), parsed, error)) {
        notifier.message(kMsgNoAccessToPlotFile, object.graphicFile);
        return false;
    }
    PlotRecords& records = parsed.records;
    if (!records.empty() && records.front().tag == PlotTag::PU) records.erase(records.begin());  // the parser's start state
    if (object.direction == kDirectionFreeAngle && !parsed.faultyNumber) {
        // turned in memory: the object's own plot file is never rewritten, so marking a piece
        // twice does not turn the graphic twice
        plot::rotatePoints(records, object.freeAngle);
        plot::moveBoxToOrigin(records);
    }

    double xMax = 0, yMax = 0;
    for (const auto& r : records) {
        if (r.tag != PlotTag::PA) continue;
        xMax = std::max<double>(xMax, r.x);
        yMax = std::max<double>(yMax, r.y);
    }

    plot += "PU;";
    appendMove(plot, object.x * plot::kPlotUnitsPerLayoutUnit, object.y * plot::kPlotUnitsPerLayoutUnit);
    if (parsed.faultyNumber) {
        notifier.message(kMsgInvalidPlotFormat, parsed.outOfRange.empty() ? std::string() : ": " + parsed.outOfRange);
        return true;
    }

    const double scale = plot::kMillimetresPerPlotUnit * object.sizeFactor / 100.0;
    for (const auto& r : records) {
        switch (r.tag) {
            case PlotTag::PA: {
                double x = r.x, y = r.y;
                switch (object.direction) {
                    case kDirectionHorizontalRotated: x = xMax - x; y = yMax - y; break;
                    case kDirectionVerticalBottomUp: { const double ox = x; x = yMax - y; y = ox; break; }
                    case kDirectionVerticalTopDown: { const double ox = x; x = y; y = xMax - ox; break; }
                    default: break;
                }
                appendMove(plot, (x * scale + object.x / 10.0) * 40.0, (y * scale + object.y / 10.0) * 40.0);
                break;
            }
            case PlotTag::PU: plot += "PU;"; break;
            case PlotTag::PD: plot += headNotReady ? "PU;" : "PD;"; break;
            default: break;
        }
    }
    return true;
}

}  // namespace ferolin::output
