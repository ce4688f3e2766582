// The raster output: the checks of its options, the bitmap forms its rows are stored in, the
// device's drawing, and the conversion's failure paths that must leave no file behind. The files
// themselves are read back by independent readers in raster_check.py.
#include "plotrend/api/Library.h"
#include "plotrend/outputs/Bitmap.h"
#include "plotrend/outputs/Hairline.h"
#include "plotrend/outputs/RasterDevice.h"
#include "plotrend/outputs/RasterOptions.h"
#include "plotrend/plotrend.h"
#include "support/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace plotrend;
using pipeline::Rgb;

namespace {

constexpr const char* kJpegText =
    "compression JPEG supports only RGB colormode in 24b depth - setting to RGB colormode in 24b depth";
constexpr const char* kCcittText = "CCITTRLE CCITTFAX3 CCITTFAX4 supports only bilevel colormode";

TEST(RasterOptions, CorrectionsInTheirOrder)
{
    struct Case {
        int format, compression, colormode, depth;
        std::vector<std::string> warnings;
        int wantCompression, wantColormode, wantDepth;
    } cases[] = {
        {FORMAT_TIFF, TIFF_COMPRESSION_LZW, COLORMODE_RGB, 24,
         {"sorry compression temporary not supported - setting to NONE"}, TIFF_COMPRESSION_NONE, COLORMODE_RGB, 24},
        {FORMAT_TIFF, TIFF_COMPRESSION_CCITTFAX4, COLORMODE_RGB, 24, {kCcittText}, TIFF_COMPRESSION_CCITTFAX4,
         COLORMODE_BILEVEL, 24},
        {FORMAT_TIFF, TIFF_COMPRESSION_JPEG, COLORMODE_GRAYSCALE, 8, {kJpegText}, TIFF_COMPRESSION_JPEG, COLORMODE_RGB, 24},
        {FORMAT_TIFF, TIFF_COMPRESSION_PACKBITS, COLORMODE_BILEVEL, 1,
         {"bilevel colormode is only supported by CCITTRLE CCITTFAX3 CCITTFAX4 NONE - setting to NONE"},
         TIFF_COMPRESSION_NONE, COLORMODE_BILEVEL, 1},
        {FORMAT_TIFF, TIFF_COMPRESSION_PACKBITS, COLORMODE_GRAYSCALE, 8,
         {"compression PACKBITS supports only RGB colormode - setting to RGB"}, TIFF_COMPRESSION_PACKBITS, COLORMODE_RGB, 8},
        // an unknown code is reset first, so the bilevel check does not see it
        {FORMAT_TIFF, 99, COLORMODE_BILEVEL, 1, {"sorry compression temporary not supported - setting to NONE"},
         TIFF_COMPRESSION_NONE, COLORMODE_BILEVEL, 1},
        {FORMAT_TIFF, TIFF_COMPRESSION_CCITTRLE, COLORMODE_BILEVEL, 1, {}, TIFF_COMPRESSION_CCITTRLE, COLORMODE_BILEVEL, 1},
        {FORMAT_JPEG, 1, COLORMODE_BILEVEL, 1, {kJpegText}, 1, COLORMODE_RGB, 24},
        {FORMAT_JPEG, 1, COLORMODE_RGB, 24, {}, 1, COLORMODE_RGB, 24},
        // compression means nothing to PNG and BMP
        {FORMAT_PNG, TIFF_COMPRESSION_LZW, COLORMODE_GRAYSCALE, 4, {}, TIFF_COMPRESSION_LZW, COLORMODE_GRAYSCALE, 4},
        {FORMAT_DIB, 1, COLORMODE_RGB, 16, {"color depth 16 not supported - setting to 24b depth"}, 1, COLORMODE_RGB, 24},
        {FORMAT_PNG, 1, 7, 8, {"colormode 7 not supported - setting to RGB"}, 1, COLORMODE_RGB, 8},
    };
    for (const Case& c : cases) {
        PLOTREND_PARAMS p{};
        plotrendSetDefaultParams(&p);
        p.outputFormat = c.format;
        p.outputCompression = c.compression;
        p.colormode = c.colormode;
        p.colorDepth = c.depth;
        const std::vector<std::string> warnings = outputs::checkRasterOptions(p);
        const std::string name = "format " + std::to_string(c.format) + " compression " + std::to_string(c.compression) +
                                 " mode " + std::to_string(c.colormode) + " depth " + std::to_string(c.depth);
        EXPECT_EQ(warnings, c.warnings) << name;
        EXPECT_EQ(p.outputCompression, c.wantCompression) << name;
        EXPECT_EQ(p.colormode, c.wantColormode) << name;
        EXPECT_EQ(p.colorDepth, c.wantDepth) << name;
    }
    PLOTREND_PARAMS p{};
    plotrendSetDefaultParams(&p);
    p.outputFormat = FORMAT_JPEG;
    p.outputJpegQuality = 250;
    EXPECT_EQ(outputs::checkRasterOptions(p), std::vector<std::string>{"JPEG quality 250 out of 1..100 - setting to 100"});
    EXPECT_EQ(p.outputJpegQuality, 100);
}

// One row of five pixels as a drawing surface holds them: paper, pure red (colour 1), black,
// a blend of red into the paper, and 50 % transparent black.
struct Surface {
    std::vector<std::uint32_t> pixels{0xFFFFFFFF, 0xFFFF0000, 0xFF000000, 0xFFFF8080, 0x80000000};
    outputs::RasterImage image(bool alpha)
    {
        outputs::RasterImage image;
        image.width = static_cast<int>(pixels.size());
        image.height = 1;
        image.data = reinterpret_cast<const std::uint8_t*>(pixels.data());
        image.stride = image.width * 4;
        image.alpha = alpha;
        image.dpi = 300;
        image.paper = {255, 255, 255};
        image.palette = pipeline::standardPalette(image.paper);
        return image;
    }
};

std::vector<int> rowOf(const outputs::Bitmap& bitmap)
{
    std::vector<std::uint8_t> bytes(bitmap.rowBytes());
    bitmap.row(0, bytes.data());
    return {bytes.begin(), bytes.end()};
}

TEST(Bitmap, RowsInEveryForm)
{
    Surface surface;
    surface.pixels.back() = 0xFF404040;  // opaque for the forms without alpha
    const outputs::RasterImage image = surface.image(false);
    struct Case {
        int colormode, depth;
        outputs::PixelForm form;
        std::vector<int> row;
    } cases[] = {
        // two colours: everything that is not paper is ink, packed from the high bit
        {COLORMODE_RGB, 1, outputs::PixelForm::Indexed, {0b01111000}},
        {COLORMODE_BILEVEL, 24, outputs::PixelForm::Indexed, {0b01111000}},
        // grey levels (30 r + 59 g + 11 b) / 100, and their 4-bit rounding
        {COLORMODE_GRAYSCALE, 8, outputs::PixelForm::Grey, {255, 76, 0, 166, 64}},
        {COLORMODE_GRAYSCALE, 24, outputs::PixelForm::Grey, {255, 76, 0, 166, 64}},
        {COLORMODE_GRAYSCALE, 4, outputs::PixelForm::Grey, {0xF4, 0x0A, 0x40}},
        // the drawing's palette: red is colour 1 and black colour 7 (the foreground on white
        // paper) exactly, the blend and the dark grey the nearest entries; paper index 0
        {COLORMODE_RGB, 8, outputs::PixelForm::Indexed, {0, 1, 7, 11, 250}},
        {COLORMODE_RGB, 24, outputs::PixelForm::Rgb, {255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 128, 128, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        const outputs::Bitmap bitmap(image, c.colormode, c.depth);
        EXPECT_EQ(bitmap.form(), c.form) << c.colormode << "/" << c.depth;
        EXPECT_EQ(rowOf(bitmap), c.row) << c.colormode << "/" << c.depth;
    }
    // palette of 16: paper, colours 1 to 9, then fixed entries
    const outputs::Bitmap sixteen(image, COLORMODE_RGB, 4);
    ASSERT_EQ(sixteen.palette().size(), 16u);
    EXPECT_EQ(sixteen.palette()[1], (Rgb{255, 0, 0}));
    EXPECT_EQ(rowOf(sixteen)[0], 0x01);  // paper, red
}

TEST(Bitmap, TransparentPageKeepsItsAlphaAndUnblendsColour)
{
    Surface surface;
    surface.pixels = {0x00000000, 0x80800000, 0xFF00FF00};  // nothing, half-covered red, green
    const outputs::Bitmap bitmap(surface.image(true), COLORMODE_RGB, 32);
    EXPECT_EQ(rowOf(bitmap), (std::vector<int>{0, 0, 0, 0, 255, 0, 0, 128, 0, 255, 0, 255}));
}

// The device drawing a page of 40 × 40 pixels (y down), read back through "RasterImage".
struct Page {
    PLOTREND_PARAMS params{};
    outputs::RasterDevice device;
    explicit Page(int colormode = COLORMODE_RGB) : params(defaults(colormode)), device(params)
    {
        device.setPalette(pipeline::standardPalette({255, 255, 255}), {255, 255, 255});
        device.setOutputRect({0, 40, 40, 0});
    }
    static PLOTREND_PARAMS defaults(int colormode)
    {
        PLOTREND_PARAMS p{};
        plotrendSetDefaultParams(&p);
        p.colormode = colormode;
        return p;
    }
    Rgb at(int x, int y)
    {
        const outputs::RasterImage image = device.rasterImage();
        std::uint32_t pixel;
        std::memcpy(&pixel, image.data + y * image.stride + x * 4, 4);
        return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
    }
};

TEST(RasterDevice, FilledAreaKeepsItsHole)
{
    Page page;
    page.device.setProperty("Antialiasing", false);
    page.device.begin();
    pipeline::PenSource pen;
    pen.colorIndex = 5;  // blue
    page.device.area(pen, {{{5, 5}, {35, 5}, {35, 35}, {5, 35}}, {{15, 15}, {25, 15}, {25, 25}, {15, 25}}});
    EXPECT_EQ(page.at(8, 8), (Rgb{0, 0, 255}));
    EXPECT_EQ(page.at(20, 20), (Rgb{255, 255, 255})) << "the hole stays paper";
    EXPECT_EQ(page.at(2, 2), (Rgb{255, 255, 255}));
}

// A wipeout's area is painted in the page's background over what was drawn before it (on a
// transparent page it becomes transparent again); what comes after it is drawn over it.
TEST(RasterDevice, BackgroundAreasCoverWhatCameBefore)
{
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent page" : "paper");
        Page page;
        EXPECT_TRUE(page.device.paintsBackground());
        page.device.setProperty("Antialiasing", false);
        page.device.setProperty("TransparentBackground", transparent);
        page.device.begin();
        pipeline::PenSource blue;
        blue.colorIndex = 5;
        page.device.area(blue, {{{5, 5}, {35, 5}, {35, 35}, {5, 35}}});
        pipeline::PenSource cover = blue;
        cover.background = true;
        page.device.area(cover, {{{15, 15}, {25, 15}, {25, 25}, {15, 25}}});
        pipeline::PenSource red;
        red.colorIndex = 1;
        page.device.area(red, {{{19, 10}, {21, 10}, {21, 30}, {19, 30}}});
        const outputs::RasterImage image = page.device.rasterImage();
        auto pixel = [&](int x, int y) {
            std::uint32_t p;
            std::memcpy(&p, image.data + y * image.stride + x * 4, 4);
            return transparent ? p : p & 0xFFFFFF;
        };
        EXPECT_EQ(pixel(8, 8), transparent ? 0xFF0000FFu : 0x0000FFu);
        EXPECT_EQ(pixel(17, 17), transparent ? 0u : 0xFFFFFFu) << "covered";
        EXPECT_EQ(pixel(20, 20), transparent ? 0xFFFF0000u : 0xFF0000u) << "drawn after the cover";
    }
}

TEST(RasterDevice, PropertiesDecideColourAndWidth)
{
    Page page;
    EXPECT_FALSE(page.device.setProperty("DoubleBufferEnabled", false)) << "not offered";
    EXPECT_FALSE(page.device.setProperty("BitPerPixel", 2.5)) << "wrong kind of value";
    // a pen table of 9 pixels for colour 1 in width mode 1
    page.params.color2widthMode = 1;
    outputs::RasterDevice wide(page.params);
    wide.setPalette(pipeline::standardPalette({255, 255, 255}), {255, 255, 255});
    wide.setOutputRect({0, 40, 40, 0});
    ASSERT_TRUE(wide.setProperty("KvoPlotStyleTable", outputs::PenTable{{{1, ""}, 9.0}}));
    ASSERT_TRUE(wide.setProperty("Antialiasing", false));
    // the two-colour mode draws every pen in the foreground colour
    ASSERT_TRUE(wide.setProperty("DisplayMode", true));
    ASSERT_TRUE(wide.setProperty("ForegroundColor", 0x00FF00));
    wide.begin();
    pipeline::PenSource red;
    red.colorIndex = 1;
    wide.polyline(red, {{5, 20}, {35, 20}});
    const outputs::RasterImage image = wide.rasterImage();
    auto pixel = [&](int x, int y) {
        std::uint32_t p;
        std::memcpy(&p, image.data + y * image.stride + x * 4, 4);
        return p & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(20, 20), 0x00FF00u);
    EXPECT_EQ(pixel(20, 16), 0x00FF00u) << "9 pixels wide";
    EXPECT_EQ(pixel(20, 12), 0xFFFFFFu);
}

// ---- conversions through the C interface ----------------------------------------------------------

std::vector<int> codes;
std::vector<std::string> texts;
int abortAfter = -1;
void record(int code, const char* t1, const char*, const char*)
{
    codes.push_back(code);
    texts.push_back(t1 ? t1 : "");
}
int answerAbort() { return abortAfter < 0 ? 0 : (abortAfter-- == 0 ? 1 : 0); }

class RasterConvert : public ::testing::Test {
protected:
    fs::path dir;
    PLOTREND_PARAMS params{};
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "plotrend-raster-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        codes.clear();
        texts.clear();
        abortAfter = -1;
        plotrendSetErrorCallback(record);
        plotrendSetAbortCallback(answerAbort);
        plotrendInit();
        plotrendSetDefaultParams(&params);
        params.width = 200;
        params.height = 100;
        std::string lines = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 40; ++i)
            lines += "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n" + std::to_string(i) + "\n11\n100\n21\n" + std::to_string(i) + "\n";
        std::ofstream(dir / "in.dxf") << lines << "0\nENDSEC\n0\nEOF\n";
        ASSERT_EQ(plotrendOpen((dir / "in.dxf").c_str()), 1);
    }
    void TearDown() override
    {
        plotrendClose();
        PLOTREND_IMAGE_INFO none{};
        plotrendSetImageInfo(&none);
        fs::remove_all(dir);
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RasterConvert, TagsGoIntoTheFileInOnePass)
{
    params.outputFormat = FORMAT_JPEG;
    const fs::path out = dir / "out.jpg";
    plotrendConvertLayout(out.c_str(), &params, LAYOUT_CURRENT_, 1);
    std::string bytes;
    ASSERT_TRUE(ferolin::readWholeFile(out, bytes));
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(bytes.find(std::string("Exif\0\0", 6)), std::string::npos) << "no tags, no Exif block";
    PLOTREND_IMAGE_INFO info{"Typenschild", nullptr, nullptr, nullptr};
    plotrendSetImageInfo(&info);
    plotrendConvertLayout(out.c_str(), &params, LAYOUT_CURRENT_, 1);
    ASSERT_TRUE(ferolin::readWholeFile(out, bytes));
    EXPECT_NE(bytes.find(std::string("Exif\0\0", 6)), std::string::npos);
    EXPECT_NE(bytes.find("Typenschild"), std::string::npos);
    // nothing but the output and the drawing: no temporary file of a second pass
    EXPECT_EQ(files(), (std::vector<std::string>{"in.dxf", "out.jpg"}));
}

TEST_F(RasterConvert, FailuresLeaveNoFileBehind)
{
    struct Case {
        const char* name;
        int format, width, abortAt;
        std::string output;
        int code;
    } cases[] = {
        {"folder missing", FORMAT_PNG, 200, -1, (dir / "no" / "out.png").string(), ERR_UNABLE_WRITE_TO_OUTPUT},
        {"page too wide", FORMAT_TIFF, 40000, -1, (dir / "wide.tif").string(), ERR_CONVERSION_FAILED},
        {"aborted", FORMAT_DIB, 200, 5, (dir / "abort.bmp").string(), ERR_ABORT},
    };
    for (const Case& c : cases) {
        codes.clear();
        texts.clear();
        std::ofstream(c.output) << "older picture";
        params.outputFormat = c.format;
        params.width = c.width;
        abortAfter = c.abortAt;
        EXPECT_EQ(plotrendConvertLayout(c.output.c_str(), &params, LAYOUT_CURRENT_, 1), 1) << c.name;
        ASSERT_EQ(codes.size(), 1u) << c.name;
        EXPECT_EQ(codes[0], c.code) << c.name << ": " << texts[0];
        EXPECT_FALSE(fs::exists(c.output)) << c.name;
        plotrendInit();
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"in.dxf"})) << "no temporary file remains";
}

