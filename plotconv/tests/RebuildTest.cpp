#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"
#include "plotconv/core/PlotMeasure.h"
#include "plotconv/core/Rebuild.h"

namespace plotconv {
namespace {

using test::records;
using test::text;

TEST(Rebuild, ResizeByFactorsTwoAndAHalfDoublesXAndHalvesY) {
    ViewSettings settings;
    settings.resize = true;
    settings.factorX = 2, settings.factorY = 0.5;
    const Rebuilt result = rebuild(records("PA10,40;PD;PA-30,80;PA0,0;PU;"), settings, 40);
    EXPECT_EQ(text(result.working), "PA20,20;PD;PA-60,40;PA0,0;PU;");
}

TEST(Rebuild, ResizeToHeightAndWidthInMillimetres) {
    ViewSettings settings;
    settings.resize = settings.resizeToSize = true;
    settings.widthMm = 50, settings.heightMm = 10;
    const Rebuilt result = rebuild(records("PA0,0;PD;PA100,100;PA200,0;PU;"), settings, 40);
    EXPECT_EQ(text(result.working), "PA0,0;PD;PA1000,400;PA2000,0;PU;");
    EXPECT_DOUBLE_EQ(result.extents.width, 50);
    EXPECT_DOUBLE_EQ(result.extents.height, 10);
}

TEST(Rebuild, OriginAndRotationTogetherStartTheTurnedDrawingAtZero) {
    ViewSettings settings;
    settings.rotate = true;
    settings.angleDegrees = 90;  // clockwise: (x, y) → (y, −x)
    settings.originAtZero = true;
    const Rebuilt result = rebuild(records("PA400,400;PD;PA800,400;PA800,600;PU;"), settings, 40);
    const ferolin::plot::PlotBox box = ferolin::plot::paBox(result.working);
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxX, 200);  // the 200 units of height became the width
    EXPECT_EQ(box.maxY, 400);
    EXPECT_DOUBLE_EQ(result.extents.xMin, 0);
    EXPECT_DOUBLE_EQ(result.extents.width, 5);  // 200 plot units at 40 per millimetre
    EXPECT_DOUBLE_EQ(result.extents.height, 10);
}

TEST(Rebuild, ExtentsAreMillimetresAtTheScaleFactor) {
    const Rebuilt result = rebuild(records("PA-80,40;PD;PA160,200;PU;"), ViewSettings{}, 80);
    EXPECT_DOUBLE_EQ(result.extents.xMin, -1);
    EXPECT_DOUBLE_EQ(result.extents.xMax, 2);
    EXPECT_DOUBLE_EQ(result.extents.yMin, 0.5);
    EXPECT_DOUBLE_EQ(result.extents.yMax, 2.5);
    EXPECT_DOUBLE_EQ(result.extents.width, 3);
    EXPECT_DOUBLE_EQ(result.extents.height, 2);
    // the view copy: moved right from below 0 (Y is not below) and scaled so that the longer side
    // is 1000
    EXPECT_EQ(text(result.view), "PA0,166;PD;PA1000,833;PU;");
}

TEST(Rebuild, MinimumVectorLengthDropsShortMovesButKeepsStrokeEnds) {
    struct Case {
        const char* input;
        double mm;
        const char* expected;
    } cases[] = {
        // a finely drawn line: the inner points closer than 1 mm (40 units) to the last kept go
        {"PA0,0;PD;PA10,0;PA20,0;PA45,0;PA50,0;PA60,0;PU;", 1, "PA0,0;PD;PA45,0;PA60,0;PU;"},
        // a short stroke and a dot stay: their last moves are their ends
        {"PA0,0;PD;PA5,0;PU;PA100,0;PD;PA100,0;PU;", 1, "PA0,0;PD;PA5,0;PU;PA100,0;PD;PA100,0;PU;"},
        // pen-up travel: only where the pen goes down matters
        {"PU;PA0,0;PA10,10;PA12,12;PD;PA100,100;PU;", 1, "PU;PA0,0;PA12,12;PD;PA100,100;PU;"},
        {"PA0,0;PD;PA10,0;PA20,0;PU;", 0.1, "PA0,0;PD;PA10,0;PA20,0;PU;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ViewSettings settings;
        settings.minimumVector = true;
        settings.minimumVectorMm = c.mm;
        EXPECT_EQ(text(rebuild(records(c.input), settings, 40).working), c.expected);
    }
}

TEST(Rebuild, OptimisationComesBeforeTheTransformsAndKeepsTheMarks) {
    ViewSettings settings;
    settings.optimiseFlags = 15;
    settings.reorderTravel = true;
    settings.resize = true;
    settings.factorX = settings.factorY = 2;
    const PlotRecords source =
        records("PU;PA-900,-900;PA0,0;PD;PA10,0;PU;PD;PA20,0;PU;PA20,0;PA20,0;");
    const Rebuilt result = rebuild(source, settings, 40);
    EXPECT_EQ(text(result.working), "PU;PA0,0;PD;PA20,0;PA40,0;PU;");
}

}  // namespace
}  // namespace plotconv
