// sgf-fontgen: builds a stroke font (".SGF") from a single-stroke Hershey font of Debian's
// hershey-fonts-data (a ".jhf" file). Run by the build; its output is installed beside the
// programs.
//
//   sgf-fontgen INPUT.jhf OUTPUT.SGF
//
// Glyph units of the output: capital height 400 above the base line, x scaled so that the glyphs
// keep their Hershey proportions at the standard character size (width 2/3 of the height), strokes
// starting at x = 0 so that a glyph's largest x is its proportional width. Codes are Windows-1252:
// printable ASCII from the source, the Western European letters composed from a base letter and a
// mark, and a few signs drawn here ("ß", "°", "µ", "€").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ferolin/output/StrokeFontWriter.h"
#include "support/AtomicFile.h"

namespace {

struct Point {
    double x, y;  // Hershey units: y grows downwards, 'R' is 0
};
using Stroke = std::vector<Point>;
struct HersheyGlyph {
    double left = 0, right = 0;  // the source's side bearings
    std::vector<Stroke> strokes;
};

// One glyph per record from code 32 on: columns 1-5 a number, 6-8 the vertex count (the bearing
// pair included), then pairs of characters with value = character − 'R'; " R" lifts the pen.
// Long records may continue on the next line.
std::optional<std::vector<HersheyGlyph>> readHershey(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::vector<HersheyGlyph> glyphs;
    std::string line, record;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        record += line;
        if (record.size() < 8)
            continue;
        int count = 0;
        try {
            count = std::stoi(record.substr(5, 3));
        } catch (...) {
            error = path + ": bad vertex count in record " + std::to_string(glyphs.size() + 1);
            return std::nullopt;
        }
        if (count < 1 || count > 1000) {
            error = path + ": vertex count out of range";
            return std::nullopt;
        }
        std::size_t needed = 8 + 2 * static_cast<std::size_t>(count);
        if (record.size() < needed)
            continue;
        HersheyGlyph glyph;
        glyph.left = record[8] - 'R';
        glyph.right = record[9] - 'R';
        Stroke stroke;
        for (std::size_t i = 10; i + 1 < needed; i += 2) {
            if (record[i] == ' ' && record[i + 1] == 'R') {
                if (!stroke.empty())
                    glyph.strokes.push_back(stroke);
                stroke.clear();
                continue;
            }
            stroke.push_back(
                {static_cast<double>(record[i] - 'R'), static_cast<double>(record[i + 1] - 'R')});
        }
        if (!stroke.empty())
            glyph.strokes.push_back(stroke);
        glyphs.push_back(glyph);
        record.clear();
    }
    if (glyphs.size() < 95) {
        error = path + ": fewer than the 95 printable ASCII glyphs";
        return std::nullopt;
    }
    return glyphs;
}

struct Box {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
};
Box boxOf(const std::vector<Stroke>& strokes) {
    Box box;
    for (const Stroke& s : strokes)
        for (const Point& p : s) {
            box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
        }
    return box;
}

enum class Mark { Grave, Acute, Circumflex, Tilde, Diaeresis, Ring, Cedilla, Slash, Micro, Euro };

struct Composed {
    unsigned char code;  // Windows-1252
    char base;
    Mark mark;
};

