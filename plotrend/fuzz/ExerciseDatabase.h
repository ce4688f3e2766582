#pragma once
// What the drawing fuzz targets do with a database they read: measure every layout and simplify
// its block, linetypes applied, so the whole road from the file to the geometry is exercised.
#include <cstddef>
#include <vector>

#include "plotrend/db/Geometry.h"

namespace plotrend::fuzz {

class CountingSink final : public db::GeometrySink {
public:
    std::size_t points = 0;
    void polyline(const db::Appearance&, const std::vector<db::Vec3>& p, bool) override { points += p.size(); }
};

inline void exerciseDatabase(const db::Database& database)
{
    CountingSink sink;
    db::SimplifyOptions options;
    options.applyLinetypes = true;
    for (const auto& layout : database.layouts) {
        db::layoutExtents(database, layout);
        if (const auto* block = database.findBlock(layout.blockName))
            db::Simplifier(database, sink, options).block(*block, {});
    }
}

}  // namespace plotrend::fuzz
