// The range of a coordinate or depth: both readers refuse a value no machine can take, and the
// whole-file passes compute exactly for every value they accept. The refused texts include inputs
// the fuzzer found, which overflowed 32-bit arithmetic in the passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "ferolin/output/plotfile/PlotFile.h"
#include "ferolin/output/plotfile/PlotImport.h"
#include "ferolin/output/plotfile/WholeFilePasses.h"

using namespace ferolin::plot;

namespace {

TEST(PlotRange, TheRunReaderRefusesValuesBeyondTheMachine) {
    struct Case {
        std::string text;
        std::string shown;  // the part of the refused command the message quotes
    };
    const Case cases[] = {
        // found by the fuzzer: a depth far beyond 32 bits after some noise, and a target depth among
        // the numbers of a move
        {"\x01\x9a~\n\tPU;PZ88888888888888888888;PD5;", "PZ88888888888888888888"},
        {"PA*104TI44444444444444444,1", "PA*104TI44444444444444444,1"},
        {"PA100000001,0;", "PA100000001,0"},
        {"PA0,-100000001;", "PA0,-100000001"},
        {"PW5,100000000.5;", "PW5,100000000.5"},
        {"PU;TI-100000001;", "TI-100000001"},
        // too large even for a double: refused, not dropped
        {"PZ" + std::string(400, '9') + ";", "PZ" + std::string(38, '9') + "..."},
    };
    for (const Case& c : cases) {
        const PlotReadResult read = readPlotText(c.text);
        EXPECT_TRUE(read.records.empty()) << c.text;
        EXPECT_NE(read.error.find("outside -100000000 to 100000000 plot units"), std::string::npos) << read.error;
        EXPECT_NE(read.error.find("\"" + c.shown + "\""), std::string::npos) << read.error;
    }
    // The bounds themselves, and numbers after pen commands (which mean nothing), are taken.
    const PlotReadResult bounds = readPlotText("PA100000000,-100000000;PZ-100000000;TI100000000;PD99999999999;");
    EXPECT_TRUE(bounds.error.empty()) << bounds.error;
    EXPECT_EQ(bounds.records, (PlotRecords{pa(100000000, -100000000), pz(-100000000), ti(100000000), pd()}));
}

TEST(PlotRange, TheImportRefusesCoordinatesBeyondTheMachine) {
    const char* refused[] = {
        "PA100000001,0;",
        "PU0,-999999999;",                 // short enough, but too far
        "PA99999999,0;PR2,0;",             // a relative move beyond the bound
        "PA-99999999,0;AA99999999,0,90;",  // an arc whose circle leaves the range
    };
    for (const char* text : refused) {
        const PlotImportResult result = parsePlotFile(text);
        EXPECT_TRUE(result.faultyNumber) << text;
        EXPECT_NE(result.outOfRange.find("outside -100000000 to 100000000 plot units"), std::string::npos) << text;
    }
    const PlotImportResult taken = parsePlotFile("PA-100000000,100000000;PR100000000,-100000000;");
    EXPECT_TRUE(taken.outOfRange.empty()) << taken.outOfRange;
    EXPECT_EQ(taken.records.back(), pa(0, 0));
}

// Plot files that nobody here wrote (hp2xx's test plots, installed by scripts/bootstrap) are all
// within the range.
TEST(PlotRange, RealPlotFilesAreTaken) {
    const std::filesystem::path folder = "/usr/share/doc/hp2xx/hp-tests";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "hp2xx is missing (scripts/bootstrap installs it)";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".hp" && extension != ".hpg" && extension != ".plt") continue;
        PlotImportResult result;
        std::string error;
        ASSERT_TRUE(parsePlotFile(entry.path(), result, error)) << error;
        EXPECT_TRUE(result.outOfRange.empty()) << entry.path() << ": " << result.outOfRange;
        ++files;
    }
    EXPECT_GE(files, 20);
}

