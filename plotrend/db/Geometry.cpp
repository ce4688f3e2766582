/*
 * Flattens a drawing database into polylines and filled polygons sent to a GeometrySink, along
 * with the affine matrix, box, spline and text-code helpers this needs. Simplifier::block walks a
 * block's entities, and entity() works out each one's appearance, points look_ at it for the
 * length of the call, and dispatches on the entity's data type. Curves go through curve(), which
 * either breaks them into linetype dashes or passes them straight to the sink. Block references,
 * dimensions and attributes push an appearance onto references_ so that ByBlock and layer-0
 * members inherit it, while open_ keeps a block from nesting inside itself. Viewports replay model
 * space through a second Simplifier feeding a ClipSink, and extents run a Simplifier into a
 * BoxSink.
 */
#include "plotrend/db/Geometry.h"

#include "plotrend/db/TextDecoding.h"

#include <algorithm>
#include <cmath>

namespace plotrend::db {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Multiply a value in degrees by this to get radians, and divide radians by it to get degrees for
// rotationZ.
constexpr double kDegree = kPi / 180.0;

// Right-handed cross product. objectToWorld and viewportTransform build their axes from it, so the
// order of the arguments decides which way an axis points.
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector normalises to +Z, so an entity with a zero extrusion is treated as lying in plan
// view.
Vec3 normalized(Vec3 v)
{
    double l = length(v);
    return l > 0 ? v * (1.0 / l) : Vec3{0, 0, 1};
}
// Box::add uses this to drop points with NaN or infinite coordinates, so one bad point cannot
// spread through an extents box.
bool finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Counts code points by counting every byte that is not a continuation byte (10xxxxxx). For
// example, "é" stored as 0xC3 0xA9 counts as one. It sizes the fallback text boxes when no
// renderer is given.
std::size_t utf8Length(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}
}  // namespace

// ---- matrices and boxes ------------------------------------------------------------------------

Vec3 Matrix::apply(Vec3 p) const
{
    // The matrix holds three rows of an affine 3×4 transform. Each output coordinate is a row
    // dotted with the point, plus that row's translation in column 3.
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3], m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// The same product with the translation column left out, for axis and offset vectors. conicPoints
// uses it to find curve extremes in world directions.
Vec3 Matrix::applyDirection(Vec3 v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Composes two transforms with an implied bottom row of 0 0 0 1, so (A*B).apply(p) equals
// A.apply(B.apply(p)). In every chain in this file the rightmost matrix acts on the point first.
Matrix Matrix::operator*(const Matrix& r) const
{
    Matrix out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            double v = m[i][0] * r.m[0][j] + m[i][1] * r.m[1][j] + m[i][2] * r.m[2][j];
            if (j == 3)
                v += m[i][3];
            out.m[i][j] = v;
        }
    }
    return out;
}

// Only the translation column is written on a default-constructed Matrix.
Matrix Matrix::translation(Vec3 o)
{
    Matrix t;
    t.m[0][3] = o.x;
    t.m[1][3] = o.y;
    t.m[2][3] = o.z;
    return t;
}

// Only the three diagonal entries are written. A zero z factor, as viewportTransform uses,
// flattens every point onto z = 0.
Matrix Matrix::scaling(Vec3 f)
{
    Matrix t;
    t.m[0][0] = f.x;
    t.m[1][1] = f.y;
    t.m[2][2] = f.z;
    return t;
}

// Counterclockwise rotation about z, in degrees. At 90° we have c = 0 and s = 1, so (1,0,0) maps
// to (0,1,0).
Matrix Matrix::rotationZ(double degrees)
{
    Matrix t;
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    t.m[0][0] = c;
    t.m[0][1] = -s;
    t.m[1][0] = s;
    t.m[1][1] = c;
    return t;
}

// Builds the object coordinate system from an extrusion normal: the columns are the object's x, y
// and z axes in world space. A normal within 1/64 of the world z axis takes its x axis from Y×N,
// and any other normal uses Z×N. For example, N = (0,0,-1) gives ax = (-1,0,0) and ay = (0,1,0),
// so objects extruded downwards are mirrored in x.
Matrix Matrix::objectToWorld(Vec3 extrusion)
{
    Matrix t;
    const Vec3 n = normalized(extrusion);
    // A normal along +Z returns the untouched default matrix, which saves the arithmetic for the
    // common plan-view case.
    if (std::abs(n.x) < 1e-12 && std::abs(n.y) < 1e-12 && n.z > 0)
        return t;
    const double limit = 1.0 / 64.0;
    Vec3 ax = (std::abs(n.x) < limit && std::abs(n.y) < limit) ? cross({0, 1, 0}, n) : cross({0, 0, 1}, n);
    ax = normalized(ax);
    const Vec3 ay = normalized(cross(n, ax));
    const Vec3 columns[3] = {ax, ay, n};
    for (int j = 0; j < 3; ++j) {
        t.m[0][j] = columns[j].x;
        t.m[1][j] = columns[j].y;
        t.m[2][j] = columns[j].z;
    }
    return t;
}

// Points that are not finite are ignored. Each kept point widens min and max one axis at a time.
void Box::add(Vec3 p)
{
    if (!finite(p))
        return;
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Box::add(const Box& other)
{
    // An empty box contributes nothing. Otherwise its two corners are enough to cover it.
    if (!other.empty()) {
        add(other.min);
        add(other.max);
    }
}

// ---- curves ------------------------------------------------------------------------------------

std::vector<Vec3> splinePoints(const SplineData& s, int segments)
{
    // Samples a B-spline at segments+1 evenly spaced parameters between knots[p] and knots[n]
    // using de Boor's algorithm. It is treated as rational only when there is exactly one weight
    // per control point.
    const std::vector<Vec3>& cp = s.controlPoints;
    if (cp.empty())
        return s.fitPoints;  // a spline given by fit points only: their polyline
    const int n = static_cast<int>(cp.size());
    // The degree is clamped to 1..n-1. Three control points with degree 3 become a quadratic, and
    // a single control point gets degree 1, after which its empty parameter range returns the
    // point itself.
    const int p = std::clamp(s.degree, 1, std::max(1, n - 1));
    std::vector<double> knots = s.knots;
    // A valid knot vector has n+p+1 non-decreasing values. Otherwise a clamped uniform one is
    // made: for n = 4 and p = 2, clamp(i-2, 0, 2) for i = 0..6 gives 0,0,0,1,2,2,2.
    if (static_cast<int>(knots.size()) != n + p + 1 || !std::is_sorted(knots.begin(), knots.end())) {
        // Missing or broken knots: a clamped uniform knot vector.
        knots.assign(static_cast<std::size_t>(n + p + 1), 0.0);
        for (int i = 0; i < n + p + 1; ++i)
            knots[static_cast<std::size_t>(i)] = std::clamp(static_cast<double>(i - p), 0.0, static_cast<double>(n - p));
    }
    const bool rational = s.weights.size() == cp.size();
    // The curve is defined on [knots[p], knots[n]]. When that range is empty, as with all knots
    // equal, the control polygon itself is returned.
    const double t0 = knots[static_cast<std::size_t>(p)], t1 = knots[static_cast<std::size_t>(n)];
    std::vector<Vec3> out;
    if (!(t1 > t0))
        return cp;
    segments = std::clamp(segments, 1, 100000);
    std::vector<double> wx(static_cast<std::size_t>(p + 1)), wy(wx.size()), wz(wx.size()), ww(wx.size());
    for (int k = 0; k <= segments; ++k) {
        // The last sample takes t1 exactly, so rounding in the division cannot leave the curve
        // short of its end.
        const double t = k == segments ? t1 : t0 + (t1 - t0) * k / segments;
        // the knot span holding t
        int span = p;
        // Moves to the last span whose start is at or below t. The cap at n-1 puts t = t1 in the
        // final non-empty span instead of past the end of the curve.
        while (span < n - 1 && t >= knots[static_cast<std::size_t>(span + 1)])
            ++span;
        // de Boor's algorithm in homogeneous coordinates
        for (int j = 0; j <= p; ++j) {
            // Loads the p+1 control points that affect this span, each multiplied by its weight
            // (homogeneous form). Non-rational curves use weight 1.
            const std::size_t i = static_cast<std::size_t>(span - p + j);
            const double w = rational ? s.weights[i] : 1.0;
            wx[static_cast<std::size_t>(j)] = cp[i].x * w;
            wy[static_cast<std::size_t>(j)] = cp[i].y * w;
            wz[static_cast<std::size_t>(j)] = cp[i].z * w;
            ww[static_cast<std::size_t>(j)] = w;
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                const double left = knots[static_cast<std::size_t>(span - p + j)];
                const double right = knots[static_cast<std::size_t>(span + 1 + j - r)];
                // A zero-length knot interval, from repeated knots, uses a = 0 instead of dividing
                // by zero.
                const double a = right > left ? (t - left) / (right - left) : 0.0;
                const std::size_t u = static_cast<std::size_t>(j), v = static_cast<std::size_t>(j - 1);
                wx[u] = (1 - a) * wx[v] + a * wx[u];
                wy[u] = (1 - a) * wy[v] + a * wy[u];
                wz[u] = (1 - a) * wz[v] + a * wz[u];
                ww[u] = (1 - a) * ww[v] + a * ww[u];
            }
        }
        const std::size_t last = static_cast<std::size_t>(p);
        // Divides out the homogeneous weight. A weight that sums to zero is treated as 1, so no
        // point becomes infinite.
        const double w = ww[last] != 0 ? ww[last] : 1.0;
        out.push_back({wx[last] / w, wy[last] / w, wz[last] / w});
    }
    return out;
}

