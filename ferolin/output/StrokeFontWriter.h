#pragma once
// Writing stroke fonts (".SGF"): the counterpart of StrokeFont's reader, used by the font
// generators (sgf-fontgen for the Hershey fonts, plotconv for TrueType fonts).
#include <string>
#include <vector>

#include "ferolin/output/StrokeFont.h"

namespace ferolin {

// One glyph record: the record start 0x8E, the code, the steps as "PU;", "PD;" and "PA%d,%d;", the
// closing "*" and a line end (outside the record, so the reader skips it; it keeps the file
// readable in a text editor).
std::string glyphRecord(unsigned char code, const std::vector<GlyphStep>& steps);

// Text outside the glyph records, which the reader ignores: where the font came from. Bytes that
// could start a record or end a body are left out, and it ends with a line end.
std::string fontComment(const std::string& text);

}  // namespace ferolin
