// The graphics entities carry for readers that do not know their kind: the primitives and the
// attribute changes of the stream, damaged streams, and proxy entities in a DXF file (with
// graphics, with graphics and data, without graphics).
#include "plotrend/db/DxfReader.h"
#include "plotrend/db/Geometry.h"
#include "plotrend/db/ProxyGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace plotrend::db;

namespace {

// Writes a graphics stream as the drawing keeps it: total size, record count, then records of
// size, type and little-endian fields.
class Stream {
public:
    Stream& record(std::uint32_t type, const std::vector<std::uint8_t>& fields)
    {
        put(records_, static_cast<std::uint32_t>(8 + fields.size()));
        put(records_, type);
        records_.insert(records_.end(), fields.begin(), fields.end());
        ++count_;
        return *this;
    }
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out;
        put(out, static_cast<std::uint32_t>(8 + records_.size()));
        put(out, count_);
        out.insert(out.end(), records_.begin(), records_.end());
        return out;
    }
    static void put(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

private:
    std::vector<std::uint8_t> records_;
    std::uint32_t count_ = 0;
};

struct Fields {
    std::vector<std::uint8_t> b;
    Fields& u(std::uint32_t v) { Stream::put(b, v); return *this; }
    Fields& d(double v)
    {
        std::uint8_t raw[8];
        std::memcpy(raw, &v, 8);
        b.insert(b.end(), raw, raw + 8);
        return *this;
    }
    Fields& p(double x, double y, double z = 0) { return d(x).d(y).d(z); }
    Fields& wide(const std::u16string& text)
    {
        for (char16_t c : text) { b.push_back(static_cast<std::uint8_t>(c)); b.push_back(static_cast<std::uint8_t>(c >> 8)); }
        b.push_back(0); b.push_back(0);
        while (b.size() % 4) b.push_back(0);
        return *this;
    }
    Fields& narrow(const std::string& text)
    {
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        while (b.size() % 4) b.push_back(0);
        return *this;
    }
    operator const std::vector<std::uint8_t>&() const { return b; }
};

Database withLayers()
{
    Database db;
    for (const char* name : {"0", "RED", "NOTES"}) {
        Layer l;
        l.name = name;
        db.layers.push_back(l);
    }
    return db;
}

Entity ownerOn(const std::string& layer, int color)
{
    Entity e;
    e.handle = 0x2A;
    e.layer = layer;
    e.color = color;
    return e;
}

}  // namespace