const Composed kComposed[] = {
    {0xC0, 'A', Mark::Grave},      {0xC1, 'A', Mark::Acute},      {0xC2, 'A', Mark::Circumflex},
    {0xC3, 'A', Mark::Tilde},      {0xC4, 'A', Mark::Diaeresis},  {0xC5, 'A', Mark::Ring},
    {0xC7, 'C', Mark::Cedilla},    {0xC8, 'E', Mark::Grave},      {0xC9, 'E', Mark::Acute},
    {0xCA, 'E', Mark::Circumflex}, {0xCB, 'E', Mark::Diaeresis},  {0xCC, 'I', Mark::Grave},
    {0xCD, 'I', Mark::Acute},      {0xCE, 'I', Mark::Circumflex}, {0xCF, 'I', Mark::Diaeresis},
    {0xD1, 'N', Mark::Tilde},      {0xD2, 'O', Mark::Grave},      {0xD3, 'O', Mark::Acute},
    {0xD4, 'O', Mark::Circumflex}, {0xD5, 'O', Mark::Tilde},      {0xD6, 'O', Mark::Diaeresis},
    {0xD8, 'O', Mark::Slash},      {0xD9, 'U', Mark::Grave},      {0xDA, 'U', Mark::Acute},
    {0xDB, 'U', Mark::Circumflex}, {0xDC, 'U', Mark::Diaeresis},  {0xDD, 'Y', Mark::Acute},
    {0xE0, 'a', Mark::Grave},      {0xE1, 'a', Mark::Acute},      {0xE2, 'a', Mark::Circumflex},
    {0xE3, 'a', Mark::Tilde},      {0xE4, 'a', Mark::Diaeresis},  {0xE5, 'a', Mark::Ring},
    {0xE7, 'c', Mark::Cedilla},    {0xE8, 'e', Mark::Grave},      {0xE9, 'e', Mark::Acute},
    {0xEA, 'e', Mark::Circumflex}, {0xEB, 'e', Mark::Diaeresis},  {0xEC, 'i', Mark::Grave},
    {0xED, 'i', Mark::Acute},      {0xEE, 'i', Mark::Circumflex}, {0xEF, 'i', Mark::Diaeresis},
    {0xF1, 'n', Mark::Tilde},      {0xF2, 'o', Mark::Grave},      {0xF3, 'o', Mark::Acute},
    {0xF4, 'o', Mark::Circumflex}, {0xF5, 'o', Mark::Tilde},      {0xF6, 'o', Mark::Diaeresis},
    {0xF8, 'o', Mark::Slash},      {0xF9, 'u', Mark::Grave},      {0xFA, 'u', Mark::Acute},
    {0xFB, 'u', Mark::Circumflex}, {0xFC, 'u', Mark::Diaeresis},  {0xFD, 'y', Mark::Acute},
    {0xFF, 'y', Mark::Diaeresis},  {0xB5, 'u', Mark::Micro},      {0x80, 'C', Mark::Euro},
};

// Lines and dots of a mark, centred on x = cx with its foot at y = foot (upwards is negative).
void addMark(std::vector<Stroke>& strokes, Mark mark, const Box& base, double baseLine,
             bool capital) {
    const double cx = (base.minX + base.maxX) / 2;
    const double foot = base.minY - 2;  // two units above the top of the letter
    auto line = [&](std::initializer_list<Point> points) {
        Stroke s;
        for (const Point& p : points) s.push_back({cx + p.x, p.y});
        strokes.push_back(s);
    };
    auto dot = [&](double x, double y) {  // a diamond, as the source draws its dots
        line({{x, y - 1}, {x - 1, y}, {x, y + 1}, {x + 1, y}, {x, y - 1}});
    };
    const double spread = capital ? 3 : 2.5;
    switch (mark) {
        case Mark::Grave:
            line({{-1.5, foot - 3}, {1.5, foot}});
            break;
        case Mark::Acute:
            line({{-1.5, foot}, {1.5, foot - 3}});
            break;
        case Mark::Circumflex:
            line({{-3, foot}, {0, foot - 3}, {3, foot}});
            break;
        case Mark::Tilde:
            line({{-4, foot - 0.5},
                  {-3, foot - 2},
                  {-1.5, foot - 2.5},
                  {1.5, foot - 1},
                  {3, foot - 0.5},
                  {4, foot - 2}});
            break;
        case Mark::Diaeresis:
            dot(-spread, foot - 1.5), dot(spread, foot - 1.5);
            break;
        case Mark::Ring: {
            Stroke ring;
            for (int i = 0; i <= 12; ++i) {
                double a = i * 3.14159265358979 / 6;
                ring.push_back({cx + 1.8 * std::sin(a), foot - 1.8 - 1.8 * std::cos(a)});
            }
            strokes.push_back(ring);
            break;
        }
        case Mark::Cedilla:
            line({{0, baseLine},
                  {0.5, baseLine + 1.5},
                  {2, baseLine + 2.3},
                  {2, baseLine + 3.6},
                  {0.5, baseLine + 4.5},
                  {-1.5, baseLine + 4.3}});
            break;
        case Mark::Slash:
            strokes.push_back({{base.minX - 1, base.maxY + 1}, {base.maxX + 1, base.minY - 1}});
            break;
        case Mark::Micro:
            strokes.push_back({{base.minX, base.minY}, {base.minX, baseLine + 7}});
            break;
        case Mark::Euro: {
            const double mid = (base.minY + base.maxY) / 2;
            strokes.push_back({{base.minX - 2, mid - 2}, {cx + 2, mid - 2}});
            strokes.push_back({{base.minX - 2, mid + 1.5}, {cx + 1, mid + 1.5}});
            break;
        }
    }
}