// ---- texts -------------------------------------------------------------------------------------

std::string plainText(const std::string& value)
{
    // Replaces the %% codes case-insensitively: %%d becomes a degree sign, %%p a plus-minus sign,
    // %%c a diameter sign and %%% a single percent, while %%u, %%o and %%k are dropped. "45%%D"
    // becomes "45°". An unknown code, or a "%%" at the very end, is copied unchanged.
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The bound i+2 < size makes sure the code letter exists before it is read.
        if (value[i] == '%' && i + 2 < value.size() && value[i + 1] == '%') {
            const char code = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i + 2])));
            if (code == 'd') { out += "\u00B0"; i += 2; continue; }
            if (code == 'p') { out += "\u00B1"; i += 2; continue; }
            if (code == 'c') { out += "\u2300"; i += 2; continue; }
            if (code == '%') { out += '%'; i += 2; continue; }
            if (code == 'u' || code == 'o' || code == 'k') { i += 2; continue; }
        }
        out += value[i];
    }
    return out;
}

std::vector<std::string> mtextLines(const std::string& value)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '{' || c == '}')
            continue;
        if (c != '\\') {
            lines.back() += c;
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (i + 1 >= value.size())
            break;
        const char code = value[++i];
        switch (code) {
        case 'P':
            lines.emplace_back();
            break;
        case 'X':
            lines.emplace_back();
            break;
        case '~':
            lines.back() += ' ';
            break;
        case '\\': case '{': case '}':
            lines.back() += code;
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            break;  // underline, overline, strike-through switches
        case 'S': {
            // stacked fraction "\S1/2;" or "\S1^2;": drawn side by side
            std::size_t end = value.find(';', i);
            if (end == std::string::npos) end = value.size();
            for (std::size_t k = i + 1; k < end; ++k)
                lines.back() += (value[k] == '^' || value[k] == '#') ? '/' : value[k];
            i = end;
            break;
        }
        case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q': case 'T': case 't':
        case 'A': case 'a': case 'C': case 'c': case 'p': {
            // codes with an argument up to ';'
            std::size_t end = value.find(';', i);
            // Without a closing ';' the rest of the value is skipped, so "\fArial" with nothing
            // after it adds nothing.
            i = end == std::string::npos ? value.size() : end;
            break;
        }
        default:
            lines.back() += code;
            break;
        }
    }
    for (std::string& line : lines)
        line = plainText(line);
    return lines;
}

// ---- the simplifier -------------------------------------------------------------------------------

namespace {
// An angular range as start in [0, 2π) and end within one turn after it (end == start + 2π for
// a full turn). Angles from a file may be any number; they count modulo one turn.
void normaliseSweep(double& start, double& end, bool counterClockwise = true)
{
    // Non-finite angles become an empty range (0, 0), so callers draw a single point instead of
    // looping over NaN.
    if (!std::isfinite(start) || !std::isfinite(end)) {
        start = 0;
        end = 0;
        return;
    }
    start = std::fmod(start, 2 * kPi);
    if (start < 0) start += 2 * kPi;
    end = std::fmod(end, 2 * kPi);
    if (end < 0) end += 2 * kPi;
    // After both angles are reduced into [0, 2π), a counterclockwise end moves one turn forward
    // when it is not past the start. For example, 350° to 10° becomes a 20° sweep, and equal
    // angles become a full turn. Clockwise ranges move the end one turn back instead.
    if (counterClockwise) {
        if (end <= start) end += 2 * kPi;
    } else if (end >= start) {
        end -= 2 * kPi;
    }
}

// Points of c + u·cos t + v·sin t for t from t0 to t1 in n chords, together with the points where
// the curve is extreme along a world axis after `world`: so the points' box is the curve's box.
std::vector<Vec3> conicPoints(Vec3 c, Vec3 u, Vec3 v, double t0, double t1, int n, const Matrix& world)
{
    // n must be at least 1, since each sample divides by it; callers pass segmentsFor, which never
    // returns less. The n+1 evenly spaced parameters come first, then the extreme points are
    // added.
    std::vector<double> params;
    for (int i = 0; i <= n; ++i)
        params.push_back(t0 + (t1 - t0) * i / n);
    const Vec3 wu = world.applyDirection(u), wv = world.applyDirection(v);
    const double low = std::min(t0, t1), high = std::max(t0, t1);
    // For each world axis, a·cos t + b·sin t is extreme where tan t = b/a, that is at atan2(b, a)
    // plus any multiple of π. An axis the curve does not move along (a = b = 0) adds nothing.
    for (const auto& [a, b] : {std::pair{wu.x, wv.x}, std::pair{wu.y, wv.y}, std::pair{wu.z, wv.z}}) {
        if (a == 0 && b == 0)
            continue;
        const double base = std::atan2(b, a);
        if (!(high - low <= 4 * kPi))
            break;  // never more than a turn after normalising
        // Starts at the candidate at or below low and steps by π. Only parameters strictly inside
        // the range are added, because the endpoints are already sampled. For a plan circle this
        // adds π/2, π and 3π/2, which may repeat evenly spaced samples.
        for (double t = base + std::floor((low - base) / kPi) * kPi; t <= high; t += kPi)
            if (t > low && t < high)
                params.push_back(t);
    }
    std::sort(params.begin(), params.end());
    // Sorting mixes the extreme points in by parameter. Reversing afterwards keeps the points in
    // sweep order when the range runs backwards.
    if (t1 < t0)
        std::reverse(params.begin(), params.end());
    std::vector<Vec3> out;
    out.reserve(params.size());
    for (double t : params)
        out.push_back(c + u * std::cos(t) + v * std::sin(t));
    return out;
}
}  // namespace

Simplifier::Simplifier(const Database& db, GeometrySink& sink, SimplifyOptions options)
    : db_(db), sink_(sink), options_(options)
{
    // A tolerance that is zero, negative or NaN becomes 0.01 drawing units.
    if (!(options_.chordTolerance > 0))
        options_.chordTolerance = 0.01;
}

// Picks the number of chords that keeps the gap between arc and chord within the tolerance. A
// chord over angle θ strays r(1−cos(θ/2)) from the arc, giving a step of 2·acos(1−tol/r). With r =
// 10 and tol = 0.01 the step is about 0.0894 rad, so a full circle gets ceil(70.25) = 71 chords. A
// relative tolerance scales with the radius instead.
int Simplifier::segmentsFor(double radius, double sweep) const
{
    radius = std::abs(radius);
    sweep = std::abs(sweep);
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(sweep))
        return 1;
    const double tolerance = options_.relativeTolerance > 0 ? radius * options_.relativeTolerance : options_.chordTolerance;
    // A radius no larger than the tolerance uses quarter-turn steps, since acos would otherwise
    // get an argument at or below zero.
    double step = radius > tolerance ? 2 * std::acos(1 - tolerance / radius) : kPi / 2;
    step = std::max(step, 2 * kPi / 4096);
    // The step is never finer than 1/4096 of a turn and the count never exceeds 4096, so a tiny
    // tolerance cannot blow up the point count.
    return std::clamp(static_cast<int>(std::ceil(sweep / step)), 1, 4096);
}

// Produces n+1 points from start to end in the direction given, all at the centre's z. Angles come
// in degrees.
void Simplifier::arcPoints(std::vector<Vec3>& out, Vec3 c, double r, double startDeg, double endDeg, bool ccw) const
{
    double start = startDeg * kDegree, end = endDeg * kDegree;
    normaliseSweep(start, end, ccw);
    const int n = segmentsFor(r, end - start);
    for (int i = 0; i <= n; ++i) {
        const double a = start + (end - start) * i / n;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
    }
}

