#pragma once
// plotrend's own drawing database: what the conversion library needs of a CAD drawing, in one
// place, independent of the file format it came from. The DXF reader fills it; a DWG reader fills
// the same structures. Texts are kept as UTF-8; lengths are in drawing units, angles in degrees
// unless a field says otherwise.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plotrend::db {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

using Handle = std::uint64_t;  // 0 = none

// ---- header ---------------------------------------------------------------------------------

struct Header {
    std::string acadVersion = "AC1009";   // $ACADVER, "AC1009" (R12) to "AC1032" (2018)
    std::string codePage = "ANSI_1252";  // $DWGCODEPAGE as stored
    Vec3 limMin{0, 0, 0}, limMax{420, 297, 0};        // model-space limits ($LIMMIN/$LIMMAX)
    Vec3 extMin{1e20, 1e20, 1e20}, extMax{-1e20, -1e20, -1e20};  // stored model extents
    Vec3 pLimMin{0, 0, 0}, pLimMax{420, 297, 0};      // paper-space limits ($PLIMMIN/$PLIMMAX)
    Vec3 pExtMin{1e20, 1e20, 1e20}, pExtMax{-1e20, -1e20, -1e20};
    int tileMode = 1;        // $TILEMODE: 1 model space active, 0 a paper layout active
    int insUnits = 0;        // $INSUNITS (0 unitless, 1 inches, 4 millimetres, ...)
    int measurement = 1;     // $MEASUREMENT: 0 imperial, 1 metric
    int lunits = 2;          // $LUNITS
    double textSize = 2.5;   // $TEXTSIZE
    double ltScale = 1.0;    // $LTSCALE
    int pdMode = 0;          // $PDMODE
    double pdSize = 0;       // $PDSIZE
    int lwDisplay = 0;       // $LWDISPLAY
    double dimArrowSize = 2.5;  // $DIMASZ
    double dimScale = 1;        // $DIMSCALE
    std::string textStyle = "STANDARD";  // $TEXTSTYLE
};

// ---- tables ---------------------------------------------------------------------------------

struct Layer {
    std::string name;
    Handle handle = 0;
    bool frozen = false;
    bool off = false;
    bool locked = false;
    bool plottable = true;
    int color = 7;           // ACI, always positive here (the sign of the stored value is `off`)
    std::int32_t trueColor = -1;  // 0xRRGGBB or -1
    std::string linetype = "CONTINUOUS";
    int lineWeight = -3;     // hundredths of a millimetre; -1 by layer, -2 by block, -3 default
};

// One element of a linetype pattern: a dash (length > 0), a gap (< 0) or a dot (0), optionally
// with a shape or text drawn at its start.
struct LinetypeElement {
    double length = 0;
    int complexType = 0;     // 0 none, 2 text, 4 shape (bits of code 74)
    int shapeNumber = 0;
    Handle styleHandle = 0;
    double scale = 1, rotation = 0, offsetX = 0, offsetY = 0;
    std::string text;
};

struct Linetype {
    std::string name;
    Handle handle = 0;
    std::string description;
    double patternLength = 0;
    std::vector<LinetypeElement> elements;
};

struct TextStyle {
    std::string name;
    Handle handle = 0;
    int flags = 0;            // 1 shape file (not a text style), 4 vertical text
    double fixedHeight = 0;   // 0 = height given by each text
    double widthFactor = 1;
    double obliqueAngle = 0;  // degrees
    int generation = 0;       // 2 backwards, 4 upside down
    std::string fontFile;     // primary font file as stored ("txt", "romans.shx", "arial.ttf")
    std::string bigFontFile;  // big font file for Asian characters, may be empty
    std::string typeface;     // TrueType family name from the extended data, may be empty
    bool bold = false, italic = false;
    bool isShapeFile() const { return (flags & 1) != 0; }
};

struct BlockRecord {
    std::string name;
    Handle handle = 0;
    Handle layoutHandle = 0;  // the layout this block belongs to, for layout blocks
};

