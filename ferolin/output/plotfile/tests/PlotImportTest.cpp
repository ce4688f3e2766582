#include "ferolin/output/plotfile/PlotImport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ferolin::plot;

namespace {

PlotRecords paRecords(const PlotRecords& records) {
    PlotRecords out;
    for (const auto& r : records)
        if (r.tag == PlotTag::PA) out.push_back(r);
    return out;
}

TEST(PlotImport, CommandsAndTheirNumbers) {
    struct Case {
        const char* text;
        PlotRecords expected;
    };
    const Case cases[] = {
        {"PA10,10,20,20;", {pu(), pa(10, 10), pa(20, 20)}},
        {"PA10,10;PR5,0;", {pu(), pa(10, 10), pa(15, 10)}},
        {"IN;SP1;PU0,0;PD100,0,100,50;PU;", {pu(), pu(), pa(0, 0), pd(), pa(100, 0), pa(100, 50), pu()}},
        {"pa 1 2 3", {pu(), pa(1, 2)}},           // lower case, blanks, an odd number left over
        {"17,18;LT;PA-5,7.9", {pu(), pa(-5, 7)}}, // numbers without a command are skipped
    };
    for (const Case& c : cases) EXPECT_EQ(parsePlotFile(c.text).records, c.expected) << c.text;
}

TEST(PlotImport, ArcsAreClampedAndDividedOnTheirCircle) {
    // A full circle of radius 100 about (100, 0), starting at the origin.
    auto full = paRecords(parsePlotFile("PA0,0;AA100,0,360;").records);
    auto clamped = paRecords(parsePlotFile("PA0,0;AA100,0,400;").records);
    EXPECT_EQ(full, clamped);
    ASSERT_EQ(full.size(), 1u + 360 / 5);
    for (const auto& p : full) EXPECT_NEAR(std::hypot(p.x - 100.0, p.y), 100.0, 1.0);
    EXPECT_EQ(full.back(), pa(0, 0));

    // A quarter arc counter-clockwise from (100, 0) about the origin ends at (0, 100).
    auto quarter = paRecords(parsePlotFile("PA100,0;AA0,0,90;").records);
    EXPECT_EQ(quarter.back(), pa(0, 100));
    auto backwards = paRecords(parsePlotFile("PA100,0;AA0,0,-90;").records);
    EXPECT_EQ(backwards.back(), pa(0, -100));
}

TEST(PlotImport, LongNumbersAreFlaggedAsFaulty) {
    EXPECT_FALSE(parsePlotFile("PA12345678,1;").faultyNumber);
    EXPECT_FALSE(parsePlotFile("PA1234.5678,1;").faultyNumber);
    const PlotImportResult longNumber = parsePlotFile("PA1234.56789,1;");  // long, but within range
    EXPECT_TRUE(longNumber.faultyNumber);
    EXPECT_TRUE(longNumber.outOfRange.empty());
}

TEST(PlotImport, HpglWriterWritesMovesPenAndArcs) {
    PlotRecords records = {pu(), pa(1, 2), pd(), {PlotTag::AA, 5, 6}, pz(3), pu()};
    EXPECT_EQ(writeHpglText(records), "PU;PA1,2;PD;AA5,6;PU;");
}

}  // namespace
