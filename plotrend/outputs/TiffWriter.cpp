// TIFF through libtiff.
#include "plotrend/outputs/ImageWriters.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plotrend::outputs {

namespace {
// libtiff's messages of this file, kept instead of printed.
int keepMessage(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    // Messages longer than 511 characters are cut off by vsnprintf.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto* message = static_cast<std::string*>(user);
    // Only the first error is kept; later ones are dropped.
    if (message->empty())
        *message = std::string(module ? module : "TIFF") + ": " + text;
    return 1;
}
// Warnings are swallowed so they neither print nor fail the write.
int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Scales 8-bit to 16-bit colour map values: 0 stays 0, 255 gives 65535, 128 gives 32896.
std::uint16_t wide(std::uint8_t v) { return static_cast<std::uint16_t>(v * 257); }
}  // namespace

void writeTiff(int fd, const Bitmap& bitmap, int compression, int jpegQuality, const ImageTags& tags)
{
    std::string message;
    // The unique_ptr frees the options on every return and throw.
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        throw std::runtime_error("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepMessage, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, nullptr);
    // libtiff closes the descriptor it was given: it gets a copy of ours
    const int own = ::dup(fd);
    if (own < 0)
        throw std::runtime_error("cannot write the image");
    TIFF* tiff = TIFFFdOpenExt(own, "image.tif", "w", options.get());
    if (!tiff) {
        ::close(own);
        // The handler's first message, if any, explains why the open failed.
        throw std::runtime_error(message.empty() ? "cannot write the image" : message);
    }
    const auto width = static_cast<std::uint32_t>(bitmap.width()), height = static_cast<std::uint32_t>(bitmap.height());
    // The && chain stops at the first failed call, so no later fields are set and ok stays false.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(bitmap.samplesPerPixel())) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bitmap.bitsPerSample())) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(compression)) &&
              TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(bitmap.dpi())) &&
              TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(bitmap.dpi())) &&
              TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<std::uint16_t> red, green, blue;
    switch (bitmap.form()) {
    case PixelForm::Indexed: {
        const std::vector<pipeline::Rgb>& palette = bitmap.palette();
        // A 1-bit, two-entry palette of pure black and white is stored bi-level with no colour
        // map.
        const bool blackAndWhite = bitmap.bitsPerPixel() == 1 && palette.size() == 2 &&
                                   ((palette[0] == pipeline::Rgb{255, 255, 255} && palette[1] == pipeline::Rgb{0, 0, 0}) ||
                                    (palette[0] == pipeline::Rgb{0, 0, 0} && palette[1] == pipeline::Rgb{255, 255, 255}));
        if (blackAndWhite) {
            // a bi-level page: 0 is the paper, white or black
            ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                                    palette[0].r == 255 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
            break;
        }
        // The colour map must have 2^bitsPerPixel entries, e.g. 16 for 4 bits; entries the palette
        // lacks stay black.
        const std::size_t entries = std::size_t{1} << bitmap.bitsPerPixel();
        red.assign(entries, 0);
        green.assign(entries, 0);
        blue.assign(entries, 0);
        // Palette entries beyond 2^bitsPerPixel are left out.
        for (std::size_t i = 0; i < palette.size() && i < entries; ++i) {
            red[i] = wide(palette[i].r);
            green[i] = wide(palette[i].g);
            blue[i] = wide(palette[i].b);
        }
        ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
             TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        break;
    }
    case PixelForm::Grey:
        ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        break;
    case PixelForm::Rgb:
        // The quality tag is set only on this JPEG path.
        if (compression == COMPRESSION_JPEG) {
            // stored as YCbCr, the form JPEG compresses well; libtiff converts the RGB rows
            ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) &&
                 TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, jpegQuality) &&
                 TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
        break;
    case PixelForm::Rgba: {
        // One extra sample, marked as unassociated alpha.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        break;
    }
    }
    // Empty strings write no tag.
    const std::pair<ttag_t, const std::string*> texts[] = {{TIFFTAG_DOCUMENTNAME, &tags.title},
                                                          {TIFFTAG_ARTIST, &tags.artist},
                                                          {TIFFTAG_COPYRIGHT, &tags.copyright},
                                                          {TIFFTAG_IMAGEDESCRIPTION, &tags.description}};
    for (const auto& [tag, text] : texts)
        if (!text->empty())
            ok = ok && TIFFSetField(tiff, tag, text->c_str());
    // strips of about 64 KiB; JPEG strips in whole blocks of 16 rows
    std::uint32_t rowsPerStrip = TIFFDefaultStripSize(tiff, 0);
    // Rounds down to a multiple of 16, at least 16: a default of 37 becomes 32, 10 becomes 16.
    if (compression == COMPRESSION_JPEG)
        rowsPerStrip = std::max<std::uint32_t>(16, rowsPerStrip / 16 * 16);
    ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Sized to the larger of the bitmap's row and libtiff's scanline, so each side reads and
    // writes within the buffer.
    std::vector<std::uint8_t> row(std::max<std::size_t>(bitmap.rowBytes(), static_cast<std::size_t>(TIFFScanlineSize(tiff))));
    // Stops at the first failed row.
    for (int y = 0; ok && y < bitmap.height(); ++y) {
        bitmap.row(y, row.data());
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff) && TIFFFlush(tiff);
    // Closes the duplicated descriptor as well.
    TIFFClose(tiff);
    // A recorded error message fails the write even when every call returned success.
    if (!ok || !message.empty())
        throw std::runtime_error(message.empty() ? "cannot write the image" : message);
}

}  // namespace plotrend::outputs
