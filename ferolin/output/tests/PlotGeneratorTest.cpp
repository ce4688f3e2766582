#include "ferolin/output/PlotGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>

#include "ferolin/layout/LayoutFile.h"
#include "ferolin/layout/VariableText.h"
#include "ferolin/machine/MachineTypes.h"
#include "support/AtomicFile.h"
#include "support/Clock.h"

using namespace ferolin;
using namespace ferolin::output;
namespace fs = std::filesystem;

namespace {

const fs::path kGoldenDir = fs::path(FEROLIN_OUTPUT_TEST_DIR) / "golden";
const fs::path kExamplesDir = FEROLIN_EXAMPLES_DIR;

// A data directory of its own (fonts, FNUMMER.DAT, SCHICHT.TXT) and a clock standing at
// 10 March 2026, 09:30:00 UTC.
struct PlotFixture : ::testing::Test {
    fs::path home = fs::temp_directory_path() / ("ferolin-plot-" + std::to_string(::getpid()));
    FixedClock fixedClock{1773135000};
    RecordingNotifier notifier;

    void SetUp() override {
        fs::create_directories(home);
        fs::copy_file(fs::path(FEROLIN_BUILT_FONT_DIR) / "STANDARD.SGF", home / "STANDARD.SGF");
        ASSERT_TRUE(writeFileAtomically(home / "FNUMMER.DAT", "122\n"));
        ASSERT_TRUE(writeFileAtomically(home / "SCHICHT.TXT", "06:00:00;;F;14:00:00;;S;22:00:00;;N;"));
        setenv("FEROLIN_HOME", home.c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        setClock(&fixedClock);
    }
    void TearDown() override {
        setClock(nullptr);
        unsetenv("FEROLIN_HOME");
        fs::remove_all(home);
    }

    std::string plotOf(CTAMBRIXDoc& doc, PlotOptions options = {}, const std::string& layoutPath = {}) {
        doc.setNotifier(&notifier);
        const fs::path file = home / kPlotFileName;
        PlotGeneration result = generatePlotFile(doc, file, options, layoutPath);
        EXPECT_TRUE(result.written) << result.error;
        std::string text;
        readWholeFile(file, text);
        return text;
    }

    // Compares with the golden file; FEROLIN_UPDATE_GOLDEN=1 writes the golden file instead.
    static void expectGolden(const std::string& name, const std::string& plot) {
        const fs::path golden = kGoldenDir / name;
        if (std::getenv("FEROLIN_UPDATE_GOLDEN")) {
            ASSERT_TRUE(writeFileAtomically(golden, plot));
            return;
        }
        std::string expected;
        ASSERT_TRUE(readWholeFile(golden, expected)) << golden << " (run with FEROLIN_UPDATE_GOLDEN=1 to create it)";
        EXPECT_EQ(plot, expected) << "plot file differs from " << golden;
    }

    // A small layout for the machine kinds: a text at Z 2.0 mm, 1.0 mm deep, and a stop point.
    static void smallLayout(CTAMBRIXDoc& doc, int machineKind) {
        doc.machineKind = static_cast<std::uint8_t>(machineKind);
        doc.zSafetyPosition = 40;
        doc.millingDepthPerStep = 4;
        doc.zSafetyClearance = 2;
        LayoutObject& t = *doc.createObject(kKindFixedText);
        t.text = "AB";
        t.x = t.y = 100;
        t.z = 20;
        t.millingDepth = 10;
        LayoutObject& stop = *doc.createObject(kKindStopPoint);
        stop.x = 300;
        stop.y = 120;
    }
};

TEST_F(PlotFixture, SampleLayoutsMatchTheirGoldenPlotFiles) {
    for (const char* name : {"nameplate", "serial-plate", "circular", "graphic", "milling", "codes"}) {
        CTAMBRIXDoc doc;
        const fs::path layout = kExamplesDir / (std::string(name) + ".mkt");
        ASSERT_TRUE(openLayout(doc, layout)) << layout;
        machine::applyMachineType(doc);
        expectGolden(std::string(name) + ".DYN", plotOf(doc, {}, layout.string()));
    }
    EXPECT_TRUE(notifier.entries.empty());
}

TEST_F(PlotFixture, EveryMachineKindOnOneSmallLayout) {
    std::string previous;
    for (int kind = 0; kind <= 5; ++kind) {
        CTAMBRIXDoc doc;
        smallLayout(doc, kind);
        const std::string plot = plotOf(doc);
        expectGolden("kind" + std::to_string(kind) + ".DYN", plot);
        if (kind != 2) {  // "Z-Axis (controlled)" keeps the same records as "Z-Axis (infeed axe)"
            EXPECT_NE(plot, previous) << "kind " << kind << " gives the same file as the kind before";
        }
        previous = plot;
    }
}

TEST_F(PlotFixture, GoldenComparisonNoticesAChange) {
    CTAMBRIXDoc doc;
    smallLayout(doc, 0);
    doc.object(1).x += 1;  // 0.1 mm
    std::string golden;
    ASSERT_TRUE(readWholeFile(kGoldenDir / "kind0.DYN", golden));
    EXPECT_NE(plotOf(doc), golden);
}

TEST_F(PlotFixture, NothingMarkableLeavesThePlotFileAlone) {
    CTAMBRIXDoc doc;
    doc.setNotifier(&notifier);
    doc.createObject(kKindFixedText)->text = "X";
    doc.object(1).doNotMark = 1;
    ASSERT_TRUE(writeFileAtomically(home / kPlotFileName, "PU;PA1,1;"));
    PlotGeneration result = generatePlotFile(doc, home / kPlotFileName, {}, {});
    EXPECT_TRUE(result.noMarkableObject);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgNoObjects});
    std::string text;
    readWholeFile(home / kPlotFileName, text);
    EXPECT_EQ(text, "PU;PA1,1;");
}

