#pragma once
// Text through fonts: SHX shape fonts (regular, unicode and big fonts) read by our own parser,
// TrueType and OpenType outlines through FreeType, and the single-stroke Hershey simplex font as
// the last fallback. Glyphs come out as strokes in units of the text height (capital letters are
// one unit high), with the baseline at y = 0.
#include "plotrend/db/Geometry.h"
#include "plotrend/db/HostServices.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plotrend::db {

using Stroke = std::vector<Vec3>;

struct Glyph {
    std::vector<Stroke> strokes;
    double advance = 0;
};

// A font that turns characters into glyphs.
class StrokeFont {
public:
    virtual ~StrokeFont() = default;
    virtual std::optional<Glyph> glyph(char32_t codePoint) = 0;
};

// An SHX file. Throws DatabaseError when the bytes are not a shape font.
class ShxFont final : public StrokeFont {
public:
    explicit ShxFont(std::string bytes);
    std::optional<Glyph> glyph(char32_t codePoint) override;
    // A shape by its number, without the character mapping of glyph().
    std::optional<Glyph> shapeGlyph(unsigned number);
    enum class Kind { Shapes, Unifont, Bigfont };
    Kind kind() const { return kind_; }
    double above() const { return above_; }
    bool has(unsigned shape) const { return shapes_.count(shape) != 0; }

private:
    // `work` is what is left of the glyph's budget of commands read and points drawn; subshapes
    // draw from the same budget.
    std::optional<Glyph> shape(unsigned number, int depth, std::size_t& work);
    Kind kind_ = Kind::Shapes;
    std::string bytes_;
    std::map<unsigned, std::pair<std::size_t, std::size_t>> shapes_;  // number → (offset, length) of the bytes after the name
    double above_ = 1;
};

// The Hershey font files of hershey-fonts-data (".jhf"): one glyph per line from code 32 on.
class HersheyFont final : public StrokeFont {
public:
    explicit HersheyFont(const std::string& text);
    std::optional<Glyph> glyph(char32_t codePoint) override;

private:
    std::vector<Glyph> glyphs_;  // index 0 is the space (code 32)
};

// A TrueType or OpenType face through FreeType; outlines flattened to closed strokes.
class TrueTypeFont final : public StrokeFont {
public:
    explicit TrueTypeFont(const std::string& path);  // throws DatabaseError
    ~TrueTypeFont() override;
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;
    std::optional<Glyph> glyph(char32_t codePoint) override;

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
    double capHeight_ = 1;
};

// The font service of the database: finds a text style's font through the host services, loads
// and caches it, and lays out texts. Missing fonts fall back to the host's substitute and finally
// to the Hershey simplex font.
class FontService final : public TextRenderer {
public:
    FontService(HostServices& host, std::string drawingFile);
    double layout(const TextStyle* style, const std::string& utf8, std::vector<std::vector<Vec3>>& strokes) override;
    bool shape(const TextStyle* style, int number, std::vector<std::vector<Vec3>>& strokes) override;
    StrokeFont& fontFor(const TextStyle* style);
    // The big font of a style (Asian characters by their double-byte code), or null.
    StrokeFont* bigFontFor(const TextStyle* style);
    // The drawing's code page ("ANSI_932"): big fonts number their characters in it.
    void setCodePage(const std::string& codePage);
    // The Hershey simplex font; null when hershey-fonts-data is not installed.
    StrokeFont* fallback();

private:
    StrokeFont* load(const std::string& path);
    HostServices& host_;
    std::string drawingFile_;
    std::map<std::string, std::unique_ptr<StrokeFont>> fonts_;  // by path; null = could not be read
    std::map<std::string, StrokeFont*> byStyle_;
    std::map<std::string, StrokeFont*> bigByStyle_;
    std::string codePage_ = "ANSI_1252";
    // The character's number in the drawing's double-byte code page; 0 when it has none.
    unsigned doubleByteCode(char32_t codePoint) const;
    std::unique_ptr<StrokeFont> fallback_;
    bool fallbackTried_ = false;
};

// Code points of a UTF-8 text (malformed bytes are taken as Windows-1252).
std::u32string decodeUtf8(std::string_view text);

}  // namespace plotrend::db
