#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "plotconv/core/Optimise.h"
#include "plotconv/core/PlotMeasure.h"
#include "plotconv/core/TravelOrder.h"

namespace plotconv {
namespace {

using ferolin::plot::PlotTag;
using test::records;
using test::text;

TEST(TravelOrder, NearestStrokeNextAndDrawnFromItsNearerEnd) {
    // three strokes in a bad order; the middle one is best drawn backwards
    const PlotRecords input =
        records("PU;PA0,0;PD;PA10,0;PU;PA1000,0;PD;PA1010,0;PU;PA30,0;PD;PA20,0;PU;");
    const PlotRecords out = reorderTravel(input);
    EXPECT_EQ(text(out), "PU;PA0,0;PD;PA10,0;PU;PA20,0;PD;PA30,0;PU;PA1000,0;PD;PA1010,0;PU;");
    EXPECT_EQ(inkedSegments(out), inkedSegments(input));
    EXPECT_DOUBLE_EQ(penUpTravel(out), 10 + 970);
    EXPECT_DOUBLE_EQ(penUpTravel(input), 990 + 980);
}

TEST(TravelOrder, AnOutlineIsEnteredAtItsNearestPoint) {
    const PlotRecords input =
        records("PU;PA0,0;PD;PA10,0;PU;PA1000,1000;PD;PA1000,20;PA20,20;PA20,1000;PA1000,1000;PU;");
    const PlotRecords out = reorderTravel(input);
    EXPECT_EQ(text(out),
              "PU;PA0,0;PD;PA10,0;PU;PA20,20;PD;PA20,1000;PA1000,1000;PA1000,20;PA20,20;PU;");
    EXPECT_EQ(markedLines(out), markedLines(input));
}

TEST(TravelOrder, StrokesDoNotMoveAcrossADepthChangeOrAStop) {
    PlotRecords input = records("PU;PA500,0;PD;PA510,0;PU;PA0,0;PD;PA10,0;PU;");
    input.push_back(ferolin::plot::pz(-40));
    const PlotRecords second = records("PU;PA900,0;PD;PA910,0;PU;PA0,0;PD;PA5,0;PU;");
    input.insert(input.end(), second.begin(), second.end());
    const PlotRecords out = reorderTravel(input);
    EXPECT_EQ(inkedSegments(out), inkedSegments(input));
    // the strokes before the depth change stay before it
    const auto depth =
        std::find_if(out.begin(), out.end(), [](const auto& r) { return r.tag == PlotTag::PZ; });
    ASSERT_NE(depth, out.end());
    EXPECT_EQ(inkedSegments(PlotRecords(out.begin(), depth)),
              inkedSegments(records("PA500,0;PD;PA510,0;PU;PA0,0;PD;PA10,0;PU;")));
    EXPECT_LT(penUpTravel(out), penUpTravel(input));
}

TEST(TravelOrder, APenDownBeforeADepthChangeLeavesTheStretchAlone) {
    PlotRecords input = records("PU;PA500,0;PD;PA510,0;PU;PA0,0;PD;PA10,0;");
    input.push_back(ferolin::plot::pz(-40));
    input.push_back(ferolin::plot::pa(20, 0));
    EXPECT_EQ(reorderTravel(input), input);
}

TEST(TravelOrder, MovesAfterADepthChangeMayStillMark) {
    // the pen stays down across the depth change: the move to 20,0 marks and must stay first
    PlotRecords input = records("PU;PA0,0;PD;PA10,0;");
    input.push_back(ferolin::plot::pz(-40));
    const PlotRecords rest = records("PA20,0;PU;PA900,0;PD;PA910,0;PU;PA30,0;PD;PA40,0;PU;");
    input.insert(input.end(), rest.begin(), rest.end());
    const PlotRecords out = reorderTravel(input);
    EXPECT_EQ(markedLines(out), markedLines(input));
    EXPECT_EQ(out, input);
}

TEST(TravelOrder, RandomStrokesGetShorterTravelAndTheSameMarks) {
    std::mt19937 engine(6);
    auto random = [&](unsigned below) { return static_cast<int>(engine() % below); };
    PlotRecords input{ferolin::plot::pu()};
    for (int stroke = 0; stroke < 3000; ++stroke) {
        input.push_back(ferolin::plot::pa(random(100000), random(100000)));
        input.push_back(ferolin::plot::pd());
        for (int point = 0; point < 3; ++point)
            input.push_back(ferolin::plot::pa(random(100000), random(100000)));
        input.push_back(ferolin::plot::pu());
    }
    const PlotRecords out = reorderTravel(input);
    EXPECT_EQ(inkedSegments(out), inkedSegments(input));
    EXPECT_EQ(commandCount(out), commandCount(input));
    EXPECT_LT(penUpTravel(out), penUpTravel(input) / 4);
}

TEST(TravelOrder, SampleDrawingsTravelLessWithTheSameMarks) {
    for (const char* name : {"example_2018.dxf", "example_r14.dwg"}) {
        SCOPED_TRACE(name);
        const PlotRecords source = optimise(test::sampleDrawingRecords(name), kAllOptimiseFlags);
        ASSERT_GT(source.size(), 1000u);
        const PlotRecords out = reorderTravel(source);
        EXPECT_EQ(inkedSegments(out), inkedSegments(source));
        EXPECT_EQ(markedLines(out), markedLines(source));
        EXPECT_LT(penUpTravel(out), penUpTravel(source) * 0.8);
        EXPECT_LE(commandCount(out), commandCount(source) + 1);
    }
}

}  // namespace
}  // namespace plotconv
