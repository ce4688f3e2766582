#include "plotrend/db/ProxyGraphics.h"

#include "plotrend/db/Geometry.h"
#include "plotrend/dwg/BitReader.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace plotrend::db {
namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;

// The record types of the stream (the first word of a record is its size, the second its type).
enum RecordType : std::uint32_t {
    kExtents = 1,
    kCircle = 2,
    kCircle3Points = 3,
    kArc = 4,
    kArc3Points = 5,
    kPolyline = 6,
    kPolygon = 7,
    kText = 10,
    kText2 = 11,
    kColor = 14,
    kLayer = 16,
    kLinetype = 18,
    kMarker = 19,
    kFill = 20,
    kTrueColor = 22,
    kLineweight = 23,
    kLinetypeScale = 24,
    kThickness = 25,
    kPlotStyle = 26,
    kPushTransform = 29,
    kPushTransform2 = 30,
    kPopTransform = 31,
    kPolylineWithNormal = 32,
    kUnicodeText = 36,
    kUnicodeText2 = 38,
};

// Little-endian fields of one record, bounded by its size.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> data) : data_(data) {}
    bool ok() const { return ok_; }
    std::uint32_t u32()
    {
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double real()
    {
        if (!need(8)) return 0;
        double v = 0;
        std::memcpy(&v, data_.data() + pos_, 8);  // the stream and this machine are little-endian
        pos_ += 8;
        return std::isfinite(v) ? v : (ok_ = false, 0.0);
    }
    Vec3 point() { Vec3 p; p.x = real(); p.y = real(); p.z = real(); return p; }
    // A text of single bytes up to its terminating zero, padded to a multiple of four bytes.
    std::string narrowText()
    {
        std::string out;
        while (need(1) && data_[pos_] != 0) out += static_cast<char>(data_[pos_++]);
        if (need(1)) ++pos_;
        pos_ = std::min(data_.size(), (pos_ + 3) / 4 * 4);
        return out;
    }
    // UTF-16 up to its terminating zero unit, padded to a multiple of four bytes.
    std::string wideText()
    {
        std::u16string units;
        while (need(2)) {
            const char16_t unit = static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
            pos_ += 2;
            if (unit == 0) break;
            units += unit;
        }
        pos_ = std::min(data_.size(), (pos_ + 3) / 4 * 4);
        return dwg::utf16ToUtf8(units);
    }

private:
    bool need(std::size_t n)
    {
        if (pos_ + n > data_.size()) ok_ = false;
        return ok_;
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

Vec3 cross3(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length3(Vec3 a) { return std::sqrt(dot3(a, a)); }

// World to the object coordinate system of `normal` (the inverse of the orthonormal
// object-to-world matrix is its transpose).
Vec3 worldToObject(Vec3 normal, Vec3 p)
{
    const Matrix m = Matrix::objectToWorld(normal);
    return {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z, m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z,
            m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z};
}

// The circle through three points: centre, radius and normal; nothing when they lie on a line.
struct CircleThrough {
    Vec3 center, normal;
    double radius = 0;
};
std::optional<CircleThrough> circleThrough(Vec3 a, Vec3 b, Vec3 c)
{
    const Vec3 ab = b - a, ac = c - a;
    const Vec3 n = cross3(ab, ac);
    const double n2 = dot3(n, n);
    if (n2 < 1e-24) return std::nullopt;
    const Vec3 toCenter = (cross3(n, ab) * dot3(ac, ac) + cross3(ac, n) * dot3(ab, ab)) * (1 / (2 * n2));
    return CircleThrough{a + toCenter, n * (1 / std::sqrt(n2)), length3(toCenter)};
}

class Decoder {
public:
    // The primitives start with the owner's traits: its handle, space, layer, colour, linetype
    // and weight.
    Decoder(const Entity& owner, const Database& db) : owner_(owner), db_(db), traits_(owner)
    {
        traits_.data = LineData{};
        traits_.extrusion = {0, 0, 1};
        traits_.thickness = 0;
        traits_.invisible = false;
    }

    GraphicsDecodeResult run(std::span<const std::uint8_t> bytes)
    {
        RecordReader head(bytes);
        const std::uint32_t total = head.u32();
        const std::uint32_t count = head.u32();
        if (!head.ok() || total < 8) {
            result_.problem = "the graphics are shorter than their header";
            return std::move(result_);
        }
        std::size_t pos = 8;
        const std::size_t end = std::min<std::size_t>(bytes.size(), total);
        for (std::uint32_t k = 0; k < count; ++k) {
            if (pos + 8 > end) {
                result_.problem = "the graphics end before their last record";
                break;
            }
            RecordReader sizes(bytes.subspan(pos, 8));
            const std::uint32_t size = sizes.u32();
            const std::uint32_t type = sizes.u32();
            if (size < 8 || size > end - pos) {
                result_.problem = "a record of the graphics runs past their end";
                break;
            }
            RecordReader r(bytes.subspan(pos + 8, size - 8));
            record(type, r);
            if (!r.ok()) {
                result_.problem = "record type " + std::to_string(type) + " of the graphics is cut short";
                break;
            }
            pos += size;
        }
        return std::move(result_);
    }

private:
    Entity primitive(EntityKind kind, const char* typeName) const
    {
        Entity e = traits_;
        e.kind = kind;
        e.typeName = typeName;
        return e;
    }

    Vec3 place(Vec3 p) const { return transforms_.empty() ? p : transforms_.back().apply(p); }
    Vec3 placeDirection(Vec3 v) const { return transforms_.empty() ? v : transforms_.back().applyDirection(v); }

    void points(RecordReader& r, bool closed, bool withNormal)
    {
        const std::uint32_t n = r.u32();
        PolylineData poly;
        poly.shape = PolylineData::Shape::Polyline3d;
        poly.closed = closed;
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            PolylineVertex v;
            v.position = place(r.point());
            poly.vertices.push_back(v);
        }
        if (withNormal) r.point();
        if (!r.ok() || poly.vertices.empty()) return;
        if (closed && fill_ && poly.vertices.size() >= 3) {
            // a filled polygon (an arrowhead) is a solid area
            HatchData area;
            area.solid = true;
            area.patternName = "SOLID";
            HatchLoop loop;
            loop.isPolyline = true;
            loop.flags = 2 | 1;
            loop.vertices = poly.vertices;
            area.loops.push_back(std::move(loop));
            Entity e = primitive(EntityKind::Hatch, "HATCH");
            e.data = std::move(area);
            result_.primitives.push_back(std::move(e));
            return;
        }
        Entity e = primitive(EntityKind::Polyline, "POLYLINE");
        e.data = std::move(poly);
        result_.primitives.push_back(std::move(e));
    }

    void circle(Vec3 center, double radius, Vec3 normal)
    {
        if (!(radius > 0) || length3(normal) == 0) return;
        const Vec3 n = placeDirection(normal);
        Entity e = primitive(EntityKind::Circle, "CIRCLE");
        e.extrusion = n;
        e.data = CircleData{worldToObject(n, place(center)), radius * scaleAcross(normal)};
        result_.primitives.push_back(std::move(e));
    }

    void arc(Vec3 center, double radius, Vec3 normal, Vec3 startVector, double sweep)
    {
        if (!(radius > 0) || length3(normal) == 0 || length3(startVector) == 0) return;
        if (sweep < 0) {  // the same arc, counter-clockwise about the opposite normal
            normal = normal * -1;
            sweep = -sweep;
        }
        const Vec3 n = placeDirection(normal);
        const Vec3 s = worldToObject(n, placeDirection(startVector));
        const double start = std::atan2(s.y, s.x) * kRadiansToDegrees;
        Entity e = primitive(EntityKind::Arc, "ARC");
        e.extrusion = n;
        e.data = ArcData{worldToObject(n, place(center)), radius * scaleAcross(normal), start, start + sweep * kRadiansToDegrees};
        result_.primitives.push_back(std::move(e));
    }

    // How much the current transform stretches lengths in the plane of `normal`.
    double scaleAcross(Vec3 normal) const
    {
        if (transforms_.empty()) return 1;
        const Matrix ocs = Matrix::objectToWorld(normal);
        return length3(transforms_.back().applyDirection({ocs.m[0][0], ocs.m[1][0], ocs.m[2][0]}));
    }

    void text(Vec3 start, Vec3 normal, Vec3 direction, const std::string& value, double height, double widthFactor,
              double oblique, int generation)
    {
        if (value.empty() || !(height > 0)) return;
        if (length3(normal) == 0) normal = {0, 0, 1};
        const Vec3 n = placeDirection(normal);
        const Vec3 d = worldToObject(n, placeDirection(length3(direction) > 0 ? direction : Vec3{1, 0, 0}));
        TextData t;
        t.insertion = worldToObject(n, place(start));
        t.height = height * scaleAcross(normal);
        t.rotation = std::atan2(d.y, d.x) * kRadiansToDegrees;
        t.widthFactor = widthFactor > 0 ? widthFactor : 1;
        t.obliqueAngle = oblique * kRadiansToDegrees;
        t.generation = generation;
        t.value = value;
        Entity e = primitive(EntityKind::Text, "TEXT");
        e.extrusion = n;
        e.data = std::move(t);
        result_.primitives.push_back(std::move(e));
    }

    // The style part of the second text records: height, width factor, oblique angle, tracking,
    // then the flags (backwards, upside down, vertical, underlined, overlined) and the fonts.
    struct TextStyleFields {
        double height = 0, widthFactor = 1, oblique = 0;
        int generation = 0;
    };
    static TextStyleFields textStyleFields(RecordReader& r)
    {
        TextStyleFields f;
        f.height = r.real();
        f.widthFactor = r.real();
        f.oblique = r.real();
        r.real();  // tracking
        const bool backwards = r.u32() != 0;
        const bool upsideDown = r.u32() != 0;
        f.generation = (backwards ? 2 : 0) | (upsideDown ? 4 : 0);
        return f;
    }

    void record(std::uint32_t type, RecordReader& r)
    {
        switch (type) {
        case kExtents: case kMarker: case kPlotStyle:
            break;
        case kCircle: {
            const Vec3 c = r.point();
            const double radius = r.real();
            circle(c, radius, r.point());
            break;
        }
        case kCircle3Points: {
            const Vec3 a = r.point(), b = r.point(), c = r.point();
            if (auto through = circleThrough(a, b, c)) circle(through->center, through->radius, through->normal);
            break;
        }
        case kArc: {
            const Vec3 c = r.point();
            const double radius = r.real();
            const Vec3 normal = r.point(), startVector = r.point();
            const double sweep = r.real();
            arc(c, radius, normal, startVector, sweep);
            break;
        }
        case kArc3Points: {
            const Vec3 a = r.point(), b = r.point(), c = r.point();
            if (auto through = circleThrough(a, b, c)) {
                // from the first point over the second to the third
                const Matrix ocs = Matrix::objectToWorld(through->normal);
                const Vec3 ax{ocs.m[0][0], ocs.m[1][0], ocs.m[2][0]}, ay{ocs.m[0][1], ocs.m[1][1], ocs.m[2][1]};
                auto angle = [&](Vec3 p) { const Vec3 v = p - through->center; return std::atan2(dot3(v, ay), dot3(v, ax)); };
                double sweep = angle(c) - angle(a);
                while (sweep <= 0) sweep += 2 * 3.141592653589793;
                arc(through->center, through->radius, through->normal, a - through->center, sweep);
            }
            break;
        }
        case kPolyline: points(r, false, false); break;
        case kPolylineWithNormal: points(r, false, true); break;
        case kPolygon: points(r, true, false); break;
        case kText: {
            const Vec3 start = r.point(), normal = r.point(), direction = r.point();
            const double height = r.real(), widthFactor = r.real(), oblique = r.real();
            text(start, normal, direction, r.narrowText(), height, widthFactor, oblique, 0);
            break;
        }
        case kUnicodeText: {
            const Vec3 start = r.point(), normal = r.point(), direction = r.point();
            const double height = r.real(), widthFactor = r.real(), oblique = r.real();
            text(start, normal, direction, r.wideText(), height, widthFactor, oblique, 0);
            break;
        }
        case kText2:
        case kUnicodeText2: {
            const Vec3 start = r.point(), normal = r.point(), direction = r.point();
            const std::string value = type == kText2 ? r.narrowText() : r.wideText();
            r.i32();  // length
            r.i32();  // raw (no control codes)
            const TextStyleFields f = textStyleFields(r);
            text(start, normal, direction, value, f.height, f.widthFactor, f.oblique, f.generation);
            break;
        }
        case kColor: {
            const std::int32_t index = r.i32();
            traits_.color = index == 0 ? owner_.color : (index >= 1 && index <= 256 ? index : traits_.color);
            traits_.trueColor = index == 0 ? owner_.trueColor : -1;
            break;
        }
        case kTrueColor: {
            // the top byte says how the colour is given: 0xC0 by layer, 0xC1 by block (the
            // entity's own), 0xC2 red-green-blue, 0xC3 a colour index
            const std::uint32_t v = r.u32();
            switch (v >> 24) {
            case 0xC0: traits_.color = 256; traits_.trueColor = -1; break;
            case 0xC1: traits_.color = owner_.color; traits_.trueColor = owner_.trueColor; break;
            case 0xC2: traits_.color = 7; traits_.trueColor = static_cast<std::int32_t>(v & 0xFFFFFF); break;
            case 0xC3: if ((v & 0xFF) != 0) { traits_.color = static_cast<int>(v & 0xFF); traits_.trueColor = -1; } break;
            default: break;
            }
            break;
        }
        case kLayer: {
            const std::uint32_t index = r.u32();
            if (index < db_.layers.size()) traits_.layer = db_.layers[index].name;
            break;
        }
        case kLinetype: {
            const std::uint32_t index = r.u32();
            if (index == 0x7FFF) traits_.linetype = "BYLAYER";
            else if (index == 0x7FFE) traits_.linetype = owner_.linetype;
            else if (index < db_.linetypes.size()) traits_.linetype = db_.linetypes[index].name;
            break;
        }
        case kFill: fill_ = r.u32() != 0; break;
        case kLineweight: {
            const std::int32_t weight = r.i32();
            traits_.lineWeight = weight == -2 ? owner_.lineWeight : weight;
            break;
        }
        case kLinetypeScale: traits_.linetypeScale = r.real(); break;
        case kThickness: traits_.thickness = r.real(); break;
        case kPushTransform:
        case kPushTransform2: {
            Matrix m;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column) {
                    const double v = r.real();
                    if (row < 3) m.m[row][column] = v;
                }
            transforms_.push_back(transforms_.empty() ? m : transforms_.back() * m);
            break;
        }
        case kPopTransform:
            if (!transforms_.empty()) transforms_.pop_back();
            break;
        default:
            result_.unknownTypes.push_back(static_cast<int>(type));
            break;
        }
    }

    const Entity& owner_;
    const Database& db_;
    Entity traits_;     // what the next primitive is drawn with
    bool fill_ = false;  // closed polygons are filled
    std::vector<Matrix> transforms_;
    GraphicsDecodeResult result_;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

GraphicsDecodeResult decodeProxyGraphics(std::span<const std::uint8_t> bytes, const Entity& owner, const Database& db)
{
    return Decoder(owner, db).run(bytes);
}

bool appendHexBytes(std::string_view hex, std::vector<std::uint8_t>& out)
{
    while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\r' || hex.back() == '\t')) hex.remove_suffix(1);
    while (!hex.empty() && (hex.front() == ' ' || hex.front() == '\t')) hex.remove_prefix(1);
    if (hex.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return true;
}

}  // namespace plotrend::db
