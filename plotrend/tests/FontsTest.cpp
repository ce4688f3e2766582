// Fonts: the SHX parser on small hand-made fonts, the Hershey fallback, FreeType outlines, and the
// font service's choice of font for a text style.
#include "plotrend/db/Fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace plotrend::db;

namespace {

std::string u16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// A regular shape font: font information in shape 0 (10 units above the baseline) and the given
// shapes.
std::string shapeFont(const std::vector<std::pair<unsigned, std::string>>& shapes)
{
    std::vector<std::pair<unsigned, std::string>> all{{0, std::string("test font\0", 10) + bytes({10, 2, 0, 0})}};
    all.insert(all.end(), shapes.begin(), shapes.end());
    std::string out = "AutoCAD-86 shapes 1.0\r\n\x1a";
    out += u16(0) + u16(255) + u16(static_cast<unsigned>(all.size()));
    for (const auto& [number, definition] : all)
        out += u16(number) + u16(static_cast<unsigned>(definition.size()));
    for (const auto& shape : all)
        out += shape.second;
    return out;
}

Box boxOf(const Glyph& glyph)
{
    Box box;
    for (const Stroke& s : glyph.strokes)
        for (const Vec3& p : s)
            box.add(p);
    return box;
}

}  // namespace

TEST(ShxFont, VectorsDisplacementsPenAndSubshapes)
{
    // 'I': up 10 by an X-Y displacement; pen up; to (6, 0). '!': the 'I' shape as a subshape,
    // then a vector of length 2 to the north-east (direction 2) with the pen down.
    const std::string font = shapeFont({
        {'I', std::string("I\0", 2) + bytes({8, 0, 10, 2, 8, 6, -10, 0})},
        {'!', std::string("excl\0", 5) + bytes({7, 'I', 1, 0x22, 0})},
        {'O', std::string("O\0", 2) + bytes({12, 10, 0, 127, 0})},  // a half circle by its bulge
    });
    ShxFont shx(font);
    EXPECT_EQ(shx.kind(), ShxFont::Kind::Shapes);
    EXPECT_DOUBLE_EQ(shx.above(), 10);
    auto i = shx.glyph('I');
    ASSERT_TRUE(i);
    ASSERT_EQ(i->strokes.size(), 1u);
    EXPECT_DOUBLE_EQ(i->strokes[0].back().y, 1.0) << "scaled to capital height 1";
    EXPECT_DOUBLE_EQ(i->advance, 0.6);
    auto excl = shx.glyph('!');
    ASSERT_TRUE(excl);
    ASSERT_EQ(excl->strokes.size(), 2u);
    EXPECT_DOUBLE_EQ(excl->strokes[1].back().x, 0.8);
    EXPECT_DOUBLE_EQ(excl->strokes[1].back().y, 0.2);
    auto o = shx.glyph('O');
    ASSERT_TRUE(o);
    const Box box = boxOf(*o);
    EXPECT_NEAR(box.max.x, 1.0, 1e-9);
    EXPECT_NEAR(std::max(std::abs(box.min.y), std::abs(box.max.y)), 0.5, 1e-9) << "a half circle of radius 5";
    EXPECT_FALSE(shx.glyph('Z'));
}

