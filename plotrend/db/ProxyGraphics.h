#pragma once
// The graphics an entity carries for programs that do not know its kind: a multileader, a table
// or the entity of an application that is not here keep a picture of themselves as a stream of
// primitives (lines, polygons, circles, arcs, texts) and of the attribute changes between them
// (colour, layer, linetype, fill). The stream is the same in DXF (group 310) and DWG (the
// entity's graphics block); this turns it into plain entities the simplifier draws.
#include "plotrend/db/Database.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plotrend::db {

struct GraphicsDecodeResult {
    std::vector<Entity> primitives;
    std::vector<int> unknownTypes;  // record types passed over (kept for the reader's notes)
    std::string problem;            // why decoding stopped early; empty when the stream was whole
};

// Decodes the stream of `owner` (whose layer, colour, linetype and weight the primitives start
// from). Layer and linetype changes name table entries by their index in table order.
GraphicsDecodeResult decodeProxyGraphics(std::span<const std::uint8_t> bytes, const Entity& owner,
                                         const Database& db);

// The bytes of hex text as DXF writes binary groups ("1F0A..."); false on a character that is no
// hex digit or an odd count.
bool appendHexBytes(std::string_view hex, std::vector<std::uint8_t>& out);

}  // namespace plotrend::db
