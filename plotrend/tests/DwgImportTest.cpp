// The database built from a DWG drawing against the one built from its DXF twin: layers with their
// flags, blocks, layouts with their paper, entity counts by kind and model-space extents. Drawings
// without a twin are opened and their counts reported. Damaged files fail with the reader's
// description; password-protected ones open with the right password.
#include "ProtectedDrawing.h"
#include "TestDrawings.h"

#include "plotrend/db/DwgImport.h"
#include "plotrend/db/DwgPassword.h"
#include "plotrend/db/DxfReader.h"
#include "plotrend/db/Geometry.h"
#include "support/AtomicFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

using namespace plotrend::db;
namespace fs = std::filesystem;

namespace {

// Entity counts by stored type name over every block (attributes inside their inserts).
std::map<std::string, int> entityCounts(const Database& db)
{
    std::map<std::string, int> counts;
    for (const auto& [key, block] : db.blocks)
        for (const Entity& e : block.entities) {
            ++counts[e.typeName == "LWPOLYLINE" || e.typeName == "ARC_DIMENSION" ? e.typeName : entityKindName(e.kind)];
            if (const auto* insert = std::get_if<InsertData>(&e.data))
                counts["ATTRIB"] += static_cast<int>(insert->attributes.size());
        }
    return counts;
}

// Block names with the numbers a writer gives anonymous blocks and further paper-space blocks
// ("*D12", "*Paper_Space3") replaced by "#": a drawing stores them unnumbered.
std::string blockKey(const std::string& name)
{
    std::string key = upperCase(name);
    if (key.empty() || key[0] != '*' || key == "*MODEL_SPACE" || key == "*PAPER_SPACE")
        return key;
    while (!key.empty() && std::isdigit(static_cast<unsigned char>(key.back())))
        key.pop_back();
    return key + "#";
}

std::map<std::string, int> blockKeys(const Database& db)
{
    std::map<std::string, int> keys;
    for (const auto& [key, block] : db.blocks)
        ++keys[blockKey(block.name)];
    return keys;
}

struct TwinCase {
    std::string file;
    bool oldRelease = false;  // R13 and R14
};

// Every DWG of the samples with a DXF beside it.
std::vector<TwinCase> twins()
{
    std::vector<TwinCase> out;
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".dwg" || !fs::exists(fs::path(entry.path()).replace_extension(".dxf")))
            continue;
        const std::string stem = entry.path().stem().string();
        out.push_back({fs::relative(entry.path(), root).string(), stem == "example_r13" || stem == "example_r14"});
    }
    std::sort(out.begin(), out.end(), [](const TwinCase& a, const TwinCase& b) { return a.file < b.file; });
    return out;
}

// The R13 and R14 DXF twins were written by a later program that exploded the objects those
// releases cannot hold (tables, arc dimensions, lights, multileaders) into plain entities and
// blocks; these kinds and the anonymous blocks legitimately differ there.
const std::set<std::string> kExplodedInOldDxf = {"ARC", "ARC_DIMENSION", "INSERT", "LINE", "MTEXT", "POINT", "SOLID", "VIEWPORT"};

// The converter that wrote 2018/Leader.dxf added a layer "0 @ 1" the drawing does not have.
const std::set<std::string> kLayersAddedByTheConverter = {"0 @ 1"};

}  // namespace