TEST(ShxFont, UnicodeFontsUseTwoByteNumbers)
{
    std::string font = "AutoCAD-86 unifont 1.0\r\n\x1a";
    font += u16(2) + u16(0) + u16(14) + std::string("uni\0", 4) + bytes({10, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string shape = std::string("Z\0", 2) + bytes({8, 5, 10, 0});
    font += u16(0x416) + u16(static_cast<unsigned>(shape.size())) + shape;  // Cyrillic Zhe
    ShxFont shx(font);
    EXPECT_EQ(shx.kind(), ShxFont::Kind::Unifont);
    auto g = shx.glyph(0x416);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->strokes.at(0).back().y, 1.0);
}

TEST(ShxFont, BrokenFontsAreRefusedOrReadSafely)
{
    EXPECT_THROW(ShxFont("not a font"), DatabaseError);
    EXPECT_THROW(ShxFont("AutoCAD-86 shapes 1.0\r\n\x1a"), DatabaseError);
    std::string font = shapeFont({{'A', std::string("A\0", 2) + bytes({9, 1, 1, 2, 2})}});  // cut short
    font.resize(font.size() - 1);
    ShxFont cut(font);
    cut.glyph('A');
    // a shape that calls itself
    ShxFont loop(shapeFont({{'L', std::string("L\0", 2) + bytes({7, 'L', 0x14, 0})}}));
    EXPECT_TRUE(loop.glyph('L'));
}

TEST(ShxFont, ShapesCallingEachOtherOverAndOverTakeBoundedWork)
{
    // A shape that calls itself eight times over, nine calls deep (8^9 calls), and a font the
    // fuzzer found whose shapes call themselves several times each: both end soon with a glyph
    // of bounded size.
    std::string calls;
    for (int k = 0; k < 8; ++k)
        calls += bytes({7, 'F', 0x14});
    const std::string fanOut = shapeFont({{'F', std::string("F\0", 2) + calls + bytes({0})}});
    const std::string found(
        "\x41\x75\x74\x6f\x43\x41\x44\x2d\x38\x36\x20\x73\x68\x61\x70\x65\x73\x20\x31\x2e\x30\x0d\x08\x1a"
        "\xff\x00\x00\x04\x0a\x00\x00\x00\x0e\x00\x41\x00\x14\x00\x40\x00\x0e\x00\x00\x00\x00\x00\x00\x65"
        "\x64\x20\x66\x6f\x6e\x5f\x00\x0a\x02\x00\x00\x41\x00\x08\x00\x0a\x02\x08\x06\xf6\x00\x42\x00\x07"
        "\x41\x01\x06\x09\x2d\x42\x00\x07\x41\x01\x3f\x05\x88\x00\x07\x41\x01\x22\x05\x01\x07\x41\x07\x41"
        "\x01\x22\x05\x01\x07\x41\x41\x75\x41\x01\x3f\x05\x08\x6f\x00",
        111);
    for (const std::string& font : {fanOut, found}) {
        ShxFont shx(font);
        for (char32_t cp : {U'A', U'B', U'F'}) {
            std::size_t points = 0;
            if (const auto g = shx.glyph(cp))
                for (const Stroke& s : g->strokes)
                    points += s.size();
            EXPECT_LE(points, 100'000u);
        }
    }
}

TEST(HersheyFont, SimplexCapitalsAreOneUnitHigh)
{
    HersheyFont* font = nullptr;
    HostServices host;
    FontService service(host, "plate.dxf");
    font = dynamic_cast<HersheyFont*>(service.fallback());
    if (!font)
        GTEST_SKIP() << "hershey-fonts-data not installed";
    auto h = font->glyph('H');
    ASSERT_TRUE(h);
    const Box box = boxOf(*h);
    EXPECT_NEAR(box.min.y, 0, 1e-9);
    EXPECT_NEAR(box.max.y, 1, 1e-9);
    EXPECT_GT(h->advance, 0.5);
    EXPECT_EQ(font->glyph(' ')->strokes.size(), 0u);
}

TEST(TrueTypeFont, OutlinesThroughFreeType)
{
    HostServices host;
    const std::string path = host.trueTypeFontFile("DejaVu Sans", 0, false, false);
    if (path.empty())
        GTEST_SKIP() << "DejaVu fonts not installed";
    TrueTypeFont font(path);
    auto h = font.glyph('H');
    ASSERT_TRUE(h);
    const Box box = boxOf(*h);
    EXPECT_NEAR(box.max.y, 1, 1e-9);
    EXPECT_NEAR(box.min.y, 0, 1e-9);
    EXPECT_GT(h->advance, 0.5);
    EXPECT_THROW(TrueTypeFont("/nonexistent.ttf"), DatabaseError);
}

TEST(FontService, MissingFontWarnsAndFallsBackToSimplex)
{
    HostServices host;
    std::vector<std::pair<int, std::string>> warnings;
    host.setReporter([&](int code, const std::string& text) { warnings.emplace_back(code, text); });
    host.setProgramDirectory("/nonexistent");
    FontService service(host, "/nonexistent/plate.dxf");
    TextStyle style;
    style.name = "Standard";
    style.fontFile = "nosuchfont.shx";
    std::vector<std::vector<Vec3>> strokes;
    const double advance = service.layout(&style, "HI", strokes);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, 1);
    EXPECT_EQ(warnings[0].second, "nosuchfont.shx");
    if (!service.fallback())
        GTEST_SKIP() << "hershey-fonts-data not installed";
    EXPECT_GT(advance, 1.0);
    EXPECT_EQ(strokes.size(), 4u) << "H has three strokes, I one";
    service.layout(&style, "H", strokes);
    EXPECT_EQ(warnings.size(), 1u) << "the style's font is looked for once";
}

TEST(FontService, ShxFontFoundInTheFontFolder)
{
    const auto dir = std::filesystem::temp_directory_path() / ("plotrend-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "mini.shx", std::ios::binary) << shapeFont({{'I', std::string("I\0", 2) + bytes({8, 0, 10, 2, 8, 6, -10, 0})}});
    HostServices host;
    host.setFontPath(dir.string());
    FontService service(host, "/elsewhere/plate.dxf");
    TextStyle style;
    style.name = "Mini";
    style.fontFile = "mini";
    std::vector<std::vector<Vec3>> strokes;
    EXPECT_DOUBLE_EQ(service.layout(&style, "II", strokes), 1.2);
    EXPECT_EQ(strokes.size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST(FontService, BigFontDrawsDoubleByteCharacters)
{
    // a big font holding the Japanese character "日" (Shift-JIS 0x93FA) as one stroke
    const std::string shape = std::string("nichi\0", 6) + bytes({8, 0, 10, 0});
    const std::string info = std::string("big\0", 4) + bytes({10, 0, 0, 10, 0});
    std::string font = "AutoCAD-86 bigfont 1.0\r\n\x1a";
    const std::size_t indexAt = font.size() + 6 + 4;
    const std::size_t infoAt = indexAt + 2 * 8, shapeAt = infoAt + info.size();
    font += u16(8) + u16(2) + u16(1) + u16(0x81) + u16(0x9F);  // one escape range
    auto u32 = [](std::size_t v) { return u16(static_cast<unsigned>(v & 0xFFFF)) + u16(static_cast<unsigned>(v >> 16)); };
    font += u16(0) + u16(static_cast<unsigned>(info.size())) + u32(infoAt);
    font += u16(0x93FA) + u16(static_cast<unsigned>(shape.size())) + u32(shapeAt);
    font += info + shape;
    ShxFont big(font);
    EXPECT_EQ(big.kind(), ShxFont::Kind::Bigfont);
    ASSERT_TRUE(big.glyph(0x93FA));

    const auto dir = std::filesystem::temp_directory_path() / ("plotrend-bigfont-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "big.shx", std::ios::binary) << font;
    std::ofstream(dir / "mini.shx", std::ios::binary) << shapeFont({{'I', std::string("I\0", 2) + bytes({8, 0, 10, 2, 8, 6, -10, 0})}});
    HostServices host;
    host.setFontPath(dir.string());
    FontService service(host, "/elsewhere/plate.dxf");
    service.setCodePage("ANSI_932");
    TextStyle style;
    style.name = "Japanese";
    style.fontFile = "mini.shx";
    style.bigFontFile = "big.shx";
    std::vector<std::vector<Vec3>> strokes;
    service.layout(&style, "I\u65E5", strokes);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_DOUBLE_EQ(strokes[1].back().y, 1.0);
    std::filesystem::remove_all(dir);
}
