#pragma once
// Drawings (".dxf", ".dwg") into graphic objects: plotrend turns the drawing into a plot file on a
// worker thread, the plot file is parsed into plot records, and the records are written as the
// object's plot file in the "Grafik" folder of the data directory. Plain plot files are used as
// they are.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ferolin/layout/LayoutObject.h"
#include "ferolin/output/plotfile/PlotRecord.h"

namespace ferolin::output {

// One conversion, handed to the worker thread.
struct ConversionJob {
    std::string fontsFolder;       // all three empty in FerolinPro
    std::string defaultFont;
    std::string xrefFolder;
    std::filesystem::path source;  // the drawing
    int width = 100, height = 100; // output size before the size detection replaces it
    // Where plotrend's temporary plot file goes: empty for beside the source (FerolinPro); plotconv
    // gives a folder of its own, so a drawing in a read-only folder converts too.
    std::filesystem::path scratchFolder;
    // FerolinPro marks what it imports, so a drawing beyond what any machine can take is refused;
    // plotconv scales its result afterwards (to a height and width), so it takes the drawing as it
    // comes and its rebuild holds every value within 32 bits.
    bool refuseBeyondMachineRange = true;
    plot::PlotRecords records;     // the result
    bool converted = false;        // false: status texts say why
};

// The worker-thread body: the drawing through plotrend into a temporary plot file beside the
// source or in the scratch folder (its name with "2" appended), parsed into `job.records`, the temporary file deleted.
void convertDrawing(ConversionJob& job);

// The texts the conversion collects (Windows-1252, like every text of the layout core): status
// and error texts, and the phases. Cleared by `clearConversionTexts`.
std::string conversionStatusText();
std::string conversionPhaseText();
void clearConversionTexts();

// Runs `convertDrawing` on a worker thread at the lowest priority. A dialog polls it on its timer:
// `takeProgress` gives the percentage published since the last poll (or -1), `finished` tells
// when the thread has ended; `wait` joins it.
class DrawingConversion {
public:
    explicit DrawingConversion(ConversionJob job);
    ~DrawingConversion();
    DrawingConversion(const DrawingConversion&) = delete;
    DrawingConversion& operator=(const DrawingConversion&) = delete;

    int takeProgress();
    bool finished() const { return finished_.load(); }
    ConversionJob& wait();

private:
    ConversionJob job_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// "name.dxf" → "name.plt"; "name.dwg" → "name.dwg.plt" (only ".dxf" is taken off).
std::string graphicTargetName(const std::filesystem::path& chosen);
// Whether the chosen file is a drawing to convert (its lower-cased extension holds "dxf" or "dwg").
bool isDrawingFile(const std::filesystem::path& chosen);
// The folder "Grafik" in the data directory, created when missing.
std::filesystem::path graphicFolder();

// Sets the extent of a graphic object from its plot file (the largest X and Y of its "PA" points,
// at the object's size factor); false when the file cannot be read.
bool setGraphicExtent(LayoutObject& object);

// Whether a plot file chosen as a graphic can be taken: false with the reason in `error` when it
// cannot be read or holds a coordinate beyond the machine's range.
bool plotFileAcceptable(const std::filesystem::path& file, std::string& error);

// The import of "Graphic - Import" after the file dialog: a drawing is converted (waiting for the
// worker) and its records written into the "Grafik" folder; a plot file is taken as it is, unless
// `plotFileAcceptable` refuses it. Then the object's extent. False with a reason in `error` when
// nothing usable came out.
bool importGraphicFile(LayoutObject& object, const std::filesystem::path& chosen, std::string& error);

}  // namespace ferolin::output
