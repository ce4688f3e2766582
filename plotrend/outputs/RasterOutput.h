#pragma once
// The raster output (TIFF, JPEG, PNG, BMP): sets up the raster device from the parameters through
// its device properties, lets it draw the page, then brings the drawn page to the requested depth
// and colour mode and writes it into a temporary file beside the output, renamed over the output
// when it is complete.
#include "plotrend/outputs/ImageWriters.h"
#include "plotrend/outputs/RasterDevice.h"

#include <string>

namespace plotrend::outputs {

class RasterOutput final : public pipeline::Device {
public:
    // `params` holds the checked options (checkRasterOptions).
    RasterOutput(std::string path, const PLOTREND_PARAMS& params, ImageTags tags);

    void setPalette(const pipeline::Palette& palette, pipeline::Rgb background) override;
    void setProperties(const PLOTREND_PARAMS& params) override;
    void setOutputRect(const pipeline::OutputRect& rect) override;
    void begin() override { device_.begin(); }
    void polyline(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points) override
    {
        device_.polyline(pen, points);
    }
    void polygon(const pipeline::PenSource& pen, const std::vector<pipeline::Point2>& points, bool filled) override
    {
        device_.polygon(pen, points, filled);
    }
    void area(const pipeline::PenSource& pen, const std::vector<std::vector<pipeline::Point2>>& rings) override
    {
        device_.area(pen, rings);
    }
    bool paintsBackground() const override { return device_.paintsBackground(); }
    void finish() override;
    void discard() override;

    RasterDevice& device() { return device_; }

private:
    std::string path_;
    PLOTREND_PARAMS params_;
    ImageTags tags_;
    RasterDevice device_;
};

}  // namespace plotrend::outputs
