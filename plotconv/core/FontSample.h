#pragma once
// A sample text vectorised with a stroke font and drawn to a picture, as the font generator's
// sample text box shows it.
#include <filesystem>
#include <string>
#include <string_view>

#include "ferolin/output/StrokeFont.h"

namespace plotconv {

// The plot text of `text` (Windows-1252) in `font`: capital height `heightMm`, the character width
// half the height (so glyph units are square and the outlines keep their proportions), spacing
// 1/10 of the height.
std::string samplePlotText(const ferolin::StrokeFont& font, std::string_view text,
                           double heightMm = 10.0);

// The same drawn to a PNG or SVG picture. False with a reason in `error`.
bool writeFontSample(const ferolin::StrokeFont& font, std::string_view text,
                     const std::filesystem::path& picture, std::string& error);

}  // namespace plotconv