// One stream with each primitive and each attribute change: what comes out, in order, with the
// traits in force when it was drawn.
TEST(ProxyGraphics, PrimitivesTakeTheTraitsInForce)
{
    const Stream s = Stream()
        .record(1, Fields().p(0, 0).p(10, 10))                                   // extents: nothing drawn
        .record(6, Fields().u(2).p(0, 0).p(10, 0))                               // polyline, the owner's traits
        .record(14, Fields().u(1))                                               // colour 1
        .record(16, Fields().u(1))                                               // layer RED
        .record(2, Fields().p(5, 5).d(2).p(0, 0, 1))                             // circle
        .record(4, Fields().p(0, 0).d(3).p(0, 0, 1).p(0, 1).d(-1.5707963267948966).u(0))  // arc, clockwise
        .record(22, Fields().u(0xC2123456))                                      // true colour
        .record(20, Fields().u(1))                                               // fill on
        .record(7, Fields().u(3).p(0, 0).p(1, 0).p(0, 1))                        // filled polygon
        .record(20, Fields().u(0))
        .record(22, Fields().u(0xC0000000))                                      // by layer
        .record(29, Fields().d(1).d(0).d(0).d(100).d(0).d(1).d(0).d(200).d(0).d(0).d(1).d(0).d(0).d(0).d(0).d(1))
        .record(7, Fields().u(3).p(0, 0).p(1, 0).p(0, 1))                        // outline, moved
        .record(31, Fields())
        .record(16, Fields().u(2))                                               // layer NOTES
        .record(22, Fields().u(0xC1000000))                                      // by block: the owner's
        .record(38, Fields().p(1, 2).p(0, 0, 1).p(0, 1).wide(u"Bemaßung").u(8).u(1).d(2.5).d(0.8).d(0).d(1).u(0).u(0))
        .record(10, Fields().p(3, 4).p(0, 0, 1).p(1, 0).d(1.5).d(1).d(0).narrow("R12"))
        .record(99, Fields().u(7));                                              // unknown: passed over
    const Database db = withLayers();
    const GraphicsDecodeResult r = decodeProxyGraphics(s.bytes(), ownerOn("0", 5), db);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.unknownTypes, std::vector<int>{99});
    ASSERT_EQ(r.primitives.size(), 7u);

    const Entity& line = r.primitives[0];
    EXPECT_EQ(line.kind, EntityKind::Polyline);
    EXPECT_EQ(line.layer, "0");
    EXPECT_EQ(line.color, 5);
    EXPECT_EQ(line.handle, 0x2Au);
    EXPECT_EQ(std::get<PolylineData>(line.data).vertices.size(), 2u);

    const Entity& circle = r.primitives[1];
    EXPECT_EQ(circle.kind, EntityKind::Circle);
    EXPECT_EQ(circle.layer, "RED");
    EXPECT_EQ(circle.color, 1);
    EXPECT_DOUBLE_EQ(std::get<CircleData>(circle.data).radius, 2);
    EXPECT_DOUBLE_EQ(std::get<CircleData>(circle.data).center.x, 5);

    // a clockwise sweep of a quarter from 90° is the arc from 0° to 90° about the opposite normal
    const Entity& arc = r.primitives[2];
    ASSERT_EQ(arc.kind, EntityKind::Arc);
    const Box arcBox = [&] {
        Database one;
        one.modelSpace().entities = {arc};
        return blockExtents(one, one.modelSpace());
    }();
    EXPECT_NEAR(arcBox.min.x, 0, 1e-6);
    EXPECT_NEAR(arcBox.max.x, 3, 1e-6);
    EXPECT_NEAR(arcBox.min.y, 0, 1e-6);
    EXPECT_NEAR(arcBox.max.y, 3, 1e-6);

    const Entity& filled = r.primitives[3];
    EXPECT_EQ(filled.kind, EntityKind::Hatch);
    EXPECT_TRUE(std::get<HatchData>(filled.data).solid);
    EXPECT_EQ(filled.trueColor, 0x123456);

    const Entity& outline = r.primitives[4];
    ASSERT_EQ(outline.kind, EntityKind::Polyline);
    EXPECT_EQ(outline.color, 256);
    EXPECT_TRUE(std::get<PolylineData>(outline.data).closed);
    EXPECT_DOUBLE_EQ(std::get<PolylineData>(outline.data).vertices[1].position.x, 101);
    EXPECT_DOUBLE_EQ(std::get<PolylineData>(outline.data).vertices[1].position.y, 200);

    const Entity& wide = r.primitives[5];
    ASSERT_EQ(wide.kind, EntityKind::Text);
    const auto& t = std::get<TextData>(wide.data);
    EXPECT_EQ(t.value, "Bemaßung");
    EXPECT_EQ(wide.layer, "NOTES");
    EXPECT_EQ(wide.color, 5);  // by block: the entity's own colour
    EXPECT_DOUBLE_EQ(t.height, 2.5);
    EXPECT_DOUBLE_EQ(t.widthFactor, 0.8);
    EXPECT_NEAR(t.rotation, 90, 1e-9);
    EXPECT_DOUBLE_EQ(t.insertion.y, 2);

    const auto& narrow = std::get<TextData>(r.primitives[6].data);
    EXPECT_EQ(narrow.value, "R12");
    EXPECT_DOUBLE_EQ(narrow.height, 1.5);
}