// Appends a 2D polyline with bulges to out, which may already hold points, as hatch loops do. A
// vertex equal to the last point is skipped. An arc segment adds only its interior points, because
// both ends are vertices. For a closed polyline, the last vertex's bulge bends the segment back to
// the first vertex.
void Simplifier::bulgePolyline(std::vector<Vec3>& out, const std::vector<PolylineVertex>& vs, bool closed) const
{
    const std::size_t count = vs.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 a = vs[i].position;
        if (out.empty() || out.back().x != a.x || out.back().y != a.y || out.back().z != a.z)
            out.push_back(a);
        if (i + 1 == count && !closed)
            break;
        const Vec3 b = vs[(i + 1) % count].position;
        const double bulge = vs[i].bulge;
        if (bulge == 0 || !std::isfinite(bulge))
            continue;
        // An arc from a to b with included angle 4·atan(bulge), to the left for a positive bulge.
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        if (chord <= 0)
            continue;
        // For example, bulge 1 from (0,0) to (2,0) gives an angle of π, radius 1 and offset 0, so
        // the centre is (1,0). Stepping from atan2(0,-1) = π up to 2π passes through (1,-1).
        const double angle = 4 * std::atan(bulge);
        const double radius = chord / (2 * std::sin(std::abs(angle) / 2));
        // The centre lies this many chord lengths from the chord's midpoint, measured at right
        // angles. For bulge 0.5 it is 0.375, so the chord above puts the centre at (1, 0.75).
        const double sagittaSide = (1 - bulge * bulge) / (4 * bulge);  // centre offset over chord
        const Vec3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, a.z};
        const Vec3 center{mid.x - (b.y - a.y) * sagittaSide, mid.y + (b.x - a.x) * sagittaSide, a.z};
        const double start = std::atan2(a.y - center.y, a.x - center.x);
        // The signed angle is passed in, but segmentsFor uses its absolute value. The signed step
        // then walks the arc clockwise when the bulge is negative.
        const int n = segmentsFor(radius, angle);
        for (int k = 1; k < n; ++k) {
            const double t = start + angle * k / n;
            out.push_back({center.x + radius * std::cos(t), center.y + radius * std::sin(t), a.z});
        }
    }
    // A closed outline whose last point repeats its first has that copy dropped, because the
    // closing segment is implied.
    if (closed && out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y && out.front().z == out.back().z)
        out.pop_back();
}

// Maps the points to world space with t and then hands them on to be dashed or drawn. It may only
// be called while entity() has look_ set.
void Simplifier::curve(const Entity& e, const Matrix& t, std::vector<Vec3> points, bool closed)
{
    for (Vec3& p : points)
        p = t.apply(p);
    if (options_.applyLinetypes)
        dashed(e, points, closed);
    else
        sink_.polyline(*look_, points, closed);
}

// Breaks a world-space path into the dashes of look_'s linetype. Positive element lengths draw,
// negative ones are gaps and zero draws a dot, all scaled by the header ltScale times the entity's
// scale. `left` is what remains of the current element. Elements [0.5, -0.25] on a 1-unit line
// give a dash from 0 to 0.5, a gap to 0.75, then a dash from 0.75 to 1.
void Simplifier::dashed(const Entity& e, const std::vector<Vec3>& points, bool closed)
{
    const Linetype* lt = db_.findLinetype(look_->linetype);
    double total = 0;
    if (lt)
        for (const LinetypeElement& el : lt->elements)
            total += std::abs(el.length);
    const double scale = std::abs(db_.header.ltScale * e.linetypeScale);
    // Anything with no usable pattern is drawn solid: an unknown linetype, no elements, a zero or
    // NaN pattern length, or fewer than two points. The positive total also keeps the walk below
    // from looping forever on patterns that are all zero.
    if (!lt || lt->elements.empty() || !(total * scale > 0) || points.size() < 2) {
        sink_.polyline(*look_, points, closed);
        return;
    }
    std::vector<Vec3> path = points;
    // A closed path gets its first point appended, so the closing segment is dashed as well.
    if (closed)
        path.push_back(points.front());
    double pathLength = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        pathLength += length(path[i] - path[i - 1]);
    // A pattern far finer than the line would give millions of dashes: draw the line solid.
    if (pathLength / (total * scale) > 100000) {
        sink_.polyline(*look_, points, closed);
        return;
    }
    std::size_t element = 0;
    double left = std::abs(lt->elements[0].length) * scale;  // what remains of the current element
    std::vector<Vec3> dash;
    // Zero-length elements count as drawn, which is what makes them dots.
    auto isDrawn = [&](std::size_t k) { return lt->elements[k].length >= 0; };
    // Complex linetypes put a text or a shape at the start of some elements.
    auto decorate = [&](std::size_t k, Vec3 at, Vec3 direction) {
        const LinetypeElement& el = lt->elements[k];
        // Bit 2 places a text and bit 4 a shape. An element with neither is only a dash or gap.
        if (!(el.complexType & 6))
            return;
        const TextStyle* style = nullptr;
        // Finds the style by handle, and the last match wins. Handle 0 never matches, so the
        // renderer then gets a null style.
        for (const TextStyle& candidate : db_.textStyles)
            if (candidate.handle == el.styleHandle && el.styleHandle != 0)
                style = &candidate;
        std::vector<std::vector<Vec3>> strokes;
        double size = std::abs(el.scale) * scale;
        if (el.complexType & 2) {
            // Text is scaled by the style's fixed height when it has one, on top of the element's
            // own scale.
            if (style && style->fixedHeight > 0) size *= style->fixedHeight;
            if (options_.text) options_.text->layout(style, el.text, strokes);
        } else if (options_.text) {
            options_.text->shape(style, el.shapeNumber, strokes);
        }
        // Bit 1 makes the rotation absolute. Otherwise it is added to the direction of the path at
        // that point. The value is in radians and converted to degrees for rotationZ.
        const double angle = (el.complexType & 1) ? el.rotation : std::atan2(direction.y, direction.x) + el.rotation;
        const Matrix place = Matrix::translation(at) * Matrix::rotationZ(angle / kDegree);
        for (const auto& stroke : strokes) {
            std::vector<Vec3> pts;
            for (const Vec3& g : stroke)
                pts.push_back(place.apply({el.offsetX * scale + g.x * size, el.offsetY * scale + g.y * size, 0}));
            if (pts.size() >= 2) sink_.polyline(*look_, pts, false);
        }
    };
    // The first element's decoration sits at the start of the path, facing along the first
    // segment.
    decorate(element, path[0], path[1] - path[0]);
    if (isDrawn(element))
        dash.push_back(path[0]);
    for (std::size_t i = 1; i < path.size(); ++i) {
        Vec3 a = path[i - 1];
        const Vec3 b = path[i];
        double segment = length(b - a);
        while (segment > 0) {
            // The element lasts past the end of this segment, so the segment is used up and the
            // element carries over to the next one.
            if (left >= segment) {
                left -= segment;
                if (isDrawn(element))
                    dash.push_back(b);
                segment = 0;
                break;
            }
            // The element ends partway along the segment. The current dash is cut off there, the
            // next element starts from the cut, and the rest of the segment is handled by looping
            // again.
            const Vec3 cut = a + (b - a) * (left / segment);
            if (isDrawn(element)) {
                dash.push_back(cut);
                if (dash.size() == 1) dash.push_back(cut);  // a dot
                sink_.polyline(*look_, dash, false);
            }
            dash.clear();
            segment -= left;
            a = cut;
            // Elements cycle through the pattern, each starting with its full scaled length.
            element = (element + 1) % lt->elements.size();
            left = std::abs(lt->elements[element].length) * scale;
            decorate(element, a, b - a);
            if (isDrawn(element))
                dash.push_back(a);
        }
    }
    // Whatever dash is still open at the end of the path is drawn.
    if (dash.size() >= 2)
        sink_.polyline(*look_, dash, false);
}

void Simplifier::block(const Block& block, const Matrix& transform)
{
    // Skips a block that is already being drawn further up the stack, or one past maxBlockDepth.
    // open_ holds the blocks in progress and is popped afterwards, so sibling references to the
    // same block still draw.
    if (std::find(open_.begin(), open_.end(), &block) != open_.end() ||
        static_cast<int>(open_.size()) >= options_.maxBlockDepth)
        return;  // a block that refers to itself, or nesting beyond reason
    open_.push_back(&block);
    // Moving the block's base point to the origin first makes the base point land on the
    // reference's insertion point.
    const Matrix base = transform * Matrix::translation(block.basePoint * -1.0);
    for (const Entity& e : block.entities)
        entity(e, base);
    open_.pop_back();
}

Appearance Simplifier::resolve(const Entity& e) const
{
    // Only the innermost reference counts, since references_ is a stack pushed by inserts,
    // dimensions and attributes.
    const Appearance* reference = references_.empty() ? nullptr : &references_.back();
    Appearance look;
    look.entity = &e;
    // Layer "0" inside a reference takes the reference's layer. Everything else keeps its own.
    look.layer = reference && e.layer == "0" ? reference->layer : e.layer;
    const Layer* layer = db_.findLayer(look.layer);
    // A true colour keeps the index colour as a fallback, replaced by 7 when it is outside 1..255.
    if (e.trueColor >= 0) {
        look.color = e.color > 0 && e.color < 256 ? e.color : 7;
        look.trueColor = e.trueColor;
    } else if (e.color == 0) {
        if (reference) {
            look.color = reference->color;
            look.trueColor = reference->trueColor;
        }
    } else if (e.color == 256 || e.color < 0 || e.color > 256) {
        look.color = layer ? layer->color : 7;
        look.trueColor = layer ? layer->trueColor : -1;
    } else {
        look.color = e.color;
    }
    // Absolute value and clamping keep the result a drawable index. A layer colour of -3 ends up
    // as 3.
    look.color = std::clamp(std::abs(look.color), 1, 255);
    const std::string linetype = upperCase(e.linetype);
    // Linetype names are compared in upper case: BYLAYER or empty takes the layer's, BYBLOCK takes
    // the reference's, and CONTINUOUS is used when neither is available.
    if (linetype == "BYLAYER" || linetype.empty())
        look.linetype = layer ? layer->linetype : "CONTINUOUS";
    else if (linetype == "BYBLOCK")
        look.linetype = reference ? reference->linetype : "CONTINUOUS";
    else
        look.linetype = e.linetype;
    // -1 is ByLayer, -2 is ByBlock and -3 is the default line weight.
    if (e.lineWeight == -1)
        look.lineWeight = layer ? layer->lineWeight : -3;
    else if (e.lineWeight == -2)
        look.lineWeight = reference ? reference->lineWeight : -3;
    else
        look.lineWeight = e.lineWeight;
    // A layer or reference that itself holds -1 or -2 gives -3, so the chain of inherited values
    // stops here.
    if (look.lineWeight == -1 || look.lineWeight == -2)
        look.lineWeight = -3;  // a layer cannot refer on
    return look;
}

