// The output kinds this library writes, each a converter that creates its device.
#include "plotrend/api/Library.h"
#include "plotrend/outputs/RasterOptions.h"
#include "plotrend/outputs/RasterOutput.h"
#include "plotrend/outputs/StreamDevice.h"
#include "plotrend/pipeline/Converter.h"

namespace plotrend::pipeline {

namespace {
class HpglConverter final : public Converter {
public:
    using Converter::Converter;

protected:
    std::unique_ptr<Device> createDevice() override { return std::make_unique<outputs::HpglDevice>(outputPath()); }
};

// TIFF, JPEG, PNG and BMP: a bitmap with y growing downwards.
class RasterConverter final : public Converter {
public:
    using Converter::Converter;

protected:
    std::unique_ptr<Device> createDevice() override
    {
        const outputs::ImageTags tags{imageTags_[0], imageTags_[1], imageTags_[2], imageTags_[3]};
        return std::make_unique<outputs::RasterOutput>(outputPath(), params(), tags);
    }
    bool yDown() const override { return true; }
};
}  // namespace

std::unique_ptr<Converter> makeConverter(int format, db::Database& drawing, db::TextRenderer* fonts,
                                         const std::string& outputPath, const PLOTREND_PARAMS& params, int layout)
{
    switch (format) {
    case FORMAT_HPGL: return std::make_unique<HpglConverter>(drawing, fonts, outputPath, params, layout);
    case FORMAT_TIFF:
    case FORMAT_JPEG:
    case FORMAT_PNG:
    case FORMAT_DIB: {
        // the options the format cannot store are corrected before anything is drawn
        PLOTREND_PARAMS checked = params;
        for (const std::string& warning : outputs::checkRasterOptions(checked))
            api::reportError(200, warning);
        return std::make_unique<RasterConverter>(drawing, fonts, outputPath, checked, layout);
    }
    default: return nullptr;  // the PDF, EPS, SVG, EMF, WMF and DWF outputs are not built yet
    }
}

}  // namespace plotrend::pipeline