TEST_F(RasterConvert, EachCorrectionIsOneWarningAndTheConversionGoesOn)
{
    params.outputFormat = FORMAT_TIFF;
    params.outputCompression = TIFF_COMPRESSION_CCITTFAX4;
    const fs::path out = dir / "out.tif";
    plotrendConvertLayout(out.c_str(), &params, LAYOUT_CURRENT_, 1);
    EXPECT_EQ(codes, std::vector<int>{200});
    EXPECT_EQ(texts, std::vector<std::string>{kCcittText});
    EXPECT_TRUE(fs::exists(out));
    // the caller's record is not changed
    EXPECT_EQ(params.colormode, COLORMODE_RGB);
}

}  // namespace

namespace {

// Hairlines drawn band by band give the same pixels as drawn whole, and each column of a
// horizontal line between pixel rows carries its colour split between the two rows.
TEST(Hairline, BandsDrawTheSamePixelsAsWholeLines)
{
    const int width = 97, height = 211;
    std::vector<std::uint32_t> banded(width * height, 0xFFFFFFFF), whole = banded;
    const outputs::PixelSurface a{reinterpret_cast<std::uint8_t*>(banded.data()), width * 4, width, height};
    const outputs::PixelSurface b{reinterpret_cast<std::uint8_t*>(whole.data()), width * 4, width, height};
    outputs::HairlineBatch batch;
    std::srand(7);
    auto coordinate = [](int range) { return (std::rand() % (range * 40)) / 20.0 - range / 2.0; };
    for (int i = 0; i < 300; ++i) {
        const double x0 = coordinate(width), y0 = coordinate(height), x1 = coordinate(width), y1 = coordinate(height);
        const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(std::rand() & 0xFFFFFF);
        const bool smooth = i % 2 == 0;
        if (!smooth) {
            batch.draw(a, true);
            outputs::drawHairline(a, x0, y0, x1, y1, colour, false, 0, height);
        } else {
            batch.add(x0, y0, x1, y1, colour, i % 3 == 0, i % 5 == 0);
        }
        outputs::drawHairline(b, x0, y0, x1, y1, colour, !smooth ? false : true, 0, height, smooth && i % 3 == 0,
                              smooth && i % 5 == 0);
    }
    batch.draw(a, true);
    EXPECT_EQ(banded, whole);

    std::vector<std::uint32_t> pixels(20 * 10, 0xFFFFFFFF);
    const outputs::PixelSurface s{reinterpret_cast<std::uint8_t*>(pixels.data()), 80, 20, 10};
    outputs::drawHairline(s, 2, 5.25, 18, 5.25, 0xFF000000, true, 0, 10);
    // the line runs a quarter pixel above the centre of row 5: 3/4 of its ink there, 1/4 in row 4
    EXPECT_EQ(pixels[5 * 20 + 10] & 0xFF, 255u - 192u);
    EXPECT_EQ(pixels[4 * 20 + 10] & 0xFF, 255u - 64u);
    EXPECT_EQ(pixels[3 * 20 + 10] & 0xFF, 255u);
    EXPECT_EQ(pixels[6 * 20 + 10] & 0xFF, 255u);
}

}  // namespace