bool Simplifier::hidden(const Entity& e, const Appearance& look) const
{
    // An entity whose layer is not in the database is always shown.
    const Layer* layer = db_.findLayer(look.layer);
    if (!layer)
        return false;
    if (layer->frozen && options_.skipFrozenLayers)
        return true;
    // A reference on a layer switched off or not plotted still shows the parts of its block that
    // lie on other layers (those on layer 0 take its layer and go with it); a viewport still
    // shows model space, only its frame goes.
    if (e.kind == EntityKind::Insert || e.kind == EntityKind::Viewport)
        return false;
    return layerSwitchedOff(*layer);
}

// Layer DEFPOINTS, in any case, counts as non-plotting in the same way as a layer marked not
// plottable.
bool Simplifier::layerSwitchedOff(const Layer& layer) const
{
    if (layer.off && options_.skipOffLayers)
        return true;
    return options_.skipNonPlotLayers && (!layer.plottable || upperCase(layer.name) == "DEFPOINTS");
}

void Simplifier::referencedBlock(const Block& block, const Matrix& transform, const Appearance& reference)
{
    // Pushed around the block so that resolve() can see the reference's appearance while the
    // block's entities are drawn.
    references_.push_back(reference);
    this->block(block, transform);
    references_.pop_back();
}

// Draws one entity. Two matrices are in play: ocs = t × objectToWorld(extrusion) is used for
// entities stored in object coordinates (circle, arc, 2D polyline, text, hatch, solid), while t
// alone is used for those stored in world coordinates.
void Simplifier::entity(const Entity& e, const Matrix& t)
{
    // an invisible viewport hides its frame, not the view of model space through it
    if (e.invisible && e.kind != EntityKind::Viewport)
        return;
    const Appearance look = resolve(e);
    if (hidden(e, look))
        return;
    const Appearance* outer = look_;
    look_ = &look;
    // Puts the previous look_ back when the call ends, by any return from the visitor, so a
    // parent's look_ is valid again after nested entity() calls for attributes and graphics
    // primitives.
    struct Restore {
        const Appearance*& current;
        const Appearance* saved;
        ~Restore() { current = saved; }
    } restore{look_, outer};
    const Matrix ocs = t * Matrix::objectToWorld(e.extrusion);
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, LineData>) {
                curve(e, t, {d.start, d.end}, false);
            } else if constexpr (std::is_same_v<T, PointData>) {
                // A point becomes two equal points, a zero-length stroke. ClipSink treats such a
                // stroke as a dot.
                curve(e, t, {d.position, d.position}, false);
            } else if constexpr (std::is_same_v<T, CircleData>) {
                if (!(d.radius > 0))
                    return;  // a circle without radius draws nothing
                // The extremes are taken in world space (ocs), so the points' box matches the
                // circle's box. The last sample repeats the first and is dropped, and the outline
                // is drawn closed instead.
                std::vector<Vec3> pts = conicPoints(d.center, {d.radius, 0, 0}, {0, d.radius, 0}, 0, 2 * kPi,
                                                    segmentsFor(d.radius, 2 * kPi), ocs);
                pts.pop_back();
                curve(e, ocs, std::move(pts), true);
            } else if constexpr (std::is_same_v<T, ArcData>) {
                if (!(d.radius > 0))
                    return;
                double start = d.startAngle * kDegree, end = d.endAngle * kDegree;
                // Angles are in degrees and run counterclockwise. Equal start and end draw a full
                // circle.
                normaliseSweep(start, end);
                curve(e, ocs, conicPoints(d.center, {d.radius, 0, 0}, {0, d.radius, 0}, start, end, segmentsFor(d.radius, end - start), ocs), false);
            } else if constexpr (std::is_same_v<T, EllipseData>) {
                // The minor axis is the normal crossed with the major axis, times the ratio, all
                // in world coordinates, which is why t is used here rather than ocs.
                const Vec3 minor = cross(normalized(e.extrusion), d.majorAxis) * d.ratio;
                double start = d.startParam, end = d.endParam;
                normaliseSweep(start, end);
                const bool full = std::abs(end - start - 2 * kPi) < 1e-9;
                // the flattest part of an ellipse has the radius of curvature b²/a
                const double a = length(d.majorAxis), b = std::abs(d.ratio) * a;
                // The chord count is taken for the smaller of a and b²/a. With a = 10 and ratio
                // 0.5, b = 5 and b²/a = 2.5, so the chords are chosen as for a radius of 2.5.
                const int n = segmentsFor(a > 0 ? std::min(a, b * b / a) : 0, end - start);
                std::vector<Vec3> pts = conicPoints(d.center, d.majorAxis, minor, start, end, n, t);
                if (full) pts.pop_back();
                curve(e, t, std::move(pts), full);
            } else if constexpr (std::is_same_v<T, PolylineData>) {
                using Shape = PolylineData::Shape;
                if (d.shape == Shape::Mesh) {
                    const int m = d.meshM, n = d.meshN;
                    // Vertices are stored row by row (i·n + j). A mesh with fewer than m·n
                    // vertices draws nothing.
                    if (m <= 0 || n <= 0 || static_cast<std::size_t>(m) * static_cast<std::size_t>(n) > d.vertices.size())
                        return;
                    auto at = [&](int i, int j) { return d.vertices[static_cast<std::size_t>(i * n + j)].position; };
                    for (int i = 0; i < m; ++i) {
                        std::vector<Vec3> row;
                        for (int j = 0; j < n; ++j) row.push_back(at(i, j));
                        // Each row of n points closes according to meshClosedN, and each column of
                        // m points according to closed.
                        curve(e, t, row, d.meshClosedN);
                    }
                    for (int j = 0; j < n; ++j) {
                        std::vector<Vec3> column;
                        for (int i = 0; i < m; ++i) column.push_back(at(i, j));
                        curve(e, t, column, d.closed);
                    }
                } else if (d.shape == Shape::PolyfaceMesh) {
                    for (const auto& face : d.faces) {
                        std::vector<Vec3> pts;
                        for (int index : face) {
                            // Face indices count from 1, and a negative sign only marks an edge,
                            // so the absolute value is used. Indices out of range are skipped.
                            const int k = std::abs(index);
                            if (k >= 1 && static_cast<std::size_t>(k) <= d.vertices.size())
                                pts.push_back(d.vertices[static_cast<std::size_t>(k - 1)].position);
                        }
                        if (pts.size() >= 2) curve(e, t, pts, true);
                    }
                } else if (d.shape == Shape::Polyline3d) {
                    std::vector<Vec3> pts;
                    for (const PolylineVertex& v : d.vertices) pts.push_back(v.position);
                    curve(e, t, std::move(pts), d.closed);
                } else {
                    std::vector<Vec3> pts;
                    bulgePolyline(pts, d.vertices, d.closed);
                    // Bulges are flattened in the plane. Every point then takes the polyline's
                    // elevation before the OCS places it.
                    for (Vec3& p : pts) p.z = d.elevation;
                    const bool wide = std::any_of(d.vertices.begin(), d.vertices.end(),
                                                  [](const PolylineVertex& v) { return v.startWidth > 0 || v.endWidth > 0; });
                    if (!wide) {
                        curve(e, ocs, std::move(pts), d.closed);
                        return;
                    }
                    // Wide segments become filled quadrilaterals, one per chord of an arc
                    // segment, the width growing evenly from start to end.
                    const std::size_t count = d.vertices.size();
                    // An open polyline has count-1 segments and a closed one has count, the last
                    // going back to vertex 0.
                    for (std::size_t i = 0; i + (d.closed ? 0 : 1) < count; ++i) {
                        const PolylineVertex& v = d.vertices[i];
                        std::vector<Vec3> path;
                        // With two vertices bulgePolyline already ends at the next vertex, so the
                        // copy added next is removed by the check after it. If both vertices
                        // coincide, one point is left and the segment is skipped.
                        bulgePolyline(path, {v, d.vertices[(i + 1) % count]}, false);
                        path.push_back(d.vertices[(i + 1) % count].position);
                        if (path.size() >= 2 && path[path.size() - 2].x == path.back().x && path[path.size() - 2].y == path.back().y)
                            path.pop_back();
                        if (path.size() < 2)
                            continue;
                        for (std::size_t k = 0; k + 1 < path.size(); ++k) {
                            const Vec3 a = path[k], b = path[k + 1];
                            // Width grows evenly by chord index. A straight segment going from
                            // width 0 to width 2 becomes a single quad running from a point to a
                            // 2-unit edge.
                            const double f0 = static_cast<double>(k) / static_cast<double>(path.size() - 1);
                            const double f1 = static_cast<double>(k + 1) / static_cast<double>(path.size() - 1);
                            const double w0 = v.startWidth + (v.endWidth - v.startWidth) * f0;
                            const double w1 = v.startWidth + (v.endWidth - v.startWidth) * f1;
                            const Vec3 dir = normalized(Vec3{b.x - a.x, b.y - a.y, 0});
                            // The left-hand normal of each chord. Each chord's quad spans half the
                            // width on either side, at each end.
                            const Vec3 normal{-dir.y, dir.x, 0};
                            std::vector<Vec3> quad{a + normal * (w0 / 2), b + normal * (w1 / 2), b - normal * (w1 / 2),
                                                   a - normal * (w0 / 2)};
                            for (Vec3& p : quad) p = ocs.apply({p.x, p.y, d.elevation});
                            sink_.polygon(*look_, {quad});
                        }
                    }
                }
            } else if constexpr (std::is_same_v<T, SplineData>) {
                // Sixteen samples per control point, kept within 16..4096.
                const int segments = std::clamp(static_cast<int>(d.controlPoints.size()) * 16, 16, 4096);
                // The spline is drawn closed only when flag bit 1 is set and it has no control
                // points, so that its fit points are the outline.
                curve(e, t, splinePoints(d, segments), (d.flags & 1) != 0 && d.controlPoints.empty());
            } else if constexpr (std::is_same_v<T, TextData>) {
                if (e.kind == EntityKind::AttDef)
                    return;  // attribute definitions show in a block reference only as attributes
                if (d.attributeFlags & 1)
                    return;  // invisible attribute
                text(ocs, d);
            } else if constexpr (std::is_same_v<T, MTextData>) {
                mtext(e, t, d);
            } else if constexpr (std::is_same_v<T, InsertData>) {
                insert(e, t, d);
            } else if constexpr (std::is_same_v<T, DimensionData>) {
                // the dimension's picture is drawn as a reference of the dimension's appearance
                if (const Block* b = db_.findBlock(d.blockName))
                    referencedBlock(*b, t, look);
            } else if constexpr (std::is_same_v<T, LeaderData>) {
                if (d.vertices.size() < 2)
                    return;
                curve(e, t, d.vertices, false);
                // the closed filled arrow of the drawing's dimension settings at the first point
                const double size = std::abs(db_.header.dimArrowSize * (db_.header.dimScale > 0 ? db_.header.dimScale : 1));
                const Vec3 tip = d.vertices[0];
                const Vec3 back = d.vertices[1] - tip;
                const double run = std::hypot(back.x, back.y);
                if (!d.arrowhead || !(size > 0) || !(run > size))
                    return;  // no room for an arrow on a leader shorter than it
                const Vec3 along = back * (1.0 / run), side{-along.y, along.x, 0};
                // A filled triangle whose tip is on the first vertex and whose base lies `size`
                // back along the first leg, size/3 wide. A size of 3 puts the base corners 0.5 to
                // either side.
                std::vector<Vec3> arrow{tip, tip + along * size + side * (size / 6), tip + along * size - side * (size / 6)};
                for (Vec3& p : arrow) p = t.apply(p);
                sink_.polygon(*look_, {arrow});
            } else if constexpr (std::is_same_v<T, HatchData>) {
                hatch(ocs, d);
            } else if constexpr (std::is_same_v<T, QuadData>) {
                // A 3D face is an outline of its four corners in world coordinates. The other
                // quads are filled in object coordinates.
                if (e.kind == EntityKind::Face3d) {
                    std::vector<Vec3> pts(d.corners.begin(), d.corners.end());
                    curve(e, t, pts, true);
                } else {
                    // SOLID and TRACE store their outline in the order 1, 2, 4, 3.
                    std::vector<Vec3> ring{d.corners[0], d.corners[1], d.corners[3], d.corners[2]};
                    // When the third and fourth corners meet in x and y, the ring is a triangle.
                    if (d.corners[2].x == d.corners[3].x && d.corners[2].y == d.corners[3].y) ring.pop_back();
                    for (Vec3& p : ring) p = ocs.apply(p);
                    sink_.polygon(*look_, {ring});
                }
            } else if constexpr (std::is_same_v<T, ViewportData>) {
                if (d.id == 1 || d.status == 0)
                    return;  // the paper sheet itself, or a viewport switched off
                // The contents are drawn before the frame check, so an invisible viewport, or one
                // on a layer that is off, still shows model space.
                if (options_.drawViewportContents)
                    viewportContents(e, d, t);
                const Layer* layer = db_.findLayer(look.layer);
                if (e.invisible || (layer && layerSwitchedOff(*layer)))
                    return;
                const Vec3 c = d.center;
                // The frame is the rectangle of width × height around the centre, at z = 0.
                curve(e, t, {{c.x - d.width / 2, c.y - d.height / 2, 0}, {c.x + d.width / 2, c.y - d.height / 2, 0},
                             {c.x + d.width / 2, c.y + d.height / 2, 0}, {c.x - d.width / 2, c.y + d.height / 2, 0}}, true);
            } else if constexpr (std::is_same_v<T, ImageData>) {
                // The image's full extent: the per-pixel u and v vectors times the pixel counts.
                const Vec3 u = d.uVector * d.pixelsU, v = d.vVector * d.pixelsV;
                const Vec3 o = d.insertion;
                // Images, and wipeouts without a usable boundary, are drawn as their outline
                // parallelogram.
                if (e.typeName != "WIPEOUT" || d.clipBoundary.size() < 2) {
                    curve(e, t, {o, o + u, o + u + v, o + v}, true);
                    return;
                }
                // A wipeout covers its area with the background where the output can paint it, and
                // shows its frame: its boundary, in pixels from the top left corner of its image
                // (two points: the corners of a rectangle).
                auto toWorld = [&](double px, double py) {
                    // Boundary pixels count from the top-left corner, and +0.5 moves to pixel
                    // centres. With pixelsV = 100, row 0 lies 99.5 v-vectors up from the insertion
                    // point.
                    return o + d.uVector * (px + 0.5) + d.vVector * (d.pixelsV - (py + 0.5));
                };
                std::vector<Vec3> frame;
                const std::vector<Vec3>& b = d.clipBoundary;
                if (b.size() == 2) {
                    for (const auto& [px, py] : {std::pair{b[0].x, b[0].y}, {b[1].x, b[0].y}, {b[1].x, b[1].y}, {b[0].x, b[1].y}})
                        frame.push_back(toWorld(px, py));
                } else {
                    for (const Vec3& p : b)
                        frame.push_back(toWorld(p.x, p.y));
                }
                // The background cover goes out before the frame, so the frame is drawn on top of
                // it.
                if (options_.wipeoutsCover && frame.size() >= 3) {
                    Appearance cover = look;
                    cover.background = true;
                    std::vector<Vec3> area;
                    for (const Vec3& p : frame)
                        area.push_back(t.apply(p));
                    sink_.polygon(cover, {area});
                }
                curve(e, t, std::move(frame), true);
            } else if constexpr (std::is_same_v<T, RayData>) {
                // infinite lines have no extent and are not drawn by plotting
            } else if constexpr (std::is_same_v<T, GraphicsData>) {
                // Each primitive resolves its own appearance under the same transform.
                for (const Entity& primitive : d.primitives)
                    entity(primitive, t);
            }
        },
        e.data);
}

