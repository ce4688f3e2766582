#include "ferolin/output/barcode/SymbolWriters.h"

#include <cmath>
#include <cstdio>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace ferolin::barcode {
namespace {

void appendMove(std::string& plot, double x, double y) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "PA%.0f,%.0f;", x, y);
    plot += buffer;
}

void appendMoveMillimetres(std::string& plot, double x, double y) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "PA%ld,%ld;", std::lround(x * 40.0), std::lround(y * 40.0));
    plot += buffer;
}

}  // namespace

double dataMatrixPitch(const LayoutObject& object) { return object.sizeFactor * 0.8; }

std::vector<ModuleCentre> dataMatrixModuleCentres(std::string_view rowsText, double x0, double y0, double p,
                                                  const DataMatrixOptions& options) {
    const std::vector<std::string_view> rows = symbolRows(rowsText);
    const int R = static_cast<int>(rows.size());
    const int C = R > 0 ? static_cast<int>(rows.front().size()) : 0;
    const auto dark = [&](int r, int c) {
        const std::string_view row = rows[static_cast<std::size_t>(r)];
        return c < static_cast<int>(row.size()) && row[static_cast<std::size_t>(c)] == 'A';
    };
    const auto centre = [&](int r, int c) -> ModuleCentre {
        switch (options.orientation()) {
            case 1: return {x0 + r * p, y0 + c * p};
            case 2: return {x0 + (C - 1) * p - c * p, y0 + r * p};
            default: return {x0 + c * p, y0 + (R - 1) * p - r * p};
        }
    };
    const auto solidEdge = [&](int r, int c) { return c == 0 || r == R - 1; };

    std::vector<ModuleCentre> centres;
    for (int r = 0; r < R; ++r) {
        const bool backwards = options.bidirectional && r % 2 == 1;
        for (int i = 0; i < C; ++i) {
            const int c = backwards ? C - 1 - i : i;
            if (!dark(r, c) || (options.interruptedFinder && solidEdge(r, c))) continue;
            centres.push_back(centre(r, c));
        }
    }
    if (options.interruptedFinder) {
        // Down the first column to the corner, then along the last row; every second module first.
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = 0; r < R; ++r)
                if ((R - 1 - r) % 2 == pass && dark(r, 0)) centres.push_back(centre(r, 0));
            for (int c = 1; c < C; ++c)
                if (c % 2 == pass && dark(R - 1, c)) centres.push_back(centre(R - 1, c));
        }
    }
    return centres;
}

void appendDataMatrix(std::string& plot, const LayoutObject& object, std::string_view rows,
                      const DataMatrixOptions& options, bool headNotReady) {
    const double x0 = std::trunc(object.x * plot::kPlotUnitsPerLayoutUnit);
    const double y0 = std::trunc(object.y * plot::kPlotUnitsPerLayoutUnit);
    const double d = options.squares ? kModuleSquareHalfSide : 0;
    const char* penDown = headNotReady ? "PU;" : "PD;";
    for (const ModuleCentre& m : dataMatrixModuleCentres(rows, x0, y0, dataMatrixPitch(object), options)) {
        plot += "PU;";
        appendMove(plot, m.x - d, m.y - d);
        plot += penDown;
        if (options.squares) {
            appendMove(plot, m.x + d, m.y - d);
            appendMove(plot, m.x + d, m.y + d);
            appendMove(plot, m.x - d, m.y + d);
            appendMove(plot, m.x - d, m.y - d);
        }
    }
    plot += "PU;";
}

std::vector<Bar> barcodeBars(const LayoutObject& object, std::string_view rowsText, const BarWidthTable& widths) {
    std::vector<Bar> bars;
    const double module = object.barcodeModuleWidth, height = object.barcodeHeight;
    const double left = object.x / 10.0, bottom = object.y / 10.0;
    double along = 0;  // millimetres from the symbol's start
    for (std::string_view row : symbolRows(rowsText)) {
        for (char letter : row) {
            if (letter >= 'A' && letter <= 'J') {
                const double width = widths.bar[static_cast<std::size_t>(letter - 'A')] * module;
                if (object.barcodeVertical)
                    bars.push_back({left, bottom + along, height, width});
                else
                    bars.push_back({left + along, bottom, width, height});
                along += width;
            } else if (letter >= 'a' && letter <= 'j') {
                along += widths.gap[static_cast<std::size_t>(letter - 'a')] * module;
            }
        }
    }
    return bars;
}

std::vector<double> barStrokeOffsets(double width, double spacing) {
    std::vector<double> offsets;
    if (!(width > 0) || !(spacing > 0)) return offsets;
    // A width that is a whole multiple of the spacing in decimal (0.3 mm / 0.1 mm) is not one in
    // binary; the small allowance keeps it from getting a stroke of its own on the far edge.
    const double quotient = width / spacing;
    const long count = static_cast<long>(std::trunc(quotient + 1e-9));
    for (long i = 0; i < count; ++i) offsets.push_back(static_cast<double>(i) * spacing);
    if (width - static_cast<double>(count) * spacing >= 0.0001) offsets.push_back(width);
    return offsets;
}

double barcodeLineWidth(const LayoutObject& object) {
    return object.reservedValue1 > 0 ? object.reservedValue1 : kDefaultBarcodeLineWidth;
}

void appendBarcode(std::string& plot, const LayoutObject& object, std::string_view rows, const BarWidthTable& widths,
                   bool headNotReady) {
    plot += "PU;";
    const double spacing = barcodeLineWidth(object);
    for (const Bar& bar : barcodeBars(object, rows, widths)) {
        const bool vertical = object.barcodeVertical != 0;
        // Strokes lie across the bar's width and run its whole length.
        const std::vector<double> offsets = barStrokeOffsets(vertical ? bar.height : bar.width, spacing);
        bool up = true, first = true;
        for (double offset : offsets) {
            double x0, y0, x1, y1;
            if (vertical) {
                x0 = bar.left, x1 = bar.left + bar.width, y0 = y1 = bar.bottom + offset;
            } else {
                x0 = x1 = bar.left + offset, y0 = bar.bottom, y1 = bar.bottom + bar.height;
            }
            if (!up) std::swap(x0, x1), std::swap(y0, y1);
            appendMoveMillimetres(plot, x0, y0);
            if (first) plot += headNotReady ? "PU;" : "PD;";
            first = false;
            appendMoveMillimetres(plot, x1, y1);
            up = !up;
        }
        if (!offsets.empty()) plot += "PU;";
    }
    plot += "PU;";
}

}  // namespace ferolin::barcode
