#include "ferolin/output/PlotPreview.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ferolin/output/tests/FontFixture.h"

namespace ferolin {
namespace {

using Points = std::vector<PlotPoint>;

TEST(PlotPreview, ReadsStrokesDotsTravelAndStopPoints) {
    PlotDrawing d = readPlotDrawing(
        "PU;PA0,0;PD;PA10,0;PA10,10;PU;PA20,20;PD;PU;PW5,5;PZ-3;PA 30 , 30 ;PD;PR5,0;PU;"
        "PAx,1;garbage;PA1;");
    ASSERT_EQ(d.strokes.size(), 3u);
    EXPECT_EQ(d.strokes[0], (Points{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(d.strokes[1], (Points{{20, 20}}));  // pen down and up in one place: a dot
    EXPECT_EQ(d.strokes[2], (Points{{30, 30}, {35, 30}}));
    ASSERT_EQ(d.travel.size(), 2u);
    EXPECT_EQ(d.travel[0], (Points{{10, 10}, {20, 20}}));
    EXPECT_EQ(d.travel[1], (Points{{20, 20}, {30, 30}}));
    EXPECT_EQ(d.stopPoints, (Points{{5, 5}}));
}

TEST(PlotPreview, WritesPngAndSvg) {
    test::TemporaryHome home;
    PlotDrawing d = readPlotDrawing("PU;PA0,0;PD;PA400,0;PA400,200;PU;PA0,200;");
    std::string error, bytes;
    ASSERT_TRUE(writePlotPreview(d, home.dir() / "p.png", {true, 200}, error)) << error;
    ASSERT_TRUE(readWholeFile(home.dir() / "p.png", bytes));
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_TRUE(writePlotPreview(d, home.dir() / "p.SVG", {}, error)) << error;
    ASSERT_TRUE(readWholeFile(home.dir() / "p.SVG", bytes));
    EXPECT_NE(bytes.find("<svg"), std::string::npos);
    // An empty plot file still gives a (blank) picture.
    EXPECT_TRUE(writePlotPreview(readPlotDrawing(""), home.dir() / "e.png", {}, error)) << error;

    EXPECT_FALSE(writePlotPreview(d, home.dir() / "p.jpg", {}, error));
    EXPECT_FALSE(writePlotPreview(d, home.dir() / "missing" / "p.png", {}, error));
    EXPECT_FALSE(error.empty());
}

// Black pixels along the middle row of a PNG picture.
int blackAcrossTheMiddle(const std::filesystem::path& png) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    int black = 0;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        const int stride = cairo_image_surface_get_stride(image), height = cairo_image_surface_get_height(image);
        const unsigned char* row = cairo_image_surface_get_data(image) + (height / 2) * stride;
        for (int x = 0; x < cairo_image_surface_get_width(image); ++x)
            if (row[4 * x] < 128 && row[4 * x + 1] < 128 && row[4 * x + 2] < 128) ++black;
    }
    cairo_surface_destroy(image);
    return black;
}

// A pen-down without a move is a dot as large as the marking pen: two dots of a 5 mm pen, 10 mm
// apart, drawn at 0.96 pixels per plot unit (the picture reaches out by the dots' radius).
TEST(PlotPreview, DotsAreAsLargeAsThePen) {
    test::TemporaryHome home;
    const PlotDrawing d = readPlotDrawing("PU;PA0,0;PD;PU;PA400,0;PD;PU;");
    PreviewOptions options;
    options.longSide = 624;
    options.penDiameter = 200;
    std::string error;
    ASSERT_TRUE(writePlotPreview(d, home.dir() / "big.png", options, error)) << error;
    EXPECT_NEAR(blackAcrossTheMiddle(home.dir() / "big.png"), 2 * 192, 6);
    options.penDiameter = kDefaultPenDiameter;  // 0.5 mm: the picture is 420 x 20 units now
    ASSERT_TRUE(writePlotPreview(d, home.dir() / "small.png", options, error)) << error;
    EXPECT_NEAR(blackAcrossTheMiddle(home.dir() / "small.png"), 2 * 20 * (624 - 48) / 420.0, 6);
}

}  // namespace
}  // namespace ferolin