TEST_F(PlotFixture, APieceBeyondTheMachineIsNotMarked) {
    // A depth or a stop point (tenths of a millimetre) beyond what any machine can take, and a
    // depth so large that it overflowed the engraving pass before.
    const std::function<void(CTAMBRIXDoc&)> changes[] = {
        [](CTAMBRIXDoc& doc) { doc.object(1).z = 300000000; },
        [](CTAMBRIXDoc& doc) { doc.object(1).millingDepth = 1e12; },
        [](CTAMBRIXDoc& doc) { doc.object(2).x = 25000001; },
    };
    for (const auto& change : changes) {
        CTAMBRIXDoc doc;
        doc.setNotifier(&notifier);
        smallLayout(doc, 3);
        change(doc);
        notifier.entries.clear();
        ASSERT_TRUE(writeFileAtomically(home / kPlotFileName, "PU;PA1,1;"));
        PlotGeneration result = generatePlotFile(doc, home / kPlotFileName, {}, {});
        EXPECT_FALSE(result.written);
        EXPECT_NE(result.error.find("more than any machine can take"), std::string::npos) << result.error;
        EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgPlotValueOutOfRange});
        std::string text;
        readWholeFile(home / kPlotFileName, text);
        EXPECT_EQ(text, "PU;PA1,1;");  // the previous piece's file stays
    }
}