TEST(DwgImport, EveryTwinBuildsTheSameDatabase)
{
    const std::vector<TwinCase> cases = twins();
    if (cases.empty())
        GTEST_SKIP() << "sample drawings not found";
    const fs::path root = plotrend::test::sampleDrawings();
    std::size_t patternFamilies = 0;
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dwgPath = root / c.file;
        Database dwg, dxf;
        ASSERT_NO_THROW(dwg = readDrawingFile(dwgPath.string(), nullptr));
        ASSERT_NO_THROW(dxf = readDxfFile(fs::path(dwgPath).replace_extension(".dxf").string()));
        EXPECT_EQ(dwg.header.acadVersion, dxf.header.acadVersion);
        EXPECT_EQ(upperCase(dwg.header.codePage), upperCase(dxf.header.codePage));
        EXPECT_EQ(dwg.header.tileMode, dxf.header.tileMode);
        EXPECT_EQ(dwg.header.lunits, dxf.header.lunits);
        EXPECT_EQ(dwg.header.pdMode, dxf.header.pdMode);
        EXPECT_NEAR(dwg.header.pdSize, dxf.header.pdSize, 1e-9);
        EXPECT_NEAR(dwg.header.dimScale, dxf.header.dimScale, 1e-9);
        EXPECT_NEAR(dwg.header.dimArrowSize, dxf.header.dimArrowSize, 1e-9);
        EXPECT_EQ(upperCase(dwg.header.textStyle), upperCase(dxf.header.textStyle));
        if (!c.oldRelease) {
            EXPECT_EQ(dwg.header.lwDisplay, dxf.header.lwDisplay);
        }

        // Layers with their flags.
        std::map<std::string, const Layer*> dxfLayers;
        for (const Layer& l : dxf.layers)
            if (!kLayersAddedByTheConverter.count(l.name))
                dxfLayers[l.name] = &l;
        EXPECT_EQ(dwg.layers.size(), dxfLayers.size());
        for (const Layer& l : dwg.layers) {
            auto it = dxfLayers.find(l.name);
            ASSERT_NE(it, dxfLayers.end()) << "layer " << l.name;
            const Layer& other = *it->second;
            EXPECT_EQ(l.frozen, other.frozen) << l.name;
            EXPECT_EQ(l.off, other.off) << l.name;
            EXPECT_EQ(l.locked, other.locked) << l.name;
            EXPECT_EQ(l.color, other.color) << l.name;
            EXPECT_EQ(upperCase(l.linetype), upperCase(other.linetype)) << l.name;
            if (!c.oldRelease) {
                EXPECT_EQ(l.plottable, other.plottable) << l.name;
            }
        }

        // Text styles with their font files.
        for (const TextStyle& s : dwg.textStyles) {
            const TextStyle* other = dxf.findTextStyle(s.name);
            ASSERT_TRUE(other) << "style " << s.name;
            EXPECT_EQ(s.fontFile, other->fontFile) << s.name;
            EXPECT_NEAR(s.widthFactor, other->widthFactor, 1e-9) << s.name;
            EXPECT_EQ(s.typeface, other->typeface) << s.name;
            EXPECT_EQ(s.bold, other->bold) << s.name;
            EXPECT_EQ(s.italic, other->italic) << s.name;
        }

        // Blocks.
        std::map<std::string, int> dwgBlocks = blockKeys(dwg), dxfBlocks = blockKeys(dxf);
        if (c.oldRelease) {
            for (auto* keys : {&dwgBlocks, &dxfBlocks})
                std::erase_if(*keys, [](const auto& k) { return k.first.back() == '#'; });
        }
        EXPECT_EQ(dwgBlocks, dxfBlocks);

        // Layouts with their paper and block. The R13 and R14 twins hold no layouts (the reader
        // gives them a model and one paper layout); their DWGs were written with the layouts of
        // the program that saved them, so only the layouts of the twin are looked for there.
        if (!c.oldRelease) {
            ASSERT_EQ(dwg.layouts.size(), dxf.layouts.size());
        }
        for (const Layout& l : dxf.layouts) {
            const Layout* other = nullptr;
            for (const Layout& o : dwg.layouts)
                if (o.name == l.name)
                    other = &o;
            ASSERT_TRUE(other) << "layout " << l.name;
            EXPECT_EQ(dxf.isModelLayout(l), dwg.isModelLayout(*other)) << l.name;
            if (c.oldRelease)
                continue;
            EXPECT_EQ(blockKey(l.blockName), blockKey(other->blockName)) << l.name;
            EXPECT_EQ(l.tabOrder, other->tabOrder) << l.name;
            const PlotSettings &p = l.plot, &q = other->plot;
            EXPECT_EQ(p.paperSizeName, q.paperSizeName) << l.name;
            EXPECT_EQ(p.paperUnits, q.paperUnits) << l.name;
            EXPECT_EQ(p.rotation, q.rotation) << l.name;
            for (auto [a, b] : {std::pair{p.paperWidth, q.paperWidth}, std::pair{p.paperHeight, q.paperHeight},
                                std::pair{p.leftMargin, q.leftMargin}, std::pair{p.bottomMargin, q.bottomMargin},
                                std::pair{p.rightMargin, q.rightMargin}, std::pair{p.topMargin, q.topMargin}})
                EXPECT_NEAR(a, b, 1e-6) << l.name;
        }

        // Entity counts by kind.
        std::map<std::string, int> dwgCounts = entityCounts(dwg), dxfCounts = entityCounts(dxf);
        if (c.oldRelease)
            for (auto* counts : {&dwgCounts, &dxfCounts})
                std::erase_if(*counts, [](const auto& k) { return kExplodedInOldDxf.count(k.first) != 0; });
        EXPECT_EQ(dwgCounts, dxfCounts);

        // Hatch patterns: the families of lines, in drawing order within each block.
        if (!c.oldRelease) {
            auto patternLines = [](const Database& db) {
                std::map<std::string, std::vector<HatchPatternLine>> lines;
                for (const auto& [key, block] : db.blocks)
                    for (const Entity& e : block.entities)
                        if (const auto* h = std::get_if<HatchData>(&e.data))
                            lines[blockKey(key)].insert(lines[blockKey(key)].end(), h->patternLines.begin(), h->patternLines.end());
                return lines;
            };
            const auto dwgLines = patternLines(dwg), dxfLines = patternLines(dxf);
            ASSERT_EQ(dwgLines.size(), dxfLines.size());
            for (const auto& [key, lines] : dxfLines) {
                const auto& other = dwgLines.at(key);
                ASSERT_EQ(other.size(), lines.size()) << key;
                patternFamilies += lines.size();
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    EXPECT_NEAR(other[i].angle, lines[i].angle, 1e-6) << key;
                    EXPECT_NEAR(other[i].offset.x, lines[i].offset.x, 1e-9) << key;
                    EXPECT_NEAR(other[i].offset.y, lines[i].offset.y, 1e-9) << key;
                    EXPECT_EQ(other[i].dashes.size(), lines[i].dashes.size()) << key;
                }
            }
        }

        // Extents of model space as the geometry computes them, within a millionth of their size.
        if (!c.oldRelease) {
            const Box a = blockExtents(dwg, dwg.modelSpace(), {}, nullptr);
            const Box b = blockExtents(dxf, dxf.modelSpace(), {}, nullptr);
            ASSERT_EQ(a.empty(), b.empty());
            if (!a.empty()) {
                const double tolerance = 1e-6 * std::max({1.0, b.width(), b.height()});
                EXPECT_NEAR(a.min.x, b.min.x, tolerance);
                EXPECT_NEAR(a.min.y, b.min.y, tolerance);
                EXPECT_NEAR(a.max.x, b.max.x, tolerance);
                EXPECT_NEAR(a.max.y, b.max.y, tolerance);
            }
        }
    }
    EXPECT_GT(patternFamilies, 0u) << "no twin has a hatch pattern to compare";
}

