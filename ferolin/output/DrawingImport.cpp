#include "ferolin/output/DrawingImport.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "ferolin/output/plotfile/PlotImport.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"
#include "plotrend/plotrend.h"
#include "support/Codepage.h"
#include "support/DataDirectory.h"

namespace ferolin::output {

namespace {

// plotrend's callbacks carry no context: the texts and the progress value are program-wide, as the
// dialog that shows them is. The worker writes them, the dialog's timer reads them.
std::mutex textsMutex;
std::string statusText;
std::string phaseText;
std::atomic<int> publishedProgress{-1};

void appendStatus(const std::string& utf8)
{
    std::lock_guard lock(textsMutex);
    statusText += utf8ToCp1252(utf8);
}

void appendPhase(const std::string& utf8)
{
    std::lock_guard lock(textsMutex);
    phaseText += utf8ToCp1252(utf8);
}

void onError(int id, const char* s1, const char* s2, const char* s3)
{
    char line[1024];
    std::snprintf(line, sizeof line, "Id: %d, s1: %s, s2: %s, s3: %s", id, s1 ? s1 : "", s2 ? s2 : "", s3 ? s3 : "");
    std::lock_guard lock(textsMutex);
    statusText += line;  // plotrend's texts are already in the system code page
}

void onPhase(int phase)
{
    switch (phase) {
    case 0: appendPhase("** Phase: loading"); break;
    case 1: appendPhase("** Phase: Vektorisierung"); break;
    case 2: appendPhase("** Phase: Rasterization"); break;
    case 3: appendPhase("** Phase: direkte Vektorisierung"); break;
    default: appendPhase("** Phase: Unbekannt?"); break;
    }
}

void onProgress(int percent) { publishedProgress.store(static_cast<std::int16_t>(percent)); }

// Errors arrive only through the callback; a conversion failed when one that is not a warning
// or a notice came.
std::atomic<bool> conversionFailed{false};
void onErrorTracked(int id, const char* s1, const char* s2, const char* s3)
{
    const bool notice = id == ERR_UNABLE_TO_OPEN_FONT_FILE || id == ERR_UNABLE_TO_OPEN_XREF_FILE || id == 200 ||
                        (id >= 1000 && id < 2000);
    if (!notice)
        conversionFailed.store(true);
    onError(id, s1, s2, s3);
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string conversionStatusText()
{
    std::lock_guard lock(textsMutex);
    return statusText;
}

std::string conversionPhaseText()
{
    std::lock_guard lock(textsMutex);
    return phaseText;
}

void clearConversionTexts()
{
    std::lock_guard lock(textsMutex);
    statusText.clear();
    phaseText.clear();
}

void convertDrawing(ConversionJob& job)
{
    // plotrend keeps one process-wide state: conversions take turns
    static std::mutex plotrendInUse;
    std::lock_guard turn(plotrendInUse);
    job.records.clear();
    job.converted = false;
    plotrendSetFontsPath(job.fontsFolder.c_str());
    plotrendSetDefaultFont(job.defaultFont.c_str());
    plotrendSetRecalculateTextWidth(0);
    plotrendSetXrefPath(job.xrefFolder.c_str());
    plotrendSetErrorCallback(onErrorTracked);
    plotrendSetPhaseCallback(onPhase);
    plotrendSetProgressCallback(onProgress);
    plotrendInit();  // the callers pass 0 and 1, which the library ignores
    const std::string source = job.source.string();
    if (!plotrendOpen(source.c_str())) {
        appendStatus("Datei konnte nicht geöffnet werden !");
        return;
    }
    PLOTREND_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    plotrendSetDefaultParams(&params);
    params.autoSizeDetectFromInputFile = 1;
    params.outputFormat = FORMAT_HPGL;
    params.width = job.width;
    params.height = job.height;
    params.colormode = COLORMODE_RGB;
    params.colorDepth = COLORDEPTH_24;
    params.bgcolor = {100, 100, 100};
    params.zoommode = ZOOM_EXTENTS;
    const std::string output =
        (job.scratchFolder.empty() ? source : (job.scratchFolder / job.source.filename()).string()) + "2";
    conversionFailed.store(false);
    plotrendConvertLayout(output.c_str(), &params, LAYOUT_CURRENT_, 1);
    std::error_code ec;
    // plotrendConvertLayout answers 1 either way; a failure shows in the error callback and in the
    // missing output file
    if (conversionFailed.load() || !std::filesystem::exists(output, ec)) {
        plotrendClose();
        appendStatus("Datei konnte nicht umgewandelt werden!");
        return;
    }
    plotrendClose();
    appendPhase("** Phase: In PLT-Datei speichern");
    plot::PlotImportResult parsed;
    std::string error;
    if (!plot::parsePlotFile(output, parsed, error)) {
        appendStatus("Datei konnte nicht umgewandelt werden!");
    } else if (!parsed.outOfRange.empty() && job.refuseBeyondMachineRange) {
        // a drawing whose extents lie beyond what any machine can take
        appendStatus("Datei konnte nicht umgewandelt werden!");
        appendStatus(parsed.outOfRange);
    } else {
        // plotrend writes four decimals, which the import counts as long numbers; the records
        // themselves are whole plot units and sound
        job.records = std::move(parsed.records);
        job.converted = true;
    }
    if (!std::filesystem::remove(output, ec) || ec)
        appendStatus("Temporäre Datei konnte nicht gelöscht werden");
}

DrawingConversion::DrawingConversion(ConversionJob job) : job_(std::move(job))
{
    publishedProgress.store(-1);
    thread_ = std::thread([this] {
        // the lowest priority: the conversion must not slow the user's window
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        convertDrawing(job_);
        finished_.store(true);
    });
}

DrawingConversion::~DrawingConversion()
{
    if (thread_.joinable())
        thread_.join();
}

int DrawingConversion::takeProgress() { return publishedProgress.exchange(-1); }

ConversionJob& DrawingConversion::wait()
{
    if (thread_.joinable())
        thread_.join();
    return job_;
}

std::string graphicTargetName(const std::filesystem::path& chosen)
{
    std::string name = chosen.filename().string();
    if (name.size() >= 4 && lowerCase(name.substr(name.size() - 4)) == ".dxf")
        name.erase(name.size() - 4);
    return name + ".plt";
}

bool isDrawingFile(const std::filesystem::path& chosen)
{
    const std::string extension = lowerCase(chosen.extension().string());
    return extension.find("dxf") != std::string::npos || extension.find("dwg") != std::string::npos;
}

std::filesystem::path graphicFolder()
{
    const std::filesystem::path folder = dataDirectory() / "Grafik";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

bool setGraphicExtent(LayoutObject& object)
{
    plot::PlotImportResult parsed;
    std::string error;
    if (!plot::parsePlotFile(pathFromCp1252(object.graphicFile), parsed, error))
        return false;
    // the graphic is placed from 0,0 up to its largest point; plot units are 1/40 mm
    std::int32_t maxX = 0, maxY = 0;
    for (const plot::PlotRecord& r : parsed.records)
        if (r.tag == plot::PlotTag::PA) {
            maxX = std::max(maxX, r.x);
            maxY = std::max(maxY, r.y);
        }
    object.baseWidth = static_cast<std::int32_t>(std::lround(maxX / 4.0));
    object.baseHeight = static_cast<std::int32_t>(std::lround(maxY / 4.0));
    applySizeFactor(object, object.sizeFactor);
    return true;
}

bool plotFileAcceptable(const std::filesystem::path& file, std::string& error)
{
    plot::PlotImportResult parsed;
    if (!plot::parsePlotFile(file, parsed, error))
        return false;
    if (!parsed.outOfRange.empty()) {
        error = file.string() + ": " + parsed.outOfRange;
        return false;
    }
    return true;
}

bool importGraphicFile(LayoutObject& object, const std::filesystem::path& chosen, std::string& error)
{
    if (isDrawingFile(chosen)) {
        ConversionJob job;
        job.source = chosen;
        DrawingConversion conversion(std::move(job));
        ConversionJob& done = conversion.wait();
        const std::filesystem::path target = graphicFolder() / graphicTargetName(chosen);
        if (!plot::writeHpglFile(target, done.records, error))
            return false;
        object.graphicFile = cp1252FromPath(target);
        if (!done.converted) {
            error = conversionStatusText();
            setGraphicExtent(object);
            return false;
        }
    } else {
        if (!plotFileAcceptable(chosen, error))
            return false;
        object.graphicFile = cp1252FromPath(chosen);
    }
    if (!setGraphicExtent(object)) {
        error = "plot file cannot be read: " + object.graphicFile;
        return false;
    }
    return true;
}

}  // namespace ferolin::output
