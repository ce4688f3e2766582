/*
 * Turns an outline font into stroke-font bytes. openFace loads the face through FreeType with
 * owning pointers, and capitalHeight sets the scale so that the capital height becomes
 * kGlyphHeight glyph units. For each code, loadGlyph sorts the glyph into missing, blank or
 * outline. FT_Outline_Decompose walks each outline into OutlineWriter through four C callbacks,
 * which recover the writer from the user pointer and emit pen-up, move and pen-down steps. The
 * face's glyph slot is shared state: every load replaces it, so a glyph's steps must be taken
 * before the next load.
 */
#include "plotconv/core/FontGenerator.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "ferolin/output/StrokeFontWriter.h"
#include "plotrend/db/HostServices.h"
#include "support/Codepage.h"

namespace plotconv {
namespace {

using ferolin::GlyphStep;

// Lets the unique_ptr aliases below release FreeType objects with the library's own release calls.
struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// Members are destroyed in reverse order, so the face is released before the library that created
// it.
struct OpenFace {
    Library library;
    Face face;
};

bool openFace(const std::filesystem::path& file, int faceIndex, OpenFace& open,
              std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType cannot be started";
        return false;
    }
    // The library is handed to its owner before the face is created, so the early returns below
    // leave both owned by `open`, which releases them.
    open.library.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) != 0) {
        error = file.string() + ": not a font FreeType can read";
        return false;
    }
    open.face.reset(face);
    if (!FT_IS_SCALABLE(face)) {
        error = file.string() + ": the font has no outlines (a bitmap font)";
        return false;
    }
    return true;
}

// The Unicode character of a Windows-1252 code; 0 for the five codes the code page leaves
// undefined.
char32_t unicodeOf(unsigned char code) {
    // Converts through the code-page table, then decodes the one- to three-byte UTF-8 result by
    // hand; e.g. code 0xE9 gives the bytes C3 A9, and ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) = 0xE9.
    const std::string utf8 = ferolin::cp1252ToUtf8(std::string(1, static_cast<char>(code)));
    const auto b = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(utf8[i]));
    };
    char32_t c = 0;
    if (utf8.size() == 1)
        c = b(0);
    else if (utf8.size() == 2)
        c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    else if (utf8.size() == 3)
        c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // A result in 0x80 to 0x9F, and an empty or longer conversion (c left at 0), both come back as
    // 0, which loadGlyph treats as missing.
    return c >= 0x80 && c < 0xA0 ? 0 : c;
}

// Receives FreeType's outline walk and writes steps: font units scaled and truncated, repeated
// points left out.
struct OutlineWriter {
    // Glyph units per font unit.
    double scale = 1;
    // Each curve gives samples - 1 interior points plus its end point.
    int samples = 10;
    std::vector<GlyphStep> steps;
    // Kept unscaled so that a following curve starts from the exact previous point, not from the
    // truncated one.
    double x = 0, y = 0;            // the current point, font units
    double startX = 0, startY = 0;  // of the contour
    bool open = false;
    // The last written point in glyph units, used to drop points that truncate to the same place.
    std::int32_t lastX = 0, lastY = 0;
    bool hasLast = false;

    void point(double px, double py) {
        // Clamping to ±1e8 keeps the product within int32 range before the cast; truncation goes
        // toward zero, so 12.7 and -12.7 become 12 and -12.
        const auto gx = static_cast<std::int32_t>(std::trunc(std::clamp(px * scale, -1e8, 1e8)));
        const auto gy = static_cast<std::int32_t>(std::trunc(std::clamp(py * scale, -1e8, 1e8)));
        // Updated even when the step is dropped below, so the next curve starts at the true
        // position.
        x = px, y = py;
        // E.g. at scale 0.2, x = 100 and x = 104 both give 20, so the second point is not written.
        if (hasLast && gx == lastX && gy == lastY)
            return;
        steps.push_back({GlyphStep::Move, gx, gy});
        lastX = gx, lastY = gy, hasLast = true;
    }
    // If the contour already ended on its start point, the duplicate check drops this move back.
    void close() {
        if (open)
            point(startX, startY);
        open = false;
    }
    void moveTo(double px, double py) {
        // The previous contour is closed first. hasLast is cleared so the move to the new start is
        // always written, even when it lands on the last point.
        close();
        steps.push_back({GlyphStep::PenUp});
        hasLast = false;
        point(px, py);
        steps.push_back({GlyphStep::PenDown});
        startX = px, startY = py, open = true;
    }
    void lineTo(double px, double py) { point(px, py); }
    // Quadratic Bézier from the current point, sampled at t = k/samples; with 10 samples that is t
    // = 0.1 to 0.9, then the exact end.
    void conicTo(double cx, double cy, double px, double py) {
        const double x0 = x, y0 = y;
        for (int k = 1; k < samples; ++k) {
            const double t = static_cast<double>(k) / samples, u = 1 - t;
            point(u * u * x0 + 2 * t * u * cx + t * t * px,
                  u * u * y0 + 2 * t * u * cy + t * t * py);
        }
        point(px, py);
    }
    // The same sampling for a cubic Bézier with two control points.
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double px, double py) {
        const double x0 = x, y0 = y;
        for (int k = 1; k < samples; ++k) {
            const double t = static_cast<double>(k) / samples, u = 1 - t;
            point(u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * px,
                  u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * py);
        }
        point(px, py);
    }
};