TEST(DwgImport, DrawingsWithoutTwinOpenAndReportTheirCounts)
{
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    int opened = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".dwg" || fs::exists(fs::path(entry.path()).replace_extension(".dxf")))
            continue;
        SCOPED_TRACE(entry.path().string());
        ReadReport report;
        Database db;
        ASSERT_NO_THROW(db = readDrawingFile(entry.path().string(), nullptr, false, {}, &report));
        const std::map<std::string, int> counts = entityCounts(db);
        EXPECT_FALSE(counts.empty() && report.skippedEntities.empty());
        EXPECT_TRUE(report.diagnostics.empty()) << report.diagnostics.front();
        std::cout << fs::relative(entry.path(), root).string() << ":";
        for (const auto& [kind, n] : counts)
            std::cout << ' ' << kind << ' ' << n;
        for (const auto& [kind, n] : report.skippedEntities)
            std::cout << " (skipped " << kind << ' ' << n << ')';
        std::cout << '\n';
        ++opened;
    }
    EXPECT_GT(opened, 50);
}

TEST(DwgImport, TextsComeOutAsUtf8InEveryRelease)
{
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    // The same drawing saved as 2004 (code page) and 2007 (UTF-16) gives the same texts.
    auto texts = [&](const char* file) {
        std::multiset<std::string> out;
        const Database db = readDrawingFile((root / file).string(), nullptr);
        for (const auto& [key, block] : db.blocks)
            for (const Entity& e : block.entities) {
                if (const auto* t = std::get_if<TextData>(&e.data))
                    out.insert(t->value);
                if (const auto* m = std::get_if<MTextData>(&e.data))
                    out.insert(m->value);
            }
        return out;
    };
    const auto old = texts("example_2004.dwg");
    EXPECT_FALSE(old.empty());
    EXPECT_EQ(old, texts("example_2007.dwg"));
    EXPECT_EQ(old, texts("example_2018.dwg"));
}

