#include "ferolin/output/plotfile/PlotFile.h"

#include <gtest/gtest.h>

using namespace ferolin::plot;

TEST(PlotFile, ReadsTheDialectAndSkipsWhatItDoesNotKnow) {
    auto result = readPlotText("PU;PA100,-20;PD;PA150,-20;PZ-12;PW4,8;TI30;XX1;PU;\n");
    EXPECT_EQ(result.records, (PlotRecords{pu(), pa(100, -20), pd(), pa(150, -20), pz(-12), pw(4, 8),
                                           ti(30), pu()}));
    EXPECT_EQ(result.skipped, std::vector<std::string>{"XX1"});
    EXPECT_TRUE(result.error.empty());
}

TEST(PlotFile, WriterDropsRepeatedPositionsAndPenCommands) {
    // Two objects ending and starting at the same point, and repeated pen commands.
    PlotRecords records = {pu(), pu(), pa(10, 10), pd(), pd(), pa(20, 10), pu(), pa(20, 10), pa(20, 10),
                           pd(), pa(30, 10), pz(5), pz(5), pw(1, 1), pw(1, 1), ti(4)};
    EXPECT_EQ(writePlotText(records), "PU;PA10,10;PD;PA20,10;PU;PD;PA30,10;PZ5;PZ5;PW1,1;PW1,1;");
    // Writing what was read gives the same text.
    const std::string text = "PU;PA0,0;PD;PA40,0;PA40,40;PU;PA0,0;";
    EXPECT_EQ(writePlotText(readPlotText(text).records), text);
}