TEST_F(PlotFixture, YearCounterTakesOneNumberPerPieceOnlyWhenAsked) {
    CTAMBRIXDoc doc;
    doc.setNotifier(&notifier);
    doc.createObject(kKindYearCounter);
    doc.createObject(kKindYearCounter)->y = 100;
    PlotOptions preview;
    preview.takeSequentialNumber = false;
    PlotGeneration shown = generatePlotFile(doc, home / kPlotFileName, preview, {});
    EXPECT_EQ(shown.marked.front().text, "0123");
    EXPECT_FALSE(shown.sequentialNumber);
    EXPECT_EQ(readSequentialNumber(home).value, 122u);

    PlotGeneration taken = generatePlotFile(doc, home / kPlotFileName, {}, {});
    ASSERT_TRUE(taken.sequentialNumber);
    EXPECT_EQ(*taken.sequentialNumber, 123u);
    EXPECT_EQ(taken.marked.at(0).text, "0123");
    EXPECT_EQ(taken.marked.at(1).text, "0123");  // both objects of the piece carry the same number
    EXPECT_EQ(readSequentialNumber(home).value, 123u);

    // A damaged number file: nothing is written, rather than a number that may have been marked.
    ASSERT_TRUE(writeFileAtomically(home / "FNUMMER.DAT", "garbage\n"));
    ASSERT_TRUE(writeFileAtomically(home / kPlotFileName, "old"));
    PlotGeneration refused = generatePlotFile(doc, home / kPlotFileName, {}, {});
    EXPECT_FALSE(refused.written);
    EXPECT_FALSE(refused.error.empty());
    std::string text;
    readWholeFile(home / kPlotFileName, text);
    EXPECT_EQ(text, "old");
}

TEST_F(PlotFixture, CountersReachTheirEndAndAdvanceOnlyWhenMarked) {
    struct Case {
        std::uint32_t value, end;
        std::int32_t step;
        bool atEnd;
    };
    for (Case c : {Case{7, 10, 1, false}, Case{9, 10, 1, false}, Case{10, 10, 1, true}, Case{9, 10, 2, true},
                   Case{12, 10, 1, true}}) {
        CTAMBRIXDoc doc;
        doc.setNotifier(&notifier);
        LayoutObject& counter = *doc.createObject(kKindCounter);
        counter.counterValue = c.value;
        counter.counterEnd = c.end;
        counter.counterStep = c.step;
        PlotGeneration result = generatePlotFile(doc, home / kPlotFileName, {}, {});
        EXPECT_TRUE(result.written);
        EXPECT_EQ(result.counterAtEnd, c.atEnd) << c.value << "/" << c.end << " step " << c.step;
    }

    CTAMBRIXDoc doc;
    LayoutObject& counter = *doc.createObject(kKindCounter);
    counter.counterValue = 7;
    counter.counterStep = 5;
    LayoutObject& hidden = *doc.createObject(kKindCounter);
    hidden.counterValue = 7;
    hidden.doNotMark = 1;
    LayoutObject& lines = *doc.createObject(kKindContinuousText);
    lines.lineFirst = 2;
    lines.lineLast = 3;
    advanceAfterMarkedPiece(doc);
    advanceAfterMarkedPiece(doc);
    EXPECT_EQ(doc.object(1).counterValue, 17u);
    EXPECT_EQ(doc.object(2).counterValue, 7u);
    EXPECT_EQ(doc.object(3).lineFirst, 3u);  // never past the last line
}

TEST_F(PlotFixture, OutlinesAndHeadNotReady) {
    CTAMBRIXDoc doc;
    LayoutObject& t = *doc.createObject(kKindFixedText);
    t.text = "AB";
    t.x = 100;
    t.y = 50;
    t.extentWidth = 80;
    t.charHeight = 30;
    t.direction = kDirectionVerticalBottomUp;  // width and height swap
    PlotOptions outlines;
    outlines.outlinesOnly = true;
    EXPECT_EQ(plotOf(doc, outlines), "PU;PA400,200;PA520,200;PA520,520;PA400,520;PA400,200;");

    PlotOptions dry;
    dry.headNotReady = true;
    EXPECT_EQ(plotOf(doc, dry).find("PD;"), std::string::npos);
}

