#include "plotrend/outputs/Bitmap.h"

#include <limits>

namespace plotrend::outputs {

namespace {
pipeline::Rgb unpack(std::uint32_t pixel, bool premultiplied, std::uint8_t& alpha)
{
    alpha = premultiplied ? static_cast<std::uint8_t>(pixel >> 24) : 255;
    auto channel = [&](int shift) {
        const std::uint32_t c = (pixel >> shift) & 0xFF;
        if (!premultiplied || alpha == 255)
            return static_cast<std::uint8_t>(c);
        if (alpha == 0)
            return std::uint8_t{0};
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + alpha / 2u) / alpha));
    };
    return {channel(16), channel(8), channel(0)};
}

std::uint32_t key(pipeline::Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The ink of a two-colour picture: black on light paper, white on dark.
pipeline::Rgb contrast(pipeline::Rgb paper)
{
    return pipeline::greyOf(paper) >= 128 ? pipeline::Rgb{0, 0, 0} : pipeline::Rgb{255, 255, 255};
}
}  // namespace

Bitmap::Bitmap(const RasterImage& image, int colormode, int depth) : image_(image), colormode_(colormode)
{
    paper_ = image.paper;
    if (colormode == COLORMODE_GRAYSCALE) {
        const auto g = static_cast<std::uint8_t>(pipeline::greyOf(paper_));
        paper_ = {g, g, g};
    }
    if (colormode == COLORMODE_BILEVEL || depth == 1) {
        form_ = PixelForm::Indexed;
        bits_ = 1;
        palette_ = {paper_, contrast(paper_)};
    } else if (colormode == COLORMODE_GRAYSCALE) {
        form_ = PixelForm::Grey;
        bits_ = depth == 4 ? 4 : 8;
        const int levels = 1 << bits_;
        for (int i = 0; i < levels; ++i) {
            const auto v = static_cast<std::uint8_t>(i * 255 / (levels - 1));
            palette_.push_back({v, v, v});
        }
    } else if (depth == 4 || depth == 8) {
        form_ = PixelForm::Indexed;
        bits_ = depth;
        palette_.push_back(paper_);
        if (depth == 8) {
            // the drawing's own colours: every pen of a colour index keeps its exact colour
            for (std::size_t i = 1; i < image.palette.size(); ++i)
                palette_.push_back(image.palette[i]);
        } else {
            for (std::size_t i = 1; i <= 9; ++i)
                palette_.push_back(image.palette[i]);
            for (pipeline::Rgb c : {pipeline::Rgb{0, 0, 0}, pipeline::Rgb{255, 255, 255}, pipeline::Rgb{128, 0, 0},
                                    pipeline::Rgb{0, 128, 0}, pipeline::Rgb{0, 0, 128}, pipeline::Rgb{128, 128, 128}})
                palette_.push_back(c);
        }
    } else {
        form_ = depth == 32 ? PixelForm::Rgba : PixelForm::Rgb;
        bits_ = depth == 32 ? 32 : 24;
    }
}

int Bitmap::samplesPerPixel() const
{
    switch (form_) {
    case PixelForm::Rgb: return 3;
    case PixelForm::Rgba: return 4;
    default: return 1;
    }
}

int Bitmap::paperGrey() const { return pipeline::greyOf(paper_) * ((1 << bits_) - 1) / 255; }

std::uint8_t Bitmap::nearestIndex(pipeline::Rgb colour) const
{
    const auto [it, added] = nearest_.try_emplace(key(colour), 0);
    if (!added)
        return it->second;
    int best = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const pipeline::Rgb p = palette_[i];
        const int dr = p.r - colour.r, dg = p.g - colour.g, db = p.b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            it->second = static_cast<std::uint8_t>(i);
            if (distance == 0)
                break;
        }
    }
    return it->second;
}

void Bitmap::row(int y, std::uint8_t* out) const
{
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(image_.data + static_cast<std::ptrdiff_t>(y) * image_.stride);
    const int width = image_.width;
    std::uint8_t alpha = 255;
    switch (form_) {
    case PixelForm::Rgb:
    case PixelForm::Rgba: {
        const bool withAlpha = form_ == PixelForm::Rgba;
        if (!image_.alpha && colormode_ != COLORMODE_GRAYSCALE) {
            // the common case, opaque colour: the channels as they are
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[x];
                *out++ = static_cast<std::uint8_t>(p >> 16);
                *out++ = static_cast<std::uint8_t>(p >> 8);
                *out++ = static_cast<std::uint8_t>(p);
                if (withAlpha)
                    *out++ = 255;
            }
            return;
        }
        for (int x = 0; x < width; ++x) {
            pipeline::Rgb c = unpack(pixels[x], image_.alpha, alpha);
            if (colormode_ == COLORMODE_GRAYSCALE) {
                const auto g = static_cast<std::uint8_t>(pipeline::greyOf(c));
                c = {g, g, g};
            }
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            if (withAlpha)
                *out++ = alpha;
        }
        return;
    }
    case PixelForm::Grey: {
        const int maximum = (1 << bits_) - 1;
        if (bits_ == 8) {
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(pipeline::greyOf(unpack(pixels[x], image_.alpha, alpha)));
            return;
        }
        std::fill(out, out + rowBytes(), std::uint8_t{0});
        for (int x = 0; x < width; ++x) {
            const int level = (pipeline::greyOf(unpack(pixels[x], image_.alpha, alpha)) * maximum + 127) / 255;
            out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | (level << (x % 2 ? 0 : 4)));
        }
        return;
    }
    case PixelForm::Indexed: {
        std::fill(out, out + rowBytes(), std::uint8_t{0});
        const std::uint32_t paper = key(image_.paper);
        for (int x = 0; x < width; ++x) {
            const pipeline::Rgb c = unpack(pixels[x], image_.alpha, alpha);
            if (bits_ == 1) {
                // everything drawn in a colour other than the paper is ink
                if (key(c) != paper && alpha >= 128)
                    out[x / 8] = static_cast<std::uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
                continue;
            }
            const std::uint8_t index = (alpha < 128 || key(c) == paper) ? 0 : nearestIndex(c);
            if (bits_ == 8)
                out[x] = index;
            else
                out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | (index << (x % 2 ? 0 : 4)));
        }
        return;
    }
    }
}

}  // namespace plotrend::outputs
