#pragma once
// The neutral result of reading a DWG file: plain structs, keyed by handle, that a drawing
// database adapter turns into layers, blocks, layouts and entities. Nothing here depends on how
// the file was laid out (R13 sections, 2004 pages, 2007 pages); the reader fills it and forgets
// the container.
//
// Texts: drawings up to 2004 store 8-bit texts in the drawing's code page (`DwgFile::codePage`);
// they are kept as those bytes and `DwgText::utf8` is false. Drawings from 2007 on store UTF-16,
// which is turned into UTF-8 and marked so.
#include "plotrend/dwg/BitReader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plotrend::dwg {

enum class DwgVersion { R13, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// "AC1015" and so on; nullopt for anything we do not read.
std::optional<DwgVersion> versionFromMagic(std::string_view magic);
const char* versionMagic(DwgVersion v);
const char* versionName(DwgVersion v);  // "R13", "2000", ...

struct DwgText {
    std::string bytes;
    bool utf8 = false;
    bool operator==(const DwgText&) const = default;
};

struct DwgColor {
    int16_t index = 256;       // 0 BYBLOCK, 256 BYLAYER, negative on a layer that is off
    std::optional<uint32_t> rgb;  // 0x00RRGGBB for true colours (2004 and later)
};

struct DwgHeaderVars {
    Point3 insBase;
    Point3 extMin, extMax;
    Point2 limMin, limMax;
    Point3 pInsBase, pExtMin, pExtMax;
    Point2 pLimMin, pLimMax;
    bool tileMode = true;
    int16_t insUnits = 0;
    std::optional<int16_t> measurement;  // not stored in the header variables of every release
    double ltScale = 1.0;
    double textSize = 2.5;
    int16_t lunits = 2;
    int16_t pdMode = 0;
    double pdSize = 0;
    std::optional<bool> lwDisplay;  // 2000 and later
    double dimScale = 1.0, dimArrowSize = 2.5;
    uint64_t textStyle = 0;  // the current text style
    uint64_t handSeed = 0;
    uint64_t currentLayer = 0;
    uint64_t blockControl = 0, layerControl = 0, styleControl = 0, linetypeControl = 0,
             viewControl = 0, ucsControl = 0, vportControl = 0, appIdControl = 0,
             dimStyleControl = 0;
    uint64_t groupDictionary = 0, mlineStyleDictionary = 0, namedObjectsDictionary = 0;
    uint64_t layoutDictionary = 0, plotSettingsDictionary = 0, plotStyleDictionary = 0;
    uint64_t paperSpaceBlock = 0, modelSpaceBlock = 0;
    uint64_t byLayerLinetype = 0, byBlockLinetype = 0, continuousLinetype = 0;
    bool complete = false;  // every variable up to the model-space block record was read
};

struct DwgClass {
    uint16_t number = 0;  // object type number of its objects
    uint16_t proxyFlags = 0;
    DwgText appName, cppName, dxfName;
    bool wasZombie = false;
    uint16_t itemClassId = 0;  // 0x1F2 entities, 0x1F3 other objects
};

// ---- entity data ----------------------------------------------------------------------------

struct DwgLine { Point3 start, end; double thickness = 0; Point3 extrusion{0, 0, 1}; };
struct DwgPoint { Point3 position; double thickness = 0; Point3 extrusion{0, 0, 1}; double xAxisAngle = 0; };
struct DwgCircle { Point3 center; double radius = 0; double thickness = 0; Point3 extrusion{0, 0, 1}; };
struct DwgArc { Point3 center; double radius = 0; double thickness = 0; Point3 extrusion{0, 0, 1}; double startAngle = 0, endAngle = 0; };
struct DwgRay { Point3 point, direction; };  // RAY and XLINE
struct DwgEllipse { Point3 center, majorAxis, extrusion{0, 0, 1}; double axisRatio = 1, startParam = 0, endParam = 0; };
struct DwgLwVertex { Point2 point; double bulge = 0, startWidth = 0, endWidth = 0; };
struct DwgLwPolyline {
    uint16_t flags = 0;
    bool closed() const { return (flags & 512) != 0; }
    double constWidth = 0, elevation = 0, thickness = 0;
    Point3 extrusion{0, 0, 1};
    std::vector<DwgLwVertex> vertices;
};
// POLYLINE (2D, 3D, polyface, mesh): the vertices are separate VERTEX objects listed in
// `vertexHandles` (followed by a SEQEND).
struct DwgPolyline {
    uint16_t flags = 0;
    uint16_t curveType = 0;
    uint16_t meshM = 0, meshN = 0;  // vertex counts of a polygon mesh
    double startWidth = 0, endWidth = 0, thickness = 0, elevation = 0;
    Point3 extrusion{0, 0, 1};
    std::vector<uint64_t> vertexHandles;
    uint64_t seqEnd = 0;
};
struct DwgVertex { uint8_t flags = 0; Point3 point; double startWidth = 0, endWidth = 0, bulge = 0, tangentDir = 0; int16_t faceIndex[4] = {0, 0, 0, 0}; };
struct DwgSpline {
    uint32_t scenario = 0, degree = 0;
    bool rational = false, closed = false, periodic = false;
    double knotTolerance = 0, controlTolerance = 0, fitTolerance = 0;
    Point3 beginTangent, endTangent;
    std::vector<double> knots;
    std::vector<Point3> controlPoints;
    std::vector<double> weights;
    std::vector<Point3> fitPoints;
};
struct DwgTextData {
    double elevation = 0;
    Point2 insertion, alignment;
    Point3 extrusion{0, 0, 1};
    double thickness = 0, oblique = 0, rotation = 0, height = 0, widthFactor = 1;
    DwgText value;
    uint16_t generation = 0, hAlign = 0, vAlign = 0;
    uint64_t style = 0;
};
struct DwgAttrib {
    DwgTextData text;
    DwgText tag;
    DwgText prompt;  // ATTDEF only
    uint16_t fieldLength = 0;
    uint8_t flags = 0;
};
struct DwgMText {
    Point3 insertion, extrusion{0, 0, 1}, xAxis{1, 0, 0};
    double rectWidth = 0, rectHeight = 0, textHeight = 0;
    uint16_t attachment = 0, drawingDir = 0;
    double extentsHeight = 0, extentsWidth = 0;
    DwgText value;
    uint16_t lineSpacingStyle = 0;
    double lineSpacingFactor = 1;
    uint64_t style = 0;
};
struct DwgInsert {
    Point3 insertion, scale{1, 1, 1};
    double rotation = 0;
    Point3 extrusion{0, 0, 1};
    bool hasAttribs = false;
    uint16_t columns = 1, rows = 1;  // MINSERT
    double columnSpacing = 0, rowSpacing = 0;
    uint64_t block = 0;
    std::vector<uint64_t> attribs;
    uint64_t seqEnd = 0;
    uint64_t viewport = 0;  // a sheet view reference: the only viewport that shows it
};
// SOLID and TRACE (corners in the entity's plane) and 3DFACE (corners in space).
struct DwgFace {
    double thickness = 0, elevation = 0;
    Point3 corners[4];
    Point3 extrusion{0, 0, 1};
    uint16_t invisibleEdges = 0;
};
struct DwgBlockBegin { DwgText name; };
struct DwgDimension {
    uint8_t version = 0;
    Point3 extrusion{0, 0, 1};
    Point2 textMidpoint;
    double elevation = 0;
    uint8_t flags = 0;
    DwgText userText;
    double textRotation = 0, horizDir = 0;
    Point3 insScale{1, 1, 1};
    double insRotation = 0;
    double actualMeasurement = 0;
    Point2 clonePoint;     // code 12
    Point3 defPoint;       // code 10
    Point3 pt13, pt14, pt15;
    Point2 pt16;
    double extLineRotation = 0, dimRotation = 0, leaderLength = 0;
    uint64_t dimStyle = 0;
    uint64_t block = 0;    // the anonymous block with the dimension's picture
};
struct DwgLeader {
    uint16_t annotationType = 0, pathType = 0;
    std::vector<Point3> points;
    Point3 extrusion{0, 0, 1}, xDirection{1, 0, 0};
    uint64_t annotation = 0, dimStyle = 0;
};
struct DwgHatchEdge {
    uint8_t type = 0;  // 1 line, 2 circular arc, 3 elliptic arc, 4 spline
    Point2 p1, p2;     // line ends; arc/ellipse centre in p1, major axis end point in p2
    double radius = 0, ratio = 0, startAngle = 0, endAngle = 0;
    bool ccw = true;
    std::vector<Point2> controlPoints;
    std::vector<double> knots;
    uint32_t degree = 0;
};
struct DwgHatchPath {
    uint32_t flags = 0;
    bool isPolyline() const { return (flags & 2) != 0; }
    bool closed = false;
    std::vector<Point2> polyPoints;
    std::vector<double> bulges;
    std::vector<DwgHatchEdge> edges;
};
// One family of parallel pattern lines, as stored (angle in radians).
struct DwgHatchLine {
    double angle = 0;
    Point2 base, offset;
    std::vector<double> dashes;
};
struct DwgHatch {
    double elevation = 0;
    Point3 extrusion{0, 0, 1};
    DwgText patternName;
    bool solid = false, associative = false;
    std::vector<DwgHatchPath> paths;
    uint16_t style = 0, patternType = 0;
    double patternAngle = 0, patternScale = 1;
    std::vector<DwgHatchLine> patternLines;
};
// IMAGE: a raster image placed by its corner and one pixel's vectors; the picture itself is named
// by an IMAGEDEF object.
struct DwgImage {
    Point3 insertion, uVector{1, 0, 0}, vVector{0, 1, 0};
    Point2 size;  // pixels
    uint16_t displayProps = 0;
    bool clipping = false;
    std::vector<Point2> clipBoundary;  // pixel coordinates; two corners for a rectangle
    uint64_t imageDef = 0;
};
struct DwgImageDef {
    Point2 size;  // pixels
    DwgText filePath;
};
struct DwgViewport {
    Point3 center;
    double width = 0, height = 0;
    Point3 viewTarget, viewDirection{0, 0, 1};
    double twist = 0, viewHeight = 0;
    Point2 viewCenter;
    uint32_t statusFlags = 0;
    std::vector<uint64_t> frozenLayers;  // layers frozen in this viewport only
};

// ---- table entries and other objects --------------------------------------------------------

// Every table entry starts with a name and its xref flags.
struct DwgTableEntry {
    DwgText name;
    bool flag64 = false;
    uint16_t xrefIndex = 0;
    bool xrefDependent = false;
};
struct DwgLayer {
    DwgTableEntry entry;
    bool frozen = false, off = false, frozenInNewViewports = false, locked = false, plottable = true;
    int16_t lineweight = -3;
    DwgColor color;
    uint64_t linetype = 0;
};
struct DwgLinetype {
    DwgTableEntry entry;
    DwgText description;
    double patternLength = 0;
    std::vector<double> dashes;
};
struct DwgStyle {
    DwgTableEntry entry;
    bool vertical = false, shapeFile = false;
    double fixedHeight = 0, widthFactor = 1, oblique = 0, lastHeight = 0;
    uint8_t generation = 0;
    DwgText fontName, bigFontName;
};
struct DwgBlockHeader {
    DwgTableEntry entry;
    bool anonymous = false, hasAttribs = false, isXref = false, isOverlaid = false;
    Point3 basePoint;
    DwgText xrefPath;
    uint64_t blockEntity = 0, endBlk = 0, layout = 0;
    // Entities owned by the block, in drawing order. R13 to 2000 link first and last only; the
    // chain between them is followed through the entities' own links.
    std::vector<uint64_t> entities;
    uint64_t firstEntity = 0, lastEntity = 0;
};
struct DwgVport {
    DwgTableEntry entry;
    double viewHeight = 0, aspectRatio = 1;
    Point2 viewCenter;
    Point3 viewTarget, viewDirection{0, 0, 1};
    double twist = 0;
};
struct DwgNamedEntry { DwgTableEntry entry; };  // DIMSTYLE, APPID, VIEW, UCS: name only
struct DwgControl { std::vector<uint64_t> entries; };
struct DwgDictionary { std::vector<std::pair<DwgText, uint64_t>> items; };
struct DwgPlotSettings {
    DwgText pageSetupName, printerName, paperSize, plotViewName, styleSheet;
    uint16_t layoutFlags = 0;
    double leftMargin = 0, bottomMargin = 0, rightMargin = 0, topMargin = 0;
    double paperWidth = 0, paperHeight = 0;
    Point2 plotOrigin;
    uint16_t paperUnits = 0, plotRotation = 0, plotType = 0;
    Point2 windowMin, windowMax;
    double numerator = 1, denominator = 1;
    uint16_t scaleType = 0;
    double scaleFactor = 1;
};
struct DwgLayout {
    DwgPlotSettings plot;
    DwgText name;
    uint16_t tabOrder = 0, flags = 0;
    Point2 limMin, limMax;
    Point3 insBase, extMin, extMax;
    uint64_t blockRecord = 0, lastActiveViewport = 0;
};

using DwgData = std::variant<std::monostate, DwgLine, DwgPoint, DwgCircle, DwgArc, DwgRay, DwgEllipse,
    DwgLwPolyline, DwgPolyline, DwgVertex, DwgSpline, DwgTextData, DwgAttrib, DwgMText, DwgInsert,
    DwgFace, DwgBlockBegin, DwgDimension, DwgLeader, DwgHatch, DwgViewport, DwgLayer, DwgLinetype,
    DwgStyle, DwgBlockHeader, DwgVport, DwgNamedEntry, DwgControl, DwgDictionary, DwgLayout, DwgImage,
    DwgImageDef>;

// What kind of object a record is; `Other` for every type read only by its common data.
enum class DwgKind {
    Other, Text, Attrib, AttDef, Block, EndBlk, SeqEnd, Insert, MInsert, Vertex2d, Vertex3d,
    VertexMesh, VertexPface, VertexPfaceFace, Polyline2d, Polyline3d, Arc, Circle, Line,
    DimOrdinate, DimLinear, DimAligned, DimAngular3Pt, DimAngular2Line, DimRadius, DimDiameter,
    Point, Face3d, PolylinePface, PolylineMesh, Solid, Trace, Shape, Viewport, Ellipse, Spline,
    Region, Solid3d, Body, Ray, XLine, Dictionary, MText, Leader, Tolerance, MLine,
    BlockControl, BlockHeader, LayerControl, Layer, StyleControl, Style, LinetypeControl, Linetype,
    ViewControl, View, UcsControl, Ucs, VportControl, Vport, AppIdControl, AppId,
    DimStyleControl, DimStyle, VpEntHdrControl, VpEntHdr, Group, MLineStyle, Ole2Frame,
    LwPolyline, Hatch, XRecord, Layout, Image, Wipeout, Proxy, ImageDef, DimArc, DimLargeRadial,
};
const char* kindName(DwgKind k);  // the DXF name ("LINE", "LWPOLYLINE", "DIMENSION"...)

// Extended data of an object as stored: the application (an APPID handle) and its items.
struct DwgXdata {
    uint64_t application = 0;
    std::string bytes;
};
// One item of extended data; `code` is its DXF group code (1000 text, 1002 "{" or "}", 1004
// binary, 1005 handle, 1010-1013 points, 1040-1042 reals, 1070 short, 1071 long).
struct DwgXdataItem {
    int code = 0;
    DwgText text;       // 1000; 1002 as "{" or "}"; 1004 as its bytes
    int64_t integer = 0;  // 1070, 1071; 1003 and 1005 the handle
    Point3 point;       // 1010 to 1013
    double real = 0;    // 1040 to 1042
};
// The items of `xdata`; texts are UTF-16 from 2007 on (`utf16`). Decoding stops at the first
// item that does not fit in the data.
std::vector<DwgXdataItem> decodeXdata(const DwgXdata& xdata, bool utf16);

struct DwgObject {
    uint64_t handle = 0;
    uint32_t type = 0;      // the stored type number (500 and up: a class)
    DwgKind kind = DwgKind::Other;
    bool isEntity = false;
    bool parsed = false;    // the kind's own fields were read completely
    uint64_t owner = 0;
    std::vector<uint64_t> reactors;
    uint64_t xdictionary = 0;
    // Entities only:
    uint8_t entMode = 0;    // 1 paper space, 2 model space, 0 owner handle given
    uint64_t layer = 0;
    uint64_t linetype = 0;  // 0 with linetypeFlags 0 (BYLAYER), 1 (BYBLOCK), 2 (CONTINUOUS)
    uint8_t linetypeFlags = 0;
    DwgColor color;
    double linetypeScale = 1.0;
    bool invisible = false;
    int16_t lineweight = -1;  // BYLAYER
    uint64_t prevEntity = 0, nextEntity = 0;  // R13 to 2000 entity chain
    // The graphics the entity carries for readers that do not know its kind (a stream of
    // drawing primitives), as stored; empty when it has none.
    std::vector<uint8_t> graphics;
    // Kept for text styles only, which name their TrueType family and its style there.
    std::vector<DwgXdata> xdata;
    DwgData data;
};

struct DwgDiagnostic {
    uint64_t handle = 0;  // 0 for file-level notes
    std::string message;
};

struct DwgFile {
    DwgVersion version = DwgVersion::R2000;
    uint8_t maintenanceVersion = 0;
    uint16_t codePage = 0;  // the DWGCODEPAGE number stored in the file header (30 = ANSI_1252)
    DwgHeaderVars header;
    std::vector<DwgClass> classes;
    std::map<uint64_t, uint64_t> objectMap;  // handle -> offset in the object data
    std::map<uint64_t, DwgObject> objects;
    std::vector<DwgDiagnostic> diagnostics;
    // Records whose own fields the reader does not read (kept with their common data only), by
    // type name: the class's DXF name, or "type N" for a fixed type without a kind.
    std::map<std::string, int> skippedKinds;