// A record of the viewport table (the tiled viewports of model space, "*ACTIVE" among them).
struct ViewportRecord {
    std::string name;
    Handle handle = 0;
    double lowerLeftX = 0, lowerLeftY = 0, upperRightX = 1, upperRightY = 1;
    Vec3 viewCenter;          // x, y in display coordinates
    double viewHeight = 1;
    double aspectRatio = 1;
    Vec3 viewDirection{0, 0, 1};
    Vec3 viewTarget;
    double twist = 0;
};

// ---- entities -------------------------------------------------------------------------------

enum class EntityKind {
    Line, Point, Circle, Arc, Ellipse, Polyline, Spline, Text, Attrib, AttDef, MText, Insert,
    Dimension, Leader, Hatch, Solid, Trace, Face3d, Viewport, Image, Ray, XLine, Graphics
};
const char* entityKindName(EntityKind kind);  // the DXF type name ("LINE", "LWPOLYLINE" is "POLYLINE")
// Why an entity of a kind the database does not hold (by its DXF type name) is not drawn, for
// the warning that tells the user.
std::string whyNotDrawn(const std::string& typeName);

struct LineData { Vec3 start, end; };
struct PointData { Vec3 position; };
struct CircleData { Vec3 center; double radius = 0; };
struct ArcData { Vec3 center; double radius = 0, startAngle = 0, endAngle = 360; };
// Ellipse: major axis relative to the centre, minor/major ratio, parameters in radians.
struct EllipseData { Vec3 center, majorAxis{1, 0, 0}; double ratio = 1, startParam = 0, endParam = 6.283185307179586; };
struct RayData { Vec3 start, direction{1, 0, 0}; };

struct PolylineVertex {
    Vec3 position;
    double startWidth = 0, endWidth = 0;
    double bulge = 0;         // tan(included angle / 4) of the arc to the next vertex
};

// LWPOLYLINE and POLYLINE alike. Meshes keep their m × n grid; polyface meshes their faces
// (vertex indices from 1, negative = invisible edge).
struct PolylineData {
    enum class Shape { Polyline2d, Polyline3d, Mesh, PolyfaceMesh };
    Shape shape = Shape::Polyline2d;
    bool closed = false;
    bool meshClosedN = false;
    int meshM = 0, meshN = 0;
    double constantWidth = 0;
    double elevation = 0;
    std::vector<PolylineVertex> vertices;
    std::vector<std::array<int, 4>> faces;
};

struct SplineData {
    int degree = 3;
    int flags = 0;            // 1 closed, 2 periodic, 4 rational, 8 planar
    std::vector<double> knots;
    std::vector<Vec3> controlPoints;
    std::vector<double> weights;
    std::vector<Vec3> fitPoints;
};

// TEXT, ATTRIB and ATTDEF.
struct TextData {
    Vec3 insertion, alignment;
    bool hasAlignment = false;
    double height = 0;
    double rotation = 0;      // degrees
    double widthFactor = 1;
    double obliqueAngle = 0;
    int generation = 0;
    int hAlign = 0;           // 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    int vAlign = 0;           // 0 baseline, 1 bottom, 2 middle, 3 top
    std::string style = "STANDARD";
    std::string value;
    std::string tag, prompt;  // attributes only
    int attributeFlags = 0;   // 1 invisible, 2 constant, 4 verify, 8 preset
};

struct MTextData {
    Vec3 insertion;
    Vec3 direction{1, 0, 0};
    double height = 0;
    double referenceWidth = 0;
    double rotation = 0;      // degrees, used when no direction was given
    int attachment = 1;       // 1..9: top/middle/bottom × left/centre/right
    double lineSpacing = 1;
    std::string style = "STANDARD";
    std::string value;        // raw text with its formatting codes
};

