// Conversion of a layout into an HPGL plot file: the exact text of the device, the page and view
// arithmetic, progress, abort, and the failure paths that must leave no output behind.
#include "plotrend/api/Library.h"
#include "plotrend/outputs/StreamDevice.h"
#include "plotrend/pipeline/Converter.h"
#include "plotrend/plotrend.h"
#include "support/AtomicFile.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace plotrend;

namespace {

std::vector<int> errorCodes, percents;
std::vector<std::string> errorTexts;
int abortAfter = -1;  // polls before the abort callback answers 1; -1 never
void recordError(int code, const char* t1, const char*, const char*)
{
    errorCodes.push_back(code);
    errorTexts.push_back(t1 ? t1 : "");
}
void recordProgress(int percent) { percents.push_back(percent); }
int answerAbort() { return abortAfter < 0 ? 0 : (abortAfter-- == 0 ? 1 : 0); }

struct Line {
    double x1, y1, x2, y2;
    int colour = 7;
};

// An entities-only drawing: the reader gives it a model layout.
std::string drawing(const std::vector<Line>& lines, const std::string& extra = {})
{
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    for (const Line& l : lines)
        s += "0\nLINE\n8\n0\n62\n" + std::to_string(l.colour) + "\n10\n" + std::to_string(l.x1) + "\n20\n" +
             std::to_string(l.y1) + "\n11\n" + std::to_string(l.x2) + "\n21\n" + std::to_string(l.y2) + "\n";
    return s + extra + "0\nENDSEC\n0\nEOF\n";
}

class Convert : public ::testing::Test {
protected:
    fs::path dir;
    PLOTREND_PARAMS params{};
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("plotrend-convert-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        errorCodes.clear();
        errorTexts.clear();
        percents.clear();
        abortAfter = -1;
        plotrendSetErrorCallback(recordError);
        plotrendSetProgressCallback(recordProgress);
        plotrendSetAbortCallback(answerAbort);
        plotrendInit();
        plotrendSetDefaultParams(&params);
        params.outputFormat = FORMAT_HPGL;
    }
    void TearDown() override
    {
        plotrendClose();
        fs::remove_all(dir);
    }
    // The calling programs' settings.
    void callerSettings()
    {
        params.autoSizeDetectFromInputFile = 1;
        params.width = params.height = 100;
        params.bgcolor = {100, 100, 100};
        params.zoommode = ZOOM_EXTENTS;
    }
    std::string convert(const std::string& content, int pageCount = 1)
    {
        const fs::path in = dir / "in.dxf", out = dir / "out.plt";
        std::ofstream(in, std::ios::binary) << content;
        EXPECT_EQ(plotrendOpen(in.c_str()), 1);
        percents.clear();
        plotrendConvertLayout(out.c_str(), &params, LAYOUT_CURRENT_, pageCount);
        std::string text;
        ferolin::readWholeFile(out, text);
        return text;
    }
};

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(Convert, OneLineWithTheCallersSettingsFillsTheMeasuredPageAtOneOverOnePointZeroOne)
{
    callerSettings();
    const std::string text = convert(drawing({{0, 0, 100, 50, 1}}));
    EXPECT_TRUE(errorCodes.empty());
    // 100 × 50 mm → 1181 × 591 pixels at 300 dpi → 3999 × 2001 plotter units (truncated)
    const std::string header = "INPA0,0PS3999.0000 2001.0000IP0.0000 0.0000 3999.0000 2001.0000";
    ASSERT_EQ(text.rfind(header, 0), 0u) << text;
    std::smatch m;
    const std::regex body(R"(PUPW0\.0000\r\nPC0,255,0,0 \r\nPUPA([0-9.]+),([0-9.]+)PD([0-9.]+) ([0-9.]+) PW0SP0)");
    const std::string rest = text.substr(header.size());
    ASSERT_TRUE(std::regex_match(rest, m, body)) << text;
    const double x1 = std::stod(m[1]), y1 = std::stod(m[2]), x2 = std::stod(m[3]), y2 = std::stod(m[4]);
    // the width is kept: the drawing spans 1/1.01 of the page, centred
    EXPECT_NEAR(x2 - x1, 3999 / 1.01, 0.01);
    EXPECT_NEAR((x1 + x2) / 2, 3999 / 2.0, 0.01);
    EXPECT_NEAR((y1 + y2) / 2, 2001 / 2.0, 0.01);
    EXPECT_NEAR((y2 - y1) / (x2 - x1), 0.5, 1e-6);
}

TEST_F(Convert, PenPairsOnlyWhenThePenChanges)
{
    callerSettings();
    const std::string text = convert(drawing({{0, 0, 10, 0, 3}, {10, 0, 10, 10, 3}, {10, 10, 0, 10, 5}}));
    EXPECT_EQ(count(text, "PC0,0,255,0 \r\n"), 1) << "two lines of one pen share a pen pair";
    EXPECT_EQ(count(text, "PC0,0,0,255 \r\n"), 1);
    EXPECT_EQ(count(text, "PW0.0000\r\n"), 2) << "width 0 with four decimals";
    EXPECT_EQ(count(text, "PD"), 3);
    EXPECT_EQ(text.substr(text.size() - 6), "PW0SP0");
}

// A plot of a layout leaves out what lies on layers switched off, frozen or not plotted
// ("Defpoints" whatever its flag); the lines are told apart by their colours.
TEST_F(Convert, LayersOffFrozenAndNotPlottedAreNotPlotted)
{
    callerSettings();
    auto layer = [](const std::string& name, int colour, int flags, bool plotted) {
        return "0\nLAYER\n2\n" + name + "\n70\n" + std::to_string(flags) + "\n62\n" + std::to_string(colour) +
               "\n6\nCONTINUOUS\n290\n" + (plotted ? "1" : "0") + "\n";
    };
    auto line = [](const std::string& on, double y) {
        return "0\nLINE\n8\n" + on + "\n10\n0\n20\n" + std::to_string(y) + "\n11\n10\n21\n" + std::to_string(y) + "\n";
    };
    const std::string dxf = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n" + layer("ON", 1, 0, true) +
                            layer("OFF", -3, 0, true) + layer("FROZEN", 4, 1, true) + layer("NOPLOT", 5, 0, false) +
                            layer("Defpoints", 6, 0, true) + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                            line("ON", 0) + line("OFF", 1) + line("FROZEN", 2) + line("NOPLOT", 3) +
                            line("Defpoints", 4) + "0\nENDSEC\n0\nEOF\n";
    const std::string text = convert(dxf);
    EXPECT_EQ(count(text, "PD"), 1);
    EXPECT_EQ(count(text, "PC0,255,0,0 "), 1) << "the line on the layer that is on, in its red";
    for (const char* pen : {"PC0,0,255,0 ", "PC0,0,255,255 ", "PC0,0,0,255 ", "PC0,255,0,255 "})
        EXPECT_EQ(count(text, pen), 0) << pen;
}

TEST(HpglDevice, PolygonBlocks)
{
    const fs::path out = fs::temp_directory_path() / ("plotrend-polygon-" + std::to_string(::getpid()) + ".plt");
    {
        outputs::HpglDevice device(out.string());
        PLOTREND_PARAMS p{};
        plotrendSetDefaultParams(&p);
        device.setPalette(pipeline::standardPalette({255, 255, 255}), {255, 255, 255});
        device.setProperties(p);
        pipeline::PenSource pen;
        pen.colorIndex = 1;
        device.polygon(pen, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true);
        device.polygon(pen, {{0, 0}, {10, 0}, {10, 10}}, false);
        device.polyline(pen, {{5, 5}});  // one point: only the pen selection, unchanged here
        device.finish();
    }
    std::string text;
    ASSERT_TRUE(ferolin::readWholeFile(out, text));
    fs::remove(out);
    EXPECT_EQ(text,
              "PUPW0.0000\r\nPC0,255,0,0 \r\n"
              "PUPA0.0000 0.0000PM0PA0.0000 0.0000 10.0000 0.0000 10.0000 10.0000 0.0000 0.0000 PM2\r\nFP\r\n"
              "PUPW0.0000\r\nPC0,255,0,0 \r\n"
              "PUPA0.0000 0.0000PM0PA0.0000 0.0000 10.0000 0.0000 10.0000 10.0000 0.0000 0.0000PM2\r\n"
              "PW0SP0");
}

TEST_F(Convert, ColourAndWidthModes)
{
    callerSettings();
    // grey: (30 × 255) / 100 = 76 for pure red
    params.colormode = COLORMODE_GRAYSCALE;
    EXPECT_NE(convert(drawing({{0, 0, 10, 10, 1}})).find("PC0,76,76,76 \r\n"), std::string::npos);
    plotrendClose();
    // bi-level on a light background: every pen black
    params.colormode = COLORMODE_BILEVEL;
    params.bgcolor = {200, 0, 0};
    EXPECT_NE(convert(drawing({{0, 0, 10, 10, 1}})).find("PC0,0,0,0 \r\n"), std::string::npos);
    plotrendClose();
    // the colour-to-width table: 0.5 mm at 300 dpi = 5.9055 pixels, looked up by colour alone
    params.colormode = COLORMODE_RGB;
    PLOTREND_COLOR_TO_WIDTH_MAP map[] = {{1, "", 0.5}, {1, "DASHED", 2.0}};
    params.color2widthMode = 1;
    params.color2widthMap = map;
    params.color2widthMapSize = 2;
    EXPECT_NE(convert(drawing({{0, 0, 10, 10, 1}})).find("PW5.9055\r\n"), std::string::npos);
}

TEST_F(Convert, ProgressOfTheFirstOfTwoPagesEndsAtFifty)
{
    callerSettings();
    std::vector<Line> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back({0, double(i), 100, double(i)});
    convert(drawing(lines), 2);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 5);
    EXPECT_EQ(percents.back(), 50);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LE(percents.size(), 100u);
}

