// PNG through libpng. Its errors jump back here (setjmp): nothing with a destructor lives between
// the jump and its target.
#include "plotrend/outputs/ImageWriters.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace plotrend::outputs {

namespace {
// Where jumpBack leaves libpng's error text for writePng to throw; the default text stays when no
// error was reported, as when the write or info struct cannot be created.
struct Failure {
    char message[256] = "cannot write the image";
};

// libpng's error handler: the Failure comes back through the error pointer given at creation, and
// the message gets a "PNG: " prefix and is cut to 255 characters. png_longjmp then returns to the
// setjmp in encode, which returns false.
[[noreturn]] void jumpBack(png_structp png, png_const_charp text)
{
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "PNG: %s", text);
    png_longjmp(png, 1);
}
// Warnings are dropped; only errors stop the write.
void ignoreWarning(png_structp, png_const_charp) {}

bool isAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Checks only the byte shape of UTF-8: the lead byte fixes the length (110xxxxx 2, 1110xxxx 3,
// 11110xxx 4) and each following byte must be 10xxxxxx. For "é", 0xC3 >> 5 is 6, so the length is
// 2, and 0xA9 >> 6 is 2.
bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A continuation byte in lead position, or a sequence cut off by the end of the text,
        // rejects it.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += length;
    }
    return true;
}

// Filled by writePng before encode, so that every buffer libpng is pointed at outlives
// png_write_end.
struct Prepared {
    std::vector<png_text> texts;
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    png_color_16 transparentColour{};
};

bool encode(png_structp png, png_infop info, Failure& failure, std::FILE* file, const Bitmap& bitmap, bool transparent,
            Prepared& prepared, std::vector<std::uint8_t>& row)
{
    (void)failure;
    // setjmp returns 0 on the first pass; after a libpng error control comes back here with 1 and
    // encode reports failure.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    // line drawings are mostly paper: a quick setting packs them nearly as well as the best one
    png_set_compression_level(png, 3);
    // The UP filter stores each row as its difference from the row above, which is all zeros where
    // blank paper rows repeat.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    int colourType = PNG_COLOR_TYPE_RGB;
    switch (bitmap.form()) {
    case PixelForm::Indexed: colourType = PNG_COLOR_TYPE_PALETTE; break;
    case PixelForm::Grey: colourType = PNG_COLOR_TYPE_GRAY; break;
    case PixelForm::Rgb: colourType = PNG_COLOR_TYPE_RGB; break;
    case PixelForm::Rgba: colourType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()), static_cast<png_uint_32>(bitmap.height()),
                 bitmap.bitsPerSample(), colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // With transparency the one-entry alpha table makes entry 0 transparent; as PNG defines,
    // entries past the table stay opaque.
    if (bitmap.form() == PixelForm::Indexed) {
        png_set_PLTE(png, info, prepared.palette.data(), static_cast<int>(prepared.palette.size()));
        if (transparent)
            png_set_tRNS(png, info, prepared.alpha.data(), static_cast<int>(prepared.alpha.size()), nullptr);
    } else if (transparent && bitmap.form() != PixelForm::Rgba) {
        // Grey and RGB images mark the paper colour as a transparent key; RGBA images carry their
        // own alpha and get no tRNS.
        png_set_tRNS(png, info, nullptr, 0, &prepared.transparentColour);
    }
    // The same resolution for both axes, in pixels per metre, the only absolute unit PNG stores.
    const png_uint_32 perMetre = pixelsPerMetre(bitmap.dpi());
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    if (!prepared.texts.empty())
        png_set_text(png, info, prepared.texts.data(), static_cast<int>(prepared.texts.size()));
    png_write_info(png, info);
    // Rows are converted one at a time into a single reused buffer of rowBytes() bytes.
    for (int y = 0; y < bitmap.height(); ++y) {
        bitmap.row(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    return true;
}
}  // namespace

void writePng(int fd, const Bitmap& bitmap, bool transparent, const ImageTags& tags)
{
    Prepared prepared;
    // The text chunks: plain Latin-1 text (tEXt) for ASCII, international text (iTXt) for UTF-8.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &tags.title}, {"Author", &tags.artist}, {"Copyright", &tags.copyright}, {"Description", &tags.description}};
    for (const auto& [keyword, text] : texts) {
        if (text->empty())
            continue;
        png_text entry{};
        entry.key = const_cast<char*>(keyword);
        entry.text = const_cast<char*>(text->c_str());
        // Text with high bytes that is not valid UTF-8 is also written as tEXt, taken as Latin-1.
        if (isAscii(*text) || !isUtf8(*text)) {
            entry.compression = PNG_TEXT_COMPRESSION_NONE;
            entry.text_length = text->size();
        } else {
            entry.compression = PNG_ITXT_COMPRESSION_NONE;
            entry.itxt_length = text->size();
        }
        prepared.texts.push_back(entry);
    }
    for (const pipeline::Rgb& c : bitmap.palette())
        prepared.palette.push_back({c.r, c.g, c.b});
    prepared.alpha.assign(1, 0);  // palette entry 0, the paper, is transparent
    const pipeline::Rgb paper = bitmap.paper();
    // Only grey images read the gray field; the red, green and blue fields are filled for every
    // form and read for RGB.
    if (bitmap.form() == PixelForm::Grey)
        prepared.transparentColour.gray = static_cast<png_uint_16>(bitmap.paperGrey());
    prepared.transparentColour.red = paper.r;
    prepared.transparentColour.green = paper.g;
    prepared.transparentColour.blue = paper.b;
    std::vector<std::uint8_t> row(bitmap.rowBytes());

    StdioCopy file(fd);
    Failure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, jumpBack, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // encode runs only when both structs exist; otherwise Failure keeps its default text.
    const bool ok = png && info && encode(png, info, failure, file.get(), bitmap, transparent, prepared, row);
    // Runs after success and failure alike; a missing struct is passed as nullptr.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The file is closed before anything is thrown, and a libpng error is reported ahead of a
    // failed close.
    const bool written = file.close();
    if (!ok)
        throw std::runtime_error(failure.message);
    if (!written)
        throw std::runtime_error("cannot write the image");
}


}  // namespace plotrend::outputs