// Every pass at the bounds of the range gives the exact result, which still fits a record.
TEST(PlotRange, PassesAreExactAtTheBounds) {
    const MachineKindValues values{100000000, 30000000, -100000000};
    struct Case {
        const char* name;
        const char* input;
        PlotRecords (*pass)(const PlotRecords&, const MachineKindValues&);
        const char* expected;
    };
    const Case cases[] = {
        {"centring", "PA0,-100000000;PA0,100000000;",
         [](const PlotRecords& r, const MachineKindValues&) {
             PlotRecords out = r;
             centreVertically(out, 500);  // lowered by 2 500 000 mm; taller than the plate
             return out;
         },
         "PA0,0;PA0,200000000;"},
        {"quarter turn", "PA-100000000,-100000000;PA100000000,100000000;",
         [](const PlotRecords& r, const MachineKindValues&) {
             PlotRecords out = r;
             rotateQuarterTurn(out);
             return out;
         },
         "PA-100000000,-100000000;PA100000000,-299999999;"},
        {"engraving", "PZ100000000;TI100000000;PD;PA1,1;PU;",
         [](const PlotRecords& r, const MachineKindValues& v) { return applyMachineKind(r, 3, v); },
         "PZ100000000;PD;PZ200000000;PA1,1;PU;PZ100000000;PZ100000000;"},
        {"milling lines", "PA5,5;PZ-100000000;TI100000000;PD;PA6,6;PU;",
         [](const PlotRecords& r, const MachineKindValues& v) { return applyMachineKind(r, 4, MachineKindValues{v.safety, 0, v.axisOffset}); },
         "PA5,5;PZ-100000000;PD;PZ0;PA6,6;PU;PZ100000000;"},
        {"milling layout", "PZ100000000;TI100000000;PD;PA1,1;PU;",
         [](const PlotRecords& r, const MachineKindValues& v) { return applyMachineKind(r, 5, MachineKindValues{v.safety, 0, v.axisOffset}); },
         "PZ100000000;PD;PZ200000000;PA1,1;PU;PZ100000000;PZ100000000;"},
    };
    for (const Case& c : cases) {
        const PlotReadResult read = readPlotText(c.input);
        ASSERT_TRUE(read.error.empty()) << c.name << ": " << read.error;
        EXPECT_EQ(writePlotText(c.pass(read.records, values)), c.expected) << c.name;
    }
}

// Records that come from no reader (a caller's own) may hold any 32-bit value: the passes hold
// their results at the bounds instead of overflowing.
TEST(PlotRange, PassesHoldResultsBeyond32Bits) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const MachineKindValues values{40, 4, hi};

    PlotRecords centred = {pa(0, lo), pa(0, hi)};
    centreVertically(centred, 0);  // raised by 53 687 091 mm
    EXPECT_EQ(centred, (PlotRecords{pa(0, -8), pa(0, hi)}));
    PlotRecords onAHugePlate = {pa(0, lo), pa(0, hi)};
    centreVertically(onAHugePlate, 1e300);  // the free height held at 32 bits: 26 843 545 mm more
    EXPECT_EQ(onAHugePlate, (PlotRecords{pa(0, 1073741792), pa(0, hi)}));

    PlotRecords turned = {pa(lo, lo), pa(hi, hi)};
    rotateQuarterTurn(turned);
    EXPECT_EQ(turned, (PlotRecords{pa(lo, lo), pa(hi, lo)}));

    const PlotRecords deep = {pz(hi), ti(hi), pd(), pa(1, 1), pu()};
    EXPECT_EQ(applyMachineKind(deep, 3, values)[2], pz(hi));
    const PlotRecords shallow = {pz(lo), ti(lo), pd(), pa(1, 1), pu()};
    for (int kind : {3, 4, 5}) {
        for (const PlotRecord& r : applyMachineKind(shallow, kind, values)) {
            if (r.tag == PlotTag::PZ) {
                EXPECT_TRUE(r.x == lo || r.x == values.safety) << kind << ": " << r.x;
            }
        }
    }
}

}  // namespace