// INSERT and MINSERT; attributes follow the reference in the file and are kept with it.
struct InsertData {
    std::string blockName;
    Vec3 insertion;
    Vec3 scale{1, 1, 1};
    double rotation = 0;
    int columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
    // The sheet views of 3D design programs: shown only through this paper viewport (0: anywhere).
    Handle onlyInViewport = 0;
    std::vector<struct Entity> attributes;
};

struct DimensionData {
    std::string blockName;    // the anonymous block that holds the dimension's picture
    Vec3 definitionPoint, textMidpoint;
    Vec3 insertion;           // block insertion point (usually 0,0,0)
    int dimType = 0;
    std::string text;
    std::string style;
};

struct LeaderData {
    std::vector<Vec3> vertices;
    bool arrowhead = true;
    bool splinePath = false;
};

struct HatchEdge {
    enum class Type { Line = 1, Arc = 2, Ellipse = 3, Spline = 4 };
    Type type = Type::Line;
    Vec3 start, end;                 // line
    Vec3 center;                     // arc, ellipse
    double radius = 0;               // arc
    Vec3 majorAxis;                  // ellipse, relative to the centre
    double ratio = 1;                // ellipse
    double startAngle = 0, endAngle = 360;  // degrees (arc, ellipse)
    bool counterClockwise = true;
    SplineData spline;
};

struct HatchLoop {
    int flags = 0;            // 2 polyline loop, 1 external, 16 outermost
    bool isPolyline = false;
    bool closed = true;
    std::vector<PolylineVertex> vertices;  // polyline loop
    std::vector<HatchEdge> edges;          // edge loop
};

struct HatchPatternLine {
    double angle = 0;         // degrees
    Vec3 base, offset;
    std::vector<double> dashes;
};

struct HatchData {
    std::string patternName;
    bool solid = false;
    int style = 0;            // 0 odd parity, 1 outermost, 2 ignore
    double patternAngle = 0, patternScale = 1;
    double elevation = 0;
    std::vector<HatchLoop> loops;
    std::vector<HatchPatternLine> patternLines;
};

// SOLID, TRACE and 3DFACE: four corners as stored (SOLID and TRACE in the order 1, 2, 4, 3 of
// their outline; a triangle repeats the third corner).
struct QuadData {
    std::array<Vec3, 4> corners;
    int invisibleEdges = 0;   // 3DFACE: bit i hides edge i
};

// A paper-space viewport: a window into model space.
struct ViewportData {
    Vec3 center;              // paper-space centre
    double width = 0, height = 0;  // paper-space size
    int id = 0;               // 1 = the overall paper-space viewport
    int status = 0;           // 0 off, -1 on but not active, >0 on
    Vec3 viewCenter;          // model-space view centre (display coordinates)
    double viewHeight = 0;    // model-space height shown
    Vec3 viewDirection{0, 0, 1};
    Vec3 viewTarget;
    double twist = 0;         // degrees
    int flags = 0;
    Handle clipBoundary = 0;
    std::vector<Handle> frozenLayers;
};

struct ImageData {
    Vec3 insertion;
    Vec3 uVector{1, 0, 0}, vVector{0, 1, 0};  // one pixel along u and v, in drawing units
    double pixelsU = 0, pixelsV = 0;
    Handle imageDefHandle = 0;
    std::string fileName;     // resolved from the image definition
    std::vector<Vec3> clipBoundary;
};

// An entity drawn by the graphics it carries (a multileader, the entity of an application that is
// not here): the primitives of its graphics stream as plain entities, in the order drawn.
struct GraphicsData {
    std::vector<struct Entity> primitives;
};

