#include "TestSupport.h"

#include <map>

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