// A damaged stream keeps the primitives before the damage and says what stopped it.
TEST(ProxyGraphics, DamagedStreamsKeepWhatCameBefore)
{
    const std::vector<std::uint8_t> whole =
        Stream().record(6, Fields().u(2).p(0, 0).p(1, 1)).record(6, Fields().u(2).p(1, 1).p(2, 0)).bytes();
    std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 10);
    std::vector<std::uint8_t> overlong = whole;
    overlong[8 + 60] = 0xFF;  // the second record claims more than there is
    std::vector<std::uint8_t> tooManyPoints = Stream().record(6, Fields().u(1000).p(0, 0).p(1, 1)).bytes();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t kept;
    } cases[] = {
        {"whole", whole, 2},
        {"cut inside the last record", cut, 1},
        {"record larger than the stream", overlong, 1},
        {"more points than bytes", tooManyPoints, 0},
        {"shorter than the header", {1, 2, 3}, 0},
    };
    const Database db;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphicsDecodeResult r = decodeProxyGraphics(c.bytes, ownerOn("0", 7), db);
        EXPECT_EQ(r.primitives.size(), c.kept);
        EXPECT_EQ(r.problem.empty(), c.kept == 2);
    }
}

// Proxy entities in a DXF file: the graphics after 92 are drawn (not the entity data after 93),
// so is a custom entity with graphics in its common part (160); one without graphics stays
// reported as not drawn.
TEST(ProxyGraphics, ProxyEntitiesInDxfAreDrawnByTheirGraphics)
{
    auto hex = [](const std::vector<std::uint8_t>& bytes) {
        std::string out;
        for (std::uint8_t b : bytes) {
            static const char* digits = "0123456789ABCDEF";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    };
    const std::vector<std::uint8_t> square =
        Stream().record(16, Fields().u(1)).record(7, Fields().u(4).p(0, 0).p(10, 0).p(10, 10).p(0, 10)).bytes();
    const std::vector<std::uint8_t> circle = Stream().record(2, Fields().p(50, 50).d(5).p(0, 0, 1)).bytes();
    const std::string squareHex = hex(square), circleHex = hex(circle);
    const std::string dxf =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n7\n0\nLAYER\n2\nSKETCH\n62\n3\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nACAD_PROXY_ENTITY\n5\n2A\n100\nAcDbEntity\n8\n0\n100\nAcDbProxyEntity\n90\n498\n91\n500\n92\n" +
        std::to_string(square.size()) + "\n310\n" + squareHex.substr(0, 40) + "\n310\n" + squareHex.substr(40) +
        "\n93\n64\n310\n" + circleHex.substr(0, 16) + "\n94\n0\n"
        "0\nACAD_PROXY_ENTITY\n5\n2B\n100\nAcDbEntity\n8\n0\n100\nAcDbProxyEntity\n90\n498\n91\n500\n93\n0\n94\n0\n"
        "0\nGADGET\n5\n2C\n100\nAcDbEntity\n8\n0\n62\n4\n160\n" + std::to_string(circle.size()) + "\n310\n" + circleHex +
        "\n100\nAcDbGadget\n62\n99\n"
        "0\nENDSEC\n0\nEOF\n";
    ReadReport report;
    const Database db = readDxf(dxf, "proxy.dxf", {}, &report);
    const Block& model = *db.findBlock(Database::kModelSpace);
    ASSERT_EQ(model.entities.size(), 2u);
    EXPECT_EQ(model.entities[0].typeName, "ACAD_PROXY_ENTITY");
    EXPECT_EQ(model.entities[1].typeName, "GADGET");
    EXPECT_EQ(report.skippedEntities, (std::map<std::string, int>{{"ACAD_PROXY_ENTITY", 1}}));
    EXPECT_TRUE(report.diagnostics.empty()) << report.diagnostics.front();

    const auto& square0 = std::get<GraphicsData>(model.entities[0].data).primitives;
    ASSERT_EQ(square0.size(), 1u);
    EXPECT_EQ(square0[0].layer, "SKETCH");  // layer index 1 of the table
    const auto& circle0 = std::get<GraphicsData>(model.entities[1].data).primitives;
    ASSERT_EQ(circle0.size(), 1u);
    EXPECT_EQ(circle0[0].color, 4);  // from the common part, not the custom data's 62

    const Box box = blockExtents(db, model);
    EXPECT_NEAR(box.min.x, 0, 1e-9);
    EXPECT_NEAR(box.max.x, 55, 1e-6);
    EXPECT_NEAR(box.max.y, 55, 1e-6);
}
