#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "plotconv/core/Optimise.h"
#include "plotconv/core/PlotMeasure.h"
#include "plotconv/core/TravelOrder.h"

namespace plotconv {
namespace {

using test::records;
using test::text;

struct PassCase {
    unsigned flag;
    const char* input;
    const char* expected;
};

TEST(Optimise, EachPassRemovesWhatItsTitleSays) {
    const PassCase cases[] = {
        // 1: lifting and lowering the pen on the point just drawn joins the strokes
        {kRemovePenUpOnDrawnPoint, "PA0,0;PD;PA10,0;PU;PD;PA20,0;PU;",
         "PA0,0;PD;PA10,0;PA20,0;PU;"},
        {kRemovePenUpOnDrawnPoint, "PA0,0;PD;PA10,0;PU;PA10,0;PD;PA20,0;PU;",
         "PA0,0;PD;PA10,0;PA20,0;PU;"},
        {kRemovePenUpOnDrawnPoint, "PA0,0;PD;PA10,0;PU;PA11,0;PD;PA20,0;PU;",
         "PA0,0;PD;PA10,0;PU;PA11,0;PD;PA20,0;PU;"},
        {kRemovePenUpOnDrawnPoint, "PA0,0;PD;PA10,0;PU;PA10,0;",
         "PA0,0;PD;PA10,0;PU;PA10,0;"},  // no "PD;" follows
        // 2: pen commands that do not change the pen
        {kRemoveRepeatedPenCommands, "PU;PU;PA0,0;PD;PD;PA1,1;PD;PA2,2;PU;PU;",
         "PU;PA0,0;PD;PA1,1;PA2,2;PU;"},
        {kRemoveRepeatedPenCommands, "PD;PA1,1;PU;PD;", "PD;PA1,1;PU;PD;"},
        // 4: travel that leaves the box of what is marked
        {kRemovePenUpOutsideDrawing, "PU;PA-500,-500;PA0,0;PD;PA100,100;PU;PA900,900;",
         "PU;PA0,0;PD;PA100,100;PU;"},
        {kRemovePenUpOutsideDrawing, "PA0,0;PD;PA100,0;PU;PA50,50;PD;PA50,60;PU;",
         "PA0,0;PD;PA100,0;PU;PA50,50;PD;PA50,60;PU;"},
        {kRemovePenUpOutsideDrawing, "PU;PA-5,-5;PA9,9;",
         "PU;PA-5,-5;PA9,9;"},  // nothing marked: nothing to judge by
        {kRemovePenUpOutsideDrawing, "PU;PA400,400;PD;PU;PA0,0;PD;PA10,10;PU;",
         "PU;PA400,400;PD;PU;PA0,0;PD;PA10,10;PU;"},  // a dot is marked
        // 8: moves onto the point the pen stands on
        {kRemoveRepeatedCoordinates, "PA0,0;PA0,0;PD;PA0,0;PA5,5;PA5,5;PU;", "PA0,0;PD;PA5,5;PU;"},
        {kRemoveRepeatedCoordinates, "PA0,0;PU;PA5,5;PD;PA0,0;PU;", "PA0,0;PU;PA5,5;PD;PA0,0;PU;"},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.input);
        const PlotRecords before = records(c.input);
        const PlotRecords after = optimise(before, c.flag);
        EXPECT_EQ(text(after), c.expected);
        EXPECT_EQ(inkedSegments(after), inkedSegments(before));
    }
}

TEST(Optimise, TheInkedSegmentsMeasureSeesADroppedOrAddedMark) {
    // the measure every pass is judged by must itself notice a change of what is marked
    const PlotRecords drawing = records("PA0,0;PD;PA10,0;PA10,10;PU;PA20,20;PD;PU;");
    EXPECT_EQ(inkedSegments(drawing).size(), 3u);  // two lines and a dot
    EXPECT_NE(inkedSegments(records("PA0,0;PD;PA10,0;PU;PA10,10;PU;PA20,20;PD;PU;")),
              inkedSegments(drawing));
    EXPECT_NE(inkedSegments(records("PA0,0;PD;PA10,0;PA10,10;PU;PA20,20;")),
              inkedSegments(drawing));
    // a line drawn twice is the same set of segments, but not the same marked lines
    EXPECT_EQ(inkedSegments(records("PA0,0;PD;PA10,0;PA0,0;PU;")),
              inkedSegments(records("PA0,0;PD;PA10,0;PU;")));
    EXPECT_NE(markedLines(records("PA0,0;PD;PA10,0;PA0,0;PU;")),
              markedLines(records("PA0,0;PD;PA10,0;PU;")));
    // drawn backwards or lifted on the way, the same marks
    EXPECT_EQ(inkedSegments(records("PA20,20;PD;PU;PA10,10;PD;PA10,0;PU;PD;PA0,0;PU;")),
              inkedSegments(drawing));
}

// Random plot files on a small grid, so that points repeat and strokes touch, with depth changes
// among them: no pass, no combination of passes and not the travel reordering may change the
// inked segments or lose or repeat a marked line.
TEST(Optimise, NoPassChangesWhatIsMarkedOnRandomFiles) {
    std::mt19937 engine(18);
    auto random = [&](unsigned below) { return static_cast<int>(engine() % below); };
    for (int file = 0; file < 1500; ++file) {
        PlotRecords input{ferolin::plot::pu()};
        const int length = 5 + random(60);
        for (int i = 0; i < length; ++i) {
            const int kind = random(20);
            if (kind < 3)
                input.push_back(ferolin::plot::pd());
            else if (kind < 6)
                input.push_back(ferolin::plot::pu());
            else if (kind == 6)
                input.push_back(ferolin::plot::pz(-random(3)));  // a depth change, pen state kept
            else
                input.push_back(ferolin::plot::pa(random(5) * 10, random(5) * 10));
        }
        const auto ink = inkedSegments(input);
        const auto lines = markedLines(input);  // no line may be lost or drawn once more either
        for (unsigned flags = 0; flags <= kAllOptimiseFlags; ++flags) {
            const PlotRecords out = optimise(input, flags);
            ASSERT_EQ(inkedSegments(out), ink)
                << "flags " << flags << " on " << test::describe(input);
            ASSERT_EQ(markedLines(out), lines)
                << "flags " << flags << " on " << test::describe(input);
            ASSERT_LE(out.size(), input.size());
            const PlotRecords reordered = reorderTravel(out);
            ASSERT_EQ(inkedSegments(reordered), ink)
                << "travel after flags " << flags << " on " << test::describe(input) << "\n gives "
                << test::describe(reordered);
            ASSERT_EQ(markedLines(reordered), lines)
                << "travel after flags " << flags << " on " << test::describe(input);
        }
    }
}

TEST(Optimise, SampleDrawingsKeepTheirMarksWithFewerCommands) {
    for (const char* name : {"example_2018.dxf", "example_r14.dwg"}) {
        SCOPED_TRACE(name);
        const PlotRecords& source = test::sampleDrawingRecords(name);
        ASSERT_GT(source.size(), 1000u);
        const auto ink = inkedSegments(source);
        const auto lines = markedLines(source);
        for (const OptimiseFlagText& pass : kOptimiseFlagTexts)
            EXPECT_EQ(inkedSegments(optimise(source, pass.flag)), ink) << pass.text;
        const PlotRecords all = optimise(source, kAllOptimiseFlags);
        EXPECT_EQ(inkedSegments(all), ink);
        EXPECT_EQ(markedLines(all), lines);
        EXPECT_LT(commandCount(all), commandCount(source));
    }
}

}  // namespace
}  // namespace plotconv
