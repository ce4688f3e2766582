/*
 * Produces SourceResult records from either kind of file. Plot files are parsed directly on the
 * calling thread. Drawings go through a DrawingConversion owned by DrawingOpen, which the caller
 * polls with finished and takeProgress before calling wait. Both paths refuse results that hold no
 * "PA" record, and only an accepted result has ok set. The conversion texts are cleared before
 * each conversion and split into lines after it.
 */
#include "plotconv/core/SourceFile.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ferolin/output/DrawingImport.h"
#include "ferolin/output/plotfile/PlotImport.h"
#include "support/Codepage.h"

namespace plotconv {
namespace {

bool hasMove(const PlotRecords& records) {
    return std::any_of(records.begin(), records.end(),
                       [](const auto& r) { return r.tag == ferolin::plot::PlotTag::PA; });
}

// The texts are appended one after another; each begins with one of these.
constexpr const char* kTextStarts[] = {"** Phase:", "Id: ", "Datei konnte", "Tempor\xE4re Datei"};

void splitTexts(const std::string& cp1252, std::vector<std::string>& lines) {
    std::size_t begin = 0;
    while (begin < cp1252.size()) {
        std::size_t next = std::string::npos;
        // Searching from begin + 1 keeps the marker at the current start from ending its own
        // piece; the earliest later marker ends it instead. When no marker is found, next stays
        // npos, substr takes the rest, and the loop ends.
        for (const char* start : kTextStarts) next = std::min(next, cp1252.find(start, begin + 1));
        // The split is made on the CP1252 bytes before conversion, because the markers are given
        // in that encoding.
        lines.push_back(ferolin::cp1252ToUtf8(cp1252.substr(begin, next - begin)));
        begin = next;
    }
}

}  // namespace

bool isDrawing(const std::filesystem::path& file) {
    return ferolin::output::isDrawingFile(file);
}

SourceResult openPlotFile(const std::filesystem::path& file) {
    SourceResult result;
    ferolin::plot::PlotImportResult parsed;
    std::string error;
    if (!ferolin::plot::parsePlotFile(file, parsed, error)) {
        result.error = error;
        return result;
    }
    // A coordinate beyond what any machine can take would overflow the rebuild's turns and moves,
    // as it would FerolinPro's passes: refused here as FerolinPro's import refuses it.
    if (!parsed.outOfRange.empty()) {
        result.error = file.string() + ": " + parsed.outOfRange;
        return result;
    }
    if (!hasMove(parsed.records)) {
        result.error = file.string() + ": holds no plot command (not a plot file?)";
        return result;
    }
    result.records = std::move(parsed.records);
    result.ok = true;
    return result;
}

std::vector<std::string> conversionStatusLines() {
    std::vector<std::string> lines;
    splitTexts(ferolin::output::conversionPhaseText(), lines);
    splitTexts(ferolin::output::conversionStatusText(), lines);
    return lines;
}

DrawingOpen::DrawingOpen(const std::filesystem::path& drawing, const ConversionSettings& settings)
    : drawing_(drawing) {
    std::string pattern = (std::filesystem::temp_directory_path() / "plotconv-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. If it fails, scratch_ stays empty, the job gets an
    // empty scratch folder, and the destructor removes nothing.
    if (mkdtemp(pattern.data()))
        scratch_ = pattern;
    // Clearing first makes the status lines read in wait belong to this conversion only.
    ferolin::output::clearConversionTexts();
    ferolin::output::ConversionJob job;
    job.fontsFolder = settings.fontsFolder;
    job.defaultFont = settings.defaultFont;
    job.xrefFolder = settings.xrefFolder;
    job.source = drawing;
    job.width = settings.pixelsX;
    job.height = settings.pixelsY;
    job.scratchFolder = scratch_;
    job.refuseBeyondMachineRange = false;
    conversion_ = std::make_unique<ferolin::output::DrawingConversion>(std::move(job));
}

DrawingOpen::~DrawingOpen() {
    conversion_.reset();  // joins the worker before its folder goes
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!scratch_.empty())
        std::filesystem::remove_all(scratch_, ec);
}

int DrawingOpen::takeProgress() {
    return conversion_->takeProgress();
}
bool DrawingOpen::finished() const {
    return conversion_->finished();
}

SourceResult DrawingOpen::wait() {
    ferolin::output::ConversionJob& job = conversion_->wait();
    SourceResult result;
    // The status lines are gathered before the checks, so a failed conversion still reports them.
    result.status = conversionStatusLines();
    if (!job.converted) {
        result.error = drawing_.string() + ": the drawing cannot be converted";
        return result;
    }
    if (!hasMove(job.records)) {
        result.error = drawing_.string() + ": the drawing holds nothing to mark";
        return result;
    }
    // The records are moved out here, which is why the result can be taken only once.
    result.records = std::move(job.records);
    result.ok = true;
    return result;
}

SourceResult openSource(const std::filesystem::path& file, const ConversionSettings& settings,
                        const std::function<void(int percent)>& progress) {
    if (!isDrawing(file))
        return openPlotFile(file);
    DrawingOpen open(file, settings);
    while (!open.finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (const int percent = open.takeProgress(); percent >= 0 && progress)
            progress(percent);
    }
    // One more take after the worker ends passes on a percentage published between the last poll
    // and the end.
    if (const int percent = open.takeProgress(); percent >= 0 && progress)
        progress(percent);
    return open.wait();
}

}  // namespace plotconv