void Simplifier::insert(const Entity& e, const Matrix& t, const InsertData& d)
{
    // Skips a reference tied to a different viewport than the one being drawn through. A value of
    // 0 on either side means no restriction.
    if (d.onlyInViewport != 0 && options_.throughViewport != 0 && d.onlyInViewport != options_.throughViewport)
        return;  // a sheet view of another viewport
    const Matrix ocs = t * Matrix::objectToWorld(e.extrusion);
    const Block* b = db_.findBlock(d.blockName);
    if (b) {
        const int columns = std::max(1, d.columns), rows = std::max(1, d.rows);
        auto place = [&](int column, int row) {
            // Read from the right: scale the block, move it to its array cell, rotate, move to the
            // insertion point, then into the OCS. The spacing is therefore rotated but not scaled.
            // At 90° a column spacing of 10 puts column 1 at insertion + (0, 10).
            const Matrix m = ocs * Matrix::translation(d.insertion) * Matrix::rotationZ(d.rotation) *
                             Matrix::translation({column * d.columnSpacing, row * d.rowSpacing, 0}) * Matrix::scaling(d.scale);
            referencedBlock(*b, m, *look_);
        };
        // No drawing holds a million copies in one array; more is a broken or hostile file.
        constexpr long long kMostInstances = 1000000;
        // Only the four corner copies are drawn when measuring extents, since the box of a grid of
        // shifted copies is the box of its corners, or when the array exceeds the limit. With one
        // row or one column the corners repeat.
        if (options_.cornerInstancesOnly || static_cast<long long>(rows) * columns > kMostInstances) {
            for (int row : {0, rows - 1})
                for (int column : {0, columns - 1})
                    place(column, row);
        } else {
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    place(column, row);
        }
    }
    // Attributes carry their own placement in the space of the reference, and are drawn as
    // parts of it (ByBlock and layer 0 take the reference's).
    references_.push_back(*look_);
    for (const Entity& attribute : d.attributes)
        entity(attribute, t);
    references_.pop_back();
}

