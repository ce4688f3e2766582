// Every sample drawing is read, and where the same drawing was also saved as DXF the two are
// compared: layers, entity counts by kind, extents, layouts with their paper, and the geometry of
// lines and circles. The DXF side is read here with a deliberately small parser of its own so the
// check does not depend on the reader under test.
#include "plotrend/dwg/DwgFile.h"
#include "support/Codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace plotrend::dwg;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = DWG_SAMPLES_DIR;

struct DxfLayer {
    int flags = 0;
    int color = 7;
};

struct DxfLayout {
    double margins[4] = {0, 0, 0, 0};
    double paperWidth = 0, paperHeight = 0;
};

struct DxfDrawing {
    std::map<std::string, double> header;  // "$EXTMIN.10" -> value
    std::map<std::string, DxfLayer> layers;
    std::map<std::string, int> entityCounts;
    std::vector<std::array<double, 6>> lines;
    std::vector<std::array<double, 4>> circles;  // centre and radius
    std::map<std::string, DxfLayout> layouts;
    std::vector<std::array<double, 3>> inserts;  // insertion points of INSERT
    std::vector<int> lwVertexCounts;
    std::vector<std::string> texts;              // TEXT values
    // Further kinds, each as the sorted list of a few of its values (numbers printed to 1e-6).
    std::map<std::string, std::vector<std::string>> signatures;
};

