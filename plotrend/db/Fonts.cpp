#include "plotrend/db/Fonts.h"

#include "support/AtomicFile.h"
#include "support/Codepage.h"

#include <iconv.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace plotrend::db {

namespace {
constexpr double kPi = 3.14159265358979323846;

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            // a byte that starts no sequence: Windows-1252
            const std::string one = ferolin::cp1252ToUtf8(std::string_view(text.data() + i, 1));
            out += decodeUtf8(one == std::string_view(text.data() + i, 1) ? std::string(1, '?') : one);
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// ---- SHX -------------------------------------------------------------------------------------

namespace {

class ShxReader {
public:
    explicit ShxReader(std::string_view bytes, std::size_t offset = 0) : bytes_(bytes), offset_(offset) {}
    bool has(std::size_t n) const { return bytes_.size() >= offset_ && bytes_.size() - offset_ >= n; }
    unsigned u8() { return has(1) ? static_cast<unsigned char>(bytes_[offset_++]) : (broken_ = true, 0u); }
    int s8() { return static_cast<signed char>(static_cast<unsigned char>(u8())); }
    unsigned u16()
    {
        const unsigned low = u8();
        return low | (u8() << 8);
    }
    unsigned u32()
    {
        const unsigned low = u16();
        return low | (u16() << 16);
    }
    std::size_t offset() const { return offset_; }
    void seek(std::size_t to) { offset_ = to; }
    bool broken() const { return broken_; }

private:
    std::string_view bytes_;
    std::size_t offset_;
    bool broken_ = false;
};

// The 16 directions of a vector byte, counterclockwise from east in steps of 22.5 degrees
// (as half-unit offsets).
constexpr double kDirections[16][2] = {{1, 0},  {1, 0.5},  {1, 1},   {0.5, 1},  {0, 1},   {-0.5, 1}, {-1, 1}, {-1, 0.5},
                                       {-1, 0}, {-1, -0.5}, {-1, -1}, {-0.5, -1}, {0, -1}, {0.5, -1}, {1, -1}, {1, -0.5}};

// The work one glyph may take, in commands read and points drawn. A real glyph takes a few
// thousand; shapes that call each other several times over, nine calls deep, would otherwise take
// time and memory that grow with the product of their calls.
constexpr std::size_t kGlyphWork = 100'000;

}  // namespace

ShxFont::ShxFont(std::string bytes) : bytes_(std::move(bytes))
{
    const std::size_t end = bytes_.find('\x1a');
    if (end == std::string::npos || end > 64 || bytes_.rfind("AutoCAD-86", 0) != 0)
        throw DatabaseError("not an SHX font");
    const std::string header = lowerCase(bytes_.substr(0, end));
    ShxReader r(bytes_, end + 1);
    auto takeNamed = [&](unsigned number, std::size_t offset, std::size_t length) {
        // the definition starts with its name, zero-terminated
        if (offset > bytes_.size() || length > bytes_.size() - offset)
            return;
        const void* zero = std::memchr(bytes_.data() + offset, '\0', length);
        if (!zero)
            return;
        const std::size_t nameLength = static_cast<std::size_t>(static_cast<const char*>(zero) - (bytes_.data() + offset)) + 1;
        shapes_[number] = {offset + nameLength, length - nameLength};
    };
    if (header.find("unifont") != std::string::npos) {
        kind_ = Kind::Unifont;
        r.u32();  // number of shapes
        const unsigned infoLength = r.u16();
        takeNamed(0, r.offset(), infoLength);
        r.seek(r.offset() + infoLength);
        while (!r.broken() && r.has(4)) {
            const unsigned number = r.u16();
            const unsigned length = r.u16();
            takeNamed(number, r.offset(), length);
            r.seek(r.offset() + length);
        }
    } else if (header.find("bigfont") != std::string::npos) {
        kind_ = Kind::Bigfont;
        r.u16();
        const unsigned count = r.u16();
        const unsigned ranges = r.u16();
        r.seek(r.offset() + 4u * ranges);
        for (unsigned i = 0; i < count && !r.broken() && r.has(8); ++i) {
            const unsigned number = r.u16();
            const unsigned length = r.u16();
            const unsigned offset = r.u32();
            if (length > 0)
                takeNamed(number, offset, length);
        }
    } else {
        kind_ = Kind::Shapes;
        r.u16();  // first number
        r.u16();  // last number
        const unsigned count = r.u16();
        std::vector<std::pair<unsigned, unsigned>> index;
        for (unsigned i = 0; i < count && r.has(4); ++i) {
            const unsigned number = r.u16();
            index.emplace_back(number, r.u16());
        }
        std::size_t offset = r.offset();
        for (const auto& [number, length] : index) {
            takeNamed(number, offset, length);
            offset += length;
        }
    }
    if (shapes_.empty())
        throw DatabaseError("the SHX font holds no shapes");
    if (auto info = shapes_.find(0); info != shapes_.end() && info->second.second >= 1) {
        const unsigned above = static_cast<unsigned char>(bytes_[info->second.first]);
        if (above > 0)
            above_ = above;
    }
}

std::optional<Glyph> ShxFont::shapeGlyph(unsigned number)
{
    if (number == 0)
        return std::nullopt;
    std::size_t work = kGlyphWork;
    std::optional<Glyph> g = shape(number, 0, work);
    if (g) {
        for (Stroke& s : g->strokes)
            for (Vec3& p : s)
                p = p * (1.0 / above_);
        g->advance /= above_;
    }
    return g;
}

std::optional<Glyph> ShxFont::glyph(char32_t cp)
{
    unsigned number = static_cast<unsigned>(cp);
    if (kind_ == Kind::Shapes && cp > 127) {
        const char byte = ferolin::utf16ToCp1252(static_cast<char16_t>(cp > 0xFFFF ? 0x3F : cp));
        number = static_cast<unsigned char>(byte);
        if (byte == '?' && cp != '?')
            return std::nullopt;
    }
    if (number == 0)
        return std::nullopt;
    std::size_t work = kGlyphWork;
    std::optional<Glyph> g = shape(number, 0, work);
    if (g) {
        for (Stroke& s : g->strokes)
            for (Vec3& p : s)
                p = p * (1.0 / above_);
        g->advance /= above_;
    }
    return g;
}

std::optional<Glyph> ShxFont::shape(unsigned number, int depth, std::size_t& work)
{
    auto it = shapes_.find(number);
    if (it == shapes_.end() || depth > 8)
        return std::nullopt;
    ShxReader r(std::string_view(bytes_).substr(it->second.first, it->second.second));
    Glyph glyph;
    double x = 0, y = 0, scale = 1;
    bool penDown = true;
    std::vector<std::pair<double, double>> stack;
    Stroke current;
    auto flush = [&] {
        if (current.size() >= 2)
            glyph.strokes.push_back(current);
        current.clear();
    };
    auto moveTo = [&](double nx, double ny) {
        if (penDown && work > 0) {
            --work;
            if (current.empty())
                current.push_back({x, y, 0});
            current.push_back({nx, ny, 0});
        }
        x = nx;
        y = ny;
    };
    auto arc = [&](double cx, double cy, double radius, double startDeg, double sweepDeg) {
        // steps of 7.5 degrees meet every octant boundary, where a glyph's extremes lie
        const int n = std::clamp(static_cast<int>(std::ceil(std::abs(sweepDeg) / 7.5 - 1e-9)), 1, 96);
        for (int i = 1; i <= n; ++i) {
            const double a = (startDeg + sweepDeg * i / n) * kPi / 180;
            moveTo(cx + radius * std::cos(a), cy + radius * std::sin(a));
        }
    };
    auto bulgeTo = [&](double dx, double dy, int bulgeByte) {
        const double bulge = bulgeByte / 127.0;
        const double chord = std::hypot(dx, dy);
        if (bulge == 0 || chord == 0) {
            moveTo(x + dx, y + dy);
            return;
        }
        const double angle = 4 * std::atan(bulge);
        const double radius = chord / (2 * std::sin(std::abs(angle) / 2));
        const double side = (1 - bulge * bulge) / (4 * bulge);
        const double cx = x + dx / 2 - dy * side, cy = y + dy / 2 + dx * side;
        const double start = std::atan2(y - cy, x - cx) * 180 / kPi;
        arc(cx, cy, radius, start, angle * 180 / kPi);
    };
    bool skipNext = false;
    int steps = 0;
    while (!r.broken() && r.has(1) && ++steps < 100000 && work > 0) {
        --work;
        const unsigned code = r.u8();
        const bool skip = skipNext;
        skipNext = false;
        const bool saved = penDown;
        if (skip)
            penDown = false;  // vertical-only commands still move nothing for horizontal text
        const double savedX = x, savedY = y, savedScale = scale;
        if (code == 0) {
            break;
        } else if (code >= 0x10) {
            const double length = (code >> 4) * scale;
            const auto& d = kDirections[code & 0xF];
            moveTo(x + d[0] * length, y + d[1] * length);
        } else {
            switch (code) {
            case 1: penDown = true; flush(); break;
            case 2: penDown = false; flush(); break;
            case 3: { const unsigned f = r.u8(); if (f) scale /= f; break; }
            case 4: { const unsigned f = r.u8(); if (f) scale *= f; break; }
            case 5: if (stack.size() < 8) stack.emplace_back(x, y); break;
            case 6:
                if (!stack.empty()) {
                    flush();
                    x = stack.back().first;
                    y = stack.back().second;
                    stack.pop_back();
                }
                break;
            case 7: {
                unsigned sub = 0;
                if (kind_ == Kind::Unifont) {
                    sub = r.u8() << 8;
                    sub |= r.u8();
                } else {
                    sub = r.u8();
                    if (kind_ == Kind::Bigfont && sub == 0) {
                        sub = r.u8() << 8;
                        sub |= r.u8();
                        r.u8(); r.u8(); r.u8(); r.u8();  // origin and size of the extended reference
                    }
                }
                if (std::optional<Glyph> g = shape(sub, depth + 1, work)) {
                    flush();
                    for (const Stroke& s : g->strokes) {
                        Stroke moved;
                        for (const Vec3& p : s)
                            moved.push_back({x + p.x * scale, y + p.y * scale, 0});
                        glyph.strokes.push_back(moved);
                    }
                    x += g->advance * scale;
                }
                break;
            }
            case 8: {
                const int dx = r.s8(), dy = r.s8();
                moveTo(x + dx * scale, y + dy * scale);
                break;
            }
            case 9:
                for (int k = 0; k < 10000 && !r.broken(); ++k) {
                    const int dx = r.s8(), dy = r.s8();
                    if (dx == 0 && dy == 0) break;
                    moveTo(x + dx * scale, y + dy * scale);
                }
                break;
            case 10: {
                const double radius = r.u8() * scale;
                const int octantArc = r.s8();
                const int startOctant = (std::abs(octantArc) >> 4) & 7;
                int span = std::abs(octantArc) & 7;
                if (span == 0) span = 8;
                const double sweep = (octantArc < 0 ? -45.0 : 45.0) * span;
                const double start = startOctant * 45.0;
                const double cx = x - radius * std::cos(start * kPi / 180), cy = y - radius * std::sin(start * kPi / 180);
                arc(cx, cy, radius, start, sweep);
                break;
            }
            case 11: {
                const unsigned startOffset = r.u8(), endOffset = r.u8();
                const unsigned high = r.u8(), low = r.u8();
                const double radius = ((high << 8) | low) * scale;
                const int octantArc = r.s8();
                const int startOctant = (std::abs(octantArc) >> 4) & 7;
                int span = std::abs(octantArc) & 7;
                if (span == 0) span = 8;
                const double direction = octantArc < 0 ? -1.0 : 1.0;
                const double start = startOctant * 45.0 + direction * startOffset * 45.0 / 256;
                double sweep = direction * span * 45.0 - direction * startOffset * 45.0 / 256;
                if (endOffset) sweep -= direction * (45.0 - endOffset * 45.0 / 256);
                const double cx = x - radius * std::cos(start * kPi / 180), cy = y - radius * std::sin(start * kPi / 180);
                arc(cx, cy, radius, start, sweep);
                break;
            }
            case 12: {
                const int dx = r.s8(), dy = r.s8(), bulge = r.s8();
                bulgeTo(dx * scale, dy * scale, bulge);
                break;
            }
            case 13:
                for (int k = 0; k < 10000 && !r.broken(); ++k) {
                    const int dx = r.s8(), dy = r.s8();
                    if (dx == 0 && dy == 0) break;
                    bulgeTo(dx * scale, dy * scale, r.s8());
                }
                break;
            case 14:
                skipNext = true;
                break;
            default:
                break;
            }
        }
        if (skip) {
            // the skipped command leaves position, pen and scale as they were
            flush();
            x = savedX;
            y = savedY;
            scale = savedScale;
            penDown = saved;
        }
    }
    flush();
    glyph.advance = x;
    return glyph;
}

// ---- Hershey ----------------------------------------------------------------------------------

HersheyFont::HersheyFont(const std::string& text)
{
    std::size_t i = 0;
    auto next = [&]() -> int {
        while (i < text.size() && (text[i] == '\n' || text[i] == '\r'))
            ++i;
        return i < text.size() ? static_cast<unsigned char>(text[i++]) : -1;
    };
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '\n' || text[i] == '\r'))
            ++i;
        if (i + 8 > text.size())
            break;
        const std::string countText = text.substr(i + 5, 3);
        i += 8;
        int count = std::atoi(countText.c_str());
        if (count < 1 || count > 1000)
            break;
        const int left = next() - 'R', right = next() - 'R';
        Glyph glyph;
        glyph.advance = (right - left) / 21.0;
        Stroke stroke;
        for (int k = 1; k < count; ++k) {
            const int cx = next(), cy = next();
            if (cx < 0 || cy < 0)
                break;
            if (cx == ' ' && cy == 'R') {
                if (stroke.size() >= 2) glyph.strokes.push_back(stroke);
                stroke.clear();
                continue;
            }
            // y grows downwards from the middle; the baseline lies at 9, capitals reach -12
            stroke.push_back({(cx - 'R' - left) / 21.0, (9 - (cy - 'R')) / 21.0, 0});
        }
        if (stroke.size() >= 2) glyph.strokes.push_back(stroke);
        glyphs_.push_back(std::move(glyph));
    }
}

