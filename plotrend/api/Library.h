#pragma once
// The process-wide state behind the C interface: one open drawing with its layout and layer
// lists, the host services, the callbacks, the status word and the progress tracker.
#include "plotrend/db/Database.h"
#include "plotrend/db/DxfReader.h"
#include "plotrend/db/Fonts.h"
#include "plotrend/db/HostServices.h"
#include "plotrend/plotrend.h"

#include <memory>
#include <string>
#include <vector>

namespace plotrend::api {

struct ProgressTracker {
    int total = -1;      // steps of the current phase, -1 unknown
    int current = 0;
    int phase = 0;       // PHASE_*
    int pageCount = 1;
    int pageIndex = 0;
    int last = -1;       // last percentage reported, -1 none yet
    // The percentage of the whole job; nothing is reported unless 0 < current <= total.
    void compute();
    void begin(int newPhase);
};

struct LibraryState {
    std::unique_ptr<db::Database> drawing;
    std::unique_ptr<db::FontService> fonts;  // the fonts of the open drawing
    // Layout list: index 0 the model layout, then the paper layouts that hold an entity, in the
    // order of the layout dictionary. Null marks an empty entry (a drawing without a model layout).
    std::vector<const db::Layout*> layouts;
    // What the reader left out of the open drawing (kinds it cannot draw) and what it repaired.
    db::ReadReport readReport;
    db::HostServices host;
    PLOTREND_ERROR_CALLBACK errorCallback;
    PLOTREND_PROGRESS_CALLBACK progressCallback;
    PLOTREND_PHASE_CALLBACK phaseCallback;
    PLOTREND_ABORT_CALLBACK abortCallback;
    int status = 0;  // 0 normal, 103 abort requested
    bool recalculateTextWidth = false;
    std::string imageInfo[4];
    PLOTREND_STAMP stamp{};
    std::string stampStrings[4];  // text, font, drawing file, image file
    ProgressTracker progress;

    LibraryState();
};

LibraryState& state();

// The code of a warning through the error callback: the work goes on (callers treat it as a
// notice, like the corrections of output options).
constexpr int kWarning = 200;

// Calls the error callback (null texts become empty strings).
void reportError(int code, const std::string& text1 = {}, const std::string& text2 = {}, const std::string& text3 = {});

// plotrendOpen's work; false after reporting the failure.
bool openDrawing(const std::string& file);
void closeDrawing();

// plotrendGetLayoutInfo's work.
bool fillLayoutInfo(PLOTREND_LAYOUT_INFO* info, int index, int flags);
// The layout of a layout index (or LAYOUT_CURRENT_); null when there is none.
const db::Layout* layoutAt(int index);
// Size detection on a parameter record, in place.
void detectSize(PLOTREND_PARAMS& params, int layout, AutoSizeDetectInfo options);
// Unit normalisation of the six size fields to pixels.
void normaliseUnits(PLOTREND_PARAMS& params);

// Polls the abort callback; on a non-zero answer sets the status word and throws error 103.
void pollAbort();

}  // namespace plotrend::api