struct Entity {
    EntityKind kind = EntityKind::Line;
    std::string typeName;     // as stored ("LWPOLYLINE", "POLYLINE", "MINSERT", ...)
    Handle handle = 0;
    Handle owner = 0;
    bool paperSpace = false;
    bool invisible = false;
    std::string layer = "0";
    std::string linetype = "BYLAYER";
    double linetypeScale = 1;
    int color = 256;          // ACI, 0 by block, 256 by layer
    std::int32_t trueColor = -1;
    int lineWeight = -1;
    double thickness = 0;
    Vec3 extrusion{0, 0, 1};
    std::variant<LineData, PointData, CircleData, ArcData, EllipseData, PolylineData, SplineData,
                 TextData, MTextData, InsertData, DimensionData, LeaderData, HatchData, QuadData,
                 ViewportData, ImageData, RayData, GraphicsData>
        data;
};

// ---- blocks and layouts ---------------------------------------------------------------------

struct Block {
    std::string name;
    Handle recordHandle = 0;  // handle of its block record
    Vec3 basePoint;
    int flags = 0;            // 1 anonymous, 2 attributes, 4 xref, 8 xref overlay
    std::string xrefPath;
    bool xrefResolved = false;
    std::vector<Entity> entities;
    bool isXref() const { return (flags & 4) != 0; }
};

struct PlotSettings {
    std::string pageSetupName, plotConfiguration, paperSizeName, plotViewName;
    double leftMargin = 0, bottomMargin = 0, rightMargin = 0, topMargin = 0;  // millimetres
    double paperWidth = 0, paperHeight = 0;   // millimetres
    double originX = 0, originY = 0;
    double windowMinX = 0, windowMinY = 0, windowMaxX = 0, windowMaxY = 0;
    int flags = 0;            // 1024 = model type
    int paperUnits = 0;       // 0 inches, 1 millimetres, 2 pixels
    int rotation = 0;         // 0..3 quarter turns
    int plotType = 0;
    bool modelType() const { return (flags & 1024) != 0; }
};

struct Layout {
    std::string name;
    Handle handle = 0;
    PlotSettings plot;
    int layoutFlags = 0;
    int tabOrder = 0;
    Vec3 limMin, limMax;
    Vec3 extMin{1e20, 1e20, 1e20}, extMax{-1e20, -1e20, -1e20};
    Handle blockRecordHandle = 0;
    std::string blockName;    // resolved block name ("*Model_Space", "*Paper_Space", ...)
};

class Database {
public:
    Header header;
    std::vector<Layer> layers;            // in table order
    std::vector<Linetype> linetypes;
    std::vector<TextStyle> textStyles;
    std::vector<BlockRecord> blockRecords;
    std::vector<ViewportRecord> viewports;
    std::vector<Layout> layouts;          // in layout dictionary order
    std::map<std::string, Block> blocks;  // keyed by upper-case name
    std::map<Handle, std::string> imageFiles;  // image definition handle → file name
    std::string fileName;                 // the file the drawing was read from

    static constexpr const char* kModelSpace = "*Model_Space";
    static constexpr const char* kPaperSpace = "*Paper_Space";

    Block* findBlock(const std::string& name);
    const Block* findBlock(const std::string& name) const;
    Block& blockFor(const std::string& name);  // finds or creates
    Block& modelSpace() { return blockFor(kModelSpace); }
    const Layer* findLayer(const std::string& name) const;
    Layer* findLayer(const std::string& name);
    const TextStyle* findTextStyle(const std::string& name) const;
    const Linetype* findLinetype(const std::string& name) const;
    const BlockRecord* findBlockRecord(Handle handle) const;

    // The layout whose block is active: model when TILEMODE is 1, else the paper layout of
    // "*Paper_Space". Null when the drawing has no layouts at all.
    const Layout* currentLayout() const;
    bool isModelLayout(const Layout& layout) const;
    // Drawings without layouts (before 2000, or written without them) have model space and one
    // paper space: adds "Model" and "Layout1" from the header's limits and extents when there are
    // no layouts.
    void addDefaultLayouts();
};

std::string upperCase(std::string text);
// A handle as the drawing writes it: upper-case hex ("1F").
std::string handleText(Handle handle);

}  // namespace plotrend::db
