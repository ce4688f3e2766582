#include "ferolin/cli/LayoutCommands.h"

#include <charconv>
#include <cstdio>

#include "ferolin/layout/LayoutFile.h"

namespace ferolin::cli {

bool openLayoutOrReport(const char* command, CTAMBRIXDoc& doc, const std::string& path) {
    LayoutFileResult opened = openLayout(doc, path);
    if (!opened.warning.empty())
        std::fprintf(stderr, "ferolin %s: %s\n", command, opened.warning.c_str());
    if (!opened) {
        std::fprintf(stderr, "ferolin %s: %s\n", command, opened.error.c_str());
        return false;
    }
    return true;
}

std::string formatNumber(double value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

const char* kindName(int kind) {
    switch (kind) {
        case kKindEmpty:
            return "empty";
        case kKindFixedText:
            return "fixed text";
        case kKindTextFileLine:
            return "text-file line";
        case kKindDateTime:
            return "date/time";
        case kKindCounter:
            return "counter";
        case kKindYearCounter:
            return "year counter";
        case kKindContinuousText:
            return "continuous text";
        case kKindImportedText:
            return "imported text";
        case kKindShift:
            return "shift";
        case kKindDataMatrix:
            return "DataMatrix";
        case kKindBarcode:
            return "barcode";
        case kKindGraphic:
            return "graphic";
        case kKindStopPoint:
            return "stop point";
        default:
            return "unknown kind";
    }
}

namespace {
bool parseMillimetres(const std::string& text, double low, double high, double& millimetres) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= low && value <= high)) return false;
    millimetres = value;
    return true;
}
}  // namespace

bool parsePenDiameter(const std::string& text, double& millimetres) {
    return parseMillimetres(text, 0.05, 10, millimetres);
}

bool parsePictureMargin(const std::string& text, double& millimetres) {
    return parseMillimetres(text, 0, 1000, millimetres);
}

}  // namespace ferolin::cli