TEST(DwgImport, ReaderIsChosenByTheFirstBytes)
{
    EXPECT_TRUE(looksLikeDwg(std::string_view("AC1015\0\0", 8)));
    EXPECT_FALSE(looksLikeDwg("0\nSECTION\n"));
    EXPECT_THROW(readDrawing("PK\x03\x04 not a drawing", "x.dwg", nullptr), DatabaseError);
    EXPECT_EQ(dwgCodePageName(30), "ANSI_1252");
    EXPECT_EQ(dwgCodePageName(29), "ANSI_1251");
    EXPECT_EQ(dwgCodePageName(9999), "ANSI_1252");

    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    std::string bytes;
    ASSERT_TRUE(ferolin::readWholeFile(root / "example_2000.dwg", bytes));
    // A DWG under a DXF name is still read as DWG.
    EXPECT_FALSE(readDrawing(bytes, "renamed.dxf", nullptr).modelSpace().entities.empty());
    // Cut short or overwritten in the middle: the reader's description, never a crash.
    for (std::size_t keep : {std::size_t{6}, std::size_t{0x80}, bytes.size() / 3, bytes.size() - 100}) {
        SCOPED_TRACE(keep);
        try {
            Database db = readDrawing(bytes.substr(0, keep), "cut.dwg", nullptr);
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("DWG"), std::string::npos) << e.what();
        }
    }
}

// A protected drawing takes the host's passwords one at a time from its cursor: a wrong one fails
// quietly, the right one opens the same drawing as the unprotected file; when none fits, 2001 is
// reported once. Passwords do not depend on case, as the authoring program saves them in capitals.
TEST(DwgImport, PasswordProtectedDrawingsOpenWithTheRightPassword)
{
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    for (const char* name : {"example_2004.dwg", "example_2018.dwg"}) {
        SCOPED_TRACE(name);
        std::string plain;
        ASSERT_TRUE(ferolin::readWholeFile(root / name, plain));
        const std::string locked = plotrend::test::protectDrawing(plain, "GEHEIM");
        ASSERT_FALSE(locked.empty());
        const Database original = readDrawing(plain, name, nullptr);

        std::vector<int> codes;
        HostServices host;
        host.setReporter([&codes](int code, const std::string&) { codes.push_back(code); });
        host.setPasswords({"falsch", "geheim"});
        const Database opened = readDrawing(locked, name, &host);
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(entityCounts(opened), entityCounts(original));
        EXPECT_EQ(opened.layers.size(), original.layers.size());
        EXPECT_EQ(opened.layouts.size(), original.layouts.size());

        // None fits: 2001 once, and the drawing stays unread.
        host.setPasswords({"falsch", "GEHEIM2"});
        EXPECT_THROW(readDrawing(locked, name, &host), PasswordRefusedError);
        EXPECT_EQ(codes, std::vector<int>{HostServices::kWrongPassword});

        // No passwords: the drawing being opened fails with "encrypted", an xref is warned about.
        codes.clear();
        host.setPasswords({});
        EXPECT_THROW(readDrawing(locked, name, &host), PasswordMissingError);
        EXPECT_THROW(readDrawing(locked, name, &host, true), PasswordRefusedError);
        EXPECT_EQ(codes, std::vector<int>{HostServices::kEncryptedNoPassword});
    }
}

