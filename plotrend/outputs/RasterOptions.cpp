/*
 * Corrects the raster options a format cannot store, in place, and returns one warning text per
 * correction in the order made. For TIFF it first replaces unsupported compressions with NONE. It
 * then reconciles compression with colour mode: CCITT forces bi-level, bi-level limits the
 * compression, and JPEG and PACKBITS need RGB. JPEG files always need 24-bit RGB. Last, unknown
 * colour modes and depths fall back to RGB and 24 bits, and an out-of-range JPEG quality is
 * clamped. Every later check sees the values earlier checks corrected.
 */
#include "plotrend/outputs/RasterOptions.h"

#include <algorithm>

namespace plotrend::outputs {

namespace {
constexpr const char* kJpegNeedsRgb =
    "compression JPEG supports only RGB colormode in 24b depth - setting to RGB colormode in 24b depth";

// True when value equals any entry of the list; an empty list gives false.
bool oneOf(int value, std::initializer_list<int> values) { return std::find(values.begin(), values.end(), value) != values.end(); }
}  // namespace

std::vector<std::string> checkRasterOptions(PLOTREND_PARAMS& p)
{
    std::vector<std::string> warnings;
    if (p.outputFormat == FORMAT_TIFF) {
        int& compression = p.outputCompression;
        if (!oneOf(compression, {TIFF_COMPRESSION_NONE, TIFF_COMPRESSION_CCITTRLE, TIFF_COMPRESSION_CCITTFAX3,
                                 TIFF_COMPRESSION_CCITTFAX4, TIFF_COMPRESSION_JPEG, TIFF_COMPRESSION_PACKBITS})) {
            warnings.emplace_back("sorry compression temporary not supported - setting to NONE");
            compression = TIFF_COMPRESSION_NONE;
        }
        // Every code from CCITTRLE through CCITTFAX4 counts as a CCITT scheme.
        const bool ccitt = compression >= TIFF_COMPRESSION_CCITTRLE && compression <= TIFF_COMPRESSION_CCITTFAX4;
        // TIFF with CCITTFAX4 and RGB becomes bi-level with one warning; the next check then
        // passes, because FAX4 is not above itself.
        if (ccitt && p.colormode != COLORMODE_BILEVEL) {
            warnings.emplace_back("CCITTRLE CCITTFAX3 CCITTFAX4 supports only bilevel colormode");
            p.colormode = COLORMODE_BILEVEL;
        }
        // Runs after the CCITT check, so a CCITT compression changes the colour mode instead of
        // the compression being reset.
        if (p.colormode == COLORMODE_BILEVEL && compression > TIFF_COMPRESSION_CCITTFAX4) {
            warnings.emplace_back("bilevel colormode is only supported by CCITTRLE CCITTFAX3 CCITTFAX4 NONE - setting to NONE");
            compression = TIFF_COMPRESSION_NONE;
        }
        // JPEG inside TIFF needs both RGB mode and 24 bits; either one wrong sets both.
        if (compression == TIFF_COMPRESSION_JPEG && (p.colormode != COLORMODE_RGB || p.colorDepth != COLORDEPTH_24)) {
            warnings.emplace_back(kJpegNeedsRgb);
            p.colormode = COLORMODE_RGB;
            p.colorDepth = COLORDEPTH_24;
        }
        if (compression == TIFF_COMPRESSION_PACKBITS && p.colormode != COLORMODE_RGB) {
            warnings.emplace_back("compression PACKBITS supports only RGB colormode - setting to RGB");
            p.colormode = COLORMODE_RGB;
        }
    } else if (p.outputFormat == FORMAT_JPEG) {
        if (p.colormode != COLORMODE_RGB || p.colorDepth != COLORDEPTH_24) {
            warnings.emplace_back(kJpegNeedsRgb);
            p.colormode = COLORMODE_RGB;
            p.colorDepth = COLORDEPTH_24;
        }
    }
    // After the format's own checks, values no raster format knows: an unknown colour mode draws
    // in colour, and the bitmaps are built with 1, 4, 8, 24 or 32 bits (16 bits has no common
    // form in the four formats).
    if (!oneOf(p.colormode, {COLORMODE_RGB, COLORMODE_GRAYSCALE, COLORMODE_BILEVEL})) {
        warnings.emplace_back("colormode " + std::to_string(p.colormode) + " not supported - setting to RGB");
        p.colormode = COLORMODE_RGB;
    }
    if (!oneOf(p.colorDepth, {COLORDEPTH_1, COLORDEPTH_4, COLORDEPTH_8, COLORDEPTH_24, COLORDEPTH_32})) {
        warnings.emplace_back("color depth " + std::to_string(p.colorDepth) + " not supported - setting to 24b depth");
        p.colorDepth = COLORDEPTH_24;
    }
    // The quality matters only where JPEG data is written: JPEG files or TIFF with JPEG
    // compression.
    const bool jpeg = p.outputFormat == FORMAT_JPEG || (p.outputFormat == FORMAT_TIFF && p.outputCompression == TIFF_COMPRESSION_JPEG);
    if (jpeg && (p.outputJpegQuality < 1 || p.outputJpegQuality > 100)) {
        // A quality of 0 becomes 1 and 150 becomes 100, with the original value in the warning.
        const int quality = std::clamp(p.outputJpegQuality, 1, 100);
        warnings.emplace_back("JPEG quality " + std::to_string(p.outputJpegQuality) + " out of 1..100 - setting to " +
                              std::to_string(quality));
        p.outputJpegQuality = quality;
    }
    return warnings;
}

}  // namespace plotrend::outputs