namespace {
// Where a single-line text sits in its object coordinates: the start of its baseline, its
// direction, and its height and width factor after "aligned" and "fit".
struct TextPlacement {
    Vec3 reference;
    double x0 = 0, y0 = 0;  // baseline start relative to the reference, before rotation
    double rotation = 0, height = 1, widthFactor = 1;
};

// Height comes from the text, then from the style's fixed height, then from the header's default.
// advance is in units of height, so the width is advance × height × widthFactor.
TextPlacement placeText(const Database& db, const TextData& d, double advance)
{
    const TextStyle* style = db.findTextStyle(d.style);
    TextPlacement p;
    p.height = d.height > 0 ? d.height : (style && style->fixedHeight > 0 ? style->fixedHeight : db.header.textSize);
    p.widthFactor = d.widthFactor > 0 ? d.widthFactor : 1;
    p.rotation = d.rotation;
    p.reference = d.insertion;
    const double width = advance * p.height * p.widthFactor;
    const Vec3 along = d.alignment - d.insertion;
    const double span = std::hypot(along.x, along.y);
    // Aligned (3) and fit (5) need an alignment point apart from the insertion and some text.
    // Aligned with advance 4, width factor 1 and span 20 gives height 5. Fit with height 2 gives
    // width factor 20 / (4·2) = 2.5.
    if ((d.hAlign == 3 || d.hAlign == 5) && d.hasAlignment && span > 0 && advance > 0) {
        // aligned: the height follows the width; fit: the width stretches, the height stays
        p.rotation = std::atan2(along.y, along.x) / kDegree;
        if (d.hAlign == 3) p.height = span / (advance * p.widthFactor);
        else p.widthFactor = span / (advance * p.height);
    } else if (d.hAlign != 0 || d.vAlign != 0) {
        // Any other alignment hangs from the alignment point when there is one. Centre and middle
        // (1, 4) shift left by half the width and right (2) by the whole width.
        if (d.hasAlignment) p.reference = d.alignment;
        if (d.hAlign == 1 || d.hAlign == 4) p.x0 = -width / 2;
        else if (d.hAlign == 2) p.x0 = -width;
        // Middle (4) centres the height on the reference point. vAlign 1 puts the baseline a third
        // of the height above it, 2 puts it half the height below, and 3 the full height below.
        if (d.hAlign == 4) p.y0 = -p.height / 2;
        else if (d.vAlign == 1) p.y0 = p.height / 3;
        else if (d.vAlign == 2) p.y0 = -p.height / 2;
        else if (d.vAlign == 3) p.y0 = -p.height;
    }
    return p;
}

double advanceOf(TextRenderer* renderer, const TextStyle* style, const std::string& value,
                 std::vector<std::vector<Vec3>>& strokes)
{
    if (renderer)
        return renderer->layout(style, value, strokes);
    // Without fonts a text is the box it occupies, at an average character width.
    const double advance = 0.8 * static_cast<double>(utf8Length(value));
    strokes.push_back({{0, 0, 0}, {advance, 0, 0}, {advance, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    return advance;
}
}  // namespace

// A glyph point (gx, gy) maps to x = x0 + gx·h·wf + gy·h·tan(oblique) and y = y0 + gy·h. With an
// oblique angle of 15° and h = 2, the top of a capital leans about 0.54 to the right.
void Simplifier::text(const Matrix& ocs, const TextData& d)
{
    const std::string value = plainText(d.value);
    std::vector<std::vector<Vec3>> strokes;
    const double advance = advanceOf(options_.text, db_.findTextStyle(d.style), value, strokes);
    const TextPlacement p = placeText(db_, d, advance);
    const double oblique = std::tan(d.obliqueAngle * kDegree);
    // Generation bit 2 mirrors x and bit 4 mirrors y. Both mirrors are applied after the alignment
    // offset, so they flip about the reference point.
    const bool backwards = (d.generation & 2) != 0, upsideDown = (d.generation & 4) != 0;
    const Matrix place = ocs * Matrix::translation(p.reference) * Matrix::rotationZ(p.rotation);
    for (auto& stroke : strokes) {
        std::vector<Vec3> pts;
        for (const Vec3& g : stroke) {
            double x = p.x0 + g.x * p.height * p.widthFactor + g.y * p.height * oblique;
            double y = p.y0 + g.y * p.height;
            if (backwards) x = -x;
            if (upsideDown) y = -y;
            pts.push_back(place.apply({x, y, 0}));
        }
        if (!pts.empty()) sink_.polyline(*look_, pts, false);
    }
}

// Rewrites the insertion point of every centred, right-aligned or middle single-line text in every
// block to its baseline start, worked out from the alignment point with the same layout as drawing
// uses. Aligned and fit texts, left-aligned ones and those without an alignment point are left
// alone.
void recalculateTextAlignment(Database& db, TextRenderer* renderer)
{
    for (auto& [key, block] : db.blocks) {
        for (Entity& e : block.entities) {
            auto* d = std::get_if<TextData>(&e.data);
            if (!d || e.kind != EntityKind::Text || !d->hasAlignment || (d->hAlign == 0 && d->vAlign == 0) ||
                d->hAlign == 3 || d->hAlign == 5)
                continue;  // left-aligned texts start at their own point; aligned and fitted keep both
            std::vector<std::vector<Vec3>> strokes;
            const double advance = advanceOf(renderer, db.findTextStyle(d->style), plainText(d->value), strokes);
            const TextPlacement p = placeText(db, *d, advance);
            // The baseline start (x0, y0) is rotated and moved to the reference point, in the
            // text's object coordinates.
            d->insertion = (Matrix::translation(p.reference) * Matrix::rotationZ(p.rotation)).apply({p.x0, p.y0, 0});
        }
    }
}

void Simplifier::mtext(const Entity& e, const Matrix& t, const MTextData& d)
{
    const TextStyle* style = db_.findTextStyle(d.style);
    const double height = d.height > 0 ? d.height : db_.header.textSize;
    // Widths are in drawing units: advance times height.
    auto widthOf = [&](const std::string& text) {
        std::vector<std::vector<Vec3>> scratch;
        return (options_.text ? options_.text->layout(style, text, scratch) : 0.8 * static_cast<double>(utf8Length(text))) * height;
    };
    // Paragraphs wrap at word boundaries to the reference width, when the text has one.
    std::vector<std::string> lines;
    for (const std::string& paragraph : mtextLines(d.value)) {
        // A paragraph stays whole when there is no reference width, when it is longer than 4000
        // bytes, or when it fits.
        if (!(d.referenceWidth > 0) || paragraph.size() > 4000 || widthOf(paragraph) <= d.referenceWidth) {
            lines.push_back(paragraph);
            continue;
        }
        std::string current;
        std::size_t start = 0;
        while (start <= paragraph.size()) {
            const std::size_t space = paragraph.find(' ', start);
            const std::string word = paragraph.substr(start, space == std::string::npos ? std::string::npos : space - start);
            const std::string candidate = current.empty() ? word : current + " " + word;
            // Greedy wrapping by words: a word is added while the line still fits, otherwise it
            // starts a new line. A word wider than the reference width still gets a line to
            // itself.
            if (!current.empty() && widthOf(candidate) > d.referenceWidth) {
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            if (space == std::string::npos)
                break;
            start = space + 1;
        }
        lines.push_back(current);
    }
    const double spacing = height * 5.0 / 3.0 * (d.lineSpacing > 0 ? d.lineSpacing : 1);
    std::vector<std::vector<std::vector<Vec3>>> laid(lines.size());
    std::vector<double> widths(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (options_.text) {
            widths[i] = options_.text->layout(style, lines[i], laid[i]) * height;
        } else {
            widths[i] = 0.8 * static_cast<double>(utf8Length(lines[i])) * height;
            if (widths[i] > 0)
                laid[i].push_back({{0, 0, 0}, {widths[i] / height, 0, 0}, {widths[i] / height, 1, 0}, {0, 1, 0}, {0, 0, 0}});
        }
    }
    // lines is never empty, because mtextLines returns at least one line and each paragraph adds
    // at least one, so lines.size() - 1 cannot wrap around.
    const double total = height + spacing * static_cast<double>(lines.size() - 1);
    const int attachment = std::clamp(d.attachment, 1, 9);
    // Attachments 1–9 run left, centre, right across rows top, middle, bottom. For example, 5 is
    // column 1, row 1, so the block is centred both ways on the insertion point.
    const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
    const double top = row == 0 ? 0 : row == 1 ? total / 2 : total;
    const Vec3 dir = normalized(d.direction);
    // A zero direction normalises to +Z, so its rotation is atan2(0, 0) = 0.
    const double rotation = std::atan2(dir.y, dir.x) / kDegree;
    const Matrix place = t * Matrix::objectToWorld(e.extrusion) * Matrix::translation(d.insertion) * Matrix::rotationZ(rotation);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With height 3, two lines and attachment 1, total = 8, top = 0, and the baselines fall at
        // -3 and -8.
        const double baseline = top - height - spacing * static_cast<double>(i);
        const double x0 = column == 0 ? 0 : column == 1 ? -widths[i] / 2 : -widths[i];
        for (auto& stroke : laid[i]) {
            std::vector<Vec3> pts;
            for (const Vec3& g : stroke)
                pts.push_back(place.apply({x0 + g.x * height, baseline + g.y * height, 0}));
            if (!pts.empty()) sink_.polyline(*look_, pts, false);
        }
    }
}

void Simplifier::hatch(const Matrix& ocs, const HatchData& d)
{
    // localRings keep the boundary in object coordinates for the pattern maths, while rings hold
    // the same points placed at the elevation through ocs for output.
    std::vector<std::vector<Vec3>> rings, localRings;
    for (const HatchLoop& loop : d.loops) {
        std::vector<Vec3> ring;
        if (loop.isPolyline) {
            bulgePolyline(ring, loop.vertices, true);
        } else {
            for (const HatchEdge& edge : loop.edges) {
                std::vector<Vec3> pts;
                switch (edge.type) {
                case HatchEdge::Type::Line:
                    pts = {edge.start, edge.end};
                    break;
                case HatchEdge::Type::Arc:
                    if (edge.counterClockwise)
                        arcPoints(pts, edge.center, edge.radius, edge.startAngle, edge.endAngle, true);
                    else  // clockwise arcs store their angles mirrored
                        arcPoints(pts, edge.center, edge.radius, -edge.startAngle, -edge.endAngle, false);
                    break;
                case HatchEdge::Type::Ellipse: {
                    // The minor axis is the major axis turned a quarter turn counterclockwise in
                    // the plane, times the ratio.
                    const Vec3 minor{-edge.majorAxis.y * edge.ratio, edge.majorAxis.x * edge.ratio, 0};
                    double start = edge.startAngle * kDegree, end = edge.endAngle * kDegree;
                    if (!edge.counterClockwise) { start = -start; end = -end; }
                    normaliseSweep(start, end, edge.counterClockwise);
                    const int n = segmentsFor(length(edge.majorAxis), end - start);
                    for (int i = 0; i <= n; ++i) {
                        const double a = start + (end - start) * i / n;
                        pts.push_back(edge.center + edge.majorAxis * std::cos(a) + minor * std::sin(a));
                    }
                    break;
                }
                case HatchEdge::Type::Spline:
                    pts = splinePoints(edge.spline, std::clamp(static_cast<int>(edge.spline.controlPoints.size()) * 16, 16, 4096));
                    break;
                }
                // Where edges meet, a point equal in x and y to the previous one is dropped.
                for (const Vec3& p : pts)
                    if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y)
                        ring.push_back(p);
            }
        }
        // A loop that yields fewer than two points is left out of both the fill and the pattern.
        if (ring.size() < 2)
            continue;
        localRings.push_back(ring);
        for (Vec3& p : ring)
            p = ocs.apply({p.x, p.y, d.elevation});
        rings.push_back(std::move(ring));
    }
    if (rings.empty())
        return;
    if (d.solid) {
        // A solid fill sends all rings together as one polygon.
        sink_.polygon(*look_, rings);
        return;
    }
    for (const auto& ring : rings)
        sink_.polyline(*look_, ring, true);
    if (options_.cornerInstancesOnly)
        return;  // measuring: the pattern lies inside its boundary
    for (const HatchPatternLine& family : d.patternLines)
        patternLines(ocs, d.elevation, family, localRings);
}

// One family of pattern lines: parallel lines through base + k·offset, cut by the boundary with
// the even-odd rule, and broken into the family's dashes.
void Simplifier::patternLines(const Matrix& ocs, double elevation, const HatchPatternLine& family,
                              const std::vector<std::vector<Vec3>>& rings)
{
    // Each family's offset splits into spacing across the lines and shift along them. At 45° an
    // offset of (0, 1) gives a spacing and a shift of about 0.707 each.
    const double a = family.angle * kDegree;
    const Vec3 dir{std::cos(a), std::sin(a), 0}, normal{-std::sin(a), std::cos(a), 0};
    auto dot = [](Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y; };
    const double spacing = dot(family.offset, normal), shift = dot(family.offset, dir);
    // A spacing of zero or NaN would give infinitely many lines, so the family is skipped.
    if (!(std::abs(spacing) > 1e-9) || !std::isfinite(spacing))
        return;
    double low = 1e300, high = -1e300;
    for (const auto& ring : rings)
        for (const Vec3& p : ring) {
            low = std::min(low, dot(p, normal));
            high = std::max(high, dot(p, normal));
        }
    const double base = dot(family.base, normal);
    // Line k runs through base + k·offset. The boundary's extent across the lines gives the range
    // of k whose lines can reach it.
    double first = (low - base) / spacing, last = (high - base) / spacing;
    if (first > last) std::swap(first, last);
    constexpr double kMostLines = 20000;  // finer than this is a fill, not a pattern
    if (!(last - first < kMostLines))
        return;
    double period = 0;
    for (double dash : family.dashes) period += std::abs(dash);
    for (long long k = static_cast<long long>(std::ceil(first)); k <= static_cast<long long>(std::floor(last)); ++k) {
        const Vec3 origin = family.base + family.offset * static_cast<double>(k);
        // where the line crosses the boundary, as distances along it from its origin
        std::vector<double> cuts;
        for (const auto& ring : rings) {
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Vec3 p = ring[i], q = ring[(i + 1) % ring.size()];
                const double dp = dot(p - origin, normal), dq = dot(q - origin, normal);
                // A vertex exactly on the line counts as being on the non-negative side. A line
                // through a vertex where the boundary crosses it gets one cut, and one that only
                // touches a vertex gets none or two.
                if ((dp < 0) == (dq < 0))
                    continue;  // both on one side (a vertex on the line counts to one side only)
                const double t = dp / (dp - dq);
                cuts.push_back(dot(p + (q - p) * t - origin, dir));
            }
        }
        std::sort(cuts.begin(), cuts.end());
        // Sorted cuts taken in pairs mark the inside stretches, by the even-odd rule, so holes
        // stay empty.
        for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
            const double from = cuts[i], to = cuts[i + 1];
            auto emit = [&](double u0, double u1) {
                const Vec3 p0 = origin + dir * u0, p1 = origin + dir * u1;
                sink_.polyline(*look_, {ocs.apply({p0.x, p0.y, elevation}), ocs.apply({p1.x, p1.y, elevation})}, false);
            };
            // Without dashes, with a zero period, or when there would be too many dashes, the
            // stretch is drawn solid.
            if (family.dashes.empty() || !(period > 0) || (to - from) / period > 100000) {
                emit(from, to);
                continue;
            }
            // the dash sequence starts at the line's origin, moved along by k shifts
            const double start = static_cast<double>(k) * shift;
            // Moves back to the last start of the pattern at or before `from`. With from = 7.3,
            // start 0 and period 2, fmod gives 1.3, so u = 6.0. For from = -0.5, fmod gives -0.5
            // and u = 0, which the next line moves back to -2.
            double u = from - std::fmod(from - start, period);
            if (u > from) u -= period;
            for (std::size_t n = 0; u < to; n = (n + 1) % family.dashes.size()) {
                const double dash = family.dashes[n];
                const double end = u + std::abs(dash);
                // Negative dashes are gaps. A zero dash draws a dot as a zero-length segment.
                // Dashes are cut off at both ends of the stretch.
                if (dash >= 0 && end >= from) {
                    const double u0 = std::max(u, from), u1 = std::min(end, to);
                    if (u1 >= u0) emit(u0, dash == 0 ? u0 : u1);
                }
                u = end;
                if (family.dashes.size() == 1 && dash == 0)
                    break;
            }
        }
    }
}