TEST(DwgImport, PasswordsAreCapitalisedAsTheAuthoringProgramDoes)
{
    const struct {
        const char* given;
        const char* capitals;
    } cases[] = {
        {"geheim-42", "GEHEIM-42"}, {"grüße", "GRÜßE"},   {"\u00FF", "\u0178"},  {"\u0131i", "\u0131I"},
        {"žšł", "ŽŠŁ"},           {"ĺň", "ĹŇ"},         {"привет ё", "ПРИВЕТ Ё"}, {"αβς", "ΑΒς"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capitalisedPassword(plotrend::dwg::utf8ToUtf16(c.given)), plotrend::dwg::utf8ToUtf16(c.capitals)) << c.given;
}

TEST(DwgImport, PasswordsKeyedByOtherWritersAndDamagedSecurity)
{
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    std::string plain;
    ASSERT_TRUE(ferolin::readWholeFile(root / "example_2004.dwg", plain));
    HostServices host;
    // A writer that keeps the case (and a 128-bit key): the password as given still opens it.
    const std::string mixed = plotrend::test::protectDrawing(plain, "Grüße", 128);
    host.setPasswords({"grüße", "Grüße"});
    EXPECT_NO_THROW(readDrawing(mixed, "mixed.dwg", &host));
    // A capitalised key is found from any spelling, also beyond ASCII (ß has no capital of its own).
    host.setPasswords({"grüße"});
    EXPECT_NO_THROW(readDrawing(plotrend::test::protectDrawing(plain, "GRÜßE"), "caps.dwg", &host));

    // Flagged as protected without a security section: the reason, once a password was asked for.
    std::string flagged = plain;
    flagged[0x18] = static_cast<char>(flagged[0x18] | 1);
    host.setPasswords({"secret"});
    try {
        readDrawing(flagged, "flagged.dwg", &host);
        ADD_FAILURE() << "a protected drawing was read";
    } catch (const PasswordRefusedError&) {
        ADD_FAILURE() << "no password could be checked";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("security section"), std::string::npos) << e.what();
    }
}

namespace {
class CountingSink final : public GeometrySink {
public:
    std::size_t strokes = 0;
    void polyline(const Appearance&, const std::vector<Vec3>&, bool) override { ++strokes; }
};

std::size_t strokesOf(const Database& db, const Block& block)
{
    CountingSink sink;
    Simplifier(db, sink).block(block, {});
    return sink.strokes;
}
}  // namespace

// Drawings exported by a 3D mechanical design program keep their sheet views as references of a
// class of their own, each bound to the paper viewport that shows it: they are block references,
// and each viewport shows its own view only.
TEST(DwgImport, SheetViewsOfDesignProgramsAreDrawnInTheirViewports)
{
    const fs::path real = plotrend::test::sampleDrawings().parent_path() / "dwg-real";
    if (!fs::exists(real))
        GTEST_SKIP() << "real drawings not found";
    for (const char* file : {"press-base.dwg", "press-slide.dwg"}) {
        SCOPED_TRACE(file);
        ReadReport report;
        const Database db = readDrawingFile((real / file).string(), nullptr, false, {}, &report);
        EXPECT_EQ(report.skippedEntities.count("ACIDBLOCKREFERENCE"), 0u);
        std::set<Handle> viewports;
        const Block* paper = db.findBlock(Database::kPaperSpace);
        ASSERT_TRUE(paper);
        for (const Entity& e : paper->entities)
            if (auto* vp = std::get_if<ViewportData>(&e.data); vp && vp->id != 1)
                viewports.insert(e.handle);
        ASSERT_EQ(viewports.size(), 4u);
        // each view in model space names one of the viewports, each a different one
        std::set<Handle> bound;
        std::size_t modelStrokes = 0;
        for (const Entity& e : db.findBlock(Database::kModelSpace)->entities) {
            const auto* insert = std::get_if<InsertData>(&e.data);
            ASSERT_TRUE(insert) << e.typeName;
            EXPECT_EQ(e.typeName, "ACIDBLOCKREFERENCE");
            EXPECT_TRUE(viewports.count(insert->onlyInViewport));
            bound.insert(insert->onlyInViewport);
        }
        EXPECT_EQ(bound.size(), 4u);
        modelStrokes = strokesOf(db, *db.findBlock(Database::kModelSpace));
        EXPECT_GT(modelStrokes, 150u);  // lines, ellipses and splines in their hundreds
        // the sheet: its border and title block, and every view once, not every view four times
        const std::size_t sheetStrokes = strokesOf(db, *paper);
        EXPECT_GT(sheetStrokes, modelStrokes);
        EXPECT_LT(sheetStrokes, 2 * modelStrokes);
    }
}