bool isUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// Texts compared as UTF-8 with the "\U+XXXX" escapes (written by DXF files and kept inside some
// MTEXT strings) turned into their characters; 8-bit texts are Windows-1252 in these samples.
std::string normalizedText(const std::string& raw, bool utf8)
{
    std::string text = utf8 || isUtf8(raw) ? raw : ferolin::cp1252ToUtf8(raw);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size()) {
            std::u16string unit(1, static_cast<char16_t>(std::stoul(text.substr(i + 3, 4), nullptr, 16)));
            out += utf16ToUtf8(unit);
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A few values of an entity, in a fixed order, as one text; numbers rounded so both readers agree.
std::string signature(const std::vector<double>& numbers, const std::string& text = {})
{
    std::ostringstream out;
    out.precision(6);
    out << std::fixed;
    for (double v : numbers) out << (std::fabs(v) < 5e-7 ? 0.0 : v) << ' ';
    out << text;
    return out.str();
}

DxfDrawing readDxf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b);
    };
    while (std::getline(in, code) && std::getline(in, value)) pairs.emplace_back(std::stoi(trim(code)), trim(value));

    DxfDrawing d;
    std::string section, variable, record, layoutName;
    DxfLayer layer;
    std::string layerName;
    DxfLayout layout;
    bool inLayoutPart = false;
    std::array<double, 6> geo{};
    std::map<int, std::vector<std::string>> codes;  // all group codes of the current record
    auto num = [&codes](int c, size_t i = 0) {
        auto it = codes.find(c);
        return it != codes.end() && i < it->second.size() ? std::stod(it->second[i]) : 0.0;
    };
    auto str = [&codes](int c) {
        auto it = codes.find(c);
        return it != codes.end() && !it->second.empty() ? it->second.front() : std::string();
    };
    auto finish = [&]() {
        if (section == "ENTITIES" || section == "BLOCKS") {
            if (record == "ARC")
                d.signatures["ARC"].push_back(signature({num(10), num(20), num(40), num(50), num(51)}));
            if (record == "ELLIPSE")
                d.signatures["ELLIPSE"].push_back(signature({num(10), num(20), num(11), num(21), num(40)}));
            if (record == "MTEXT") d.signatures["MTEXT"].push_back(signature({num(10), num(20), num(40)}, normalizedText(str(1), false)));
            // Anonymous blocks get their number only when written as DXF ("*D12"); the kind letter
            // is compared.
            if (record == "DIMENSION" || record == "ARC_DIMENSION") d.signatures["DIMENSION"].push_back(signature({num(10), num(20)}, str(2).substr(0, 2)));
            // A spline given by fit points keeps only those in the drawing; the DXF adds the knots
            // and control points computed from them.
            if (record == "SPLINE")
                d.signatures["SPLINE"].push_back(num(74) > 0 ? signature({num(71), num(74)})
                                                             : signature({num(71), num(72), num(73)}));
            if (record == "HATCH") d.signatures["HATCH"].push_back(signature({num(91)}, str(2)));
            if (record == "ATTRIB" || record == "ATTDEF")
                d.signatures[record].push_back(signature({num(10), num(20), num(40)}, str(2)));
            if (record == "POINT") d.signatures["POINT"].push_back(signature({num(10), num(20), num(30)}));
            if (record == "SOLID") d.signatures["SOLID"].push_back(signature({num(10), num(20), num(12), num(22)}));
            if (record == "XLINE" || record == "RAY")
                d.signatures[record].push_back(signature({num(10), num(20), num(11), num(21)}));
        }
        if (record == "LAYER" && section == "TABLES" && !layerName.empty()) d.layers[layerName] = layer;
        if (record == "LINE") d.lines.push_back(geo);
        if (record == "CIRCLE") d.circles.push_back({geo[0], geo[1], geo[2], geo[3]});
        if (record == "INSERT") d.inserts.push_back({geo[0], geo[1], geo[2]});
        if (record == "LAYOUT" && section == "OBJECTS") d.layouts[layoutName] = layout;
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [c, v] = pairs[i];
        if (c == 0) {
            finish();
            record = v;
            layer = {};
            layerName.clear();
            layout = {};
            layoutName.clear();
            codes.clear();
            inLayoutPart = false;
            geo = {};
            if (v == "SECTION" && i + 1 < pairs.size()) section = pairs[i + 1].second;
            else if ((section == "ENTITIES" || section == "BLOCKS") && v != "ENDSEC") ++d.entityCounts[v];
            continue;
        }
        codes[c].push_back(v);
        if (section == "HEADER") {
            if (c == 9) variable = v;
            else if (c == 10 || c == 20 || c == 30 || c == 70) d.header[variable + "." + std::to_string(c)] = std::stod(v);
            continue;
        }
        if (record == "LAYER") {
            if (c == 2) layerName = v;
            if (c == 70) layer.flags = std::stoi(v);
            if (c == 62) layer.color = std::stoi(v);
        } else if (record == "LWPOLYLINE" && c == 90) {
            d.lwVertexCounts.push_back(std::stoi(v));
        } else if (record == "TEXT" && c == 1) {
            d.texts.push_back(v);
        } else if (record == "LINE" || record == "CIRCLE" || record == "INSERT") {
            static const std::map<int, int> slot = {{10, 0}, {20, 1}, {30, 2}, {11, 3}, {21, 4}, {31, 5}, {40, 3}};
            auto it = slot.find(c);
            if (it != slot.end()) geo[static_cast<size_t>(it->second)] = std::stod(v);
        } else if (record == "LAYOUT") {
            if (c == 100 && v == "AcDbLayout") inLayoutPart = true;
            if (c == 1 && inLayoutPart) layoutName = v;
            if (!inLayoutPart && c >= 40 && c <= 43) layout.margins[c - 40] = std::stod(v);
            if (!inLayoutPart && c == 44) layout.paperWidth = std::stod(v);
            if (!inLayoutPart && c == 45) layout.paperHeight = std::stod(v);
        }
    }
    finish();
    return d;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); }

std::map<std::string, int> dwgEntityCounts(const DwgFile& f, bool includeUnknownClasses)
{
    std::map<std::string, int> counts;
    for (const auto& [h, o] : f.objects) {
        if (!o.isEntity) continue;
        if (o.kind == DwgKind::Other || o.kind == DwgKind::Proxy) {
            if (!includeUnknownClasses) continue;
            const DwgClass* c = f.classForType(o.type);
            ++counts[c ? c->dxfName.bytes : "?"];
        } else if (const DwgClass* c = o.type >= 500 ? f.classForType(o.type) : nullptr) {
            ++counts[c->dxfName.bytes];  // a class read as a known kind (a table as a reference)
        } else {
            ++counts[kindName(o.kind)];
        }
    }
    return counts;
}