// ---- viewports ---------------------------------------------------------------------------------

Matrix viewportTransform(const ViewportData& vp)
{
    // eye coordinates: x to the right, y up, looking along -direction at the target
    Vec3 z = normalized(vp.viewDirection);
    // Eye x is Z × view direction, which lies horizontal, or world x when looking straight down.
    // The rows x, y and view direction turn world coordinates into eye coordinates. For a plan
    // view this gives the identity, and looking up from below gives x = (-1,0,0) and y = (0,1,0).
    Vec3 x = std::abs(z.x) < 1e-12 && std::abs(z.y) < 1e-12 ? Vec3{1, 0, 0} : normalized(cross({0, 0, 1}, z));
    if (z.z < 0 && std::abs(z.x) < 1e-12 && std::abs(z.y) < 1e-12)
        x = {-1, 0, 0};  // looking up from below mirrors the plan
    const Vec3 y = cross(z, x);
    Matrix eye;
    const Vec3 rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        eye.m[i][0] = rows[i].x;
        eye.m[i][1] = rows[i].y;
        eye.m[i][2] = rows[i].z;
    }
    // The view target moves to the origin before the rotation.
    eye = eye * Matrix::translation(vp.viewTarget * -1.0);
    // Paper units per model unit. A 100-unit-high viewport showing 1000 model units gives 0.1.
    const double scale = vp.viewHeight > 0 ? vp.height / vp.viewHeight : 1;
    Matrix flatten = Matrix::scaling({scale, scale, 0});
    // Read from the right: eye coordinates, view centre to the origin, scale while dropping depth,
    // twist, then out to the viewport's centre on the paper.
    return Matrix::translation(vp.center) * Matrix::rotationZ(vp.twist) * flatten *
           Matrix::translation({-vp.viewCenter.x, -vp.viewCenter.y, 0}) * eye;
}

