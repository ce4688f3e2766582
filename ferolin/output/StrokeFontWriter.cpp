#include "ferolin/output/StrokeFontWriter.h"

#include <cstdio>

namespace ferolin {

std::string glyphRecord(unsigned char code, const std::vector<GlyphStep>& steps) {
    std::string out;
    out.reserve(8 + steps.size() * 12);
    out += static_cast<char>(kGlyphRecordStart);
    out += static_cast<char>(code);
    char buffer[32];
    for (const GlyphStep& step : steps) {
        switch (step.kind) {
            case GlyphStep::PenUp:
                out += "PU;";
                break;
            case GlyphStep::PenDown:
                out += "PD;";
                break;
            case GlyphStep::Move:
                std::snprintf(buffer, sizeof buffer, "PA%d,%d;", step.x, step.y);
                out += buffer;
                break;
        }
    }
    out += "*\r\n";
    return out;
}

std::string fontComment(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) != kGlyphRecordStart && c != '*')
            out += c;
    return out + "\r\n";
}

}  // namespace ferolin