DwgFile readOrFail(const fs::path& path)
{
    DwgReadResult r = readDwgFile(path.string());
    if (!r.file) ADD_FAILURE() << path << ": " << r.error;
    return r.file ? std::move(*r.file) : DwgFile{};
}

struct Twin {
    const char* file;
    DwgVersion version;
    // The small drawings were saved without a regeneration: their stored extents are stale or
    // unset (1e20) while the DXF twin was written with fresh ones, so only the examples compare.
    bool storedExtents = false;
};

// The R13 and R14 DXF twins were written by a later program that exploded the objects those
// releases cannot hold in DXF (tables, arc dimensions, lights, multileaders) into plain entities,
// so the counts of these kinds legitimately differ there.
const std::set<std::string> kExplodedInOldDxf = {"ACAD_TABLE", "ARC", "ARC_DIMENSION", "INSERT", "LINE", "MTEXT", "POINT", "SOLID",
                                                 "VIEWPORT", "ACAD_PROXY_ENTITY"};

class DwgTwinTest : public ::testing::TestWithParam<Twin> {};

}  // namespace

TEST_P(DwgTwinTest, MatchesItsDxfTwin)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    fs::path dwgPath = kSamples / GetParam().file;
    fs::path dxfPath = fs::path(dwgPath).replace_extension(".dxf");
    DwgFile f = readOrFail(dwgPath);
    ASSERT_FALSE(f.objects.empty());
    EXPECT_EQ(f.version, GetParam().version);
    EXPECT_TRUE(f.header.complete);
    for (const auto& d : f.diagnostics) ADD_FAILURE() << "diagnostic at " << std::hex << d.handle << ": " << d.message;
    DxfDrawing dxf = readDxf(dxfPath);
    bool oldRelease = f.version <= DwgVersion::R14;

    // Layers: names, on/off, frozen, locked and colour.
    std::map<std::string, DxfLayer> dwgLayers;
    for (const auto& [h, o] : f.objects)
        if (auto* l = std::get_if<DwgLayer>(&o.data))
            dwgLayers[l->entry.name.bytes] = {(l->frozen ? 1 : 0) | (l->locked ? 4 : 0), l->color.index};
    ASSERT_EQ(dwgLayers.size(), dxf.layers.size());
    for (const auto& [name, l] : dxf.layers) {
        auto it = dwgLayers.find(name);
        ASSERT_NE(it, dwgLayers.end()) << "layer " << name;
        EXPECT_EQ(it->second.flags, l.flags & 5) << "layer " << name;
        EXPECT_EQ(it->second.color, l.color) << "layer " << name;
    }

    // Entity counts by kind (unknown custom classes the DXF leaves out are not counted).
    auto counts = dwgEntityCounts(f, true);
    auto known = dwgEntityCounts(f, false);
    std::set<std::string> kinds;
    for (const auto& [k, n] : dxf.entityCounts) kinds.insert(k);
    for (const auto& [k, n] : known) kinds.insert(k);
    for (const auto& k : kinds) {
        if (oldRelease && kExplodedInOldDxf.count(k)) continue;
        int expected = dxf.entityCounts.count(k) ? dxf.entityCounts.at(k) : 0;
        int got = counts.count(k) ? counts.at(k) : 0;
        EXPECT_EQ(got, expected) << "entity kind " << k;
    }

    // Extents and limits within a millionth (relative). The heights of the extents are left out:
    // the twins were saved after a regeneration that recomputed them from the 3D solid.
    const DwgHeaderVars& h = f.header;
    std::vector<std::pair<std::string, double>> values = {
        {"$EXTMIN.10", h.extMin.x}, {"$EXTMIN.20", h.extMin.y},
        {"$EXTMAX.10", h.extMax.x}, {"$EXTMAX.20", h.extMax.y},
        {"$LIMMIN.10", h.limMin.x}, {"$LIMMIN.20", h.limMin.y}, {"$LIMMAX.10", h.limMax.x},
        {"$LIMMAX.20", h.limMax.y}, {"$INSBASE.10", h.insBase.x}, {"$TILEMODE.70", h.tileMode ? 1.0 : 0.0},
    };
    if (!oldRelease) values.push_back({"$INSUNITS.70", h.insUnits});
    for (const auto& [key, got] : values) {
        if (!dxf.header.count(key) || (!GetParam().storedExtents && key.rfind("$EXT", 0) == 0)) continue;
        EXPECT_TRUE(near(got, dxf.header.at(key))) << key << ": " << got << " vs " << dxf.header.at(key);
    }

    // Layouts with their paper.
    std::map<std::string, const DwgLayout*> layouts;
    for (const auto& [handle, o] : f.objects)
        if (auto* l = std::get_if<DwgLayout>(&o.data)) layouts[l->name.bytes] = l;
    for (const auto& [name, l] : dxf.layouts) {
        auto it = layouts.find(name);
        ASSERT_NE(it, layouts.end()) << "layout " << name;
        const DwgPlotSettings& p = it->second->plot;
        EXPECT_TRUE(near(p.paperWidth, l.paperWidth)) << name;
        EXPECT_TRUE(near(p.paperHeight, l.paperHeight)) << name;
        EXPECT_TRUE(near(p.leftMargin, l.margins[0]) && near(p.bottomMargin, l.margins[1]) &&
                    near(p.rightMargin, l.margins[2]) && near(p.topMargin, l.margins[3])) << name;
    }

    // Geometry of lines and circles, compared as sorted sets.
    std::vector<std::array<double, 6>> lines;
    std::vector<std::array<double, 4>> circles;
    for (const auto& [handle, o] : f.objects) {
        if (auto* l = std::get_if<DwgLine>(&o.data))
            lines.push_back({l->start.x, l->start.y, l->start.z, l->end.x, l->end.y, l->end.z});
        if (auto* c = std::get_if<DwgCircle>(&o.data)) circles.push_back({c->center.x, c->center.y, c->center.z, c->radius});
    }
    if (!oldRelease) {
        ASSERT_EQ(lines.size(), dxf.lines.size());
        ASSERT_EQ(circles.size(), dxf.circles.size());
    }
    auto sameSets = [](auto a, auto b) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (size_t k = 0; k < a[i].size(); ++k)
                if (!(std::fabs(a[i][k] - b[i][k]) <= 1e-6 * std::max(1.0, std::fabs(a[i][k])))) return false;
        return true;
    };
    // Every item of `a` is also in `b` (within the tolerance): the old twins hold more entities.
    auto subset = [](const auto& a, const auto& b) {
        for (const auto& x : a) {
            bool found = std::any_of(b.begin(), b.end(), [&x](const auto& y) {
                for (size_t k = 0; k < x.size(); ++k)
                    if (!(std::fabs(x[k] - y[k]) <= 1e-6 * std::max(1.0, std::fabs(x[k])))) return false;
                return true;
            });
            if (!found) return false;
        }
        return true;
    };
    if (!oldRelease) {
        EXPECT_TRUE(sameSets(lines, dxf.lines));
        EXPECT_TRUE(sameSets(circles, dxf.circles));
    } else {
        EXPECT_TRUE(subset(lines, dxf.lines));
        EXPECT_TRUE(subset(circles, dxf.circles));
    }

    // Insertion points, polyline vertex counts and the texts of TEXT entities.
    std::vector<std::array<double, 3>> inserts;
    std::vector<int> lwCounts;
    std::vector<std::string> texts;
    for (const auto& [handle, o] : f.objects) {
        if (auto* i = std::get_if<DwgInsert>(&o.data); i && o.type < 500)
            inserts.push_back({i->insertion.x, i->insertion.y, i->insertion.z});
        if (auto* l = std::get_if<DwgLwPolyline>(&o.data)) lwCounts.push_back(static_cast<int>(l->vertices.size()));
        if (auto* t = std::get_if<DwgTextData>(&o.data)) texts.push_back(t->value.bytes);
    }
    // The same few values of further kinds on both sides.
    std::map<std::string, std::vector<std::string>> signatures;
    auto blockName = [&f](uint64_t ref) {
        const DwgObject* b = f.find(ref);
        auto* bh = b ? std::get_if<DwgBlockHeader>(&b->data) : nullptr;
        return bh ? bh->entry.name.bytes : std::string("?");
    };
    for (const auto& [handle, o] : f.objects) {
        if (auto* a = std::get_if<DwgArc>(&o.data))
            signatures["ARC"].push_back(signature({a->center.x, a->center.y, a->radius, a->startAngle * 180 / std::numbers::pi, a->endAngle * 180 / std::numbers::pi}));
        if (auto* e = std::get_if<DwgEllipse>(&o.data))
            signatures["ELLIPSE"].push_back(signature({e->center.x, e->center.y, e->majorAxis.x, e->majorAxis.y, e->axisRatio}));
        if (auto* m = std::get_if<DwgMText>(&o.data))
            signatures["MTEXT"].push_back(signature({m->insertion.x, m->insertion.y, m->textHeight},
                                                    normalizedText(m->value.bytes, m->value.utf8)));
        // The old twins hold arc dimensions exploded.
        if (auto* dim = std::get_if<DwgDimension>(&o.data); dim && !(oldRelease && o.kind == DwgKind::DimArc))
            signatures["DIMENSION"].push_back(signature({dim->defPoint.x, dim->defPoint.y}, blockName(dim->block).substr(0, 2)));
        if (auto* sp = std::get_if<DwgSpline>(&o.data))
            signatures["SPLINE"].push_back(!sp->fitPoints.empty()
                ? signature({double(sp->degree), double(sp->fitPoints.size())})
                : signature({double(sp->degree), double(sp->knots.size()), double(sp->controlPoints.size())}));
        if (auto* ha = std::get_if<DwgHatch>(&o.data))
            signatures["HATCH"].push_back(signature({double(ha->paths.size())}, ha->patternName.bytes));
        if (auto* at = std::get_if<DwgAttrib>(&o.data))
            signatures[o.kind == DwgKind::AttDef ? "ATTDEF" : "ATTRIB"].push_back(
                signature({at->text.insertion.x, at->text.insertion.y, at->text.height}, at->tag.bytes));
        if (auto* p = std::get_if<DwgPoint>(&o.data))
            signatures["POINT"].push_back(signature({p->position.x, p->position.y, p->position.z}));
        if (auto* so = std::get_if<DwgFace>(&o.data); so && o.kind == DwgKind::Solid)
            signatures["SOLID"].push_back(signature({so->corners[0].x, so->corners[0].y, so->corners[2].x, so->corners[2].y}));
        if (auto* r = std::get_if<DwgRay>(&o.data))
            signatures[kindName(o.kind)].push_back(signature({r->point.x, r->point.y, r->direction.x, r->direction.y}));
    }
    for (auto& [kind, list] : dxf.signatures) {
        std::sort(list.begin(), list.end());
        auto mine = signatures[kind];
        std::sort(mine.begin(), mine.end());
        if (!oldRelease)
            EXPECT_EQ(mine, list) << "values of " << kind;
        else
            EXPECT_TRUE(std::includes(list.begin(), list.end(), mine.begin(), mine.end())) << "values of " << kind;
    }

    if (oldRelease) {
        EXPECT_TRUE(subset(inserts, dxf.inserts));
        for (const auto& t : texts) EXPECT_NE(std::find(dxf.texts.begin(), dxf.texts.end(), t), dxf.texts.end()) << t;
    } else {
        ASSERT_EQ(inserts.size(), dxf.inserts.size());
        EXPECT_TRUE(sameSets(inserts, dxf.inserts));
        std::sort(lwCounts.begin(), lwCounts.end());
        std::sort(dxf.lwVertexCounts.begin(), dxf.lwVertexCounts.end());
        EXPECT_EQ(lwCounts, dxf.lwVertexCounts);
        std::sort(texts.begin(), texts.end());
        std::sort(dxf.texts.begin(), dxf.texts.end());
        EXPECT_EQ(texts, dxf.texts);
    }
}

