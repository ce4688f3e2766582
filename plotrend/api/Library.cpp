#include "plotrend/api/Library.h"

#include "plotrend/api/PlotrendException.h"
#include "plotrend/db/DwgImport.h"
#include "plotrend/db/DxfReader.h"
#include "plotrend/db/Geometry.h"
#include "plotrend/db/Xref.h"
#include "support/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotrend::api {

namespace {
void noError(int, const char*, const char*, const char*) {}
void noProgress(int) {}
void noPhase(int) {}
int noAbort() { return 0; }

constexpr double kMillimetresPerInch = 25.4;
constexpr double kInchesPerMillimetre = 0.03937007874015748;

int roundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }
}  // namespace

LibraryState::LibraryState()
    : errorCallback(noError), progressCallback(noProgress), phaseCallback(noPhase), abortCallback(noAbort)
{
    host.setReporter([](int code, const std::string& text) { reportError(code, text); });
}

LibraryState& state()
{
    static LibraryState instance;
    return instance;
}

void reportError(int code, const std::string& text1, const std::string& text2, const std::string& text3)
{
    state().errorCallback(code, text1.c_str(), text2.c_str(), text3.c_str());
}

void ProgressTracker::begin(int newPhase)
{
    total = -1;
    current = 0;
    last = -1;
    phase = newPhase;
    state().phaseCallback(newPhase);
    compute();
}

void ProgressTracker::compute()
{
    if (!(current > 0 && current <= total))
        return;
    const int p = current * 100 / total;
    const double k = 0.95 / std::max(1, pageCount);
    double percent = 0;
    if (phase == PHASE_LOADING)
        percent = p * 0.05;
    else if (phase == PHASE_DIRECT_VECTORIZATION)
        percent = (pageIndex * 100 + p * 0.95) * k + 5;
    const int value = static_cast<int>(percent);
    if (value != last) {
        last = value;
        state().progressCallback(value);
    }
}

void pollAbort()
{
    if (state().abortCallback() != 0) {
        state().status = ERR_ABORT;
        throw PlotrendException(ERR_ABORT);
    }
}

// ---- opening ----------------------------------------------------------------------------------

namespace {

// When model space is active and the viewport table holds more than one "*ACTIVE" record, they
// are replaced by one new record zoomed to the extents of model space.
void cleanUpActiveViewports(db::Database& drawing, db::TextRenderer* fonts)
{
    if (drawing.header.tileMode == 0)
        return;
    auto isActive = [](const db::ViewportRecord& vp) { return db::upperCase(vp.name) == "*ACTIVE"; };
    if (std::count_if(drawing.viewports.begin(), drawing.viewports.end(), isActive) <= 1)
        return;
    drawing.viewports.erase(std::remove_if(drawing.viewports.begin(), drawing.viewports.end(), isActive),
                            drawing.viewports.end());
    db::ViewportRecord fresh;
    fresh.name = "*ACTIVE";
    const db::Box box = db::blockExtents(drawing, drawing.modelSpace(), {}, fonts);
    if (!box.empty()) {
        fresh.viewCenter = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, 0};
        fresh.viewHeight = std::max(box.height(), 1e-9);
        fresh.aspectRatio = box.height() > 0 ? box.width() / box.height() : 1;
    }
    drawing.viewports.push_back(fresh);
}

void buildLayoutList(LibraryState& s)
{
    s.layouts.clear();
    const db::Database& drawing = *s.drawing;
    const db::Layout* model = nullptr;
    for (const db::Layout& layout : drawing.layouts)
        if (drawing.isModelLayout(layout)) {
            model = &layout;
            break;
        }
    s.layouts.push_back(model);
    for (const db::Layout& layout : drawing.layouts) {
        if (&layout == model || drawing.isModelLayout(layout))
            continue;
        const db::Block* block = drawing.findBlock(layout.blockName);
        if (block && !block->entities.empty())
            s.layouts.push_back(&layout);
    }
}

