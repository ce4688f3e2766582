// Object records: the common part every object shares, the common entity data, and the fields of
// the kinds a drawing database needs. Each record is read inside its own bounds (the size in front
// of it); a record that cannot be read is noted and skipped, the others are unaffected.
#include "plotrend/dwg/DwgInternal.h"

#include <cstring>
#include <set>

namespace plotrend::dwg {

namespace {

// Pairs a kind with the name kindName reports. Several kinds share one name: every vertex kind
// gives "VERTEX", both insert kinds give "INSERT", and all the fixed dimension kinds give
// "DIMENSION".
struct KindRow {
    DwgKind kind;
    const char* name;
};

// Fixed type numbers 0x00..0x52, in order; Other where the number has no kind of its own.
constexpr DwgKind kFixedKinds[] = {
    DwgKind::Other, DwgKind::Text, DwgKind::Attrib, DwgKind::AttDef, DwgKind::Block,
    DwgKind::EndBlk, DwgKind::SeqEnd, DwgKind::Insert, DwgKind::MInsert, DwgKind::Other,
    DwgKind::Vertex2d, DwgKind::Vertex3d, DwgKind::VertexMesh, DwgKind::VertexPface,
    DwgKind::VertexPfaceFace, DwgKind::Polyline2d, DwgKind::Polyline3d, DwgKind::Arc,
    DwgKind::Circle, DwgKind::Line, DwgKind::DimOrdinate, DwgKind::DimLinear,
    DwgKind::DimAligned, DwgKind::DimAngular3Pt, DwgKind::DimAngular2Line, DwgKind::DimRadius,
    DwgKind::DimDiameter, DwgKind::Point, DwgKind::Face3d, DwgKind::PolylinePface,
    DwgKind::PolylineMesh, DwgKind::Solid, DwgKind::Trace, DwgKind::Shape, DwgKind::Viewport,
    DwgKind::Ellipse, DwgKind::Spline, DwgKind::Region, DwgKind::Solid3d, DwgKind::Body,
    DwgKind::Ray, DwgKind::XLine, DwgKind::Dictionary, DwgKind::Other, DwgKind::MText,
    DwgKind::Leader, DwgKind::Tolerance, DwgKind::MLine, DwgKind::BlockControl,
    DwgKind::BlockHeader, DwgKind::LayerControl, DwgKind::Layer, DwgKind::StyleControl,
    DwgKind::Style, DwgKind::Other, DwgKind::Other, DwgKind::LinetypeControl, DwgKind::Linetype,
    DwgKind::Other, DwgKind::Other, DwgKind::ViewControl, DwgKind::View, DwgKind::UcsControl,
    DwgKind::Ucs, DwgKind::VportControl, DwgKind::Vport, DwgKind::AppIdControl, DwgKind::AppId,
    DwgKind::DimStyleControl, DwgKind::DimStyle, DwgKind::VpEntHdrControl, DwgKind::VpEntHdr,
    DwgKind::Group, DwgKind::MLineStyle, DwgKind::Ole2Frame, DwgKind::Other, DwgKind::Other,
    DwgKind::LwPolyline, DwgKind::Hatch, DwgKind::XRecord, DwgKind::Other, DwgKind::Other,
    DwgKind::Layout,
};
// Indexing by a type number below 0x53 in readObject relies on this count. A row added or dropped
// fails the build instead of shifting every later type onto the wrong kind.
static_assert(std::size(kFixedKinds) == 0x53);

// Searched from the top by kindName, so the first row with a kind wins. A kind with no row falls
// back to "OTHER".
constexpr KindRow kNames[] = {
    {DwgKind::Other, "OTHER"}, {DwgKind::Text, "TEXT"}, {DwgKind::Attrib, "ATTRIB"},
    {DwgKind::AttDef, "ATTDEF"}, {DwgKind::Block, "BLOCK"}, {DwgKind::EndBlk, "ENDBLK"},
    {DwgKind::SeqEnd, "SEQEND"}, {DwgKind::Insert, "INSERT"}, {DwgKind::MInsert, "INSERT"},
    {DwgKind::Vertex2d, "VERTEX"}, {DwgKind::Vertex3d, "VERTEX"}, {DwgKind::VertexMesh, "VERTEX"},
    {DwgKind::VertexPface, "VERTEX"}, {DwgKind::VertexPfaceFace, "VERTEX"},
    {DwgKind::Polyline2d, "POLYLINE"}, {DwgKind::Polyline3d, "POLYLINE"}, {DwgKind::Arc, "ARC"},
    {DwgKind::Circle, "CIRCLE"}, {DwgKind::Line, "LINE"}, {DwgKind::DimOrdinate, "DIMENSION"},
    {DwgKind::DimLinear, "DIMENSION"}, {DwgKind::DimAligned, "DIMENSION"},
    {DwgKind::DimAngular3Pt, "DIMENSION"}, {DwgKind::DimAngular2Line, "DIMENSION"},
    {DwgKind::DimRadius, "DIMENSION"}, {DwgKind::DimDiameter, "DIMENSION"},
    {DwgKind::Point, "POINT"}, {DwgKind::Face3d, "3DFACE"}, {DwgKind::PolylinePface, "POLYLINE"},
    {DwgKind::PolylineMesh, "POLYLINE"}, {DwgKind::Solid, "SOLID"}, {DwgKind::Trace, "TRACE"},
    {DwgKind::Shape, "SHAPE"}, {DwgKind::Viewport, "VIEWPORT"}, {DwgKind::Ellipse, "ELLIPSE"},
    {DwgKind::Spline, "SPLINE"}, {DwgKind::Region, "REGION"}, {DwgKind::Solid3d, "3DSOLID"},
    {DwgKind::Body, "BODY"}, {DwgKind::Ray, "RAY"}, {DwgKind::XLine, "XLINE"},
    {DwgKind::Dictionary, "DICTIONARY"}, {DwgKind::MText, "MTEXT"}, {DwgKind::Leader, "LEADER"},
    {DwgKind::Tolerance, "TOLERANCE"}, {DwgKind::MLine, "MLINE"},
    {DwgKind::BlockControl, "BLOCK_CONTROL"}, {DwgKind::BlockHeader, "BLOCK_RECORD"},
    {DwgKind::LayerControl, "LAYER_CONTROL"}, {DwgKind::Layer, "LAYER"},
    {DwgKind::StyleControl, "STYLE_CONTROL"}, {DwgKind::Style, "STYLE"},
    {DwgKind::LinetypeControl, "LTYPE_CONTROL"}, {DwgKind::Linetype, "LTYPE"},
    {DwgKind::ViewControl, "VIEW_CONTROL"}, {DwgKind::View, "VIEW"},
    {DwgKind::UcsControl, "UCS_CONTROL"}, {DwgKind::Ucs, "UCS"},
    {DwgKind::VportControl, "VPORT_CONTROL"}, {DwgKind::Vport, "VPORT"},
    {DwgKind::AppIdControl, "APPID_CONTROL"}, {DwgKind::AppId, "APPID"},
    {DwgKind::DimStyleControl, "DIMSTYLE_CONTROL"}, {DwgKind::DimStyle, "DIMSTYLE"},
    {DwgKind::VpEntHdrControl, "VP_ENT_HDR_CONTROL"}, {DwgKind::VpEntHdr, "VP_ENT_HDR"},
    {DwgKind::Group, "GROUP"}, {DwgKind::MLineStyle, "MLINESTYLE"},
    {DwgKind::Ole2Frame, "OLE2FRAME"}, {DwgKind::LwPolyline, "LWPOLYLINE"},
    {DwgKind::Hatch, "HATCH"}, {DwgKind::XRecord, "XRECORD"}, {DwgKind::Layout, "LAYOUT"},
    {DwgKind::Image, "IMAGE"}, {DwgKind::Wipeout, "WIPEOUT"}, {DwgKind::Proxy, "ACAD_PROXY_ENTITY"},
    {DwgKind::ImageDef, "IMAGEDEF"}, {DwgKind::DimArc, "ARC_DIMENSION"},
    {DwgKind::DimLargeRadial, "LARGE_RADIAL_DIMENSION"},
};

// True for the fixed type numbers whose records carry the entity common data. Inside the first
// range, 0x09 is left out; 0x2A (mapped to Dictionary) falls between the two ranges. 0x2B is
// counted as an entity although kFixedKinds maps it to Other. 0x4A, 0x4D and 0x4E are the table's
// Ole2Frame, LwPolyline and Hatch.
bool isFixedEntity(uint32_t type)
{
    return (type >= 0x01 && type <= 0x29 && type != 0x09) || (type >= 0x2B && type <= 0x2F) ||
           type == 0x4A || type == 0x4D || type == 0x4E || type == 0x1F2;
}

// Serves both the 5-bit field packed in a layer's flags and the entity byte read in readObject.
int16_t lineweightFromIndex(uint8_t index)
{
    // There are 24 entries, so indices 0..23 are looked up directly; for example, index 7 gives
    // 25.
    static constexpr int16_t kWeights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                           53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    // Any index from 24 up that is not 29 or 30 falls through to -3. This includes 24..28, 31 and
    // entity bytes above 31.
    if (index < std::size(kWeights)) return kWeights[index];
    if (index == 29) return -1;  // BYLAYER
    if (index == 30) return -2;  // BYBLOCK
    return -3;                   // DEFAULT
}

using detail::Release;
using detail::Streams;

// Reads the fields of one record kind. `self` is the object's handle (for relative references).
class ObjectParser {
public:
    // `sheetView`: the object is a sheet view reference of a 3D design program.
    ObjectParser(Streams& st, const Release& rel, DwgObject& o, bool sheetView = false)
        : st_(st), m_(st.main), rel_(rel), o_(o), sheetView_(sheetView)
    {
    }

