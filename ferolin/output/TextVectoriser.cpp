#include "ferolin/output/TextVectoriser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "support/AtomicFile.h"
#include "support/Codepage.h"
#include "support/DataDirectory.h"

namespace ferolin {
namespace {

constexpr double kPi = 3.14159265;                   // as the marking program takes it
constexpr double kRadiansPerDegree = -0.0174532925;  // free angle: turns the other way round
constexpr const char* kStandardFontName = "STANDARD.SGF";

// sx, sy: glyph units to layout units. x = 200 spans the character width, y = 400 the height.
double scaleX(const LayoutObject& object) {
    return 0.025 * 0.2 * object.charWidth;
}
double scaleY(const LayoutObject& object) {
    return 0.025 * 0.1 * object.charHeight;
}

// Advance after a character: A = trunc(A + spacing + E), held to what an int can count.
int nextAdvance(int advance, double spacing, double extent) {
    double next = std::trunc(advance + spacing + extent);
    if (!(next > -2e9 && next < 2e9))
        return next > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(next);
}

std::string fileNameOf(const std::string& path) {
    // Layouts from the Windows program name fonts with backslashes.
    auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

struct FreeAnglePoint {
    GlyphStep::Kind kind;
    double x, y;  // layout units relative to the text origin, before the rotation
};

}  // namespace

void appendRounded(std::string& out, double value) {
    // What "%.0f" writes: the nearest whole number, halves to even, and "-0" for a negative value
    // that rounds to zero. Done by hand because this is the vectoriser's innermost step.
    double rounded = std::nearbyint(value);
    if (rounded == 0 && std::signbit(value))
        out += '-';
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(rounded));
    (void)ec;  // cannot fail: the value is held to 32 bits
    out.append(digits, end);
}

void PlotTextSink::moveTo(double plotX, double plotY) {
    // A plot command holds 32-bit coordinates; values from a broken layout are held to that range.
    if (!std::isfinite(plotX) || !std::isfinite(plotY))
        return;
    plotX = std::clamp(plotX, -2147483647.0, 2147483647.0);
    plotY = std::clamp(plotY, -2147483647.0, 2147483647.0);
    out_ += "PA";
    appendRounded(out_, plotX);
    out_ += ',';
    appendRounded(out_, plotY);
    out_ += ';';
}

std::shared_ptr<const StrokeFont> openObjectFont(const LayoutObject& object, FontCache& cache) {
    std::vector<std::filesystem::path> candidates;
    if (!object.fontFile.empty()) {
        const std::filesystem::path name = pathFromCp1252(fileNameOf(object.fontFile));
        candidates.push_back(pathFromCp1252(object.fontFile));
        candidates.push_back(dataDirectory() / name);
        candidates.push_back(sharedDataDirectory() / name);
    }
    candidates.push_back(dataDirectory() / kStandardFontName);
    candidates.push_back(sharedDataDirectory() / kStandardFontName);
    for (const auto& path : candidates)
        if (auto font = cache.open(path))
            return font;
    return nullptr;
}

void traceText(const StrokeFont& font, const LayoutObject& object, std::string_view line,
               bool mirrorWriting, StrokeSink& sink) {
    const double sx = scaleX(object), sy = scaleY(object);
    const double ox = object.x, oy = object.y;
    const int direction = object.direction;
    std::string text(line);
    if (mirrorWriting)
        std::reverse(text.begin(), text.end());
    if (direction == kDirectionHorizontalRotated || direction == kDirectionVerticalTopDown)
        std::reverse(text.begin(), text.end());

    std::vector<FreeAnglePoint> freeAngle;  // direction 500 is placed after its box is known
    double textLength = 0;
    int advance = 0;
    for (char ch : text) {
        const Glyph* glyph = font.findGlyph(static_cast<unsigned char>(ch));
        if (!glyph)
            continue;  // neither the character nor "_": the character is left out
        const double width = glyph->maxX;
        double extent = 0;  // E: the glyph's largest offset along the writing direction
        for (const GlyphStep& step : glyph->steps) {
            if (step.kind != GlyphStep::Move) {
                if (direction == kDirectionFreeAngle)
                    freeAngle.push_back({step.kind, 0, 0});
                else if (step.kind == GlyphStep::PenUp)
                    sink.penUp();
                else
                    sink.penDown();
                continue;
            }
            double x = step.x, y = step.y;
            if (mirrorWriting)
                x = width - x;
            double plotX = 0, plotY = 0;
            switch (direction) {
                case kDirectionVerticalBottomUp:
                    y = kGlyphHeight - y;
                    plotX = ox + y * sy;
                    plotY = oy + advance + x * sx;
                    break;
                case kDirectionVerticalTopDown:
                    x = width - x;
                    plotX = ox + y * sy;
                    plotY = oy + advance + x * sx;
                    break;
                case kDirectionHorizontalRotated:
                    x = width - x;
                    y = kGlyphHeight - y;
                    plotX = ox + advance + x * sx;
                    plotY = oy + y * sy;
                    break;
                case kDirectionFreeAngle:
                    freeAngle.push_back({GlyphStep::Move, advance + x * sx, y * sy});
                    break;
                default:  // 0, and codes no direction is defined for
                    plotX = ox + advance + x * sx;
                    plotY = oy + y * sy;
                    break;
            }
            extent = std::max(extent, std::fabs(x * sx));
            if (direction != kDirectionFreeAngle)
                sink.moveTo(plotX * 4.0, plotY * 4.0);
        }
        textLength = advance + extent;
        advance = nextAdvance(advance, object.charSpacing, extent);
    }
    if (direction != kDirectionFreeAngle)
        return;

    // Free angle: turn about the origin, then move the turned box of the text (length by character
    // height) so that its lowest X and lowest Y lie on the origin.
    const double angle = object.freeAngle * kRadiansPerDegree;
    const double c = std::cos(angle), s = std::sin(angle);
    auto turnX = [&](double x, double y) { return x * c - y * s; };
    auto turnY = [&](double x, double y) { return x * s + y * c; };
    const double height = object.charHeight;
    const double minX =
        std::min({turnX(0, 0), turnX(textLength, 0), turnX(0, height), turnX(textLength, height)});
    const double minY =
        std::min({turnY(0, 0), turnY(textLength, 0), turnY(0, height), turnY(textLength, height)});
    for (const FreeAnglePoint& p : freeAngle) {
        if (p.kind == GlyphStep::PenUp) {
            sink.penUp();
        } else if (p.kind == GlyphStep::PenDown) {
            sink.penDown();
        } else {
            double plotX = ox + (turnX(p.x, p.y) - minX);
            double plotY = oy + (turnY(p.x, p.y) - minY);
            sink.moveTo(plotX * 4.0, plotY * 4.0);
        }
    }
}

void traceCircularText(const StrokeFont& font, const LayoutObject& object, std::string_view line,
                       StrokeSink& sink) {
    std::string text(line);
    if (text.empty())
        return;
    const bool inverted = object.inverted == 1;
    if (inverted)
        std::reverse(text.begin(), text.end());
    double step = object.anglePerChar;
    if (object.distributeOverArc) {
        double end = object.endAngle;
        if (end < object.startAngle)
            end += 360;
        step = (end - object.startAngle) / static_cast<double>(text.size());
    }
    const double sx = scaleX(object), sy = scaleY(object);
    const double cx = object.centreX, cy = object.centreY, r = object.radius;
    double angle = object.startAngle;
    for (char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (const Glyph* glyph = font.findGlyph(code)) {
            // The angle runs from the left of the focal point over the top to the right.
            double px, py;
            if (angle == 0) {
                px = cx - r, py = cy;
            } else if (angle == 90) {
                px = cx, py = cy + r;
            } else if (angle == 180) {
                px = cx + r, py = cy;
            } else if (angle == 270) {
                px = cx, py = cy - r;
            } else {
                px = cx - r * std::cos(angle * kPi / 180);
                py = cy + r * std::sin(angle * kPi / 180);
            }
            px = std::trunc(px);
            py = std::trunc(py);
            const double rho = (angle - 90) * kPi / 180;  // the character's turn
            // The glyph is centred on its point: start half its width back along the base line.
            const int half = glyphWidth(font, code, object.charWidth) / 2;
            const double startX = std::trunc(px - std::cos(rho) * half);
            const double startY = std::trunc(py + std::sin(rho) * half);
            const double c = std::cos(-rho), s = std::sin(-rho);
            const double width = glyph->maxX;
            for (const GlyphStep& glyphStep : glyph->steps) {
                if (glyphStep.kind == GlyphStep::PenUp) {
                    sink.penUp();
                } else if (glyphStep.kind == GlyphStep::PenDown) {
                    sink.penDown();
                } else {
                    double x = glyphStep.x, y = glyphStep.y;
                    if (inverted) {
                        x = width - x;
                        y = -y;
                    }
                    x *= sx;
                    y *= sy;
                    double plotX = startX + (x * c - y * s);
                    double plotY = startY + (x * s + y * c);
                    sink.moveTo(plotX * 0.1 * 40, plotY * 0.1 * 40);
                }
            }
        }
        angle += step;
        if (angle > 360)
            angle -= 360;
        if (angle == 360)
            angle = 0;
    }
}

std::string reverseMarking(std::string_view forward, bool headNotReady) {
    // Strokes as the points they pass, each point kept as its command text ("PA120,380").
    std::vector<std::vector<std::string_view>> strokes;
    std::optional<std::string_view> position, depth;
    bool penDown = false;
    while (!forward.empty()) {
        auto end = forward.find(';');
        std::string_view command = forward.substr(0, end);
        forward = end == std::string_view::npos ? std::string_view() : forward.substr(end + 1);
        while (!command.empty() && static_cast<unsigned char>(command.front()) <= ' ')
            command.remove_prefix(1);
        while (!command.empty() && static_cast<unsigned char>(command.back()) <= ' ')
            command.remove_suffix(1);
        if (command.size() < 2)
            continue;
        std::string_view tag = command.substr(0, 2);
        if (tag == "PU") {
            penDown = false;
        } else if (tag == "PD") {
            if (!penDown) {
                strokes.emplace_back();
                if (position)
                    strokes.back().push_back(*position);
            }
            penDown = true;
        } else if (tag == "PA") {
            position = command;
            if (penDown)
                strokes.back().push_back(command);
        } else if (tag == "PZ") {
            if (!depth)
                depth = command;
        }
    }

    std::string out;
    bool depthWritten = false;
    for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) {
        if (stroke->empty())
            continue;
        out += "PU;";
        if (depth && !depthWritten) {
            out.append(*depth).append(";");
            depthWritten = true;
        }
        out.append(stroke->back()).append(";");
        if (!headNotReady)
            out += "PD;";
        for (auto point = stroke->rbegin() + 1; point != stroke->rend(); ++point)
            out.append(*point).append(";");
    }
    out += "PU;";
    return out;
}