// The repairs of a damaged file and the kinds of entity left out, as warnings: the drawing is
// open, but the user should know that its plot may miss something.
void reportReading(const db::ReadReport& report)
{
    constexpr std::size_t kMostNotes = 20;  // a badly damaged drawing has thousands
    for (std::size_t i = 0; i < report.diagnostics.size() && i < kMostNotes; ++i)
        reportError(kWarning, report.diagnostics[i]);
    if (report.diagnostics.size() > kMostNotes)
        reportError(kWarning, std::to_string(report.diagnostics.size() - kMostNotes) + " more notes of the reader");
    for (const auto& [type, count] : report.skippedEntities)
        reportError(kWarning, "not drawn: " + std::to_string(count) + " " + type + " (" + db::whyNotDrawn(type) + ")");
}

}  // namespace

void closeDrawing()
{
    LibraryState& s = state();
    s.readReport = {};
    s.layouts.clear();
    s.fonts.reset();
    s.drawing.reset();
}

bool openDrawing(const std::string& file)
{
    LibraryState& s = state();
    s.status = 0;
    s.host.resetPasswordCursor();
    closeDrawing();
    s.progress.begin(PHASE_LOADING);
    try {
        std::string bytes;
        std::string error;
        if (!ferolin::readWholeFile(file, bytes, &error)) {
            reportError(ERR_UNABLE_TO_OPEN_INPUT_FILE, file);
            return false;
        }
        pollAbort();
        db::ReadOptions options;
        options.abort = [] {
            pollAbort();
            return false;
        };
        options.progress = [](double fraction) {
            ProgressTracker& progress = state().progress;
            progress.total = 100;
            progress.current = std::clamp(static_cast<int>(fraction * 100), 0, 100);
            progress.compute();
        };
        // DXF or DWG, told apart by the file's first bytes rather than by its extension.
        auto drawing =
            std::make_unique<db::Database>(db::readDrawing(bytes, file, &s.host, false, options, &s.readReport));
        bytes.clear();
        reportReading(s.readReport);
        db::resolveXrefs(*drawing, s.host, options);
        s.fonts = std::make_unique<db::FontService>(s.host, file);
        s.fonts->setCodePage(drawing->header.codePage);
        cleanUpActiveViewports(*drawing, s.fonts.get());
        if (s.recalculateTextWidth)
            db::recalculateTextAlignment(*drawing, s.fonts.get());
        s.drawing = std::move(drawing);
        buildLayoutList(s);
        return true;
    } catch (const PlotrendException& e) {
        reportError(e.code(), e.text1(), e.text2(), e.text3());
    } catch (const db::PasswordMissingError& e) {
        reportError(ERR_FILE_AC2004_IS_ENCRYPTED, e.fileName);
    } catch (const db::PasswordRefusedError&) {
        // The host has reported 2001 already; the open fails with error 0 alone.
    } catch (const db::DatabaseError& e) {
        // The reader's description tells the user what is wrong with the file.
        reportError(ERR_INTERNAL, e.what());
    } catch (const std::bad_alloc&) {
        reportError(ERR_OUT_OF_MEMORY);
    }
    closeDrawing();
    reportError(ERR_UNABLE_TO_OPEN_INPUT_FILE, file);
    return false;
}

// ---- layouts ----------------------------------------------------------------------------------

const db::Layout* layoutAt(int index)
{
    LibraryState& s = state();
    if (!s.drawing)
        return nullptr;
    if (index == LAYOUT_CURRENT_)
        return s.drawing->currentLayout();
    if (index < 0 || static_cast<std::size_t>(index) >= s.layouts.size())
        return nullptr;
    return s.layouts[static_cast<std::size_t>(index)];
}