// Signs the source has no base for, in Hershey units on the grid of the capital letters (top -12,
// base line 9) of the plain fonts.
std::vector<Stroke> sharpS() {
    return {{{-5, 9},
             {-5, -6},
             {-4, -9},
             {-2, -11},
             {0, -12},
             {2, -12},
             {4, -11},
             {5, -9},
             {5, -7},
             {4, -5},
             {2, -4},
             {0, -4}},
            {{2, -4}, {5, -3}, {7, -1}, {8, 1}, {8, 4}, {7, 6}, {5, 8}, {3, 9}, {0, 9}}};
}
std::vector<Stroke> degreeSign() {
    Stroke ring;
    for (int i = 0; i <= 12; ++i) {
        double a = i * 3.14159265358979 / 6;
        ring.push_back({2 * std::sin(a), -10 - 2 * std::cos(a)});
    }
    return {ring};
}

struct Grid {
    double baseLine, capTop, xScale, yScale;
};

// One record: the strokes as pen-up move, pen down, moves, and a closing pen-up. The space has no
// strokes; a pen-up move gives it its width.
std::string record(unsigned char code, const std::vector<Stroke>& strokes, const Grid& grid,
                   double spaceWidth) {
    using ferolin::GlyphStep;
    std::vector<GlyphStep> steps;
    auto move = [&](long x, long y) {
        steps.push_back(
            {GlyphStep::Move, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    };
    if (strokes.empty()) {
        steps.push_back({GlyphStep::PenUp});
        move(std::lround(spaceWidth * grid.xScale), 0);
    } else {
        const Box box = boxOf(strokes);
        for (const Stroke& s : strokes) {
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (i == 0)
                    steps.push_back({GlyphStep::PenUp});
                move(std::lround((s[i].x - box.minX) * grid.xScale),
                     std::lround((grid.baseLine - s[i].y) * grid.yScale));
                if (i == 0)
                    steps.push_back({GlyphStep::PenDown});
            }
        }
        steps.push_back({GlyphStep::PenUp});
    }
    return ferolin::glyphRecord(code, steps);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sgf-fontgen INPUT.jhf OUTPUT.SGF\n");
        return 2;
    }
    std::string error;
    auto glyphs = readHershey(argv[1], error);
    if (!glyphs) {
        std::fprintf(stderr, "sgf-fontgen: %s\n", error.c_str());
        return 1;
    }
    auto ascii = [&](char c) -> const HersheyGlyph& {
        return (*glyphs)[static_cast<std::size_t>(c - 32)];
    };

    const Box capital = boxOf(ascii('H').strokes);
    const double xHeightTop = boxOf(ascii('x').strokes).minY;
    Grid grid;
    grid.baseLine = capital.maxY;
    grid.capTop = capital.minY;
    grid.yScale = 400.0 / (grid.baseLine - grid.capTop);
    // At the standard size (height 3 mm, width 2 mm) one x unit is 4/3 of a y unit long.
    grid.xScale = grid.yScale * 0.75;
    // Word space: the source's advance less the usual side bearings.
    const double spaceWidth = std::max(4.0, ascii(' ').right - ascii(' ').left - 6);

    // Bytes outside the glyph records are ignored by the reader: room to say where the font came
    // from (plain ASCII, never the record byte).
    std::string source = argv[1];
    source = source.substr(source.find_last_of('/') + 1);
    std::string font =
        ferolin::fontComment("Stroke font generated by sgf-fontgen from the Hershey font " +
                             source + " (hershey-fonts-data). Do not edit; rebuild instead.");
    for (int code = 32; code <= 126; ++code)
        font += record(static_cast<unsigned char>(code), ascii(static_cast<char>(code)).strokes,
                       grid, spaceWidth);
    for (const Composed& c : kComposed) {
        std::vector<Stroke> strokes = ascii(c.base).strokes;
        if (c.base == 'i') {  // the accent replaces the dot
            std::erase_if(strokes, [&](const Stroke& s) { return boxOf({s}).maxY < xHeightTop; });
        }
        const Box base = boxOf(strokes);
        addMark(strokes, c.mark, base, grid.baseLine, c.base >= 'A' && c.base <= 'Z');
        font += record(c.code, strokes, grid, spaceWidth);
    }
    font += record(0xDF, sharpS(), grid, spaceWidth);
    font += record(0xB0, degreeSign(), grid, spaceWidth);

    if (auto written = ferolin::writeFileAtomically(argv[2], font); !written) {
        std::fprintf(stderr, "sgf-fontgen: %s\n", written.error.c_str());
        return 1;
    }
    return 0;
}