TEST_F(Convert, EmptyDrawingReportsNoProgressAndIsNotZoomed)
{
    callerSettings();
    const std::string text = convert(drawing({}));
    EXPECT_TRUE(percents.empty());
    EXPECT_TRUE(errorCodes.empty());
    EXPECT_EQ(text.substr(text.size() - 6), "PW0SP0");
    db::Database& db = *api::state().drawing;
    PLOTREND_PARAMS p = params;
    p.width = 1000;
    p.height = 1000;
    const pipeline::ViewSetup view = pipeline::Converter::setUpView(db, *db.currentLayout(), nullptr, p, false);
    EXPECT_FALSE(view.zoomed);
}

TEST_F(Convert, OrientationFitAndMargins)
{
    callerSettings();
    convert(drawing({{0, 0, 200, 100}}));
    db::Database& db = *api::state().drawing;
    // a landscape drawing on a portrait page: the page turns
    PLOTREND_PARAMS p = params;
    p.width = 1000;
    p.height = 2000;
    p.autoFitOrientation = 1;
    pipeline::ViewSetup view = pipeline::Converter::setUpView(db, *db.currentLayout(), nullptr, p, false);
    EXPECT_EQ(p.width, 2000);
    EXPECT_EQ(p.height, 1000);
    // margins keep the drawing inside the printable area
    p.marginLeft = 100;
    p.marginRight = 300;
    p.marginTop = p.marginBottom = 0;
    view = pipeline::Converter::setUpView(db, *db.currentLayout(), nullptr, p, false);
    const pipeline::Point2 a = view.toDevice({0, 0, 0}), b = view.toDevice({200, 100, 0});
    EXPECT_GE(a.x, 100 - 1e-6);
    EXPECT_LE(b.x, 2000 - 300 + 1e-6);
    // a raster device counts y from the top
    view = pipeline::Converter::setUpView(db, *db.currentLayout(), nullptr, p, true);
    EXPECT_GT(view.toDevice({0, 0, 0}).y, view.toDevice({0, 100, 0}).y);

    int l = 10, t = 20, r = 30, bt = 40;
    pipeline::rotateMargins(l, t, r, bt, 2);
    EXPECT_EQ((std::vector<int>{l, t, r, bt}), (std::vector<int>{30, 40, 10, 20}));
}

