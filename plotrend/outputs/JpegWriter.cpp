// JPEG through libjpeg(-turbo). Its errors jump back here (setjmp): nothing with a destructor
// lives between the jump and its target.
#include "plotrend/outputs/ImageWriters.h"

#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <stdexcept>
#include <vector>

namespace plotrend::outputs {

namespace {
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// One entry of an Exif directory: its tag, field type (2 ASCII, 3 SHORT, 5 RATIONAL), count and
// value bytes.
struct ExifEntry {
    unsigned tag, type;
    std::uint32_t count;
    std::string value;
};

// The Exif block (APP1): the resolution fields a JPEG's first image directory must hold and the
// texts as ASCII entries, in ascending tag order as the format asks; empty texts are left out.
std::string exifBlock(const ImageTags& tags, double dpi)
{
    std::vector<ExifEntry> entries;
    auto text = [&](unsigned tag, const std::string& value) {
        if (value.empty())
            return;
        // an APP1 segment holds at most 65533 bytes: long texts are cut to share that
        std::string bytes = value.substr(0, 12000);
        bytes += '\0';
        entries.push_back({tag, 2, static_cast<std::uint32_t>(bytes.size()), bytes});
    };
    auto number = [&](unsigned tag, unsigned value) {
        std::string bytes;
        appendLittle16(bytes, value);
        entries.push_back({tag, 3, 1, bytes});
    };
    std::string resolution;
    appendLittle32(resolution, static_cast<std::uint32_t>(std::clamp(std::lround(dpi * 100), 1L, 0x7FFFFFFFL)));
    appendLittle32(resolution, 100);
    // the title twice: as ImageTitle (800) and as DocumentName (269), the name common readers show
    text(269, tags.title);
    text(270, tags.description);
    entries.push_back({282, 5, 1, resolution});
    entries.push_back({283, 5, 1, resolution});
    number(296, 2);  // inches
    text(315, tags.artist);
    number(531, 1);  // chroma samples centred
    text(800, tags.title);
    text(33432, tags.copyright);

    std::string tiff = "II*";
    tiff += '\0';
    appendLittle32(tiff, 8);
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t dataAt = 8 + 2 + 12 * count + 4;
    std::string data;
    appendLittle16(tiff, count);
    for (const ExifEntry& entry : entries) {
        appendLittle16(tiff, entry.tag);
        appendLittle16(tiff, entry.type);
        appendLittle32(tiff, entry.count);
        if (entry.value.size() <= 4) {
            std::string inline4 = entry.value;
            inline4.resize(4, '\0');
            tiff += inline4;
        } else {
            appendLittle32(tiff, dataAt + static_cast<std::uint32_t>(data.size()));
            data += entry.value;
            if (data.size() % 2)
                data += '\0';  // values start on word boundaries
        }
    }
    appendLittle32(tiff, 0);  // no further directory
    return std::string("Exif\0\0", 6) + tiff + data;
}

// Everything that may not be skipped by the jump lives in the caller.
bool compress(jpeg_compress_struct& info, ErrorJump& error, std::FILE* file, const Bitmap& bitmap, int quality,
              const std::string& exif, std::vector<std::uint8_t>& row)
{
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(bitmap.width());
    info.image_height = static_cast<JDIMENSION>(bitmap.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.density_unit = 1;  // dots per inch
    const auto density = static_cast<UINT16>(std::clamp(std::lround(bitmap.dpi()), 1L, 65535L));
    info.X_density = density;
    info.Y_density = density;
    jpeg_start_compress(&info, TRUE);
    if (!exif.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                          static_cast<unsigned>(exif.size()));
    while (info.next_scanline < info.image_height) {
        bitmap.row(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}
}  // namespace

void writeJpeg(int fd, const Bitmap& bitmap, int quality, const ImageTags& tags)
{
    if (bitmap.form() != PixelForm::Rgb)
        throw std::runtime_error("JPEG stores RGB pictures only");
    const std::string exif = tags.empty() ? std::string() : exifBlock(tags, bitmap.dpi());
    std::vector<std::uint8_t> row(bitmap.rowBytes());
    StdioCopy file(fd);
    jpeg_compress_struct info{};
    ErrorJump error{};
    const bool ok = compress(info, error, file.get(), bitmap, quality, exif, row);
    jpeg_destroy_compress(&info);
    const bool written = file.close();
    if (!ok)
        throw std::runtime_error(error.message);
    if (!written)
        throw std::runtime_error("cannot write the image");
}

}  // namespace plotrend::outputs