namespace {

void copyName(char (&target)[256], const std::string& name)
{
    // at most 255 bytes, never ending inside a UTF-8 sequence
    std::size_t length = std::min<std::size_t>(name.size(), 255);
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(target, name.data(), length);
    std::memset(target + length, 0, sizeof target - length);
}

// The field of the layout's view as last saved: the "*ACTIVE" viewport of model space, or the
// paper-space viewport (id 1) of a paper layout.
void lastSavedField(const db::Database& drawing, const db::Layout& layout, double& width, double& height)
{
    width = height = 0;
    if (drawing.isModelLayout(layout)) {
        for (const db::ViewportRecord& vp : drawing.viewports)
            if (db::upperCase(vp.name) == "*ACTIVE") {
                height = vp.viewHeight;
                width = vp.viewHeight * vp.aspectRatio;
                return;
            }
        return;
    }
    const db::Block* block = drawing.findBlock(layout.blockName);
    if (!block)
        return;
    for (const db::Entity& e : block->entities)
        if (auto* vp = std::get_if<db::ViewportData>(&e.data); vp && vp->id == 1) {
            height = vp->viewHeight;
            width = vp->height > 0 ? vp->viewHeight * vp->width / vp->height : 0;
            return;
        }
}

}  // namespace

bool fillLayoutInfo(PLOTREND_LAYOUT_INFO* info, int index, int flags)
{
    LibraryState& s = state();
    if (!info || !s.drawing || index < LAYOUT_CURRENT_)
        return false;
    const db::Layout* layout = layoutAt(index);
    if (!layout)
        return false;
    const db::Database& drawing = *s.drawing;
    std::memset(info, 0, sizeof *info);
    copyName(info->name, layout->name);
    const bool model = drawing.isModelLayout(*layout);
    info->type = model ? LAYOUT_MODEL_SPACE_ : LAYOUT_PAPER_SPACE_;
    info->id = index;
    const db::PlotSettings& plot = layout->plot;
    info->paperwidth = plot.paperWidth;
    info->paperheight = plot.paperHeight;
    info->leftmargin = plot.leftMargin;
    info->bottommargin = plot.bottomMargin;
    info->rightmargin = plot.rightMargin;
    info->topmargin = plot.topMargin;
    // A sheet without width or height, a negative margin, or margins that eat the whole sheet
    // cannot be plotted on.
    info->validPlotSettings = plot.paperWidth > 0 && plot.paperHeight > 0 && plot.leftMargin >= 0 &&
                                      plot.rightMargin >= 0 && plot.topMargin >= 0 && plot.bottomMargin >= 0 &&
                                      plot.leftMargin + plot.rightMargin < plot.paperWidth &&
                                      plot.topMargin + plot.bottomMargin < plot.paperHeight
                                  ? 1
                                  : 0;
    info->plotpaperunits = plot.paperUnits;
    info->rotation = plot.rotation;
    // Model space keeps its limits and extents in the drawing header.
    const db::Vec3 limMin = model ? drawing.header.limMin : layout->limMin;
    const db::Vec3 limMax = model ? drawing.header.limMax : layout->limMax;
    const db::Vec3 extMin = model ? drawing.header.extMin : layout->extMin;
    const db::Vec3 extMax = model ? drawing.header.extMax : layout->extMax;
    info->limmin[0] = limMin.x;
    info->limmin[1] = limMin.y;
    info->limmax[0] = limMax.x;
    info->limmax[1] = limMax.y;
    info->extmin[0] = extMin.x;
    info->extmin[1] = extMin.y;
    info->extmin[2] = extMin.z;
    info->extmax[0] = extMax.x;
    info->extmax[1] = extMax.y;
    info->extmax[2] = extMax.z;
    info->windowmin[0] = plot.windowMinX;
    info->windowmin[1] = plot.windowMinY;
    info->windowmax[0] = plot.windowMaxX;
    info->windowmax[1] = plot.windowMaxY;
    if (flags & LAYOUT_CALC_FLAG_EXTENTS_) {
        const db::Box box = db::layoutExtents(drawing, *layout, s.fonts.get());
        info->extentsWidth = box.width();
        info->extentsHeight = box.height();
        if (model) {
            info->validPlotSettings = 0;
            info->paperwidth = info->paperheight = 0;
            info->leftmargin = info->bottommargin = info->rightmargin = info->topmargin = 0;
        }
    }
    if (flags & LAYOUT_CALC_FLAG_LAST_SAVED_) {
        double width = 0, height = 0;
        lastSavedField(drawing, *layout, width, height);
        info->windowWidth = width;
        info->windowHeight = height;
    }
    return true;
}

