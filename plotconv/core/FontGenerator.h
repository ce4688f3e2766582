#pragma once
// Stroke fonts (".SGF") from installed TrueType and OpenType fonts: each character's outline,
// read through FreeType, becomes the strokes of its glyph record, so the machine marks the outline
// of every letter.
//
// Records: the space first (its advance as a pen-up move), then every code from 33 to 254 in order
// (Windows-1252, the code page of the texts that are vectorised). A code the font has no outline
// for still gets its record start and "*" (an empty glyph); a character the font has without
// contours but with an advance (the no-break space) gets a pen-up move like the space, so it keeps
// its width. Each contour is a pen-up move to its
// start, "PD;", its points, and a move back to its start; straight parts give their end points,
// quadratic and cubic curves are sampled at t = 0.1, 0.2, … and their end point.
//
// Size: the outlines are scaled so that the capital "H" is 400 glyph units high, as in
// STANDARD.SGF, so a text object marks at the same capital height with either font; widths,
// descenders and the space keep the font's own proportions at that scale. Glyphs keep their left
// side bearing, so a glyph's width (its largest x) is its left bearing and its ink.
#include <filesystem>
#include <string>
#include <vector>

#include "ferolin/output/StrokeFont.h"

namespace plotconv {

// The font file of an installed family through fontconfig, as plotrend's host services look
// TrueType fonts up: the family's own face (bold when asked), else the substitute fontconfig names
// for it (a metric-compatible face). Empty when the family is not installed. A path to an existing
// ".ttf", ".otf" or ".ttc" file is taken as it is.
std::string findFontFile(const std::string& family, bool bold);

struct GeneratedFont {
    std::string bytes;                 // the .SGF file
    std::string family, style;         // of the face that was read
    double glyphUnitsPerFontUnit = 0;  // the scale
    int capitalHeightFontUnits = 0;    // what became 400 glyph units
    int outlineGlyphs = 0, emptyGlyphs = 0;
    int blankGlyphs = 0;                // characters without contours that advance (no-break space)
    std::vector<std::string> warnings;  // glyphs that had to be simplified or left empty
};

// Bounds of one generated glyph, kept well within what the stroke-font reader takes and so that
// the whole font stays far below its size limit.
inline constexpr std::size_t kMaxGlyphBodyBytes = 32u << 10;

// Builds the font from face `faceIndex` of the file. False with a reason in `error` when the file
// cannot be read by FreeType or has no outlines.
bool generateStrokeFont(const std::filesystem::path& fontFile, GeneratedFont& font,
                        std::string& error, int faceIndex = 0);

// The steps of one character (a Windows-1252 code) as generateStrokeFont writes them, at `scale`
// glyph units per font unit and `samples` points per curve; empty when the font has no outline for
// it. For the tests and for the picture of a single glyph.
std::vector<ferolin::GlyphStep> glyphSteps(const std::filesystem::path& fontFile,
                                           unsigned char code, double scale, int samples = 10);

}  // namespace plotconv