    const DwgObject* find(uint64_t handle) const;
    const DwgClass* classForType(uint32_t type) const;
    bool textIsUtf8() const { return version >= DwgVersion::R2007; }
};

// What a password-protected drawing (2004 and later) tells about its encryption in its security
// section: the cryptographic provider and algorithm its key is derived for, and a check block
// that decrypts to kPasswordCheck with the right password.
struct DwgSecurity {
    uint32_t flags = 0;         // security flags of the file header: 1 data encrypted, 2 properties
    uint32_t providerType = 0;  // the provider's type number (1 for the base RSA provider)
    std::string providerName;   // UTF-8
    uint32_t algorithm = 0;     // 0x6801 for RC4, the only one drawings use
    uint32_t keyLengthBits = 0;
    std::vector<uint8_t> check;
};

inline constexpr std::string_view kPasswordCheck = "SamirBajajSamirB";

// Decrypts the stored bytes of one page of an encrypted section in place, as one final block
// (the key stream starts anew for every page). False when it cannot.
using DwgPageDecryptor = std::function<bool(uint8_t* data, size_t size)>;

struct DwgReadResult {
    std::optional<DwgFile> file;
    std::string error;  // why the file could not be read at all
    // The drawing's data is encrypted with a password (2004 and later) and no key was given: it is
    // not read. `security` holds what a password is checked against, when the drawing's security
    // section could be read.
    bool passwordRequired = false;
    std::optional<DwgSecurity> security;
};

// Reads a whole DWG file from memory. Failures of single objects become diagnostics; only a file
// whose structure cannot be found (unknown release, broken header, missing sections) fails. The
// encrypted sections of a password-protected drawing are read through `decrypt`, the key of a
// password the caller has checked against the drawing's security; without it such a drawing
// ends with passwordRequired.
DwgReadResult readDwg(std::span<const uint8_t> bytes, const DwgPageDecryptor& decrypt = {});
DwgReadResult readDwgFile(const std::string& path);

}  // namespace plotrend::dwg
