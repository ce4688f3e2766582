// Windows bitmap (BITMAPFILEHEADER and BITMAPINFOHEADER), written here: rows bottom-up, each
// padded to a multiple of four bytes, blue before green before red.
#include "plotrend/outputs/ImageWriters.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace plotrend::outputs {

namespace {

// write may take fewer bytes than asked, so it loops until all are out, retrying on EINTR and
// throwing on any other error.
void writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot write the image");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
}  // namespace

void writeBmp(int fd, const Bitmap& bitmap)
{
    // grey pictures are stored with a palette of their levels; 32 bits keep the alpha in the byte
    // that plain 32-bit bitmaps leave unused
    const int bits = bitmap.bitsPerPixel();
    const std::vector<pipeline::Rgb>& palette = bitmap.palette();
    // Only pictures of 8 bits or fewer carry a palette; 24 and 32 bits store colours directly.
    const std::size_t colours = bits <= 8 ? palette.size() : 0;
    // Rows round up to whole 32-bit words: width 10 at 4 bits is (40 + 31) / 32 = 2 words, 8
    // bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(bitmap.width()) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // entry.
    const std::uint64_t offset = 14 + 40 + 4 * colours;
    const std::uint64_t size = offset + stride * static_cast<std::uint64_t>(bitmap.height());
    // The size fields are 32 bits, so the whole file is checked before anything is written.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("the picture is too large for a BMP file (4 GiB)");
    std::string header = "BM";
    appendLittle32(header, static_cast<std::uint32_t>(size));
    appendLittle32(header, 0);
    appendLittle32(header, static_cast<std::uint32_t>(offset));
    appendLittle32(header, 40);
    appendLittle32(header, static_cast<std::uint32_t>(bitmap.width()));
    appendLittle32(header, static_cast<std::uint32_t>(bitmap.height()));  // positive: bottom-up
    appendLittle16(header, 1);
    appendLittle16(header, static_cast<unsigned>(bits));
    appendLittle32(header, 0);  // BI_RGB
    appendLittle32(header, static_cast<std::uint32_t>(stride * static_cast<std::uint64_t>(bitmap.height())));
    const std::uint32_t perMetre = pixelsPerMetre(bitmap.dpi());
    appendLittle32(header, perMetre);
    appendLittle32(header, perMetre);
    appendLittle32(header, static_cast<std::uint32_t>(colours));
    appendLittle32(header, 0);
    for (std::size_t i = 0; i < colours; ++i) {
        header += static_cast<char>(palette[i].b);
        header += static_cast<char>(palette[i].g);
        header += static_cast<char>(palette[i].r);
        header += '\0';
    }
    writeAll(fd, reinterpret_cast<const std::uint8_t*>(header.data()), header.size());

    // The buffer is stride bytes and zeroed; row() fills only rowBytes(), so the padding stays
    // zero.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
    const std::size_t pixels = static_cast<std::size_t>(bitmap.width());
    // a band of rows per write keeps the system calls few
    constexpr std::size_t kBand = 1 << 20;
    std::vector<std::uint8_t> band;
    band.reserve(kBand + row.size());
    // Bottom row first, as the positive height promises.
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        bitmap.row(y, row.data());
        // Swapping bytes 0 and 2 turns RGB into BGR; with 32 bits the alpha in byte 3 stays put.
        if (bits == 24 || bits == 32) {
            const std::size_t step = bits / 8;
            for (std::size_t x = 0; x < pixels; ++x)
                std::swap(row[x * step], row[x * step + 2]);
        }
        band.insert(band.end(), row.begin(), row.end());
        // The reserve of one extra row keeps insert from reallocating before the 1 MiB flush.
        if (band.size() >= kBand) {
            writeAll(fd, band.data(), band.size());
            band.clear();
        }
    }
    writeAll(fd, band.data(), band.size());
}

}  // namespace plotrend::outputs