// FreeType's callbacks carry only a void pointer; stepsOfLoaded passes its OutlineWriter as that
// pointer.
OutlineWriter& writerOf(void* user) {
    return *static_cast<OutlineWriter*>(user);
}

// Each callback returns 0 so FreeType continues the walk; a nonzero value would stop it.
int onMove(const FT_Vector* to, void* user) {
    writerOf(user).moveTo(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}
int onLine(const FT_Vector* to, void* user) {
    writerOf(user).lineTo(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}
int onConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    writerOf(user).conicTo(static_cast<double>(control->x), static_cast<double>(control->y),
                           static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}
int onCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    writerOf(user).cubicTo(static_cast<double>(c1->x), static_cast<double>(c1->y),
                           static_cast<double>(c2->x), static_cast<double>(c2->y),
                           static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

// Outlines stay in unscaled font units, without hinting or embedded bitmaps, so the scale applies
// directly to the design coordinates.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;

enum class Loaded { Missing, Blank, Outline };

// The glyph for `code` loaded into the face's slot: missing (no such character in the font), blank
// (a character without contours, such as the no-break space) or with an outline.
Loaded loadGlyph(FT_Face face, unsigned char code) {
    const char32_t c = unicodeOf(code);
    if (c == 0)
        return Loaded::Missing;
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Glyph index 0 is the font's missing glyph, so it counts as missing rather than being drawn.
    if (index == 0 || FT_Load_Glyph(face, index, kLoadFlags) != 0)
        return Loaded::Missing;
    // A glyph that loads without contours, or not as an outline, is Blank; the caller decides from
    // its advance whether it still spaces.
    return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours > 0
               ? Loaded::Outline
               : Loaded::Blank;
}

// True only for a glyph with contours, which stays in the slot for stepsOfLoaded or the box of
// capitalHeight.
bool loadOutline(FT_Face face, unsigned char code) {
    return loadGlyph(face, code) == Loaded::Outline;
}

// A glyph without strokes that still advances the text: a pen-up move to its advance.
std::vector<GlyphStep> blankSteps(double advanceFontUnits, double scale) {
    // The single move carries the scaled, truncated advance on the baseline; e.g. 512 font units
    // at scale 0.5 give a move to (256, 0).
    return {{GlyphStep::PenUp},
            {GlyphStep::Move, static_cast<std::int32_t>(std::trunc(advanceFontUnits * scale)), 0},
            {GlyphStep::PenUp}};
}

// Works on whatever glyph the last load left in the slot. A failed decompose gives an empty list,
// which the caller writes as an empty glyph. The final close and pen-up finish the last contour
// and leave the pen lifted.
std::vector<GlyphStep> stepsOfLoaded(FT_Face face, double scale, int samples) {
    OutlineWriter writer;
    writer.scale = scale;
    writer.samples = samples;
    FT_Outline_Funcs funcs{};
    funcs.move_to = onMove;
    funcs.line_to = onLine;
    funcs.conic_to = onConic;
    funcs.cubic_to = onCubic;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer) != 0)
        return {};
    writer.close();
    writer.steps.push_back({GlyphStep::PenUp});
    return writer.steps;
}

// The capital height in font units: the top of "H", else the font's own figure, else 0.7 em.
int capitalHeight(FT_Face face) {
    if (loadOutline(face, 'H')) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        // A box with its top at or below the baseline falls through to the fallbacks.
        if (box.yMax > 0)
            return static_cast<int>(box.yMax);
    }
    // sCapHeight exists only from OS/2 table version 2 on, hence the version check.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version >= 2 && os2->sCapHeight > 0)
        return os2->sCapHeight;
    // E.g. 2048 units per em give 1433. Together with the checks above, this keeps the result at
    // least 1, so the scale division never divides by zero.
    return std::max(1, face->units_per_EM * 7 / 10);
}

// An estimate of a glyph's size in the file: 14 bytes per move and 3 per other step. E.g. 2000
// moves and 100 pen commands give 28300, under the 32768 of kMaxGlyphBodyBytes.
std::size_t bodyBytes(const std::vector<GlyphStep>& steps) {
    std::size_t bytes = 0;
    for (const GlyphStep& s : steps)
        bytes += s.kind == GlyphStep::Move ? 14 : 3;  // a move: "PA", two numbers, "," and ";"
    return bytes;
}

}  // namespace

