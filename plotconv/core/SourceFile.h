#pragma once
// Opening a file into the source records: plot files (".plt", ".hgl", and any other name that is
// not a drawing) through the import parser, drawings (".dxf", ".dwg") through plotrend with the
// same calls, callbacks and status texts as FerolinPro's graphic import, on a worker thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace ferolin::output {
class DrawingConversion;
}

namespace plotconv {

using ferolin::plot::PlotRecords;

// Dialog 148 "Datei konvertieren".
struct ConversionSettings {
    std::string fontsFolder;  // 1028 "Font-Verzeichnis (*.shx):"
    std::string defaultFont;  // 1029 "Standard-Font (*.shx):"
    std::string xrefFolder;   // 1030 "XREFS-Verzeichnis:"
    int pixelsX = 100;        // 1034 "X-Richtung"
    int pixelsY = 100;        // 1035 "Y-Richtung"
};
inline constexpr int kMinPixels = 100, kMaxPixels = 10000;

struct SourceResult {
    bool ok = false;
    PlotRecords records;
    std::string error;  // why nothing can be used (UTF-8)
    std::vector<std::string>
        status;  // the status and phase texts of a drawing, one per line (UTF-8)
};

// Whether the file is a drawing for plotrend (its extension holds "dxf" or "dwg", as in
// FerolinPro).
bool isDrawing(const std::filesystem::path& file);

// A plot file into records. Refused: a file that cannot be read, and one that holds no move at all
// (nothing that the parser took for a plot command, such as a binary file).
SourceResult openPlotFile(const std::filesystem::path& file);

// The status texts of the conversion, split into the lines they were appended as (UTF-8).
std::vector<std::string> conversionStatusLines();

// A drawing converted on a worker thread at the lowest priority, into a private scratch folder
// (removed again), polled by the caller's timer.
class DrawingOpen {
public:
    DrawingOpen(const std::filesystem::path& drawing, const ConversionSettings& settings);
    ~DrawingOpen();
    DrawingOpen(const DrawingOpen&) = delete;
    DrawingOpen& operator=(const DrawingOpen&) = delete;

    int takeProgress();     // the percentage published since the last call, or −1
    bool finished() const;  // the worker has ended
    SourceResult wait();    // joins the worker; the result (once)

private:
    std::filesystem::path scratch_;
    std::filesystem::path drawing_;
    std::unique_ptr<ferolin::output::DrawingConversion> conversion_;
};

// Either kind, waiting for a drawing; `progress` is called with each percentage published.
SourceResult openSource(const std::filesystem::path& file, const ConversionSettings& settings,
                        const std::function<void(int percent)>& progress = {});

}  // namespace plotconv