    // Reads the next reference from whichever stream Streams::h picks and resolves it against
    // o_.handle. readObject sets o_.handle before it builds the parser, so relative references
    // come out absolute.
    uint64_t H() { return st_.h().H().resolve(o_.handle); }
    // Comes from the string stream once Streams splits it off (2007 on). The encoding follows
    // st_.utf16.
    DwgText T() { return st_.text(); }
    // A count read from the file, accepted only if that many items of `minBits` could follow.
    bool count(uint64_t n, size_t minBits)
    {
        // A refusal marks the main reader failed. The caller returns at once, o_.data stays unset
        // and readObject reports the fields as not fully read. For example, a count of 1,000,000
        // points at 2 bits each is refused when far fewer bits remain, so nothing is resized up
        // front.
        if (m_.canHold(n, minBits)) return true;
        m_.fail();
        return false;
    }

    // Reads the kind's own fields; false for kinds whose fields are not read.
    bool parse();

private:
    // Each helper reads one kind's fields in file order and stores its result in o_.data only when
    // it reaches its end. A helper that stops early leaves o_.data as it was.
    void line();
    void point();
    void circle(bool arc);
    void ellipse();
    void lwpolyline();
    void polyline2d();
    void polyline3d();
    void polylinePfaceOrMesh();
    void vertex();
    void spline();
    DwgTextData textFields();
    void text();
    void attrib(bool def);
    void mtext();
    void insert(bool multiple);
    void face(bool threeD);
    void dimension();
    void leader();
    void hatch();
    void viewport();
    DwgTableEntry tableEntry();
    void control();
    void layer();
    void linetype();
    void style();
    void blockHeader();
    void vport();
    void namedEntry();
    void dictionary();
    void layout();
    void image();
    void imageDef();
    void ownedHandles(std::vector<uint64_t>& out, uint64_t& first, uint64_t& last, uint32_t owned);
    void polylineVertices(DwgPolyline& d);