// A table is drawn as the reference to the anonymous block that holds its picture (its grid
// lines and cell texts), the same from the DWG drawing as from its DXF twin.
TEST(DwgImport, TablesAreDrawnFromTheirBlock)
{
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    std::vector<Box> boxes;
    for (const char* file : {"example_2018.dwg", "example_2018.dxf", "example_2007.dwg"}) {
        SCOPED_TRACE(file);
        const Database db = readDrawingFile((root / file).string(), nullptr);
        const Entity* table = nullptr;
        for (const Entity& e : db.findBlock(Database::kModelSpace)->entities)
            if (e.typeName == "ACAD_TABLE")
                table = &e;
        ASSERT_TRUE(table);
        const auto& insert = std::get<InsertData>(table->data);
        const Block* picture = db.findBlock(insert.blockName);
        ASSERT_TRUE(picture) << insert.blockName;
        EXPECT_GT(picture->entities.size(), 10u);
        Database only = db;
        only.findBlock(Database::kModelSpace)->entities = {*table};
        boxes.push_back(blockExtents(only, *only.findBlock(Database::kModelSpace)));
        ASSERT_FALSE(boxes.back().empty());
    }
    for (const Box& box : boxes) {
        EXPECT_NEAR(box.min.x, boxes[0].min.x, 1e-6);
        EXPECT_NEAR(box.max.y, boxes[0].max.y, 1e-6);
    }
}

// A multileader is drawn by the graphics it carries: its leader line, the filled arrowhead at
// its tip and its text, one line a text; the same from each DWG release as from the DXF twins,
// and from the R14 DXF, where the program that wrote it left it as a proxy entity.
TEST(DwgImport, MultileadersAreDrawnByTheirGraphics)
{
    const fs::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    std::vector<std::pair<std::string, std::string>> files{{"example_r14.dxf", "ACAD_PROXY_ENTITY"}};
    for (const char* release : {"2000", "2004", "2007", "2010", "2013", "2018"})
        for (const char* extension : {".dwg", ".dxf"})
            files.emplace_back(std::string("example_") + release + extension, "MULTILEADER");
    int seen = 0;
    for (const auto& [file, typeName] : files) {
        SCOPED_TRACE(file);
        ReadReport report;
        const Database db = readDrawingFile((root / file).string(), nullptr, false, {}, &report);
        EXPECT_EQ(report.skippedEntities.count(typeName), 0u);
        const Entity* leader = nullptr;
        for (const Entity& e : db.findBlock(Database::kModelSpace)->entities)
            if (e.typeName == typeName)
                leader = &e;
        ASSERT_TRUE(leader);
        const auto& primitives = std::get<GraphicsData>(leader->data).primitives;
        std::vector<std::string> texts;
        std::vector<Vec3> textPoints;
        const Vec3* tip = nullptr;
        int lines = 0;
        for (const Entity& p : primitives) {
            if (const auto* t = std::get_if<TextData>(&p.data)) {
                texts.push_back(t->value);
                textPoints.push_back(t->insertion);
                EXPECT_DOUBLE_EQ(t->height, 4);
            } else if (const auto* h = std::get_if<HatchData>(&p.data)) {
                ASSERT_EQ(h->loops.size(), 1u);
                ASSERT_EQ(h->loops[0].vertices.size(), 3u);
                tip = &h->loops[0].vertices[1].position;
            } else if (std::holds_alternative<PolylineData>(p.data)) {
                ++lines;
            }
            EXPECT_EQ(upperCase(p.layer), typeName == "MULTILEADER" ? "TAVOLO 3" : "TAVOLO_3");
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"xx", "xx"}));  // "xx\Pxx": two lines
        ASSERT_EQ(textPoints.size(), 2u);
        EXPECT_NEAR(textPoints[0].x, -2237.1284406528, 1e-6);
        EXPECT_NEAR(textPoints[0].y - textPoints[1].y, 6.6666666667, 1e-6);
        ASSERT_TRUE(tip);
        EXPECT_NEAR(tip->x, -2577.704248811191, 1e-6);  // the leader's first point
        EXPECT_NEAR(tip->y, 142.4285046562727, 1e-6);
        EXPECT_EQ(lines, 2);  // the leader line and its landing
        ++seen;
    }
    EXPECT_EQ(seen, 13);
}