TEST_F(PlotFixture, LogEntryListsWhatThePieceMarks) {
    CTAMBRIXDoc doc;
    doc.createTextFile = 1;
    LayoutObject& counter = *doc.createObject(kKindCounter);
    counter.counterValue = 7;
    counter.counterEnd = 1000;
    const fs::path layout = home / "plate.mkt";
    plotOf(doc, {}, layout.string());
    std::string log;
    ASSERT_TRUE(readWholeFile(home / "plate.txt", log));
    EXPECT_NE(log.find("Dateiname: " + layout.string() + "\n"), std::string::npos);
    EXPECT_NE(log.find("Datum: 10.03.26\nUhrzeit: 09:30:00\n"), std::string::npos);
    EXPECT_NE(log.find("\n7\t\t(Objekttyp: 40)\n"), std::string::npos);
}

// The layout keeps file names in its code page; the files live on a UTF-8 file system. A graphic,
// a font and a text file in a folder "Prüfung €" all open, and the marking log beside a layout of
// that folder is written there.
TEST_F(PlotFixture, FilesNamedInTheLayoutOpenInFoldersWithUmlautsAndEuro) {
    const fs::path folder = home / "Pr\xC3\xBC" "fung \xE2\x82\xAC";  // UTF-8 on the disk
    const std::string folderCp1252 = (home / "Pr\xFC" "fung \x80").string();
    fs::create_directories(folder);
    ASSERT_TRUE(writeFileAtomically(folder / "\xE2\x82\xAC-logo.plt", "PU;PA0,0;PD;PA400,0;PA400,400;PU;"));
    fs::copy_file(home / "STANDARD.SGF", folder / "Schrift-\xC3\xA4.SGF");
    ASSERT_TRUE(writeFileAtomically(folder / "Zeilen-\xC3\xBC.txt", "Gepr\xFC" "ft\r\nZWEI\r\n"));

    CTAMBRIXDoc doc;
    doc.createTextFile = 1;
    LayoutObject& graphic = *doc.createObject(kKindGraphic);
    graphic.graphicFile = folderCp1252 + "/\x80-logo.plt";
    graphic.x = graphic.y = 100;
    LayoutObject& text = *doc.createObject(kKindFixedText);
    text.text = "A";
    text.fontFile = folderCp1252 + "/Schrift-\xE4.SGF";
    fs::remove(home / "STANDARD.SGF");  // no fallback: the named font must open
    LayoutObject& lines = *doc.createObject(kKindContinuousText);
    lines.sourceFile = folderCp1252 + "/Zeilen-\xFC.txt";
    lines.lineFirst = 1;
    lines.lineLast = 2;
    lines.fontFile = text.fontFile;

    doc.setNotifier(&notifier);
    const fs::path layout = folder / "plate.mkt";
    PlotGeneration result = generatePlotFile(doc, home / kPlotFileName, {}, layout.string());
    EXPECT_TRUE(result.complete()) << failedObjectsText(result);
    EXPECT_TRUE(notifier.entries.empty()) << notifier.entries.front().id;
    std::string plot;
    ASSERT_TRUE(readWholeFile(home / kPlotFileName, plot));
    EXPECT_NE(plot.find("PD;"), std::string::npos);
    std::string log;
    ASSERT_TRUE(readWholeFile(folder / "plate.txt", log));
    EXPECT_NE(log.find("Gepr\xC3\xBC" "ft\t\t(Objekttyp:"), std::string::npos) << log;
}

// An object that cannot be written leaves the file without it: the generation says which one,
// and the piece is not complete (the caller must not mark it).
TEST_F(PlotFixture, AnObjectThatCannotBeWrittenMakesThePieceIncomplete) {
    CTAMBRIXDoc doc;
    doc.createObject(kKindFixedText)->text = "A";
    doc.createObject(kKindGraphic)->graphicFile = (home / "missing.plt").string();
    doc.setNotifier(&notifier);
    PlotGeneration result = generatePlotFile(doc, home / kPlotFileName, {}, {});
    EXPECT_TRUE(result.written);
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.failedObjects, std::vector<int>{2});
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgNoAccessToPlotFile});
    EXPECT_NE(failedObjectsText(result).find("object 2 "), std::string::npos);
}

}  // namespace