    // Shared with readObject. Texts and handles are drawn from it, so main, string and handle
    // streams advance together with the parser.
    Streams& st_;
    // An alias of st_.main. Reads through m_ and through st_.main move the same reader, and
    // count() fails that reader.
    BitReader& m_;
    const Release& rel_;
    // Filled in place. Its handle and kind are set by readObject before parse() runs.
    DwgObject& o_;
    // Only insert() looks at it, to read one more handle.
    bool sheetView_;
};

// R13 and R14 store both points whole. From 2000 on, each end coordinate is read with DD given the
// matching start coordinate, and a leading bit says z is not stored at all. When that bit is set,
// both z values keep DwgLine's defaults.
void ObjectParser::line()
{
    DwgLine d;
    if (rel_.r13_14()) {
        d.start = m_.BD3();
        d.end = m_.BD3();
    } else {
        bool zIsZero = m_.B() != 0;
        d.start.x = m_.RD();
        d.end.x = m_.DD(d.start.x);
        d.start.y = m_.RD();
        d.end.y = m_.DD(d.start.y);
        if (!zIsZero) {
            d.start.z = m_.RD();
            d.end.z = m_.DD(d.start.z);
        }
    }
    // Both calls get whether the release is 2000 or later, as every entity helper here passes for
    // these two fields.
    d.thickness = m_.BT(rel_.r2000plus());
    d.extrusion = m_.BE(rel_.r2000plus());
    o_.data = d;
}

void ObjectParser::point()
{
    DwgPoint d;
    d.position = m_.BD3();
    d.thickness = m_.BT(rel_.r2000plus());
    d.extrusion = m_.BE(rel_.r2000plus());
    // The angle comes after thickness and extrusion, so it must be read last.
    d.xAxisAngle = m_.BD();
    o_.data = d;
}

// Circle and arc share the leading centre, radius, thickness and extrusion. An arc then adds its
// two angles, so the shared part must be read first.
void ObjectParser::circle(bool arc)
{
    Point3 c = m_.BD3();
    double r = m_.BD();
    double th = m_.BT(rel_.r2000plus());
    Point3 ex = m_.BE(rel_.r2000plus());
    if (arc) {
        // The angle slots are zero only until the next two reads fill them.
        DwgArc d{c, r, th, ex, 0, 0};
        d.startAngle = m_.BD();
        d.endAngle = m_.BD();
        o_.data = d;
    } else {
        o_.data = DwgCircle{c, r, th, ex};
    }
}

void ObjectParser::ellipse()
{
    DwgEllipse d;
    d.center = m_.BD3();
    d.majorAxis = m_.BD3();
    // Read with BD3, not with BE as line, point and circle are.
    d.extrusion = m_.BD3();
    d.axisRatio = m_.BD();
    d.startParam = m_.BD();
    d.endParam = m_.BD();
    o_.data = d;
}

// The flag bits choose the optional parts: 4 a constant width, 8 an elevation, 2 a thickness, 1 an
// extrusion, 16 a bulge list, 32 a width list and, from 2010, 1024 an id list. For example, flags
// 0x30 give a bulge count and a width count and no constant width.
void ObjectParser::lwpolyline()
{
    DwgLwPolyline d;
    d.flags = m_.BS();
    if (d.flags & 4) d.constWidth = m_.BD();
    if (d.flags & 8) d.elevation = m_.BD();
    if (d.flags & 2) d.thickness = m_.BD();
    if (d.flags & 1) d.extrusion = m_.BD3();
    // All four counts come before any list. They are checked together before the vertex array is
    // sized.
    uint32_t numPoints = m_.BL();
    uint32_t numBulges = (d.flags & 16) ? m_.BL() : 0;
    uint32_t numIds = (rel_.r2010plus() && (d.flags & 1024)) ? m_.BL() : 0;
    uint32_t numWidths = (d.flags & 32) ? m_.BL() : 0;
    if (!count(numPoints, 2) || !count(numBulges, 2) || !count(numIds, 2) || !count(numWidths, 4)) return;
    // Only the points decide the vertex count. Bulges and widths beyond it are read and dropped
    // below so the stream stays in step.
    d.vertices.resize(numPoints);
    for (uint32_t i = 0; i < numPoints && m_.ok(); ++i) {
        // The first point, and every point of R13 and R14, is read with RD2. Later points from
        // 2000 on are read with DD2 given the previous point, so they must be read in order.
        if (rel_.r13_14() || i == 0)
            d.vertices[i].point = m_.RD2();
        else
            d.vertices[i].point = m_.DD2(d.vertices[i - 1].point);
    }
    for (uint32_t i = 0; i < numBulges && m_.ok(); ++i) {
        double b = m_.BD();
        if (i < numPoints) d.vertices[i].bulge = b;
    }
    // The vertex ids are read only to get past them.
    for (uint32_t i = 0; i < numIds && m_.ok(); ++i) m_.BL();
    // Each width entry is a start and end pair for the vertex of the same position.
    for (uint32_t i = 0; i < numWidths && m_.ok(); ++i) {
        double s = m_.BD();
        double e = m_.BD();
        if (i < numPoints) {
            d.vertices[i].startWidth = s;
            d.vertices[i].endWidth = e;
        }
    }
    o_.data = std::move(d);
}

// From 2004 on, every owned handle is listed, and first and last are taken from its ends. An empty
// list leaves them as the caller set them. Before 2004, only first and last are stored and `out`
// is not touched. The list size is checked against the handle stream at 8 bits a handle.
void ObjectParser::ownedHandles(std::vector<uint64_t>& out, uint64_t& first, uint64_t& last, uint32_t owned)
{
    if (rel_.r2004plus()) {
        if (!st_.h().canHold(owned, 8)) {
            st_.h().fail();
            return;
        }
        for (uint32_t i = 0; i < owned && st_.ok(); ++i) out.push_back(H());
        if (!out.empty()) {
            first = out.front();
            last = out.back();
        }
    } else {
        first = H();
        last = H();
    }
}

// The end every POLYLINE kind shares: its vertices (all of them from 2004 on, first and last
// before) and its SEQEND.
void ObjectParser::polylineVertices(DwgPolyline& d)
{
    // The owned count sits in the main stream and exists only from 2004 on.
    uint32_t owned = rel_.r2004plus() ? m_.BL() : 0;
    uint64_t first = 0, last = 0;
    ownedHandles(d.vertexHandles, first, last, owned);
    // Before 2004 the two ends are stored as a pair. readObjects later replaces any two-element
    // list by the chain between them.
    if (!rel_.r2004plus()) d.vertexHandles = {first, last};
    // The SEQEND reference follows the vertex references in the handle stream.
    d.seqEnd = H();
    o_.data = std::move(d);
}

void ObjectParser::polyline2d()
{
    DwgPolyline d;
    d.flags = m_.BS();
    d.curveType = m_.BS();
    d.startWidth = m_.BD();
    d.endWidth = m_.BD();
    d.thickness = m_.BT(rel_.r2000plus());
    d.elevation = m_.BD();
    d.extrusion = m_.BE(rel_.r2000plus());
    polylineVertices(d);
}

// The record has only two bytes of its own. The flags are built from them: 8 always, plus 1 when
// the second byte's low bit is set. For example, a second byte of 1 gives flags 9.
void ObjectParser::polyline3d()
{
    DwgPolyline d;
    uint8_t curve = m_.RC();
    uint8_t closed = m_.RC();
    d.flags = static_cast<uint16_t>(8 | ((closed & 1) ? 1 : 0));
    d.curveType = curve;
    polylineVertices(d);
}

// The two kinds share a record shape. A face polyline gets flags 64 and skips its two counts. A
// mesh ORs 16 into the stored flags, so a stored 1 gives 17.
void ObjectParser::polylinePfaceOrMesh()
{
    DwgPolyline d;
    if (o_.kind == DwgKind::PolylinePface) {
        d.flags = 64;
        m_.BS();  // vertex count
        m_.BS();  // face count
    } else {
        d.flags = static_cast<uint16_t>(16 | m_.BS());
        d.curveType = m_.BS();
        d.meshM = m_.BS();
        d.meshN = m_.BS();
        m_.BS();  // M and N densities
        m_.BS();
    }
    polylineVertices(d);
}

// A face record holds only its corner indices, each read as a short. Every other vertex starts
// with a flag byte and a point. Only 2D vertices carry more.
void ObjectParser::vertex()
{
    DwgVertex d;
    if (o_.kind == DwgKind::VertexPfaceFace) {
        for (auto& i : d.faceIndex) i = static_cast<int16_t>(m_.BS());
        o_.data = d;
        return;
    }
    d.flags = m_.RC();
    d.point = m_.BD3();
    if (o_.kind == DwgKind::Vertex2d) {
        d.startWidth = m_.BD();
        // A negative start width means no end width is stored and both widths are its magnitude;
        // for example, -0.5 gives 0.5 and 0.5.
        if (d.startWidth < 0) {
            d.startWidth = -d.startWidth;
            d.endWidth = d.startWidth;
        } else {
            d.endWidth = m_.BD();
        }
        d.bulge = m_.BD();
        // The id is read only to reach the tangent direction behind it.
        if (rel_.r2010plus()) m_.BL();  // vertex id
        d.tangentDir = m_.BD();
    }
    o_.data = d;
}

// Scenario 1 is given by knots and control points, and scenario 2 by fit points. Any other value
// fails the reader and leaves o_.data unset.
void ObjectParser::spline()
{
    DwgSpline d;
    d.scenario = m_.BL();
    if (rel_.r2013plus()) {
        uint32_t flags1 = m_.BL();
        m_.BL();  // knot parameterisation
        // From 2013 on, bit 1 of the extra flags forces the fit-point form, whatever the stored
        // scenario says.
        if (flags1 & 1) d.scenario = 2;
    }
    d.degree = m_.BL();
    uint32_t numKnots = 0, numCtrl = 0, numFit = 0;
    bool weighted = false;
    if (d.scenario == 2) {
        d.fitTolerance = m_.BD();
        d.beginTangent = m_.BD3();
        d.endTangent = m_.BD3();
        numFit = m_.BL();
    } else if (d.scenario == 1) {
        d.rational = m_.B() != 0;
        d.closed = m_.B() != 0;
        d.periodic = m_.B() != 0;
        d.knotTolerance = m_.BD();
        d.controlTolerance = m_.BD();
        numKnots = m_.BL();
        numCtrl = m_.BL();
        weighted = m_.B() != 0;
    } else {
        m_.fail();
        return;
    }
    // In each scenario the counts it did not read stay zero, so only the ones read can be refused.
    if (!count(numKnots, 2) || !count(numCtrl, 6) || !count(numFit, 6)) return;
    for (uint32_t i = 0; i < numKnots && m_.ok(); ++i) d.knots.push_back(m_.BD());
    for (uint32_t i = 0; i < numCtrl && m_.ok(); ++i) {
        d.controlPoints.push_back(m_.BD3());
        // When weighted, each control point is followed by its own weight, which keeps the two
        // lists the same length.
        if (weighted) d.weights.push_back(m_.BD());
    }
    for (uint32_t i = 0; i < numFit && m_.ok(); ++i) d.fitPoints.push_back(m_.BD3());
    o_.data = std::move(d);
}

DwgTextData ObjectParser::textFields()
{
    DwgTextData d;
    // R13 and R14 store every field in a fixed order.
    if (rel_.r13_14()) {
        d.elevation = m_.BD();
        d.insertion = m_.RD2();
        d.alignment = m_.RD2();
        d.extrusion = m_.BD3();
        d.thickness = m_.BD();
        d.oblique = m_.BD();
        d.rotation = m_.BD();
        d.height = m_.BD();
        d.widthFactor = m_.BD();
        d.value = T();
        d.generation = m_.BS();
        d.hAlign = m_.BS();
        d.vAlign = m_.BS();
    } else {
        // From 2000 on, each set bit of this byte means its field is not stored and keeps its
        // default. For example, flags 0x06 leave alignment equal to insertion and oblique at
        // DwgTextData's default.
        uint8_t flags = m_.RC();
        if (!(flags & 0x01)) d.elevation = m_.RD();
        d.insertion = m_.RD2();
        d.alignment = d.insertion;
        // The alignment point is read with DD2 given the insertion point, so insertion must be
        // read first.
        if (!(flags & 0x02)) d.alignment = m_.DD2(d.insertion);
        d.extrusion = m_.BE(true);
        d.thickness = m_.BT(true);
        if (!(flags & 0x04)) d.oblique = m_.RD();
        if (!(flags & 0x08)) d.rotation = m_.RD();
        d.height = m_.RD();
        if (!(flags & 0x10)) d.widthFactor = m_.RD();
        d.value = T();
        if (!(flags & 0x20)) d.generation = m_.BS();
        if (!(flags & 0x40)) d.hAlign = m_.BS();
        if (!(flags & 0x80)) d.vAlign = m_.BS();
    }
    // The style reference is the first handle after the common ones, for TEXT, ATTRIB and ATTDEF
    // alike.
    d.style = H();
    return d;
}

void ObjectParser::text() { o_.data = textFields(); }

// The attribute part follows the full text part, so textFields must run first.
void ObjectParser::attrib(bool def)
{
    DwgAttrib d;
    d.text = textFields();
    if (rel_.r2010plus()) m_.RC();  // version
    if (rel_.r2018plus()) {
        uint8_t kind = m_.RC();
        // Failing here while parse() still returns true makes readObject report the record as
        // known but not fully read.
        if (kind > 1) {
            // Multi-line attributes carry an MTEXT of their own; their tag is not read here.
            m_.fail();
            return;
        }
    }
    d.tag = T();
    d.fieldLength = m_.BS();
    d.flags = m_.RC();
    if (rel_.r2007plus()) m_.B();  // lock position
    // Only a definition carries a prompt. From 2010 on, a version byte comes before it.
    if (def) {
        if (rel_.r2010plus()) m_.RC();
        d.prompt = T();
    }
    o_.data = std::move(d);
}

void ObjectParser::mtext()
{
    DwgMText d;
    d.insertion = m_.BD3();
    d.extrusion = m_.BD3();
    d.xAxis = m_.BD3();
    d.rectWidth = m_.BD();
    // The rectangle height exists only from 2007 on, between width and text height.
    if (rel_.r2007plus()) d.rectHeight = m_.BD();
    d.textHeight = m_.BD();
    d.attachment = m_.BS();
    d.drawingDir = m_.BS();
    d.extentsHeight = m_.BD();
    d.extentsWidth = m_.BD();
    d.value = T();
    if (rel_.r2000plus()) {
        d.lineSpacingStyle = m_.BS();
        d.lineSpacingFactor = m_.BD();
        m_.B();
    }
    if (rel_.r2004plus()) {
        uint32_t bg = m_.BL();
        // With a background value of 1 or 16, a long, a CMC colour and another long follow. They
        // are read only to get past them; readCmc may also take texts from the string stream.
        if (bg == 1 || bg == 16) {
            m_.BL();
            detail::readCmc(st_, rel_);
            m_.BL();
        }
    }
    d.style = H();
    o_.data = std::move(d);
}

// From 2000 on, a 2-bit selector gives the scale. 0 reads x, then y and z with DD given x. 1 fixes
// x at 1 and reads y and z with DD given 1.0. 2 reads one value for all three. 3 gives (1, 1, 1).
// For example, selector 2 with 2.5 gives (2.5, 2.5, 2.5).
void ObjectParser::insert(bool multiple)
{
    DwgInsert d;
    d.insertion = m_.BD3();
    if (rel_.r13_14()) {
        d.scale = m_.BD3();
    } else {
        switch (m_.BB()) {
        case 0:
            d.scale.x = m_.RD();
            d.scale.y = m_.DD(d.scale.x);
            d.scale.z = m_.DD(d.scale.x);
            break;
        case 1:
            d.scale.x = 1.0;
            d.scale.y = m_.DD(1.0);
            d.scale.z = m_.DD(1.0);
            break;
        case 2:
            d.scale.x = m_.RD();
            d.scale.y = d.scale.z = d.scale.x;
            break;
        default: d.scale = {1, 1, 1}; break;
        }
    }
    d.rotation = m_.BD();
    d.extrusion = m_.BD3();
    d.hasAttribs = m_.B() != 0;
    // The count of owned attributes precedes the MINSERT grid fields in the main stream, so it
    // must be read here.
    uint32_t owned = (rel_.r2004plus() && d.hasAttribs) ? m_.BL() : 0;
    if (multiple) {
        d.columns = m_.BS();
        d.rows = m_.BS();
        d.columnSpacing = m_.BD();
        d.rowSpacing = m_.BD();
    }
    // Handle order: block, then attributes and their SEQEND when present, then the viewport of a
    // sheet view.
    d.block = H();
    if (d.hasAttribs) {
        uint64_t first = 0, last = 0;
        ownedHandles(d.attribs, first, last, owned);
        if (!rel_.r2004plus()) d.attribs = {first, last};
        d.seqEnd = H();
    }
    // The sheet view references of 3D design programs (a class of their own) name the paper
    // viewport that shows them.
    if (sheetView_) d.viewport = H();
    o_.data = std::move(d);
}

// SOLID and TRACE store four 2D corners; each is placed at the shared elevation.
void ObjectParser::face(bool threeD)
{
    DwgFace d;
    if (!threeD) {
        d.thickness = m_.BT(rel_.r2000plus());
        d.elevation = m_.BD();
        for (auto& c : d.corners) {
            Point2 p = m_.RD2();
            c = {p.x, p.y, d.elevation};
        }
        d.extrusion = m_.BE(rel_.r2000plus());
    } else if (rel_.r13_14()) {
        for (auto& c : d.corners) c = m_.BD3();
        d.invisibleEdges = m_.BS();
    } else {
        // The first bit says whether the edge flags are missing and the second whether the first z
        // is stored. Corners 2 to 4 are each read with DD given the previous corner's coordinate,
        // so they depend on reading in order.
        bool noFlags = m_.B() != 0;
        bool zIsZero = m_.B() != 0;
        d.corners[0].x = m_.RD();
        d.corners[0].y = m_.RD();
        if (!zIsZero) d.corners[0].z = m_.RD();
        for (int i = 1; i < 4; ++i) {
            d.corners[i].x = m_.DD(d.corners[i - 1].x);
            d.corners[i].y = m_.DD(d.corners[i - 1].y);
            d.corners[i].z = m_.DD(d.corners[i - 1].z);
        }
        if (!noFlags) d.invisibleEdges = m_.BS();
    }
    o_.data = d;
}

// Every dimension kind shares the leading part up to the clone point. The per-kind points follow
// in an order of their own; for example, radius and diameter read the definition point and pt15 in
// opposite orders.
void ObjectParser::dimension()
{
    DwgDimension d;
    // From 2010 on, a version byte leads the record and shifts every later field.
    if (rel_.r2010plus()) d.version = m_.RC();
    d.extrusion = m_.BD3();
    d.textMidpoint = m_.RD2();
    d.elevation = m_.BD();
    d.flags = m_.RC();
    d.userText = T();
    d.textRotation = m_.BD();
    d.horizDir = m_.BD();
    d.insScale = m_.BD3();
    d.insRotation = m_.BD();
    if (rel_.r2000plus()) {
        m_.BS();  // attachment point
        m_.BS();  // line spacing style
        m_.BD();  // line spacing factor
        d.actualMeasurement = m_.BD();
    }
    // Three bits from 2007 on are read only to get past them.
    if (rel_.r2007plus()) {
        m_.B();
        m_.B();
        m_.B();
    }
    d.clonePoint = m_.RD2();
    switch (o_.kind) {
    case DwgKind::DimOrdinate:
        d.defPoint = m_.BD3();
        d.pt13 = m_.BD3();
        d.pt14 = m_.BD3();
        // A trailing byte of the ordinate kind is read past.
        m_.RC();
        break;
    case DwgKind::DimLinear:
    case DwgKind::DimAligned:
        d.pt13 = m_.BD3();
        d.pt14 = m_.BD3();
        d.defPoint = m_.BD3();
        d.extLineRotation = m_.BD();
        if (o_.kind == DwgKind::DimLinear) d.dimRotation = m_.BD();
        break;
    case DwgKind::DimAngular3Pt:
        d.defPoint = m_.BD3();
        d.pt13 = m_.BD3();
        d.pt14 = m_.BD3();
        d.pt15 = m_.BD3();
        break;
    case DwgKind::DimAngular2Line:
        d.pt16 = m_.RD2();
        d.pt13 = m_.BD3();
        d.pt14 = m_.BD3();
        d.pt15 = m_.BD3();
        d.defPoint = m_.BD3();
        break;
    case DwgKind::DimRadius:
    case DwgKind::DimDiameter:
        if (o_.kind == DwgKind::DimRadius) {
            d.defPoint = m_.BD3();
            d.pt15 = m_.BD3();
        } else {
            d.pt15 = m_.BD3();
            d.defPoint = m_.BD3();
        }
        d.leaderLength = m_.BD();
        break;
    case DwgKind::DimArc:
        // The definition point, the two extension line points and the arc's centre; what
        // follows (partial arc, its parameters, the leader) the database does not use, and the
        // handles are in their own stream.
        d.defPoint = m_.BD3();
        d.pt13 = m_.BD3();
        d.pt14 = m_.BD3();
        d.pt15 = m_.BD3();
        break;
    case DwgKind::DimLargeRadial:
        d.defPoint = m_.BD3();  // the rest is not used by the database
        break;
    default: break;
    }
    // The dimension style and then the anonymous block are the first handles for every dimension
    // kind.
    d.dimStyle = H();
    d.block = H();
    o_.data = std::move(d);
}

void ObjectParser::leader()
{
    DwgLeader d;
    m_.B();
    d.annotationType = m_.BS();
    d.pathType = m_.BS();
    uint32_t n = m_.BL();
    // Each point needs at least 6 bits, so a larger count than the record holds is refused before
    // the loop.
    if (!count(n, 6)) return;
    for (uint32_t i = 0; i < n && m_.ok(); ++i) d.points.push_back(m_.BD3());
    m_.BD3();  // end point projection
    d.extrusion = m_.BD3();
    d.xDirection = m_.BD3();
    // The annotation and dimension style come first in the handle stream, whatever follows here.
    d.annotation = H();
    d.dimStyle = H();
    o_.data = std::move(d);
}

// Returns early, with o_.data unset, whenever a count cannot fit what follows. Every part after
// the gradient block depends on the ones before, so nothing past a failure is read.
void ObjectParser::hatch()
{
    DwgHatch d;
    // The gradient block exists from 2004 on. It is read only to get past it, including each
    // colour entry and the gradient name.
    if (rel_.r2004plus()) {
        m_.BL();  // gradient fill
        m_.BL();
        m_.BD();
        m_.BD();
        m_.BL();
        m_.BD();
        uint32_t colors = m_.BL();
        if (!count(colors, 12)) return;
        for (uint32_t i = 0; i < colors && m_.ok(); ++i) {
            m_.BD();
            m_.BS();
            m_.BL();
            m_.RC();
        }
        T();  // gradient name
    }
    d.elevation = m_.BD();
    d.extrusion = m_.BD3();
    d.patternName = T();
    d.solid = m_.B() != 0;
    d.associative = m_.B() != 0;
    uint32_t numPaths = m_.BL();
    if (!count(numPaths, 8)) return;
    bool pixelSize = false;
    std::vector<uint32_t> boundaryCounts;
    for (uint32_t p = 0; p < numPaths && m_.ok(); ++p) {
        DwgHatchPath path;
        path.flags = m_.BL();
        // Any path with bit 4 set adds one more double before the seed points, read after the
        // pattern lines.
        if (path.flags & 4) pixelSize = true;
        if (!path.isPolyline()) {
            uint32_t segs = m_.BL();
            if (!count(segs, 8)) return;
            for (uint32_t s = 0; s < segs && m_.ok(); ++s) {
                DwgHatchEdge e;
                e.type = m_.RC();
                // Edge types 1 to 4 are read here. Any other type fails the reader, since the
                // length of an unknown edge cannot be known.
                switch (e.type) {
                case 1:
                    e.p1 = m_.RD2();
                    e.p2 = m_.RD2();
                    break;
                case 2:
                    e.p1 = m_.RD2();
                    e.radius = m_.BD();
                    e.startAngle = m_.BD();
                    e.endAngle = m_.BD();
                    e.ccw = m_.B() != 0;
                    break;
                case 3:
                    e.p1 = m_.RD2();
                    e.p2 = m_.RD2();
                    e.ratio = m_.BD();
                    e.startAngle = m_.BD();
                    e.endAngle = m_.BD();
                    e.ccw = m_.B() != 0;
                    break;
                case 4: {
                    e.degree = m_.BL();
                    bool rational = m_.B() != 0;
                    m_.B();  // periodic
                    uint32_t knots = m_.BL();
                    uint32_t ctrl = m_.BL();
                    // A rational spline edge has a weight after each control point; it is read and
                    // dropped.
                    if (!count(knots, 2) || !count(ctrl, 128)) return;
                    for (uint32_t k = 0; k < knots && m_.ok(); ++k) e.knots.push_back(m_.BD());
                    for (uint32_t k = 0; k < ctrl && m_.ok(); ++k) {
                        e.controlPoints.push_back(m_.RD2());
                        if (rational) m_.BD();
                    }
                    if (rel_.r2010plus()) {
                        uint32_t fit = m_.BL();
                        if (!count(fit, 128)) return;
                        // From 2010 on there is a fit-point list. The two trailing points are
                        // present only when the list is not empty.
                        if (fit > 0) {
                            for (uint32_t k = 0; k < fit && m_.ok(); ++k) m_.RD2();
                            m_.RD2();
                            m_.RD2();
                        }
                    }
                    break;
                }
                default: m_.fail(); return;
                }
                path.edges.push_back(std::move(e));
            }
        } else {
            // A polyline path stores a bulge after each point only when the first bit says so.
            // Otherwise each bulge is recorded as 0, so both lists stay the same length.
            bool bulges = m_.B() != 0;
            path.closed = m_.B() != 0;
            uint32_t n = m_.BL();
            if (!count(n, 128)) return;
            for (uint32_t i = 0; i < n && m_.ok(); ++i) {
                path.polyPoints.push_back(m_.RD2());
                path.bulges.push_back(bulges ? m_.BD() : 0.0);
            }
        }
        // Each path ends with a count of boundary references, which is read here in the main
        // stream.
        boundaryCounts.push_back(m_.BL());
        d.paths.push_back(std::move(path));
    }
    d.style = m_.BS();
    d.patternType = m_.BS();
    // A solid fill stores no pattern definition, so angle, scale and lines are read only for
    // pattern fills.
    if (!d.solid) {
        d.patternAngle = m_.BD();
        d.patternScale = m_.BD();
        m_.B();
        uint16_t lines = m_.BS();
        if (!count(lines, 12)) return;
        for (uint16_t i = 0; i < lines && m_.ok(); ++i) {
            DwgHatchLine line;
            line.angle = m_.BD();
            line.base = m_.BD2();
            line.offset = m_.BD2();
            uint16_t dashes = m_.BS();
            if (!count(dashes, 2)) return;
            for (uint16_t k = 0; k < dashes && m_.ok(); ++k) line.dashes.push_back(m_.BD());
            d.patternLines.push_back(std::move(line));
        }
    }
    // Present only when some path had bit 4 set.
    if (pixelSize) m_.BD();
    uint32_t seeds = m_.BL();
    if (!count(seeds, 128)) return;
    for (uint32_t i = 0; i < seeds && m_.ok(); ++i) m_.RD2();
    o_.data = std::move(d);
}

// Before 2000, only centre and size are read. From 2000 on, the view fields follow, then the
// frozen-layer count and status flags.
void ObjectParser::viewport()
{
    DwgViewport d;
    d.center = m_.BD3();
    d.width = m_.BD();
    d.height = m_.BD();
    if (rel_.r2000plus()) {
        d.viewTarget = m_.BD3();
        d.viewDirection = m_.BD3();
        d.twist = m_.BD();
        d.viewHeight = m_.BD();
        m_.BD();  // lens length
        m_.BD();  // front clip
        m_.BD();  // back clip
        m_.BD();  // snap angle
        d.viewCenter = m_.RD2();
        m_.RD2();
        m_.RD2();
        m_.RD2();
        m_.BS();
        // A short that exists only from 2007 on comes before the frozen count.
        if (rel_.r2007plus()) m_.BS();
        const uint32_t frozen = m_.BL();
        d.statusFlags = m_.BL();
        // The layers frozen in this viewport lead its handles (after the common ones).
        if (!st_.h().canHold(frozen, 8)) {
            st_.h().fail();
            return;
        }
        for (uint32_t i = 0; i < frozen && st_.ok(); ++i)
            d.frozenLayers.push_back(H());
    }
    o_.data = d;
}

// The shared start of every table entry. The xref handle is read and dropped so that the handles
// each caller reads next are in place.
DwgTableEntry ObjectParser::tableEntry()
{
    DwgTableEntry e;
    e.name = T();
    e.flag64 = m_.B() != 0;
    // From 2007 on the xref index is no longer stored here.
    if (!rel_.r2007plus()) e.xrefIndex = m_.BS();
    e.xrefDependent = m_.B() != 0;
    H();  // the xref block this entry comes from
    return e;
}

// The count is in the main stream and the entries in the handle stream. The count is checked at 8
// bits an entry before any is read.
void ObjectParser::control()
{
    DwgControl d;
    uint32_t n = m_.BL();
    if (!st_.h().canHold(n, 8)) {
        st_.h().fail();
        return;
    }
    for (uint32_t i = 0; i < n && st_.ok(); ++i) d.entries.push_back(H());
    o_.data = std::move(d);
}

void ObjectParser::layer()
{
    DwgLayer d;
    d.entry = tableEntry();
    if (rel_.r13_14()) {
        d.frozen = m_.B() != 0;
        m_.B();  // on (the colour's sign says it too)
        d.frozenInNewViewports = m_.B() != 0;
        d.locked = m_.B() != 0;
    } else {
        // Bit 1 means frozen, 4 frozen in new viewports, 8 locked and 16 plottable; bits 5 to 9
        // hold the lineweight index. For example, flags 0x00E8 give locked and index 7, hence
        // lineweight 25.
        uint16_t flags = m_.BS();
        d.frozen = flags & 1;
        d.frozenInNewViewports = flags & 4;
        d.locked = flags & 8;
        d.plottable = flags & 16;
        d.lineweight = lineweightFromIndex(static_cast<uint8_t>((flags & 0x03E0) >> 5));
    }
    d.color = detail::readCmc(st_, rel_);
    // Off is not stored as a flag; it is taken from a negative colour index.
    d.off = d.color.index < 0;
    // The plot style and material references are read before the linetype only to keep the handle
    // stream in step.
    if (rel_.r2000plus()) H();  // plot style
    if (rel_.r2007plus()) H();  // material
    d.linetype = H();
    o_.data = std::move(d);
}

void ObjectParser::linetype()
{
    DwgLinetype d;
    d.entry = tableEntry();
    d.description = T();
    d.patternLength = m_.BD();
    m_.RC();  // alignment
    // The dash count is a single byte. Each dash keeps only its length; the six following fields
    // are read to get past them.
    uint8_t n = m_.RC();
    for (uint8_t i = 0; i < n && m_.ok(); ++i) {
        d.dashes.push_back(m_.BD());
        m_.BS();
        m_.RD();
        m_.RD();
        m_.BD();
        m_.BD();
        m_.BS();
    }
    o_.data = std::move(d);
}

void ObjectParser::style()
{
    DwgStyle d;
    d.entry = tableEntry();
    d.vertical = m_.B() != 0;
    d.shapeFile = m_.B() != 0;
    d.fixedHeight = m_.BD();
    d.widthFactor = m_.BD();
    d.oblique = m_.BD();
    d.generation = m_.RC();
    d.lastHeight = m_.BD();
    d.fontName = T();
    d.bigFontName = T();
    o_.data = std::move(d);
}

// From 2000 on, a run of nonzero bytes up to a zero counts the insert references. Those references
// are later read past in the handle stream, one per byte.
void ObjectParser::blockHeader()
{
    DwgBlockHeader d;
    d.entry = tableEntry();
    d.anonymous = m_.B() != 0;
    d.hasAttribs = m_.B() != 0;
    d.isXref = m_.B() != 0;
    d.isOverlaid = m_.B() != 0;
    if (rel_.r2000plus()) m_.B();  // loaded
    uint32_t owned = 0;
    // The owned count exists from 2004 on, and only for blocks that are neither attached nor
    // overlaid references; xref blocks list no entities.
    if (rel_.r2004plus() && !d.isXref && !d.isOverlaid) owned = m_.BL();
    d.basePoint = m_.BD3();
    d.xrefPath = T();
    uint32_t inserts = 0;
    if (rel_.r2000plus()) {
        while (m_.ok() && m_.RC() != 0) ++inserts;
        T();  // description
        uint32_t preview = m_.BL();
        // The preview bytes are checked against what remains before they are skipped.
        if (!count(preview, 8)) return;
        m_.skipBits(size_t{preview} * 8);
    }
    if (rel_.r2007plus()) {
        m_.BS();
        m_.B();
        m_.RC();
    }
    // Handle order: block entity, owned entities (not for xrefs), end block, the counted insert
    // references, then the layout from 2000 on.
    d.blockEntity = H();
    if (!d.isXref && !d.isOverlaid) ownedHandles(d.entities, d.firstEntity, d.lastEntity, owned);
    d.endBlk = H();
    // Checked on the handle stream before the loop, at 8 bits a reference.
    if (!st_.h().canHold(inserts, 8)) {
        st_.h().fail();
        return;
    }
    for (uint32_t i = 0; i < inserts && st_.ok(); ++i) H();
    if (rel_.r2000plus()) d.layout = H();
    o_.data = std::move(d);
}

void ObjectParser::vport()
{
    DwgVport d;
    d.entry = tableEntry();
    d.viewHeight = m_.BD();
    d.aspectRatio = m_.BD();
    d.viewCenter = m_.RD2();
    d.viewTarget = m_.BD3();
    d.viewDirection = m_.BD3();
    d.twist = m_.BD();
    o_.data = std::move(d);
}

void ObjectParser::namedEntry()
{
    DwgNamedEntry d;
    d.entry = tableEntry();
    o_.data = std::move(d);
}

// The count is in the main stream, the names in the string stream and the item handles in the
// handle stream. All names are read first and then one handle per name, so names and handles pair
// by position.
void ObjectParser::dictionary()
{
    DwgDictionary d;
    uint32_t n = m_.BL();
    // An extra byte exists only in R14.
    if (rel_.v == DwgVersion::R14) m_.RC();
    if (rel_.r2000plus()) {
        m_.BS();  // cloning
        m_.RC();  // hard owner
    }
    // Checked against the string stream, where the names are, at 2 bits a name.
    if (!st_.s().canHold(n, 2)) {
        st_.s().fail();
        return;
    }
    for (uint32_t i = 0; i < n && st_.ok(); ++i) d.items.emplace_back(T(), 0);
    for (auto& item : d.items) item.second = H();
    o_.data = std::move(d);
}

// The plot settings part comes first and the layout's own fields follow it.
void ObjectParser::layout()
{
    DwgLayout d;
    DwgPlotSettings& p = d.plot;
    p.pageSetupName = T();
    p.printerName = T();
    p.layoutFlags = m_.BS();
    p.leftMargin = m_.BD();
    p.bottomMargin = m_.BD();
    p.rightMargin = m_.BD();
    p.topMargin = m_.BD();
    p.paperWidth = m_.BD();
    p.paperHeight = m_.BD();
    p.paperSize = T();
    p.plotOrigin = m_.BD2();
    p.paperUnits = m_.BS();
    p.plotRotation = m_.BS();
    p.plotType = m_.BS();
    p.windowMin = m_.BD2();
    p.windowMax = m_.BD2();
    // The plot view name is stored as text only up to 2000.
    if (rel_.upTo2000()) p.plotViewName = T();
    p.numerator = m_.BD();
    p.denominator = m_.BD();
    p.styleSheet = T();
    p.scaleType = m_.BS();
    p.scaleFactor = m_.BD();
    m_.BD2();  // paper image origin
    if (rel_.r2004plus()) {
        m_.BS();
        m_.BS();
        m_.BS();
    }
    d.name = T();
    d.tabOrder = m_.BS();
    d.flags = m_.BS();
    m_.BD3();  // UCS origin
    d.limMin = m_.RD2();
    d.limMax = m_.RD2();
    d.insBase = m_.BD3();
    m_.BD3();
    m_.BD3();
    m_.BD();
    m_.BS();
    d.extMin = m_.BD3();
    d.extMax = m_.BD3();
    // Handle order: plot view from 2004, visual style from 2007, then block record and last active
    // viewport.
    if (rel_.r2004plus()) m_.BL();  // viewport count
    if (rel_.r2004plus()) H();      // plot view
    if (rel_.r2007plus()) H();      // visual style
    d.blockRecord = H();
    d.lastActiveViewport = H();
    o_.data = std::move(d);
}

void ObjectParser::image()
{
    DwgImage d;
    m_.BL();  // class version
    d.insertion = m_.BD3();
    d.uVector = m_.BD3();
    d.vVector = m_.BD3();
    d.size = m_.RD2();
    d.displayProps = m_.BS();
    d.clipping = m_.B() != 0;
    m_.RC();  // brightness
    m_.RC();  // contrast
    m_.RC();  // fade
    if (rel_.r2010plus()) m_.B();  // clip mode
    // Boundary type 1 stores two corners. Any other type stores a counted point list, checked at
    // 128 bits a point.
    uint16_t boundaryType = m_.BS();
    if (boundaryType == 1) {
        d.clipBoundary.push_back(m_.RD2());
        d.clipBoundary.push_back(m_.RD2());
    } else {
        uint32_t points = m_.BL();
        if (!count(points, 128)) return;
        for (uint32_t i = 0; i < points && m_.ok(); ++i) d.clipBoundary.push_back(m_.RD2());
    }
    // The definition reference comes first in the handle stream. The reactor to it is read and
    // dropped.
    d.imageDef = H();
    H();  // its reactor
    o_.data = std::move(d);
}

void ObjectParser::imageDef()
{
    DwgImageDef d;
    m_.BL();  // class version
    d.size = m_.RD2();
    d.filePath = T();
    m_.B();   // loaded
    m_.RC();  // resolution units
    m_.RD2(); // size of one pixel
    o_.data = std::move(d);
}

// Kinds without a case, such as SHAPE, REGION, MLINE, XRECORD, proxies and Other, return false.
// readObjects then counts them in skippedKinds. END BLOCK and SEQEND have no fields of their own
// but count as read.
bool ObjectParser::parse()
{
    switch (o_.kind) {
    case DwgKind::Line: line(); break;
    case DwgKind::Point: point(); break;
    case DwgKind::Circle: circle(false); break;
    case DwgKind::Arc: circle(true); break;
    case DwgKind::Ellipse: ellipse(); break;
    case DwgKind::Ray:
    case DwgKind::XLine: {
        DwgRay d;
        d.point = m_.BD3();
        d.direction = m_.BD3();
        o_.data = d;
        break;
    }
    case DwgKind::LwPolyline: lwpolyline(); break;
    case DwgKind::Polyline2d: polyline2d(); break;
    case DwgKind::Polyline3d: polyline3d(); break;
    case DwgKind::PolylinePface:
    case DwgKind::PolylineMesh: polylinePfaceOrMesh(); break;
    case DwgKind::Vertex2d:
    case DwgKind::Vertex3d:
    case DwgKind::VertexMesh:
    case DwgKind::VertexPface:
    case DwgKind::VertexPfaceFace: vertex(); break;
    case DwgKind::Spline: spline(); break;
    case DwgKind::Text: text(); break;
    case DwgKind::Attrib: attrib(false); break;
    case DwgKind::AttDef: attrib(true); break;
    case DwgKind::MText: mtext(); break;
    case DwgKind::Insert: insert(false); break;
    case DwgKind::MInsert: insert(true); break;
    case DwgKind::Solid:
    case DwgKind::Trace: face(false); break;
    case DwgKind::Face3d: face(true); break;
    case DwgKind::Block: o_.data = DwgBlockBegin{T()}; break;
    case DwgKind::EndBlk:
    case DwgKind::SeqEnd: break;
    case DwgKind::DimOrdinate:
    case DwgKind::DimLinear:
    case DwgKind::DimAligned:
    case DwgKind::DimAngular3Pt:
    case DwgKind::DimAngular2Line:
    case DwgKind::DimRadius:
    case DwgKind::DimDiameter:
    case DwgKind::DimArc:
    case DwgKind::DimLargeRadial: dimension(); break;
    case DwgKind::Leader: leader(); break;
    case DwgKind::Hatch: hatch(); break;
    case DwgKind::Viewport: viewport(); break;
    case DwgKind::BlockControl:
    case DwgKind::LayerControl:
    case DwgKind::StyleControl:
    case DwgKind::LinetypeControl:
    case DwgKind::ViewControl:
    case DwgKind::UcsControl:
    case DwgKind::VportControl:
    case DwgKind::AppIdControl:
    case DwgKind::DimStyleControl: control(); break;
    case DwgKind::Layer: layer(); break;
    case DwgKind::Linetype: linetype(); break;
    case DwgKind::Style: style(); break;
    case DwgKind::BlockHeader: blockHeader(); break;
    case DwgKind::Vport: vport(); break;
    case DwgKind::DimStyle:
    case DwgKind::AppId:
    case DwgKind::View:
    case DwgKind::Ucs: namedEntry(); break;
    case DwgKind::Dictionary: dictionary(); break;
    case DwgKind::Layout: layout(); break;
    case DwgKind::Image:
    case DwgKind::Wipeout: image(); break;  // a wipeout is an image without picture
    case DwgKind::ImageDef: imageDef(); break;
    default: return false;
    }
    return true;
}

// Compares the class's DXF name as stored, byte for byte. No class, or an unlisted name, gives
// Other.
DwgKind kindFromClass(const DwgClass* c)
{
    if (!c) return DwgKind::Other;
    const std::string& n = c->dxfName.bytes;
    if (n == "LWPOLYLINE") return DwgKind::LwPolyline;
    if (n == "HATCH") return DwgKind::Hatch;
    if (n == "LAYOUT") return DwgKind::Layout;
    if (n == "IMAGE") return DwgKind::Image;
    if (n == "IMAGEDEF") return DwgKind::ImageDef;
    if (n == "WIPEOUT") return DwgKind::Wipeout;
    if (n == "XRECORD") return DwgKind::XRecord;
    if (n == "OLE2FRAME") return DwgKind::Ole2Frame;
    if (n == "ACAD_PROXY_ENTITY") return DwgKind::Proxy;
    if (n == "ARC_DIMENSION") return DwgKind::DimArc;
    if (n == "LARGE_RADIAL_DIMENSION") return DwgKind::DimLargeRadial;
    // The sheet views of drawings exported by 3D mechanical design programs: block references
    // whose own data follows that of an ordinary INSERT.
    if (n == "ACIDBLOCKREFERENCE") return DwgKind::Insert;
    // A table is a block reference to the anonymous block that holds its picture.
    if (n == "ACAD_TABLE") return DwgKind::Insert;
    return DwgKind::Other;
}

// Reads one record; returns false (with a reason) when its frame cannot be read at all.
// `checkBytesLeft` is what the drawing may still spend on check values (see readObjects).
bool readObject(std::span<const uint8_t> objects, uint64_t offset, const Release& rel, DwgFile& file,
                DwgObject& o, std::string& why, bool& badCrc, bool& fieldsKnown, size_t& checkBytesLeft)
{
    // An offset at or past the end of the object data refuses the record before anything is read.
    if (offset >= objects.size()) {
        why = "object lies outside the object data";
        return false;
    }
    BitReader frame(objects.subspan(offset));
    // The size counts the bytes after its own field. Zero, or more than remain, refuses the
    // record.
    uint32_t size = frame.MS();
    size_t dataStart = frame.bitPos() / 8;
    if (!frame.ok() || size == 0 || size > objects.size() - offset - dataStart) {
        why = "object size runs past the end of the data";
        return false;
    }
    // From 2010 on the size of the handle stream follows the object size; the object size
    // counts the bytes after it.
    uint64_t handleStreamBits = rel.r2010plus() ? frame.UMC() : 0;
    // The bytes taken by the handle-stream size field, which is zero before 2010. The object size
    // is checked again after them.
    size_t prefix = frame.bitPos() / 8 - dataStart;
    if (!frame.ok() || size > objects.size() - offset - dataStart - prefix) {
        why = "object size runs past the end of the data";
        return false;
    }
    // The body starts at the handle-stream size field (if any), so bit offsets inside the record
    // count from there.
    std::span<const uint8_t> body = objects.subspan(offset + dataStart, prefix + size);
    // The check value after the record covers it from its size on; a mismatch is reported, and
    // the record is still read (its own bounds keep a damaged one from doing harm).
    size_t crcAt = offset + dataStart + prefix + size;
    // The check runs only while the budget lasts. For example, a record at offset 100 with a
    // 2-byte size field, no prefix and size 40 puts crcAt at 142; 42 bytes are checked and the
    // budget falls by 42.
    if (crcAt + 2 <= objects.size() && crcAt - offset <= checkBytesLeft) {
        checkBytesLeft -= crcAt - offset;
        uint16_t stored = static_cast<uint16_t>(objects[crcAt] | (objects[crcAt + 1] << 8));
        // Seeded with 0xC0C1. It covers everything from the size field up to the stored value.
        if (crc16(0xC0C1, objects.subspan(offset, crcAt - offset)) != stored) badCrc = true;
    }
    BitReader whole(body);
    BitReader r = whole;
    r.seekBit(prefix * 8);
    o.type = r.OT(rel.r2010plus());
    size_t hsStart = 0;
    // From 2000 up to 2007, the start of the handle stream is a stored long. R13 and R14 store it
    // after the common entity or object data.
    if (rel.r2000plus() && !rel.r2010plus()) hsStart = r.RL();
    if (rel.r2010plus()) {
        // From 2010 on, the handle stream is the tail of the body. For example, a 400-bit body
        // with 96 handle bits puts hsStart at 304.
        if (handleStreamBits > size_t{size} * 8) {
            why = "handle stream larger than the object";
            return false;
        }
        hsStart = whole.endBit() - handleStreamBits;
    }
    HandleRef own = r.H();
    o.handle = own.value;
    // Extended data: (size, application, bytes) runs up to a zero size. What the database may
    // use of it is kept, up to a bound no real record reaches.
    std::vector<DwgXdata> xdata;
    size_t xdataKept = 0;
    constexpr size_t kMaxXdataKept = 64 * 1024;
    // Stops at a zero size, a failed read, or after 4096 runs. Runs that would take the kept total
    // past 64 KiB are skipped, not kept.
    for (int guard = 0; r.ok() && guard < 4096; ++guard) {
        uint16_t eedSize = r.BS();
        if (eedSize == 0) break;
        DwgXdata run;
        run.application = r.H().value;
        if (xdataKept + eedSize <= kMaxXdataKept && r.bytes(eedSize, run.bytes)) {
            xdataKept += eedSize;
            xdata.push_back(std::move(run));
        } else {
            r.skipBits(size_t{eedSize} * 8);
        }
    }
    if (!r.ok()) {
        why = "object header or extended data cut short";
        return false;
    }

    // Numbers below 0x53 use the fixed table. 0x1F2 is a proxy entity and 0x1F3 a non-entity
    // Other. Anything else is looked up in the class list and is an entity when the class's item
    // id is 0x1F2.
    if (o.type < std::size(kFixedKinds)) {
        o.kind = kFixedKinds[o.type];
        o.isEntity = isFixedEntity(o.type);
    } else if (o.type == 0x1F2 || o.type == 0x1F3) {
        o.kind = o.type == 0x1F2 ? DwgKind::Proxy : DwgKind::Other;
        o.isEntity = o.type == 0x1F2;
    } else {
        const DwgClass* c = file.classForType(o.type);
        o.kind = kindFromClass(c);
        o.isEntity = c && c->itemClassId == 0x1F2;
    }

    // The extended data is kept only on text styles; for every other kind it is dropped here.
    if (o.kind == DwgKind::Style) o.xdata = std::move(xdata);

    bool xdicMissing = false;
    bool isByLayerLt = false;
    bool noLinks = true;
    uint16_t colorFlags = 0;
    uint8_t materialFlags = 0, plotStyleFlags = 0;
    bool vs[3] = {false, false, false};
    uint32_t numReactors = 0;
    if (o.isEntity) {
        // A set bit means a picture follows. Its size is a 64-bit value from 2010 on and a 32-bit
        // value before.
        if (r.B()) {
            uint64_t picture = rel.r2010plus() ? r.BLL() : r.RL();
            if (!r.canHold(picture, 8)) {
                why = "entity picture runs past the object";
                return false;
            }
            // The picture is kept for proxies and the kinds of the class list, which may be
            // drawn by it; the fixed kinds are read from their own data.
            if (o.type >= 0x1F2) {
                o.graphics.resize(static_cast<size_t>(picture));
                for (uint8_t& byte : o.graphics) byte = r.RC();
            } else {
                r.skipBits(static_cast<size_t>(picture) * 8);
            }
        }
        if (rel.r13_14()) hsStart = r.RL();
        // Used below: an entity reads an owner reference only when this is 0.
        o.entMode = r.BB();
        numReactors = r.BL();
        if (rel.r2004plus()) xdicMissing = r.B() != 0;
        if (rel.r2013plus()) r.B();
        if (rel.r13_14()) isByLayerLt = r.B() != 0;
        if (rel.upTo2000()) noLinks = r.B() != 0;
        if (rel.r2004plus()) {
            // The low 9 bits hold the index and the high bits the flags. 0x8000 adds an RGB long,
            // 0x2000 a transparency long and 0x4000 a colour book handle later. For example, raw
            // 0x8101 gives index 0x101 and reads an RGB long.
            uint16_t raw = r.BS();
            colorFlags = raw & 0xFE00;
            o.color.index = static_cast<int16_t>(raw & 0x1FF);
            if (colorFlags & 0x8000) {
                uint32_t rgb = r.BL();
                if ((rgb >> 24) == 0xC2) o.color.rgb = rgb & 0xFFFFFF;
            }
            if (colorFlags & 0x2000) r.BL();  // transparency
        } else {
            o.color.index = static_cast<int16_t>(r.BS());
        }
        o.linetypeScale = r.BD();
        if (rel.r2000plus()) {
            o.linetypeFlags = r.BB();
            plotStyleFlags = r.BB();
        } else {
            // Before 2000 there are no stored flags; the R13/R14 bylayer bit gives 0, else 3. From
            // 2000 on, the stored value decides whether a linetype handle follows.
            o.linetypeFlags = isByLayerLt ? 0 : 3;
        }
        if (rel.r2007plus()) {
            materialFlags = r.BB();
            r.RC();  // shadow flags
        }
        if (rel.r2010plus())
            for (bool& v : vs) v = r.B() != 0;
        o.invisible = (r.BS() & 1) != 0;
        if (rel.r2000plus()) o.lineweight = lineweightFromIndex(r.RC());
    } else {
        if (rel.r13_14()) hsStart = r.RL();
        numReactors = r.BL();
        if (rel.r2004plus()) xdicMissing = r.B() != 0;
        if (rel.r2013plus()) r.B();
    }
    // The handle stream must start no earlier than where the common data ended and within the
    // body.
    if (!r.ok() || hsStart > whole.endBit() || hsStart < r.bitPos()) {
        why = "object common data cut short";
        return false;
    }

    Streams st;
    st.utf16 = rel.r2007plus();
    st.main = r;
    // Limiting main to the handle stream's start keeps kind fields from reading into the handles.
    // From 2007 on, the string stream is found before hsStart and main is cut to where it starts.
    st.main.limitTo(hsStart);
    st.splitHandles = true;
    st.handles = whole;
    st.handles.seekBit(hsStart);
    if (rel.r2007plus()) {
        st.splitStrings = true;
        if (!detail::locateStringStream(whole, hsStart, st.strings)) {
            why = "object text stream markers are broken";
            return false;
        }
        st.main.limitTo(st.strings.bitPos());
    }

    BitReader& h = st.handles;
    // Non-entities always read an owner; entities only with entity mode 0.
    if (!o.isEntity || o.entMode == 0) o.owner = h.H().resolve(o.handle);
    // Refused before the loop when the handle stream cannot hold one reference per reactor at 8
    // bits each.
    if (!h.canHold(numReactors, 8)) {
        why = "more reactors than the object can hold";
        return false;
    }
    for (uint32_t i = 0; i < numReactors && h.ok(); ++i) o.reactors.push_back(h.H().resolve(o.handle));
    // The xdictionary reference is present unless the 2004-on flag says it is missing.
    if (!xdicMissing) o.xdictionary = h.H().resolve(o.handle);
    if (o.isEntity) {
        if (rel.r13_14()) {
            o.layer = h.H().resolve(o.handle);
            if (!isByLayerLt) o.linetype = h.H().resolve(o.handle);
        }
        if (rel.upTo2000()) {
            // With no stored links, neighbours are taken as the adjacent handles; for example,
            // handle 0x2A gives 0x29 and 0x2B. followChain walks these.
            if (!noLinks) {
                o.prevEntity = h.H().resolve(o.handle);
                o.nextEntity = h.H().resolve(o.handle);
            } else {
                o.prevEntity = o.handle - 1;
                o.nextEntity = o.handle + 1;
            }
        }
        // The colour book reference is read only to get past it.
        if (rel.r2004plus() && (colorFlags & 0x4000)) h.H();  // colour book entry
        if (rel.r2000plus()) {
            o.layer = h.H().resolve(o.handle);
            if (o.linetypeFlags == 3) o.linetype = h.H().resolve(o.handle);
        }
        // Material and plot style references are present only when their flags are 3. They are
        // read and dropped to reach the visual style references.
        if (rel.r2007plus() && materialFlags == 3) h.H();
        if (rel.r2000plus() && plotStyleFlags == 3) h.H();
        if (rel.r2010plus())
            for (bool v : vs)
                if (v) h.H();
    }
    if (!h.ok()) {
        why = "object handle references cut short";
        return false;
    }
    // A sheet view is recognised only by its class's DXF name, so only class numbers from 500 up
    // are looked up.
    const DwgClass* cls = o.type >= 500 ? file.classForType(o.type) : nullptr;
    ObjectParser parser(st, rel, o, cls && cls->dxfName.bytes == "ACIDBLOCKREFERENCE");
    // fieldsKnown says a helper exists for the kind; parsed also needs every stream to be intact
    // afterwards.
    fieldsKnown = parser.parse();
    o.parsed = fieldsKnown && st.ok();
    return true;
}

// R13 to 2000 name only the first and last member of a block, a polyline's vertices or an
// insert's attributes; the members between are found by following the entity chain.
std::vector<uint64_t> followChain(const DwgFile& file, uint64_t first, uint64_t last)
{
    // The walk stops at a zero or missing handle, at `last`, at a handle already seen, or once it
    // has visited more handles than there are objects. For example, 0x20 to 0x22 over 0x20 -> 0x21
    // -> 0x22 gives all three. If `last` is never reached, the walk goes on until one of the other
    // stops.
    std::vector<uint64_t> out;
    std::set<uint64_t> seen;
    uint64_t h = first;
    while (h != 0 && seen.insert(h).second && seen.size() <= file.objects.size()) {
        const DwgObject* o = file.find(h);
        if (!o) break;
        out.push_back(h);
        if (h == last) break;
        h = o->nextEntity;
    }
    return out;
}

}  // namespace

// Kinds with no row, such as XRecord's neighbours mapped to Other, give "OTHER".
const char* kindName(DwgKind k)
{
    for (const auto& row : kNames)
        if (row.kind == k) return row.name;
    return "OTHER";
}

namespace detail {

// For example, 1 MB of object data gives a check budget of 2 MB plus 64 KiB, shared by all records
// in map order.
void readObjects(std::span<const uint8_t> objects, const Release& rel, DwgFile& file)
{
    size_t failed = 0;
    // The records of a sound drawing do not overlap, so their check values cover the object data
    // once. A map whose entries point many large records into the same bytes would have them
    // checked again and again (time growing with entries × size); beyond twice the data the
    // remaining records are read unchecked.
    size_t checkBytesLeft = 2 * objects.size() + 65536;
    for (const auto& [handle, offset] : file.objectMap) {
        DwgObject o;
        std::string why;
        bool badCrc = false;
        bool fieldsKnown = false;
        bool read = readObject(objects, offset, rel, file, o, why, badCrc, fieldsKnown, checkBytesLeft);
        // A bad check value is reported even when the record is then refused.
        if (badCrc) file.diagnostics.push_back({handle, "object check value does not match"});
        if (!read) {
            ++failed;
            file.diagnostics.push_back({handle, why});
            continue;
        }
        // A record whose own handle differs from its map key is counted as failed and not stored.
        if (o.handle != handle) {
            file.diagnostics.push_back({handle, "the object at this map entry has another handle"});
            ++failed;
            continue;
        }
        // Skipped kinds are named by the class's DXF name, else by the kind's name, else as "type
        // N", and counted under that name.
        if (!fieldsKnown) {
            const DwgClass* c = o.type >= 500 ? file.classForType(o.type) : nullptr;
            std::string name = c ? c->dxfName.bytes
                                 : o.kind != DwgKind::Other ? kindName(o.kind) : "type " + std::to_string(o.type);
            ++file.skippedKinds[name];
        } else if (!o.parsed)
            file.diagnostics.push_back({handle, std::string("fields of ") + kindName(o.kind) + " not fully read"});
        file.objects.emplace(handle, std::move(o));
    }
    // Only R13 to 2000 store first and last pairs. Chains are followed after every record is
    // stored, because they run through records read later.
    if (!rel.upTo2000()) return;
    for (auto& [handle, o] : file.objects) {
        // Only lists of exactly two are expanded, and block headers only when their entity list is
        // empty and a first entity is set.
        if (auto* p = std::get_if<DwgPolyline>(&o.data); p && p->vertexHandles.size() == 2)
            p->vertexHandles = followChain(file, p->vertexHandles[0], p->vertexHandles[1]);
        else if (auto* ins = std::get_if<DwgInsert>(&o.data); ins && ins->attribs.size() == 2)
            ins->attribs = followChain(file, ins->attribs[0], ins->attribs[1]);
        else if (auto* b = std::get_if<DwgBlockHeader>(&o.data); b && b->entities.empty() && b->firstEntity)
            b->entities = followChain(file, b->firstEntity, b->lastEntity);
    }
}

}  // namespace detail

}  // namespace plotrend::dwg
