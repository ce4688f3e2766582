#pragma once
// The four image file formats of the raster output. Each writer stores a Bitmap into an open file
// descriptor in one pass (the descriptor stays open; the caller closes and renames it) and throws
// std::runtime_error with the reason when the library refuses or the file cannot be written.
#include "plotrend/outputs/Bitmap.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace plotrend::outputs {

// Title, artist, copyright and description of the image.
struct ImageTags {
    std::string title, artist, copyright, description;
    bool empty() const { return title.empty() && artist.empty() && copyright.empty() && description.empty(); }
};

// TIFF with the compression code of the parameters (1, 2, 3, 4, 7 or 32773, already checked),
// the resolution in dots per inch and the tags DocumentName, Artist, Copyright, ImageDescription.
void writeTiff(int fd, const Bitmap& bitmap, int compression, int jpegQuality, const ImageTags& tags);
// Baseline JPEG (RGB) with the JFIF resolution and, when a tag is set, an Exif block with
// ImageTitle (800) and DocumentName for the title, Artist, Copyright and ImageDescription.
void writeJpeg(int fd, const Bitmap& bitmap, int quality, const ImageTags& tags);
// PNG with pHYs, the tags as text chunks Title, Author, Copyright, Description, and with
// `transparent` the paper as the transparent colour.
void writePng(int fd, const Bitmap& bitmap, bool transparent, const ImageTags& tags);
// Windows bitmap: bottom-up rows padded to four bytes, a palette below 24 bits, the resolution
// in pixels per metre.
void writeBmp(int fd, const Bitmap& bitmap);

// Pixels per metre of a resolution in dots per inch (PNG and BMP).
unsigned pixelsPerMetre(double dpi);

// Little-endian fields of the BMP header and the Exif block.
void appendLittle16(std::string& out, unsigned value);
void appendLittle32(std::string& out, std::uint32_t value);

// A stdio stream on a copy of the descriptor, for the libraries that write through one; close()
// flushes and closes it and tells whether everything reached the file.
class StdioCopy {
public:
    explicit StdioCopy(int fd);  // throws std::runtime_error when it cannot be opened
    ~StdioCopy();
    StdioCopy(const StdioCopy&) = delete;
    StdioCopy& operator=(const StdioCopy&) = delete;
    std::FILE* get() const { return file_; }
    bool close();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace plotrend::outputs