std::string findFontFile(const std::string& family, bool bold) {
    // The extension is compared case-insensitively; e.g. "Font.TTF" gives ".ttf".
    std::string extension = std::filesystem::path(family).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::error_code ec;
    // A font-file name that exists as a regular file is used as given; any other name, including a
    // missing path, is looked up as a family.
    if ((extension == ".ttf" || extension == ".otf" || extension == ".ttc") &&
        std::filesystem::is_regular_file(family, ec))
        return family;
    plotrend::db::HostServices fonts;
    return fonts.trueTypeFontFile(family, 0, bold, false);
}

std::vector<GlyphStep> glyphSteps(const std::filesystem::path& fontFile, unsigned char code,
                                  double scale, int samples) {
    // Opens a fresh library and face for each call, so it serves single glyphs rather than a whole
    // font.
    OpenFace open;
    std::string error;
    // The error text is discarded: any failure simply gives an empty list.
    if (!openFace(fontFile, 0, open, error) || !loadOutline(open.face.get(), code))
        return {};
    return stepsOfLoaded(open.face.get(), scale, samples);
}

bool generateStrokeFont(const std::filesystem::path& fontFile, GeneratedFont& font,
                        std::string& error, int faceIndex) {
    OpenFace open;
    if (!openFace(fontFile, faceIndex, open, error))
        return false;
    FT_Face face = open.face.get();
    // Clears counts and warnings left from an earlier use; when openFace fails above, `font` is
    // left as it was.
    font = {};
    font.family = face->family_name ? face->family_name : "";
    font.style = face->style_name ? face->style_name : "";
    font.capitalHeightFontUnits = capitalHeight(face);
    // E.g. with kGlyphHeight 400 and a capital height of 1400 font units, the scale is about
    // 0.2857.
    const double scale = static_cast<double>(ferolin::kGlyphHeight) / font.capitalHeightFontUnits;
    font.glyphUnitsPerFontUnit = scale;

    font.bytes = ferolin::fontComment("Stroke font generated by plotconv from " + font.family +
                                      " " + font.style + " (" + fontFile.filename().string() +
                                      "): outlines, capital height 400.");
    // The space first: no strokes, its advance as a pen-up move.
    double spaceAdvance = face->units_per_EM / 4.0;
    // Falls back to a quarter em when the font has no space or it fails to load; e.g. 2048 units
    // per em give 512.
    if (const FT_UInt space = FT_Get_Char_Index(face, ' ');
        space != 0 && FT_Load_Glyph(face, space, kLoadFlags) == 0)
        spaceAdvance = static_cast<double>(face->glyph->advance.x);
    font.bytes += ferolin::glyphRecord(' ', blankSteps(spaceAdvance, scale));

    for (int code = 33; code <= 254; ++code) {
        const auto c = static_cast<unsigned char>(code);
        std::vector<GlyphStep> steps;
        const Loaded loaded = loadGlyph(face, c);
        // A blank with zero advance, like a missing code, falls through and is written as an empty
        // record counted in emptyGlyphs.
        if (loaded == Loaded::Blank && face->glyph->advance.x > 0) {
            // a blank that spaces like the space (the no-break space): the same pen-up advance
            font.bytes += ferolin::glyphRecord(
                c, blankSteps(static_cast<double>(face->glyph->advance.x), scale));
            ++font.blankGlyphs;
            continue;
        }
        if (loaded == Loaded::Outline) {
            // very detailed outlines are sampled more coarsely, and left out when even that is too
            // much
            for (int samples : {10, 4, 1}) {
                steps = stepsOfLoaded(face, scale, samples);
                if (bodyBytes(steps) <= kMaxGlyphBodyBytes &&
                    steps.size() <= ferolin::StrokeFont::kMaxStepsPerGlyph) {
                    if (samples < 10)
                        font.warnings.push_back("code " + std::to_string(code) +
                                                ": outline too detailed, curves drawn with " +
                                                std::to_string(samples) + " points");
                    break;
                }
                steps.clear();
            }
            if (steps.empty())
                font.warnings.push_back("code " + std::to_string(code) +
                                        ": outline too detailed, left empty");
        }
        (steps.empty() ? font.emptyGlyphs : font.outlineGlyphs) += 1;
        font.bytes += ferolin::glyphRecord(c, steps);
    }
    // Fails even though bytes were built, so the caller writes no file.
    if (font.outlineGlyphs == 0) {
        error = fontFile.string() + ": no outline for any character from 33 to 254";
        return false;
    }
    return true;
}

}  // namespace plotconv
