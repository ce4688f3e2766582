#pragma once
// The stream device shared by the text-file outputs (HPGL now; EPS and PDF later): an output
// file written beside its target and renamed over it when complete, so that a failed or
// aborted conversion leaves no half file, and the pen state with its colour and width logic.
#include "plotrend/outputs/Pens.h"
#include "plotrend/pipeline/Device.h"

#include <cstdio>
#include <string>
#include <utility>

namespace plotrend::outputs {

class StreamDevice : public pipeline::Device {
public:
    // Opens the output; error 104 with the path when it cannot be created.
    explicit StreamDevice(std::string path);
    ~StreamDevice() override;

    void setProperties(const PLOTREND_PARAMS& params) override;
    void finish() override;
    void discard() override;

    // The pen's colour and width for a primitive, after the colour mode and the width mode.
    pipeline::Rgb penColour(const pipeline::PenSource& pen) const { return pens_.colour(pen, palette_); }
    double penWidth(const pipeline::PenSource& pen) const { return pens_.width(pen); }
    int endCapMode() const { return endCap_; }

protected:
    void write(const char* text);
    void writef(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();

    PLOTREND_PARAMS params_{};
    PenRules pens_;
    int endCap_ = 0;

private:
    void closeFile();
    std::string path_;
    std::string partPath_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// The HPGL plot file device.
class HpglDevice final : public StreamDevice {
public:
    using StreamDevice::StreamDevice;
    void begin() override;
    void polyline(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points) override;
    void polygon(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points, bool filled) override;
    void finish() override;

private:
    void selectPen(const pipeline::PenSource& pen, bool filled);
    bool havePen_ = false;
    pipeline::Rgb lastColour_;
    double lastWidth_ = 0;
    bool lastFilled_ = false;
};

}  // namespace plotrend::outputs
