#pragma once
// The picture a raster device delivers after drawing, and the bitmap the image writers store:
// the drawn pixels brought to the requested depth and colour mode row by row, so that no second
// full-size copy of a large page is ever held.
#include "plotrend/pipeline/Device.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace plotrend::outputs {

// The drawn page: 32-bit pixels (0xAARRGGBB, native order; colour premultiplied by alpha when
// `alpha`, else alpha ignored) as the drawing surface holds them.
struct RasterImage {
    int width = 0, height = 0;
    const std::uint8_t* data = nullptr;
    int stride = 0;                 // bytes per row
    bool alpha = false;             // the page was drawn on a transparent background
    double dpi = 0;
    pipeline::Rgb paper;            // the background colour
    pipeline::Palette palette{};    // the drawing's palette, after the colour mode
};

// The stored pixel form: palette indices of 1, 4 or 8 bits (entry 0 the paper), grey levels of
// 4 or 8 bits, 8-bit RGB, or 8-bit RGB with alpha. Rows are packed, most significant bit first.
enum class PixelForm { Indexed, Grey, Rgb, Rgba };

class Bitmap {
public:
    // The form for a colour mode and depth (both already checked): bi-level and every 1-bit
    // picture are two-colour palettes (paper, ink); grey is 4 or 8 bits of grey; colour at 4 or 8
    // bits a palette, at 24 RGB, at 32 RGB with alpha.
    Bitmap(const RasterImage& image, int colormode, int depth);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    double dpi() const { return image_.dpi; }
    PixelForm form() const { return form_; }
    int bitsPerPixel() const { return bits_; }
    int samplesPerPixel() const;
    int bitsPerSample() const { return form_ == PixelForm::Rgb || form_ == PixelForm::Rgba ? 8 : bits_; }
    const std::vector<pipeline::Rgb>& palette() const { return palette_; }  // Indexed; Grey: its levels
    std::size_t rowBytes() const { return (static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(bits_) + 7) / 8; }
    // Writes row y (0 the top) in the stored form into `out` (rowBytes() bytes).
    void row(int y, std::uint8_t* out) const;

    // The paper as stored: palette index 0, a grey level, or a colour.
    pipeline::Rgb paper() const { return paper_; }
    int paperGrey() const;  // Grey form: the paper's level in the form's bits
    bool alphaDrawn() const { return image_.alpha; }

private:
    std::uint8_t nearestIndex(pipeline::Rgb colour) const;

    RasterImage image_;
    PixelForm form_ = PixelForm::Rgb;
    int bits_ = 24;
    int colormode_ = COLORMODE_RGB;
    std::vector<pipeline::Rgb> palette_;
    pipeline::Rgb paper_;
    mutable std::unordered_map<std::uint32_t, std::uint8_t> nearest_;
};

}  // namespace plotrend::outputs