// 2018/Leader is left out: its DXF twin has a layer "0 @ 1" that the DWG's layer table (one entry)
// does not have; the converter that wrote the twin added it.
INSTANTIATE_TEST_SUITE_P(Samples, DwgTwinTest,
    ::testing::Values(Twin{"example_r13.dwg", DwgVersion::R13, true}, Twin{"example_r14.dwg", DwgVersion::R14, true},
                      Twin{"example_2000.dwg", DwgVersion::R2000, true}, Twin{"example_2004.dwg", DwgVersion::R2004, true},
                      Twin{"example_2007.dwg", DwgVersion::R2007, true},
                      Twin{"example_2010.dwg", DwgVersion::R2010, true}, Twin{"example_2013.dwg", DwgVersion::R2013, true},
                      Twin{"example_2018.dwg", DwgVersion::R2018, true}, Twin{"2000/Leader.dwg", DwgVersion::R2000},
                      Twin{"2000/PolyLine2D.dwg", DwgVersion::R2000}, Twin{"2000/PolyLine3D.dwg", DwgVersion::R2000},
                      Twin{"2000/entities-2d.dwg", DwgVersion::R2000}, Twin{"2000/entities-3d.dwg", DwgVersion::R2000},
                      Twin{"2004/Leader.dwg", DwgVersion::R2004}, Twin{"2010/Leader.dwg", DwgVersion::R2010},
                      Twin{"2013/Leader.dwg", DwgVersion::R2013}, Twin{"2007/Arc.dwg", DwgVersion::R2007},
                      Twin{"2007/circle.dwg", DwgVersion::R2007}, Twin{"2007/ConstructionLine.dwg", DwgVersion::R2007},
                      Twin{"2007/Donut.dwg", DwgVersion::R2007}, Twin{"2007/Ellipse.dwg", DwgVersion::R2007},
                      Twin{"2007/Leader.dwg", DwgVersion::R2007}, Twin{"2007/Line.dwg", DwgVersion::R2007},
                      Twin{"2007/Polygon.dwg", DwgVersion::R2007}, Twin{"2007/Polyline.dwg", DwgVersion::R2007},
                      Twin{"2007/RAY.dwg", DwgVersion::R2007}, Twin{"2007/Text.dwg", DwgVersion::R2007}),
    [](const ::testing::TestParamInfo<Twin>& param) {
        std::string n = param.param.file;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// The one-entity drawings without a twin: each opens cleanly and holds the kind it is named after.
TEST(DwgSamples, SingleKindDrawingsHoldTheirKind)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    const std::map<std::string, std::string> kindOfFile = {
        {"Arc", "ARC"}, {"circle", "CIRCLE"}, {"ConstructionLine", "XLINE"}, {"Donut", "LWPOLYLINE"},
        {"Ellipse", "ELLIPSE"}, {"HatchG", "HATCH"}, {"Leader", "LEADER"}, {"Line", "LINE"},
        {"Multiline", "MLINE"}, {"Point", "POINT"}, {"PolyLine3D", "POLYLINE"}, {"Polygon", "LWPOLYLINE"},
        {"Polyline", "LWPOLYLINE"}, {"RAY", "RAY"}, {"Spline", "SPLINE"}, {"Text", "MTEXT"},
    };
    int checked = 0;
    for (const char* release : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        for (const auto& [stem, kind] : kindOfFile) {
            fs::path p = kSamples / release / (stem + ".dwg");
            if (!fs::exists(p)) continue;
            DwgReadResult r = readDwgFile(p.string());
            ASSERT_TRUE(r.file) << p << ": " << r.error;
            EXPECT_TRUE(r.file->diagnostics.empty()) << p << ": " << r.file->diagnostics.front().message;
            auto counts = dwgEntityCounts(*r.file, false);
            EXPECT_GE(counts[kind], 1) << p << " has no " << kind;
            // Every record of a kind the reader knows was read completely.
            size_t unknown = 0;
            for (const auto& [name, count] : r.file->skippedKinds) unknown += static_cast<size_t>(count);
            size_t parsed = static_cast<size_t>(std::count_if(r.file->objects.begin(), r.file->objects.end(),
                                                              [](const auto& e) { return e.second.parsed; }));
            EXPECT_EQ(parsed + unknown, r.file->objects.size()) << p;
            ++checked;
        }
    }
    EXPECT_GT(checked, 70);
}

// Texts: 8-bit texts stay in the drawing's code page, UTF-16 texts come out as UTF-8, and both
// releases name the same things the same way.
TEST(DwgSamples, TextsKeepTheirEncoding)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    for (const char* file : {"example_2004.dwg", "example_2007.dwg", "example_2018.dwg"}) {
        DwgFile f = readOrFail(kSamples / file);
        EXPECT_EQ(f.codePage, 30) << file;  // ANSI_1252
        std::set<std::string> styles;
        for (const auto& [h, o] : f.objects) {
            if (auto* s = std::get_if<DwgStyle>(&o.data)) {
                EXPECT_EQ(s->entry.name.utf8, f.textIsUtf8());
                styles.insert(s->entry.name.bytes);
            }
        }
        EXPECT_TRUE(styles.count("Standard")) << file;
    }
}

