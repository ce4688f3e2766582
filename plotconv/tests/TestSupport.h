#pragma once
// Helpers of plotconv's tests: plot records from plot-dialect text, a private temporary folder, and
// the shared sample drawings converted once.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ferolin/output/plotfile/PlotImport.h"
#include "plotconv/core/SourceFile.h"

namespace plotconv::test {

// Records as the import parser reads `text`, without the parser's opening "PU;".
inline PlotRecords records(std::string_view text) {
    PlotRecords r = ferolin::plot::parsePlotFile(text).records;
    r.erase(r.begin());
    return r;
}
inline std::string text(const PlotRecords& r) {
    return ferolin::plot::writeHpglText(r);
}
// Every record, depth and stop commands included, for failure messages.
inline std::string describe(const PlotRecords& records) {
    std::string out;
    for (const auto& r : records) {
        out += std::string(ferolin::plot::tagName(r.tag));
        if (r.tag == ferolin::plot::PlotTag::PA || r.tag == ferolin::plot::PlotTag::PZ)
            out += std::to_string(r.x) +
                   (r.tag == ferolin::plot::PlotTag::PA ? "," + std::to_string(r.y) : "") + ";";
    }
    return out;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plotconv-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::filesystem::path sampleDrawings() {
    return PLOTCONV_SAMPLE_DRAWINGS;
}

// The source records of one shared sample drawing, converted through plotrend once per test
// program.
const PlotRecords& sampleDrawingRecords(const std::string& name);

}  // namespace plotconv::test