std::optional<Glyph> HersheyFont::glyph(char32_t cp)
{
    if (cp < 32 || cp - 32 >= glyphs_.size())
        return std::nullopt;
    return glyphs_[cp - 32];
}

// ---- TrueType ---------------------------------------------------------------------------------

TrueTypeFont::TrueTypeFont(const std::string& path)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw DatabaseError("FreeType cannot start");
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw DatabaseError("cannot read the font " + path);
    }
    library_ = library;
    face_ = face;
    capHeight_ = face->units_per_EM * 0.7;
    if (FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 && face->glyph->metrics.height > 0)
        capHeight_ = static_cast<double>(face->glyph->metrics.horiBearingY);
    if (!(capHeight_ > 0))
        capHeight_ = 1;
}

TrueTypeFont::~TrueTypeFont()
{
    if (face_)
        FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

namespace {
struct OutlineWalk {
    std::vector<Stroke> strokes;
    double scale = 1;
    Vec3 last;
    Vec3 at(const FT_Vector* v) const { return {static_cast<double>(v->x) * scale, static_cast<double>(v->y) * scale, 0}; }
};

int moveTo(const FT_Vector* to, void* user)
{
    auto* w = static_cast<OutlineWalk*>(user);
    w->last = w->at(to);
    w->strokes.push_back({w->last});
    return 0;
}
int lineTo(const FT_Vector* to, void* user)
{
    auto* w = static_cast<OutlineWalk*>(user);
    w->last = w->at(to);
    if (!w->strokes.empty()) w->strokes.back().push_back(w->last);
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* w = static_cast<OutlineWalk*>(user);
    const Vec3 p0 = w->last, p1 = w->at(control), p2 = w->at(to);
    for (int i = 1; i <= 8 && !w->strokes.empty(); ++i) {
        const double t = i / 8.0;
        w->strokes.back().push_back(p0 * ((1 - t) * (1 - t)) + p1 * (2 * t * (1 - t)) + p2 * (t * t));
    }
    w->last = p2;
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* w = static_cast<OutlineWalk*>(user);
    const Vec3 p0 = w->last, p1 = w->at(c1), p2 = w->at(c2), p3 = w->at(to);
    for (int i = 1; i <= 8 && !w->strokes.empty(); ++i) {
        const double t = i / 8.0, u = 1 - t;
        w->strokes.back().push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    w->last = p3;
    return 0;
}
}  // namespace

std::optional<Glyph> TrueTypeFont::glyph(char32_t cp)
{
    FT_Face face = static_cast<FT_Face>(face_);
    if (FT_Get_Char_Index(face, cp) == 0 || FT_Load_Char(face, cp, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return std::nullopt;
    OutlineWalk walk;
    walk.scale = 1.0 / capHeight_;
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
    Glyph glyph;
    for (Stroke& s : walk.strokes) {
        if (s.size() >= 2) {
            s.push_back(s.front());  // outlines are closed
            glyph.strokes.push_back(std::move(s));
        }
    }
    glyph.advance = static_cast<double>(face->glyph->advance.x) / capHeight_;
    return glyph;
}

// ---- the font service ---------------------------------------------------------------------------

FontService::FontService(HostServices& host, std::string drawingFile) : host_(host), drawingFile_(std::move(drawingFile)) {}

StrokeFont* FontService::fallback()
{
    if (!fallbackTried_) {
        fallbackTried_ = true;
        std::string text;
        for (const char* path : {"/usr/share/hershey-fonts/futural.jhf", "/usr/local/share/hershey-fonts/futural.jhf"})
            if (ferolin::readWholeFile(path, text)) {
                fallback_ = std::make_unique<HersheyFont>(text);
                break;
            }
    }
    return fallback_.get();
}

StrokeFont* FontService::load(const std::string& path)
{
    auto it = fonts_.find(path);
    if (it != fonts_.end())
        return it->second.get();
    std::unique_ptr<StrokeFont> font;
    const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
    try {
        if (extension == ".ttf" || extension == ".otf" || extension == ".ttc") {
            font = std::make_unique<TrueTypeFont>(path);
        } else {
            std::string bytes;
            if (ferolin::readWholeFile(path, bytes)) {
                if (bytes.rfind("AutoCAD-86", 0) == 0) font = std::make_unique<ShxFont>(std::move(bytes));
                else if (extension == ".jhf") font = std::make_unique<HersheyFont>(bytes);
            }
        }
    } catch (const DatabaseError&) {
        font.reset();
    }
    StrokeFont* result = font.get();
    fonts_[path] = std::move(font);
    return result;
}

StrokeFont& FontService::fontFor(const TextStyle* style)
{
    const std::string key = style ? upperCase(style->name) : std::string();
    if (auto it = byStyle_.find(key); it != byStyle_.end() && it->second)
        return *it->second;
    StrokeFont* font = nullptr;
    if (style) {
        std::string file = style->fontFile;
        if (file.empty() && !style->typeface.empty())
            file = host_.trueTypeFontFile(style->typeface, 0, style->bold, style->italic);
        if (!file.empty()) {
            std::string path = host_.findFont(file, drawingFile_);
            const std::string extension = lowerCase(std::filesystem::path(file).extension().string());
            if (!std::filesystem::is_regular_file(path) && (extension == ".ttf" || extension == ".otf")) {
                // a TrueType font not beside the drawing or in the font folders: ask fontconfig
                const std::string family = !style->typeface.empty() ? style->typeface : std::filesystem::path(file).stem().string();
                const std::string installed = host_.trueTypeFontFile(family, 0, style->bold, style->italic);
                if (!installed.empty()) path = installed;
            }
            if (std::filesystem::is_regular_file(path))
                font = load(path);
        }
    }
    if (!font)
        font = fallback();
    if (!font) {
        static HersheyFont empty("");
        font = &empty;
    }
    byStyle_[key] = font;
    return *font;
}

bool FontService::shape(const TextStyle* style, int number, std::vector<std::vector<Vec3>>& strokes)
{
    auto* shapes = dynamic_cast<ShxFont*>(&fontFor(style));
    if (!shapes || number <= 0)
        return false;
    std::optional<Glyph> g = shapes->shapeGlyph(static_cast<unsigned>(number));
    if (!g)
        return false;
    strokes.insert(strokes.end(), g->strokes.begin(), g->strokes.end());
    return true;
}

void FontService::setCodePage(const std::string& codePage) { codePage_ = codePage; }

unsigned FontService::doubleByteCode(char32_t cp) const
{
    std::string name = codePage_;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* charset = name == "ANSI_932" ? "CP932" : name == "ANSI_936" ? "GBK" : name == "ANSI_949" ? "CP949"
                        : name == "ANSI_950" ? "BIG5" : nullptr;
    if (!charset || cp < 0x80)
        return 0;
    iconv_t convert = iconv_open(charset, "UTF-32LE");
    if (convert == reinterpret_cast<iconv_t>(-1))
        return 0;
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF), 0};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 4, outLeft = sizeof out;
    const std::size_t done = iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(convert);
    const std::size_t length = sizeof out - outLeft;
    if (done == static_cast<std::size_t>(-1) || length == 0 || length > 2)
        return 0;
    return length == 1 ? static_cast<unsigned char>(out[0])
                       : (static_cast<unsigned>(static_cast<unsigned char>(out[0])) << 8) | static_cast<unsigned char>(out[1]);
}

StrokeFont* FontService::bigFontFor(const TextStyle* style)
{
    if (!style || style->bigFontFile.empty())
        return nullptr;
    const std::string key = upperCase(style->name);
    if (auto it = bigByStyle_.find(key); it != bigByStyle_.end())
        return it->second;
    StrokeFont* font = nullptr;
    const std::string path = host_.findFont(style->bigFontFile, drawingFile_);
    if (std::filesystem::is_regular_file(path))
        font = load(path);
    bigByStyle_[key] = font;
    return font;
}

double FontService::layout(const TextStyle* style, const std::string& utf8, std::vector<std::vector<Vec3>>& strokes)
{
    StrokeFont& font = fontFor(style);
    StrokeFont* bigFont = nullptr;
    bool bigFontAsked = false;
    double x = 0;
    for (char32_t cp : decodeUtf8(utf8)) {
        std::optional<Glyph> g = font.glyph(cp);
        if (!g && cp >= 0x80) {
            if (!bigFontAsked) {
                bigFont = bigFontFor(style);
                bigFontAsked = true;
            }
            if (bigFont)
                if (const unsigned code = doubleByteCode(cp))
                    g = bigFont->glyph(code);
        }
        if (!g && &font != fallback() && fallback())
            g = fallback()->glyph(cp);
        if (!g) {
            x += 0.6;  // an unknown character keeps its place
            continue;
        }
        for (const Stroke& s : g->strokes) {
            Stroke moved;
            moved.reserve(s.size());
            for (const Vec3& p : s)
                moved.push_back({x + p.x, p.y, 0});
            strokes.push_back(std::move(moved));
        }
        x += g->advance;
    }
    return x;
}

}  // namespace plotrend::db
