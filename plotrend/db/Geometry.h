#pragma once
// Geometry of the drawing database: affine transforms, the object coordinate system of planar
// entities, and the simplifier that turns every entity into polylines and polygons in world
// coordinates. Extents are measured through the same simplifier, so what is measured is what is
// drawn.
#include "plotrend/db/Database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plotrend::db {

struct Matrix {
    // Row-major 3 × 4: x' = m[0][0] x + m[0][1] y + m[0][2] z + m[0][3], ...
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    Vec3 apply(Vec3 p) const;
    Vec3 applyDirection(Vec3 v) const;  // without the translation
    Matrix operator*(const Matrix& right) const;  // this after right

    static Matrix translation(Vec3 offset);
    static Matrix scaling(Vec3 factors);
    static Matrix rotationZ(double degrees);
    // From the object coordinate system of the given extrusion direction to world coordinates
    // (the arbitrary axis algorithm of DXF).
    static Matrix objectToWorld(Vec3 extrusion);
};

struct Box {
    Vec3 min{1e20, 1e20, 1e20}, max{-1e20, -1e20, -1e20};
    bool empty() const { return min.x > max.x; }
    void add(Vec3 p);
    void add(const Box& other);
    double width() const { return empty() ? 0 : max.x - min.x; }
    double height() const { return empty() ? 0 : max.y - min.y; }
};

// How an entity is drawn where it stands: its layer, colour, linetype and line weight after the
// rules of block references (an entity on layer 0 inside a block takes the reference's layer;
// ByBlock takes the reference's property, ByLayer the layer's; ByBlock outside any block draws
// in the foreground colour, continuous, with the default weight).
struct Appearance {
    const Entity* entity = nullptr;  // the entity the primitive came from
    std::string layer = "0";
    int color = 7;                   // ACI 1..255
    std::int32_t trueColor = -1;     // 0xRRGGBB, or -1 for the colour index
    std::string linetype = "CONTINUOUS";
    int lineWeight = -3;             // hundredths of a millimetre, -3 the default weight
    // The area is filled with the page's background, not the colour: a wipeout covering what was
    // drawn before it.
    bool background = false;
};

// What the simplifier produces: strokes (open or closed polylines), filled polygons, and the
// texts it could not draw itself (no font service given).
class GeometrySink {
public:
    virtual ~GeometrySink() = default;
    // `look` says how the entity the primitive came from is drawn.
    virtual void polyline(const Appearance& look, const std::vector<Vec3>& points, bool closed) = 0;
    // A filled area; several rings fill by the even-odd rule (holes).
    virtual void polygon(const Appearance& look, const std::vector<std::vector<Vec3>>& rings)
    {
        for (const auto& ring : rings)
            polyline(look, ring, true);
    }
};

// Draws single-line texts as strokes; the font service behind it finds the text style's font.
class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // The text in its own coordinates: baseline from (0, 0), height 1, before width factor,
    // oblique angle and placement. Returns the advance width.
    virtual double layout(const TextStyle* style, const std::string& utf8, std::vector<std::vector<Vec3>>& strokes) = 0;
    // A shape of a shape file (linetypes draw them), in the same units; false when there is none.
    virtual bool shape(const TextStyle*, int, std::vector<std::vector<Vec3>>&) { return false; }
};

struct SimplifyOptions {
    double chordTolerance = 0.01;  // drawing units: the largest gap between a curve and its chords
    // When > 0, the gap allowed relative to each curve's radius instead (measuring extents stays
    // equally exact and fast on large and small drawings).
    double relativeTolerance = 0;
    bool applyLinetypes = false;   // break lines into the dashes of their linetype
    bool skipFrozenLayers = true;
    bool skipOffLayers = false;
    // Layers not to be plotted (their flag, and "Defpoints" always) are left out, as a plot does.
    bool skipNonPlotLayers = false;
    TextRenderer* text = nullptr;  // null: a text is drawn as the box it occupies
    int maxBlockDepth = 16;
    // Draw only the corner instances of a multiple insert: enough for extents, and bounded
    // whatever the row and column counts say.
    bool cornerInstancesOnly = false;
    // Paper-space viewports show model space through their frame, as plotted.
    bool drawViewportContents = true;
    // The paper viewport model space is drawn through (0: model space as it is); references
    // bound to another viewport are left out then.
    Handle throughViewport = 0;
    // Wipeouts cover what was drawn before them with the background (outputs that can paint it);
    // otherwise only their frame is drawn.
    bool wipeoutsCover = false;
};

