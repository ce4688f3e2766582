/*
 * Vectorises a text with a stroke font and renders it: samplePlotText traces the text, as one
 * layout object at the origin, into a plot-text string through a sink. writeFontSample reads that
 * plot text back as a drawing and writes the preview picture.
 */
#include "plotconv/core/FontSample.h"

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/output/PlotPreview.h"
#include "ferolin/output/TextVectoriser.h"

namespace plotconv {

std::string samplePlotText(const ferolin::StrokeFont& font, std::string_view text,
                           double heightMm) {
    ferolin::LayoutObject object = ferolin::newLayoutObject(1, "", ferolin::StandardCharSizes{});
    object.x = object.y = 0;
    object.direction = 0;
    // For the default of 10 mm this gives 100, a width of 50 and a spacing of 10, all in tenths of
    // a millimetre.
    object.charHeight = heightMm * 10;  // tenths of a millimetre
    object.charWidth = heightMm * 5;
    object.charSpacing = heightMm;
    std::string plot;
    ferolin::PlotTextSink sink(plot, false);
    ferolin::traceText(font, object, text, false, sink);
    return plot;
}

bool writeFontSample(const ferolin::StrokeFont& font, std::string_view text,
                     const std::filesystem::path& picture, std::string& error) {
    ferolin::PreviewOptions options;
    options.longSide = 1600;
    return ferolin::writePlotPreview(ferolin::readPlotDrawing(samplePlotText(font, text)), picture,
                                     options, error);
}

}  // namespace plotconv