namespace {

bool appendObject(std::string& plot, const LayoutObject& object, std::string_view line,
                  const CTAMBRIXDoc& doc, bool headNotReady, Notifier& notifier, FontCache& cache,
                  bool circular) {
    auto font = openObjectFont(object, cache);
    if (!font) {
        notifier.message(kMsgCannotOpenFont);
        return false;
    }
    if (circular) {
        PlotTextSink sink(plot, headNotReady);
        traceCircularText(*font, object, line, sink);
    } else if (object.markBackwards) {
        std::string forward;
        PlotTextSink sink(forward, false);
        traceText(*font, object, line, doc.mirrorWriting != 0, sink);
        plot += reverseMarking(forward, headNotReady);
    } else {
        PlotTextSink sink(plot, headNotReady);
        traceText(*font, object, line, doc.mirrorWriting != 0, sink);
    }
    return true;
}

bool writeObject(const LayoutObject& object, std::string_view line, const CTAMBRIXDoc& doc,
                 const std::filesystem::path& plotFile, bool headNotReady, PlotOpenMode mode,
                 Notifier& notifier, FontCache& cache, bool circular) {
    std::string content;
    if (mode == PlotOpenMode::Append) {
        std::error_code ec;
        std::string error;
        if (std::filesystem::exists(plotFile, ec) && !readWholeFile(plotFile, content, &error)) {
            notifier.message(kMsgNoAccessToPlotFile, plotFile.string() + ": " + error);
            return false;
        }
    }
    bool drawn = appendObject(content, object, line, doc, headNotReady, notifier, cache, circular);
    if (!drawn && mode == PlotOpenMode::Append)
        return false;
    if (auto written = writeFileAtomically(plotFile, content); !written) {
        notifier.message(kMsgNoAccessToPlotFile, written.error);
        return false;
    }
    return drawn;
}

}  // namespace

bool appendTextObject(std::string& plot, const LayoutObject& object, std::string_view line,
                      const CTAMBRIXDoc& doc, bool headNotReady, Notifier& notifier,
                      FontCache& cache) {
    return appendObject(plot, object, line, doc, headNotReady, notifier, cache,
                        object.direction == kDirectionCircular);
}

bool vectoriseText(const LayoutObject& object, std::string_view line, const CTAMBRIXDoc& doc,
                   const std::filesystem::path& plotFile, bool headNotReady, PlotOpenMode mode,
                   Notifier& notifier, FontCache& cache) {
    return writeObject(object, line, doc, plotFile, headNotReady, mode, notifier, cache,
                       object.direction == kDirectionCircular);
}

bool vectoriseCircularText(const LayoutObject& object, std::string_view line,
                           const CTAMBRIXDoc& doc, const std::filesystem::path& plotFile,
                           bool headNotReady, PlotOpenMode mode, Notifier& notifier,
                           FontCache& cache) {
    return writeObject(object, line, doc, plotFile, headNotReady, mode, notifier, cache, true);
}

}  // namespace ferolin
