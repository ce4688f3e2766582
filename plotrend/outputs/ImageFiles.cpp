// What the image writers share: resolution units, little-endian fields, stdio streams.
#include "plotrend/outputs/ImageWriters.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace plotrend::outputs {

// Negative resolutions count as 0; 0.0254 metres per inch, so 300 dpi is 11811.
unsigned pixelsPerMetre(double dpi) { return static_cast<unsigned>(std::lround(std::max(dpi, 0.0) / 0.0254)); }

// Low byte first.
void appendLittle16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void appendLittle32(std::string& out, std::uint32_t value)
{
    appendLittle16(out, value & 0xFFFF);
    appendLittle16(out, value >> 16);
}

StdioCopy::StdioCopy(int fd)
{
    // The stream owns a duplicate, so fclose leaves the caller's descriptor open.
    const int own = ::dup(fd);
    file_ = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (!file_) {
        if (own >= 0)
            ::close(own);
        throw std::runtime_error("cannot write the image");
    }
}

StdioCopy::~StdioCopy() { close(); }

bool StdioCopy::close()
{
    if (!file_)
        return false;
    // A second close, such as the destructor's, returns false without touching the stream.
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

}  // namespace plotrend::outputs
