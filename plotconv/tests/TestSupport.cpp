#include "TestSupport.h"

#include <map>

// fontconfig keeps its configuration for the life of the process; the leak checker of the
// sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace plotconv::test {

const PlotRecords& sampleDrawingRecords(const std::string& name) {
    static std::map<std::string, PlotRecords> converted;
    auto found = converted.find(name);
    if (found == converted.end()) {
        const SourceResult result = openSource(sampleDrawings() / name, ConversionSettings{});
        found = converted.emplace(name, result.ok ? result.records : PlotRecords{}).first;
    }
    return found->second;
}

}  // namespace plotconv::test