// ---- sizes ------------------------------------------------------------------------------------

void normaliseUnits(PLOTREND_PARAMS& p)
{
    int* fields[] = {&p.width, &p.height, &p.marginLeft, &p.marginTop, &p.marginRight, &p.marginBottom};
    for (int* field : fields) {
        double mm = 0;
        switch (p.units) {
        case PARAMS_UNITS_PIXELS: mm = p.dpiResolution > 0 ? *field / p.dpiResolution * kMillimetresPerInch : 0; break;
        case PARAMS_UNITS_MM: mm = *field; break;
        case PARAMS_UNITS_CM: mm = *field * 10.0; break;
        case PARAMS_UNITS_INCH: mm = *field * kMillimetresPerInch; break;
        default: mm = 0; break;
        }
        *field = roundHalfUp(mm * p.dpiResolution * kInchesPerMillimetre);
    }
    p.units = PARAMS_UNITS_PIXELS;
}

void detectSize(PLOTREND_PARAMS& p, int layout, AutoSizeDetectInfo options)
{
    const int widthBefore = p.width, heightBefore = p.height;
    int flags = LAYOUT_CALC_FLAG_NONE_;
    if (options.measure)
        flags = p.zoommode == ZOOM_EXTENTS ? LAYOUT_CALC_FLAG_EXTENTS_ : p.zoommode == ZOOM_LASTSAVED ? LAYOUT_CALC_FLAG_LAST_SAVED_ : 0;
    PLOTREND_LAYOUT_INFO info;
    if (!fillLayoutInfo(&info, layout, flags))
        return;
    auto pixels = [&](double mm) { return roundHalfUp(mm * p.dpiResolution * kInchesPerMillimetre); };
    const bool paperUsed = options.usePaper && info.validPlotSettings;
    if (paperUsed) {
        p.width = pixels(info.paperwidth);
        p.height = pixels(info.paperheight);
        p.marginLeft = pixels(info.leftmargin);
        p.marginTop = pixels(info.topmargin);
        p.marginRight = pixels(info.rightmargin);
        p.marginBottom = pixels(info.bottommargin);
        p.rotation = info.rotation;
    }
    if (options.applyRotation) {
        const int l = p.marginLeft, t = p.marginTop, r = p.marginRight, b = p.marginBottom;
        switch (p.rotation) {
        case ROTATION_90:
            std::swap(p.width, p.height);
            p.marginLeft = b; p.marginTop = l; p.marginRight = t; p.marginBottom = r;
            break;
        case ROTATION_180:
            p.marginLeft = r; p.marginRight = l; p.marginTop = b; p.marginBottom = t;
            break;
        case ROTATION_270:
            std::swap(p.width, p.height);
            p.marginLeft = t; p.marginTop = r; p.marginRight = b; p.marginBottom = l;
            break;
        default:
            break;
        }
        p.rotation = ROTATION_0;
    }
    if (!paperUsed && options.measure) {
        double width = 0, height = 0;
        if (p.zoommode == ZOOM_EXTENTS) {
            width = info.extentsWidth;
            height = info.extentsHeight;
        } else if (p.zoommode == ZOOM_LIMITS) {
            width = info.limmax[0] - info.limmin[0];
            height = info.limmax[1] - info.limmin[1];
        } else if (p.zoommode == ZOOM_LASTSAVED) {
            width = info.windowWidth;
            height = info.windowHeight;
        }
        p.width = pixels(width);
        p.height = pixels(height);
    }
    if (options.shrink && (options.usePaper || options.measure)) {
        // halve together until the page fits what the record held before; never below one
        while ((p.width > widthBefore || p.height > heightBefore) && (p.width > 0 || p.height > 0)) {
            p.width /= 2;
            p.height /= 2;
        }
    }
}

}  // namespace plotrend::api