TEST(DwgSamples, BlocksListTheirEntitiesAndPolylinesTheirVertices)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    for (const char* file : {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_2018.dwg"}) {
        DwgFile f = readOrFail(kSamples / file);
        const DwgObject* ms = f.find(f.header.modelSpaceBlock);
        ASSERT_TRUE(ms) << file;
        auto* block = std::get_if<DwgBlockHeader>(&ms->data);
        ASSERT_TRUE(block) << file;
        EXPECT_EQ(block->entities.size(), 68u) << file;  // model space of the example drawing
        for (uint64_t h : block->entities) {
            const DwgObject* e = f.find(h);
            ASSERT_TRUE(e && e->isEntity) << file;
            EXPECT_EQ(e->owner == f.header.modelSpaceBlock || e->entMode == 2, true) << file;
        }
        size_t vertices = 0;
        for (const auto& [h, o] : f.objects)
            if (auto* p = std::get_if<DwgPolyline>(&o.data))
                for (uint64_t v : p->vertexHandles) {
                    const DwgObject* vo = f.find(v);
                    ASSERT_TRUE(vo) << file;
                    EXPECT_TRUE(std::holds_alternative<DwgVertex>(vo->data)) << file;
                    ++vertices;
                }
        EXPECT_EQ(vertices, 13u) << file;
    }
}

// Real drawings of the 2018 format whose class lists hold maintenance releases above 255: the
// whole list is read, numbered from 500 without a gap, and every object of a class number finds
// its class.
TEST(DwgRealDrawings, ClassListsAreReadWhole)
{
    const fs::path real = kSamples.parent_path() / "dwg-real";
    if (!fs::exists(real)) GTEST_SKIP() << "real drawings not found at " << real;
    const struct {
        const char* file;
        size_t atLeast;  // classes
    } cases[] = {{"overlapped-lines.dwg", 600}, {"survey-test.dwg", 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        DwgFile f = readOrFail(real / c.file);
        EXPECT_GE(f.classes.size(), c.atLeast);
        for (size_t i = 0; i < f.classes.size(); ++i)
            ASSERT_EQ(f.classes[i].number, 500 + i) << f.classes[i].dxfName.bytes;
        for (const DwgDiagnostic& d : f.diagnostics)
            EXPECT_EQ(d.message.find("class"), std::string::npos) << d.message;
        size_t withoutClass = 0;
        for (const auto& [h, o] : f.objects)
            if (o.type >= 500 && !f.classForType(o.type)) ++withoutClass;
        EXPECT_EQ(withoutClass, 0u);
    }
}