class Simplifier {
public:
    Simplifier(const Database& db, GeometrySink& sink, SimplifyOptions options = {});
    void block(const Block& block, const Matrix& transform);
    void entity(const Entity& entity, const Matrix& transform);

private:
    void curve(const Entity& e, const Matrix& t, std::vector<Vec3> points, bool closed);
    void arcPoints(std::vector<Vec3>& out, Vec3 center, double radius, double startDeg, double endDeg, bool ccw) const;
    void bulgePolyline(std::vector<Vec3>& out, const std::vector<PolylineVertex>& vertices, bool closed) const;
    void text(const Matrix& t, const TextData& text);
    void mtext(const Entity& e, const Matrix& t, const MTextData& text);
    void insert(const Entity& e, const Matrix& t, const InsertData& insert);
    void hatch(const Matrix& t, const HatchData& hatch);
    void patternLines(const Matrix& ocs, double elevation, const HatchPatternLine& family,
                      const std::vector<std::vector<Vec3>>& rings);
    void dashed(const Entity& e, const std::vector<Vec3>& points, bool closed);
    void viewportContents(const Entity& e, const ViewportData& viewport, const Matrix& t);
    int segmentsFor(double radius, double sweepRadians) const;
    // The appearance of an entity inside the block references being drawn.
    Appearance resolve(const Entity& e) const;
    bool hidden(const Entity& e, const Appearance& look) const;
    // A layer switched off, or not to be plotted, where the options leave such layers out.
    bool layerSwitchedOff(const Layer& layer) const;
    // Draws a block as the content of a reference (or a dimension) of the given appearance.
    void referencedBlock(const Block& block, const Matrix& transform, const Appearance& reference);

    const Database& db_;
    GeometrySink& sink_;
    SimplifyOptions options_;
    std::vector<const Block*> open_;  // blocks being drawn, against reference cycles
    std::vector<Appearance> references_;  // the references whose blocks are being drawn, innermost last
    const Appearance* look_ = nullptr;    // the entity being drawn
};

// The transform from model space to the paper space of a viewport (a parallel view along its
// direction, centred and scaled into its frame, turned by its twist).
Matrix viewportTransform(const ViewportData& viewport);

// Points along a B-spline (control points, knots, optional weights), `segments` chords.
std::vector<Vec3> splinePoints(const SplineData& spline, int segments);

// The extents of a block's visible geometry in world coordinates (or after `transform`).
Box blockExtents(const Database& db, const Block& block, const Matrix& transform = {}, TextRenderer* text = nullptr);
// The extents of a layout's block.
Box layoutExtents(const Database& db, const Layout& layout, TextRenderer* text = nullptr);

// Computes the first alignment point of every single-line text placed by its alignment point from
// the text's measured width (the fonts found on this machine).
void recalculateTextAlignment(Database& db, TextRenderer* renderer = nullptr);

// Strips the formatting codes of an MTEXT string ("\P" new paragraph, "{\fArial;...}", "\~",
// "%%c"...), giving its lines as plain UTF-8.
std::vector<std::string> mtextLines(const std::string& value);
// Replaces the "%%d", "%%p", "%%c", "%%%" codes of single-line text by their characters, and
// drops the "%%u"/"%%o" underline and overline switches.
std::string plainText(const std::string& value);

}  // namespace plotrend::db