TEST_F(Convert, AbortWhileDrawingDeletesTheOutput)
{
    callerSettings();
    std::vector<Line> lines(50, Line{0, 0, 10, 10});
    const fs::path in = dir / "in.dxf", out = dir / "out.plt";
    std::ofstream(in, std::ios::binary) << drawing(lines);
    ASSERT_EQ(plotrendOpen(in.c_str()), 1);
    abortAfter = 10;
    EXPECT_EQ(plotrendConvertLayout(out.c_str(), &params, LAYOUT_CURRENT_, 1), 1);
    ASSERT_EQ(errorCodes.size(), 1u);
    EXPECT_EQ(errorCodes[0], ERR_ABORT);
    EXPECT_EQ(plotrendIsAbort(), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    // the status stays until the next open or init: a second conversion reports 103 too
    errorCodes.clear();
    abortAfter = -1;
    plotrendConvertLayout(out.c_str(), &params, LAYOUT_CURRENT_, 1);
    ASSERT_EQ(errorCodes.size(), 1u);
    EXPECT_EQ(errorCodes[0], ERR_ABORT);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Convert, FailuresLeaveNoOutput)
{
    callerSettings();
    const fs::path in = dir / "in.dxf";
    std::ofstream(in, std::ios::binary) << drawing({{0, 0, 10, 10}});
    ASSERT_EQ(plotrendOpen(in.c_str()), 1);
    struct Case {
        std::string output;
        int layout, format, code;
        const char* text;  // null: the output path
    } cases[] = {
        {(dir / "no" / "such" / "out.plt").string(), LAYOUT_CURRENT_, FORMAT_HPGL, ERR_UNABLE_WRITE_TO_OUTPUT, nullptr},
        {(dir / "a.plt").string(), -2, FORMAT_HPGL, ERR_CONVERSION_FAILED, "trying to convert not existing layout"},
        {(dir / "b.plt").string(), 7, FORMAT_HPGL, ERR_INTERNAL, "layout index out of range"},
        {(dir / "c.pdf").string(), LAYOUT_CURRENT_, FORMAT_PDF, ERR_INIT_FAILED, "unsuported format"},
    };
    for (const Case& c : cases) {
        errorCodes.clear();
        errorTexts.clear();
        // an older file of the same name does not survive a failed conversion
        std::ofstream(c.output) << "old";
        params.outputFormat = c.format;
        EXPECT_EQ(plotrendConvertLayout(c.output.c_str(), &params, c.layout, 1), 1);
        ASSERT_EQ(errorCodes.size(), 1u) << c.output;
        EXPECT_EQ(errorCodes[0], c.code) << c.output;
        EXPECT_EQ(errorTexts[0], c.text ? c.text : c.output);
        if (c.code != ERR_INIT_FAILED) {
            EXPECT_FALSE(fs::exists(c.output)) << c.output;
        }
    }
}

TEST_F(Convert, ConvertOpensConvertsAndCloses)
{
    callerSettings();
    const fs::path in = dir / "in.dxf", out = dir / "out.plt";
    std::ofstream(in, std::ios::binary) << drawing({{0, 0, 10, 10}});
    EXPECT_EQ(plotrendConvert(in.c_str(), out.c_str(), &params), 1);
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(plotrendConvert((dir / "missing.dxf").c_str(), out.c_str(), &params), 0);
    EXPECT_EQ(errorCodes.back(), ERR_UNABLE_TO_OPEN_INPUT_FILE);
}

namespace {
// A colour-dependent plot style table: the text header, check value, sizes, then the zlib stream.
std::string plotStyleFile(const std::string& table)
{
    uLongf packedSize = compressBound(static_cast<uLong>(table.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(table.data()),
             static_cast<uLong>(table.size()));
    packed.resize(packedSize);
    std::string file = "PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(0);
    u32(static_cast<std::uint32_t>(table.size()));
    u32(static_cast<std::uint32_t>(packed.size()));
    return file + packed;
}
}  // namespace

TEST_F(Convert, PlotStyleTableGivesTheWidths)
{
    callerSettings();
    const std::string table =
        "description=\"\"\nplot_style{\n 0{\n  name=\"Color_1\n  lineweight=5\n  end_style=2\n }\n"
        " 1{\n  name=\"Color_2\n  lineweight=255\n }\n}\ncustom_lineweight_table{\n 0=0.0\n 5=0.5\n}\n";
    const fs::path ctb = dir / "widths.ctb";
    ASSERT_TRUE(ferolin::writeFileAtomically(ctb, plotStyleFile(table)));
    const std::string ctbPath = ctb.string();
    params.color2widthMode = 3;
    params.plotStyleFilePath = ctbPath.c_str();
    // colour 1: 0.5 mm at 300 dpi, rounded = 6 pixels; colour 2 keeps its own 0.25 mm = 3 pixels
    const std::string text = convert(drawing({{0, 0, 10, 10, 1}, {0, 10, 10, 0, 2}}));
    EXPECT_TRUE(errorCodes.empty());
    EXPECT_NE(text.find("PW6.0000\r\nPC0,255,0,0 \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PW3.0000\r\nPC0,255,255,0 \r\n"), std::string::npos) << text;
    plotrendClose();

    // a broken table: error -1 with the path and the reason, no output
    const std::string broken = plotStyleFile(table).substr(0, 70);
    ASSERT_TRUE(ferolin::writeFileAtomically(ctb, broken));
    convert(drawing({{0, 0, 10, 10, 1}}));
    ASSERT_EQ(errorCodes.size(), 1u);
    EXPECT_EQ(errorCodes[0], ERR_INTERNAL);
    EXPECT_EQ(errorTexts[0], ctbPath);
    EXPECT_FALSE(fs::exists(dir / "out.plt"));
}

TEST_F(Convert, StampIsDrawnAndLeavesTheDrawingAsItWas)
{
    callerSettings();
    const std::string plain = convert(drawing({{0, 0, 100, 50}}));
    plotrendClose();
    PLOTREND_STAMP stamp;
    plotrendSetDefaultStamp(&stamp);
    stamp.m_nEnableStamp = STAMP_ENABLE_STAMP;
    stamp.m_pchText = "LOT 7";
    stamp.m_nTextColor = 0x0000FF;  // red in the low byte
    plotrendSetStamp(&stamp);
    const std::string stamped = convert(drawing({{0, 0, 100, 50}}));
    plotrendSetDefaultStamp(&stamp);
    plotrendSetStamp(&stamp);
    EXPECT_GT(count(stamped, "PD"), count(plain, "PD"));
    EXPECT_NE(stamped.find("PC0,255,0,0 \r\n"), std::string::npos);
    const db::Database& db = *api::state().drawing;
    EXPECT_EQ(db.findBlock("stamp_892687643523875"), nullptr);
    EXPECT_EQ(db.findTextStyle("stamp_text_style_398450985630"), nullptr);
    EXPECT_EQ(db.findBlock(db.currentLayout()->blockName)->entities.size(), 1u);
}
