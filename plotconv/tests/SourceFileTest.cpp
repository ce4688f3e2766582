/*
 * Checks opening sources: a plot-dialect file read through the import parser; broken, out-of-range
 * and missing plot files refused with an error and no records; and drawings converted with status
 * lines and progress. The drawing tests also check that no temporary file is left next to the
 * drawing, including when the drawing lies in a read-only folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "plotconv/core/PlotMeasure.h"
#include "plotconv/core/SourceFile.h"

namespace plotconv {
namespace {

// True when any line contains text as a substring.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(SourceFile, PlotFilesOpenThroughTheImportParser) {
    test::TempFolder folder;
    const auto file = folder.path() / "logo.hgl";
    std::ofstream(file) << "IN;SP1;PU0,0;PD100,0,100,100;PR-100,0;PU;";
    const SourceResult result = openPlotFile(file);
    ASSERT_TRUE(result.ok) << result.error;
    // PU0,0 becomes "PU;PA0,0;" after the parser's own opening "PU;", and the relative PR-100,0
    // from 100,100 becomes the absolute PA0,100.
    EXPECT_EQ(test::text(result.records), "PU;PU;PA0,0;PD;PA100,0;PA100,100;PA0,100;PU;");
}

TEST(SourceFile, BrokenPlotFilesAreRefused) {
    test::TempFolder folder;
    const auto binary = folder.path() / "broken.plt";
    // The explicit length of 16 keeps the NUL bytes, which a plain C string would cut off.
    std::ofstream(binary, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // a coordinate beyond any machine's range would overflow the turns and moves of the rebuild
    const auto farAway = folder.path() / "far.plt";
    std::ofstream(farAway) << "PU;PA0,0;PD;PA400000000,0;PU;";
    // The third file is never created, so opening it must fail the same way.
    for (const auto& file : {binary, farAway, folder.path() / "missing.plt"}) {
        SCOPED_TRACE(file.string());
        const SourceResult result = openPlotFile(file);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.records.empty());
    }
}

TEST(SourceFile, ABrokenDrawingGivesTheImportsStatusText) {
    test::TempFolder folder;
    const auto drawing = folder.path() / "broken.dxf";
    std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n";
    const SourceResult result = openSource(drawing, ConversionSettings{});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(anyLineHas(result.status, "Datei konnte nicht"))
        << ::testing::PrintToString(result.status);
    // The import's phase line shows the failure happened while loading.
    EXPECT_TRUE(anyLineHas(result.status, "** Phase: loading"))
        << ::testing::PrintToString(result.status);
    // nothing is left beside the drawing
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(SourceFile, DrawingsInAReadOnlyFolderConvertWithProgress) {
    // the shared samples lie in a folder nobody may write to: the temporary plot file goes
    // elsewhere
    int lastPercent = -1;
    const SourceResult result =
        openSource(test::sampleDrawings() / "example_2013.dwg", ConversionSettings{},
                   [&](int percent) { lastPercent = percent; });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_GT(inkedSegments(result.records).size(), 10000u);
    EXPECT_TRUE(anyLineHas(result.status, "** Phase: In PLT-Datei speichern"));
    EXPECT_GE(lastPercent, 0);
    // No temporary "dwg2" file was written next to the sample.
    EXPECT_FALSE(std::filesystem::exists(test::sampleDrawings() / "example_2013.dwg2"));
}

}  // namespace
}  // namespace plotconv