namespace {
// Passes on what lies inside a rectangle (paper coordinates), leaving out the layers frozen in
// the viewport.
class ClipSink final : public GeometrySink {
public:
    ClipSink(GeometrySink& target, double x0, double y0, double x1, double y1, std::vector<std::string> hidden)
        : target_(target), x0_(x0), y0_(y0), x1_(x1), y1_(y1), hidden_(std::move(hidden)) {}

    void polyline(const Appearance& e, const std::vector<Vec3>& points, bool closed) override
    {
        // Layer names in hidden_ are stored in upper case, and the layer is upper-cased before it
        // is looked up.
        if (isHidden(e))
            return;
        std::vector<Vec3> run;
        const std::size_t n = points.size();
        // A closed stroke also clips the segment from its last point back to its first.
        const std::size_t segments = closed ? n : (n > 0 ? n - 1 : 0);
        // A single point, or two points equal in x and y, is a dot. It is passed on only when it
        // lies inside the rectangle.
        if (n == 1 || (n == 2 && points[0].x == points[1].x && points[0].y == points[1].y)) {
            if (inside(points[0])) target_.polyline(e, points, false);
            return;
        }
        for (std::size_t i = 0; i < segments; ++i) {
            Vec3 a = points[i], b = points[(i + 1) % n];
            if (!clip(a, b)) {
                flush(e, run);
                continue;
            }
            // Clipped segments that still join up form one run. A segment that comes back in at a
            // new point starts a new run, so parts outside are never bridged.
            if (!run.empty() && (run.back().x != a.x || run.back().y != a.y))
                flush(e, run);
            if (run.empty()) run.push_back(a);
            run.push_back(b);
        }
        flush(e, run);
    }

    void polygon(const Appearance& e, const std::vector<std::vector<Vec3>>& rings) override
    {
        if (isHidden(e))
            return;
        std::vector<std::vector<Vec3>> clipped;
        for (const auto& ring : rings) {
            std::vector<Vec3> r = ring;
            // Sutherland–Hodgman against the four sides
            for (int side = 0; side < 4 && !r.empty(); ++side) {
                std::vector<Vec3> out;
                for (std::size_t i = 0; i < r.size(); ++i) {
                    const Vec3 a = r[i], b = r[(i + 1) % r.size()];
                    const bool ina = keeps(side, a), inb = keeps(side, b);
                    if (ina) out.push_back(a);
                    if (ina != inb) out.push_back(cut(side, a, b));
                }
                r = std::move(out);
            }
            if (r.size() >= 3) clipped.push_back(std::move(r));
        }
        if (!clipped.empty()) target_.polygon(e, clipped);
    }

private:
    bool isHidden(const Appearance& e) const { return std::find(hidden_.begin(), hidden_.end(), upperCase(e.layer)) != hidden_.end(); }
    bool inside(Vec3 p) const { return p.x >= x0_ && p.x <= x1_ && p.y >= y0_ && p.y <= y1_; }
    bool keeps(int side, Vec3 p) const
    {
        return side == 0 ? p.x >= x0_ : side == 1 ? p.x <= x1_ : side == 2 ? p.y >= y0_ : p.y <= y1_;
    }
    Vec3 cut(int side, Vec3 a, Vec3 b) const
    {
        const double edge = side == 0 ? x0_ : side == 1 ? x1_ : side == 2 ? y0_ : y1_;
        // cut is only reached when the two points lie on opposite sides of this edge, so the
        // divisor is never zero.
        const double t = side < 2 ? (edge - a.x) / (b.x - a.x) : (edge - a.y) / (b.y - a.y);
        return a + (b - a) * t;
    }
    // Liang–Barsky: shortens the segment to the rectangle; false when nothing is left.
    bool clip(Vec3& a, Vec3& b) const
    {
        double t0 = 0, t1 = 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        // For each side, p is the rate at which the segment moves outward and q is the room left.
        // Segment (-5,0)–(5,0) in [0,10]×[-1,1] gives t0 = 0.5 from the left side and t1 = 1,
        // leaving (0,0)–(5,0).
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - x0_, x1_ - a.x, a.y - y0_, y1_ - a.y};
        for (int i = 0; i < 4; ++i) {
            // A segment parallel to a side lies wholly inside or wholly outside it.
            if (p[i] == 0) {
                if (q[i] < 0) return false;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, r);
            else t1 = std::min(t1, r);
            if (t0 > t1) return false;
        }
        const Vec3 start = a + (b - a) * t0, end = a + (b - a) * t1;
        a = start;
        b = end;
        return true;
    }
    void flush(const Appearance& e, std::vector<Vec3>& run)
    {
        // A run of fewer than two points draws nothing.
        if (run.size() >= 2) target_.polyline(e, run, false);
        run.clear();
    }

    GeometrySink& target_;
    double x0_, y0_, x1_, y1_;
    std::vector<std::string> hidden_;
};
}  // namespace

void Simplifier::viewportContents(const Entity& e, const ViewportData& vp, const Matrix& t)
{
    const Block* model = db_.findBlock(Database::kModelSpace);
    // Nothing is drawn without a model space block or with a zero or negative size or view height,
    // and the positive view height also keeps the scale below finite.
    if (!model || !(vp.width > 0) || !(vp.height > 0) || !(vp.viewHeight > 0))
        return;
    std::vector<std::string> hidden;
    for (Handle handle : vp.frozenLayers)
        for (const Layer& layer : db_.layers)
            if (layer.handle == handle && handle != 0)
                hidden.push_back(upperCase(layer.name));
    // the frame in the coordinates the caller works in (paper space placed by t)
    const Vec3 lo = t.apply({vp.center.x - vp.width / 2, vp.center.y - vp.height / 2, 0});
    const Vec3 hi = t.apply({vp.center.x + vp.width / 2, vp.center.y + vp.height / 2, 0});
    // The clip rectangle is the axis-aligned box of the frame's corners after t, so a mirroring t
    // still gives a valid rectangle.
    ClipSink clip(sink_, std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y), hidden);
    SimplifyOptions inner = options_;
    // The inner pass does not go into nested viewport contents, and throughViewport filters out
    // references tied to other viewports.
    inner.drawViewportContents = false;
    inner.throughViewport = e.handle;
    // curves are flattened in model units: keep the gaps the same on paper
    const double scale = vp.height / vp.viewHeight;
    if (inner.relativeTolerance <= 0 && scale > 0)
        inner.chordTolerance = options_.chordTolerance / scale;
    Simplifier through(db_, clip, inner);
    through.block(*model, t * viewportTransform(vp));
}

// ---- extents -----------------------------------------------------------------------------------

namespace {
// Collects the box of everything drawn, ignoring appearance.
class BoxSink final : public GeometrySink {
public:
    Box box;
    void polyline(const Appearance&, const std::vector<Vec3>& points, bool) override
    {
        for (const Vec3& p : points)
            box.add(p);
    }
    void polygon(const Appearance&, const std::vector<std::vector<Vec3>>& rings) override
    {
        for (const auto& ring : rings)
            for (const Vec3& p : ring)
                box.add(p);
    }
};
}  // namespace

Box blockExtents(const Database& db, const Block& block, const Matrix& transform, TextRenderer* text)
{
    BoxSink sink;
    SimplifyOptions options;
    // A relative tolerance sets the chord count from angle alone, so the measured extents do not
    // depend on the drawing's units.
    options.relativeTolerance = 1e-5;
    options.text = text;
    // Measuring draws only corner copies of arrays and stops hatches before their patterns, both
    // of which stay inside the box anyway.
    options.cornerInstancesOnly = true;
    options.drawViewportContents = false;  // what a viewport shows lies inside its frame
    Simplifier simplifier(db, sink, options);
    simplifier.block(block, transform);
    return sink.box;
}

Box layoutExtents(const Database& db, const Layout& layout, TextRenderer* text)
{
    const Block* block = db.findBlock(layout.blockName);
    // A layout whose block is not found gets a default Box. Otherwise the block is measured with a
    // default Matrix.
    return block ? blockExtents(db, *block, {}, text) : Box{};
}

}  // namespace plotrend::db
