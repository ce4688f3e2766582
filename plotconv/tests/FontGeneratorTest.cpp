/*
 * Checks the stroke font generator against real installed fonts and a test font: which character
 * codes get records, how high and wide the generated glyphs are compared with FreeType's own
 * metrics and with the standard stroke font, that outlines come out as closed contours, and how
 * overly detailed outlines and unreadable files are handled. The DejaVu Sans font is generated
 * once in SetUpTestSuite and shared by every DejaVuFont test, while the other tests generate their
 * own. Helpers measure glyph boxes from move steps, read FreeType boxes directly, and list record
 * codes from the raw bytes.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "TestSupport.h"
#include "ferolin/output/PlotPreview.h"
#include "ferolin/output/StrokeFont.h"
#include "plotconv/core/FontGenerator.h"
#include "plotconv/core/FontSample.h"
#include "support/AtomicFile.h"

namespace plotconv {
namespace {

// Starts inverted so the first point sets both ends of each axis; a box that saw no point keeps a
// negative width and height.
struct Box {
    double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// Only Move steps widen the box and other step kinds are skipped, so a glyph without moves returns
// the inverted box.
Box inkBox(const ferolin::Glyph& glyph) {
    Box box;
    for (const ferolin::GlyphStep& s : glyph.steps)
        if (s.kind == ferolin::GlyphStep::Move) {
            box.minX = std::min<double>(box.minX, s.x), box.maxX = std::max<double>(box.maxX, s.x);
            box.minY = std::min<double>(box.minY, s.y), box.maxY = std::max<double>(box.maxY, s.y);
        }
    return box;
}

// The glyph's box as FreeType reports it (font units), read here without the generator's code.
Box freeTypeBox(const std::string& fontFile, char32_t character) {
    // Each handle is released only if it was created, so a failure at any of the three calls still
    // frees what came before; on failure the box stays inverted.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Box box;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, fontFile.c_str(), 0, &face) == 0 &&
        FT_Load_Char(face, character, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        // Y grows upward: a glyph with horiBearingY 700 and height 900 spans -200 to 700, reaching
        // below the base line.
        box = {static_cast<double>(m.horiBearingX), static_cast<double>(m.horiBearingX + m.width),
               static_cast<double>(m.horiBearingY - m.height), static_cast<double>(m.horiBearingY)};
    }
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return box;
}

// The codes of the glyph records in file order.
std::vector<int> recordCodes(const std::string& bytes) {
    std::vector<int> codes;
    // The bound keeps the code byte after a start byte inside the string; after recording, i jumps
    // to the '*' closing the body, so body bytes equal to the start byte are not taken for
    // records.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == ferolin::kGlyphRecordStart) {
            codes.push_back(static_cast<unsigned char>(bytes[i + 1]));
            i = bytes.find('*', i + 2);
        }
    return codes;
}

class DejaVuFont : public ::testing::Test {
protected:
    // Generation runs once, and all tests of the suite read the same static members, so no test
    // may change them.
    static void SetUpTestSuite() {
        file_ = findFontFile("DejaVu Sans", false);
        ASSERT_FALSE(file_.empty()) << "DejaVu Sans is not installed (fonts-dejavu-core)";
        std::string error;
        ASSERT_TRUE(generateStrokeFont(file_, generated_, error)) << error;
        font_ = ferolin::StrokeFont::parse(generated_.bytes);
    }
    static std::string file_;
    static GeneratedFont generated_;
    static ferolin::StrokeFont font_;
};
std::string DejaVuFont::file_;
GeneratedFont DejaVuFont::generated_;
ferolin::StrokeFont DejaVuFont::font_;

// The space (32) and then 33 to 254 give 223 records; 255 has none.
TEST_F(DejaVuFont, RecordsAreTheSpaceThenEveryCodeFrom33To254) {
    std::vector<int> expected{' '};
    for (int code = 33; code <= 254; ++code) expected.push_back(code);
    EXPECT_EQ(recordCodes(generated_.bytes), expected);
    // 0x81 is not a character of Windows-1252: its record start and "*" only
    EXPECT_NE(generated_.bytes.find(std::string("\x8E\x81*")), std::string::npos);
    EXPECT_TRUE(font_.hasGlyph(0x81));
    EXPECT_TRUE(font_.glyph(0x81)->steps.empty());
    EXPECT_EQ(generated_.emptyGlyphs, 6);  // DEL and the five codes Windows-1252 leaves undefined
    // the no-break space has no contours but spaces like the space
    EXPECT_EQ(generated_.blankGlyphs, 1);
    // maxX carries the advance, so the no-break space is as wide as the space.
    EXPECT_EQ(font_.glyph(0xA0)->maxX, font_.glyph(' ')->maxX);
    EXPECT_TRUE(generated_.warnings.empty());
    EXPECT_LT(generated_.bytes.size(), ferolin::StrokeFont::kMaxFileBytes);
}

TEST_F(DejaVuFont, CapitalHMarksAtTheCapitalHeightOfTheStandardFont) {
    // The base line is at 0 and the capital height at 400 glyph units.
    EXPECT_NEAR(inkBox(*font_.glyph('H')).maxY, 400, 1);
    EXPECT_NEAR(inkBox(*font_.glyph('H')).minY, 0, 1);
    std::string standardBytes;
    ASSERT_TRUE(ferolin::readWholeFile(
        std::filesystem::path(FEROLIN_BUILT_FONT_DIR) / "STANDARD.SGF", standardBytes));
    const ferolin::StrokeFont standard = ferolin::StrokeFont::parse(standardBytes);
    // the same text object with either font: the marked capital is equally high
    auto markedHeight = [](const ferolin::StrokeFont& font) {
        const ferolin::PlotDrawing drawing =
            ferolin::readPlotDrawing(samplePlotText(font, "H", 5.0));
        double low = 1e18, high = -1e18;
        for (const auto& stroke : drawing.strokes)
            for (const auto& p : stroke) low = std::min(low, p.y), high = std::max(high, p.y);
        return high - low;
    };
    // The tolerance is 0.5 % of the standard font's height.
    EXPECT_NEAR(markedHeight(font_), markedHeight(standard), markedHeight(standard) * 0.005);
    EXPECT_NEAR(markedHeight(font_), 5.0 * 40, 1);  // 5 mm in plot units
}

TEST_F(DejaVuFont, GlyphProportionsMatchTheFontsOwnMetrics) {
    // Multiplying FreeType's font units by this gives glyph units.
    const double scale = generated_.glyphUnitsPerFontUnit;
    struct Case {
        unsigned char code;  // Windows-1252
        char32_t character;  // Unicode
    } cases[] = {{'H', U'H'},  {'x', U'x'},  {'g', U'g'}, {'W', U'W'},
                 {0xE4, U'ä'}, {0xDF, U'ß'}, {0x80, U'€'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        ASSERT_TRUE(font_.hasGlyph(c.code));
        const Box ours = inkBox(*font_.glyph(c.code));
        const Box theirs = freeTypeBox(file_, c.character);
        // Size agrees within 3 %, while the left and lower edges below must agree within 4 glyph
        // units.
        EXPECT_NEAR(ours.width(), theirs.width() * scale, theirs.width() * scale * 0.03);
        EXPECT_NEAR(ours.height(), theirs.height() * scale, theirs.height() * scale * 0.03);
        EXPECT_NEAR(ours.minY, theirs.minY * scale, 4);  // descenders go below the base line
        EXPECT_NEAR(ours.minX, theirs.minX * scale, 4);  // the left side bearing is kept
    }
    // the space keeps the font's advance at the same scale
    const ferolin::Glyph& space = *font_.glyph(' ');
    // Without a PenDown step the space marks nothing; only its maxX, between 100 and 200, holds
    // the advance.
    EXPECT_TRUE(std::none_of(space.steps.begin(), space.steps.end(),
                             [](const auto& s) { return s.kind == ferolin::GlyphStep::PenDown; }));
    EXPECT_GT(space.maxX, 100);
    EXPECT_LT(space.maxX, 200);
}

TEST_F(DejaVuFont, OutlinesAreClosedContours) {
    const ferolin::Glyph& o = *font_.glyph('O');
    // two contours, each from a pen-up move back to its start, with curves sampled into many points
    std::vector<std::pair<ferolin::GlyphStep, ferolin::GlyphStep>> contours;  // first and last move
    // Each PenDown opens a contour: the step before it is the move to its start, and the run of
    // Move steps after it, ending at the first step of another kind, holds its drawn points.
    for (std::size_t i = 0; i < o.steps.size(); ++i) {
        if (o.steps[i].kind != ferolin::GlyphStep::PenDown)
            continue;
        std::size_t end = i + 1;
        while (end < o.steps.size() && o.steps[end].kind == ferolin::GlyphStep::Move) ++end;
        contours.emplace_back(o.steps[i - 1], o.steps[end - 1]);
        // More than 30 steps per contour shows that the curves were sampled finely.
        EXPECT_GT(end - i, 30u);
    }
    ASSERT_EQ(contours.size(), 2u);
    for (const auto& [first, last] : contours) EXPECT_EQ(first, last);
}

// The second argument of findFontFile is true here, unlike for DejaVu Sans, and the file must be
// an .otf with cubic outlines.
TEST(FontGenerator, CubicOutlinesOfOpenTypeFonts) {
    const std::string file = findFontFile("Nimbus Sans", true);
    ASSERT_FALSE(file.empty()) << "Nimbus Sans is not installed (fonts-urw-base35)";
    ASSERT_NE(file.find(".otf"), std::string::npos) << file;
    GeneratedFont generated;
    std::string error;
    ASSERT_TRUE(generateStrokeFont(file, generated, error)) << error;
    const ferolin::StrokeFont font = ferolin::StrokeFont::parse(generated.bytes);
    EXPECT_NEAR(inkBox(*font.glyph('H')).height(), 400, 1);
    const Box o = inkBox(*font.glyph('O'));
    const Box theirs = freeTypeBox(file, U'O');
    EXPECT_NEAR(o.width(), theirs.width() * generated.glyphUnitsPerFontUnit,
                theirs.width() * generated.glyphUnitsPerFontUnit * 0.03);
    // More than 40 steps for "O" shows that the cubic curves were sampled.
    EXPECT_GT(font.glyph('O')->steps.size(), 40u);
}

TEST(FontGenerator, OverDetailedOutlinesAreBoundedAndBlankCharactersKeepTheirAdvance) {
    GeneratedFont generated;
    std::string error;
    ASSERT_TRUE(generateStrokeFont(PLOTCONV_DETAILED_FONT, generated, error)) << error;
    // "A" (65) is dropped entirely, while "B" (66) is kept with its curves reduced to 4 points
    // each.
    const std::vector<std::string> expectedWarnings{
        "code 65: outline too detailed, left empty",
        "code 66: outline too detailed, curves drawn with 4 points"};
    EXPECT_EQ(generated.warnings, expectedWarnings);
    const ferolin::StrokeFont font = ferolin::StrokeFont::parse(generated.bytes);
    EXPECT_NEAR(inkBox(*font.glyph('H')).height(), 400, 1);
    ASSERT_TRUE(font.hasGlyph('A'));
    EXPECT_TRUE(font.glyph('A')->steps.empty());  // 30000 points: left out rather than cut off
    EXPECT_FALSE(font.glyph('B')->faulty);
    EXPECT_GT(font.glyph('B')->steps.size(), 1200u);
    // "C" is in the font without contours: it advances like a space (600 font units at 400/700)
    EXPECT_EQ(font.glyph('C')->maxX, 342);
    // Visits every record start byte, skipping the code byte after it; the distance to the closing
    // '*' must not exceed kMaxGlyphBodyBytes.
    for (std::size_t start = generated.bytes.find('\x8E'); start != std::string::npos;
         start = generated.bytes.find('\x8E', start + 2))
        EXPECT_LE(generated.bytes.find('*', start + 2) - start, kMaxGlyphBodyBytes);
    // 64 << 10 is 65536 bytes.
    EXPECT_LT(generated.bytes.size(), 64u << 10);
}

TEST(FontGenerator, AFamilyThatIsNotInstalledIsNotFound) {
    // An unknown family gives an empty path rather than some other installed font.
    EXPECT_EQ(findFontFile("Halvard Nonexistent Grotesk", true), "");
    GeneratedFont generated;
    std::string error;
    test::TempFolder folder;
    const auto notAFont = folder.path() / "broken.ttf";
    // The file has a font extension but text content; generation must fail, and the error must
    // name the file.
    ASSERT_TRUE(ferolin::writeFileAtomically(notAFont, "not a font at all"));
    EXPECT_FALSE(generateStrokeFont(notAFont, generated, error));
    EXPECT_NE(error.find("broken.ttf"), std::string::npos);
}

}  // namespace
}  // namespace plotconv
