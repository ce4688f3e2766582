// The DXF reader against drawings written by others: the shared samples (AutoCAD files from R13
// to 2018, ASCII and binary) and drawings written by ezdxf in four versions, compared with what
// ezdxf itself reads from them.
#include "plotrend/db/DxfReader.h"
#include "plotrend/db/Geometry.h"
#include "TestDrawings.h"
#include "support/AtomicFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace plotrend::db;
namespace fs = std::filesystem;

namespace {

// Counts one block's entities by their stored type name (so "LWPOLYLINE" stays distinct from other
// polylines). It does not descend into references or count attributes, which keeps the result
// comparable with an expectation file's per-layout type records and with the twin comparisons
// below.
std::map<std::string, int> countTypes(const Block& block)
{
    std::map<std::string, int> counts;
    for (const Entity& e : block.entities)
        ++counts[e.typeName];
    return counts;
}

// Linear search by exact, case-sensitive name. It returns the first match, or nullptr when no
// layout has that name; callers assert the pointer before using it.
const Layout* layoutNamed(const Database& db, const std::string& name)
{
    for (const Layout& layout : db.layouts)
        if (layout.name == name)
            return &layout;
    return nullptr;
}

// One expectation file parsed into maps. Every field stays empty when the file lacks the matching
// records, which is how callers notice a missing or unreadable file.
struct Expectation {
    std::string file;
    // Layout name to the number of entities in that layout's block.
    std::map<std::string, int> layoutCounts;
    // Layout name, then entity type name, to its count. A layout without entities has no entry at
    // all.
    std::map<std::string, std::map<std::string, int>> types;
    // Layer name to its flags as the text "frozen off locked plottable", e.g. "0 0 0 1", compared
    // verbatim with what flagsOf builds.
    std::map<std::string, std::string> layerFlags;
    // Min x, y, z then max x, y, z; callers require exactly six values before comparing.
    std::vector<double> extents;
};

// Reads line by line: the first whitespace-delimited word picks the record kind, and the rest is
// split at tabs. For "type\tModel\tLINE\t3" the kind is "type", the columns are Model, LINE and 3,
// giving types["Model"]["LINE"] = 3. Lines of an unknown kind or with the wrong number of columns
// are ignored. A file that cannot be opened yields an empty Expectation, and a count that is not a
// number makes std::stoi throw.
Expectation readExpectation(const fs::path& path)
{
    Expectation ex;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        std::string rest;
        // std::ws drops the separator after the kind, so the first column does not begin with a
        // tab or space.
        std::getline(fields >> std::ws, rest);
        std::vector<std::string> cols;
        std::istringstream split(rest);
        for (std::string col; std::getline(split, col, '\t');)
            cols.push_back(col);
        // The file record keeps the whole remainder unsplit, so a path holding spaces or tabs
        // stays intact.
        if (kind == "file") ex.file = rest;
        else if (kind == "layout" && cols.size() == 2) ex.layoutCounts[cols[0]] = std::stoi(cols[1]);
        else if (kind == "type" && cols.size() == 3) ex.types[cols[0]][cols[1]] = std::stoi(cols[2]);
        else if (kind == "layer" && cols.size() == 2) ex.layerFlags[cols[0]] = cols[1];
        else if (kind == "extents") {
            // Extents are whitespace-separated numbers on one line; reading stops at the first
            // token that is not a number.
            std::istringstream numbers(rest);
            for (double v; numbers >> v;)
                ex.extents.push_back(v);
        }
    }
    return ex;
}

// A string literal with the zero bytes inside it.
template <std::size_t N>
std::string binary(const char (&bytes)[N])
{
    // Takes all N - 1 characters, dropping only the literal's own terminator. Constructing from a
    // plain const char* would stop at the first embedded zero byte, which binary DXF data contains
    // throughout.
    return std::string(bytes, N - 1);
}

// Bools promote to int in std::to_string, so each flag is "0" or "1"; a frozen but otherwise
// default layer reads "1 0 0 1". The order must match the expectation files' layer records
// exactly.
std::string flagsOf(const Layer& layer)
{
    return std::to_string(layer.frozen) + " " + std::to_string(layer.off) + " " + std::to_string(layer.locked) + " " +
           std::to_string(layer.plottable);
}

}  // namespace

// Parameterised over a file name inside the generated-drawings directory.
class EzdxfDrawings : public ::testing::TestWithParam<std::string> {};

TEST_P(EzdxfDrawings, LayoutsLayersAndEntityCountsMatchEzdxf)
{
    const fs::path dir = plotrend::test::generatedDrawings();
    if (dir.empty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const fs::path file = dir / GetParam();
    const std::string stem = file.stem().string();
    // The expectation name comes from the stem, so "entities_R2007.dxfb" and "entities_R2007.dxf"
    // both read "entities_R2007.dxf.expect": binary and ASCII files must give the same counts.
    const Expectation ex = readExpectation(dir / (stem + ".dxf.expect"));
    // A missing expectation file parses to empty maps; stopping here keeps the loops below from
    // passing with nothing compared.
    ASSERT_FALSE(ex.layoutCounts.empty());

    ReadReport report;
    const Database db = readDxfFile(file.string(), {}, &report);
    // Every entity kind written into these files must be one the reader keeps.
    EXPECT_TRUE(report.skippedEntities.empty());
    EXPECT_EQ(db.layouts.size(), ex.layoutCounts.size());
    for (const auto& [name, count] : ex.layoutCounts) {
        const Layout* layout = layoutNamed(db, name);
        ASSERT_NE(layout, nullptr) << name;
        const Block* block = db.findBlock(layout->blockName);
        ASSERT_NE(block, nullptr) << layout->blockName;
        EXPECT_EQ(static_cast<int>(block->entities.size()), count) << name;
        // A layout with no entities has no "type" records, so an empty map is expected. Calling
        // at() on the absent key would throw instead.
        auto types = ex.types.count(name) ? ex.types.at(name) : std::map<std::string, int>{};
        EXPECT_EQ(countTypes(*block), types) << name;
    }
    // Equal counts plus each read layer being named in the expectation catch extra layers. A layer
    // the reader dropped shows up as a count mismatch.
    ASSERT_EQ(db.layers.size(), ex.layerFlags.size());
    for (const Layer& layer : db.layers) {
        ASSERT_TRUE(ex.layerFlags.count(layer.name)) << layer.name;
        EXPECT_EQ(flagsOf(layer), ex.layerFlags.at(layer.name)) << layer.name;
    }
}

// Four ASCII releases and three binary ones; each binary file is checked against its ASCII twin's
// expectation.
INSTANTIATE_TEST_SUITE_P(Versions, EzdxfDrawings,
                         ::testing::Values("entities_R12.dxf", "entities_R2000.dxf", "entities_R2007.dxf",
                                           "entities_R2018.dxf", "entities_R2000.dxfb", "entities_R2007.dxfb",
                                           "entities_R2018.dxfb"));

// The else-if chain decides which check an entity gets, so its order matters. An LWPOLYLINE is
// caught before the mesh branch although both hold PolylineData, and an insert with attributes is
// caught before the array branch. Entities matching no branch are ignored. seen adds up matches
// across all branches, so a missing or extra entity of a checked kind changes the total of ten.
TEST(DxfReader, ReadsTheGeometryOfEachEntityKind)
{
    const fs::path dir = plotrend::test::generatedDrawings();
    if (dir.empty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const Database db = readDxfFile((dir / "entities_R2018.dxf").string());
    const Block* model = db.findBlock(Database::kModelSpace);
    ASSERT_NE(model, nullptr);
    int seen = 0;
    for (const Entity& e : model->entities) {
        // The layer name is compared as UTF-8 bytes, so the reader must have decoded the umlaut.
        if (auto* line = std::get_if<LineData>(&e.data); line && e.layer == "Grün") {
            EXPECT_DOUBLE_EQ(line->end.x, 100);
            EXPECT_DOUBLE_EQ(line->end.y, 50);
            ++seen;
        } else if (auto* lw = std::get_if<PolylineData>(&e.data); lw && e.typeName == "LWPOLYLINE") {
            ASSERT_EQ(lw->vertices.size(), 3u);
            EXPECT_TRUE(lw->closed);
            // A bulge of 0.5 makes the segment starting at this vertex an arc; the value must
            // survive reading unchanged.
            EXPECT_DOUBLE_EQ(lw->vertices[0].bulge, 0.5);
            ++seen;
        } else if (auto* mesh = std::get_if<PolylineData>(&e.data); mesh && mesh->shape == PolylineData::Shape::Mesh) {
            // The vertex count must be meshM × meshN, here 3 × 3 = 9.
            EXPECT_EQ(mesh->meshM, 3);
            EXPECT_EQ(mesh->meshN, 3);
            EXPECT_EQ(mesh->vertices.size(), 9u);
            ++seen;
        } else if (auto* insert = std::get_if<InsertData>(&e.data); insert && !insert->attributes.empty()) {
            EXPECT_EQ(insert->blockName, "MARK");
            // Rotation is kept in degrees, as DXF stores it.
            EXPECT_DOUBLE_EQ(insert->rotation, 30);
            auto* attrib = std::get_if<TextData>(&insert->attributes[0].data);
            ASSERT_NE(attrib, nullptr);
            EXPECT_EQ(attrib->tag, "SERIAL");
            EXPECT_EQ(attrib->value, "4711");
            ++seen;
        } else if (auto* grid = std::get_if<InsertData>(&e.data); grid && grid->columns > 1) {
            EXPECT_EQ(grid->rows, 2);
            EXPECT_EQ(grid->columns, 3);
            EXPECT_DOUBLE_EQ(grid->rowSpacing, 15);
            EXPECT_DOUBLE_EQ(grid->columnSpacing, 20);
            ++seen;
        } else if (auto* hatch = std::get_if<HatchData>(&e.data)) {
            ASSERT_EQ(hatch->loops.size(), 1u);
            // The solid hatch's boundary arrives as a four-vertex polyline loop and the patterned
            // one as two edges. The patterned one must also carry the line families of its
            // pattern, which drawing its lines depends on.
            if (hatch->solid) {
                EXPECT_EQ(hatch->loops[0].vertices.size(), 4u);
            } else {
                EXPECT_EQ(hatch->patternName, "ANSI31");
                EXPECT_EQ(hatch->loops[0].edges.size(), 2u);
                EXPECT_FALSE(hatch->patternLines.empty());
            }
            ++seen;
        } else if (auto* text = std::get_if<TextData>(&e.data); text && e.kind == EntityKind::Text) {
            EXPECT_EQ(text->value, "Typenschild Ä");
            ++seen;
        } else if (auto* image = std::get_if<ImageData>(&e.data)) {
            EXPECT_EQ(image->fileName, "plate.png");
            EXPECT_DOUBLE_EQ(image->pixelsU, 640);
            ++seen;
        } else if (auto* dim = std::get_if<DimensionData>(&e.data)) {
            // A dimension is drawn from its block, so the name it stores must resolve to a block
            // in the database.
            EXPECT_NE(db.findBlock(dim->blockName), nullptr) << dim->blockName;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 10);
    // Paper size and margins come from the layout's plot settings.
    const Layout* paper = layoutNamed(db, "Layout1");
    ASSERT_NE(paper, nullptr);
    EXPECT_DOUBLE_EQ(paper->plot.paperWidth, 297);
    EXPECT_DOUBLE_EQ(paper->plot.paperHeight, 210);
    EXPECT_DOUBLE_EQ(paper->plot.leftMargin, 10);
}

TEST(DxfReader, HonoursTheCodePageOfTheFile)
{
    const fs::path dir = plotrend::test::generatedDrawings();
    if (dir.empty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // The file declares code page ANSI_1251. Layer names and text values must still come out as
    // UTF-8, so both lookups compare against UTF-8 literals.
    const Database db = readDxfFile((dir / "cyrillic_R2000.dxf").string());
    EXPECT_EQ(db.header.codePage, "ANSI_1251");
    EXPECT_NE(db.findLayer("Слой"), nullptr);
    const auto& entities = db.findBlock(Database::kModelSpace)->entities;
    // Model space holds one text and nothing else; std::get throws if that entity is not a text.
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(std::get<TextData>(entities[0].data).value, "Табличка");
}

TEST(DxfReader, SampleDrawingsOfEveryRelease)
{
    const fs::path dir = plotrend::test::sampleDrawings();
    if (dir.empty())
        GTEST_SKIP() << "shared sample drawings not found";
    // Counts as ezdxf reports them, less the kinds the database does not hold (REGION,
    // 3DSOLID, MLINE, TOLERANCE, LIGHT); the multileader (a proxy entity in R14) is drawn by
    // its graphics.
    struct Case { const char* file; const char* version; int layers; int model; std::vector<std::string> layouts; };
    // Each case gives the file, the header version string, the layer count, the model-space entity
    // count and the layout names in the order the reader stores them. The R13 and R14 files list
    // Model first, later ones last.
    const Case cases[] = {
        {"example_r13.dxf", "AC1012", 5, 62, {"Model", "Layout1"}},
        {"example_r14.dxf", "AC1014", 5, 62, {"Model", "Layout1"}},
        {"example_2000.dxf", "AC1015", 5, 62, {"Layout1", "Layout2", "Model"}},
        {"example_2018.dxf", "AC1032", 5, 62, {"Layout1", "Layout2", "Model"}},
        {"example_2018.dxfb", "AC1032", 3, 38, {"Layout1", "Layout2", "Model"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Database db = readDxfFile((dir / c.file).string());
        EXPECT_EQ(db.header.acadVersion, c.version);
        EXPECT_EQ(static_cast<int>(db.layers.size()), c.layers);
        // The findBlock result is dereferenced unchecked: every file here has a model space.
        EXPECT_EQ(static_cast<int>(db.findBlock(Database::kModelSpace)->entities.size()), c.model);
        std::vector<std::string> names;
        for (const Layout& layout : db.layouts)
            names.push_back(layout.name);
        // Names are compared as an ordered vector, so the order of db.layouts is part of what is
        // checked.
        EXPECT_EQ(names, c.layouts);
    }
}

// Compares by position wherever it can, so the reading order must also agree between the two
// encodings.
TEST(DxfReader, BinaryDxfHoldsTheSameDrawingAsItsAsciiTwin)
{
    const fs::path dir = plotrend::test::sampleDrawings();
    if (dir.empty())
        GTEST_SKIP() << "shared sample drawings not found";
    const Database ascii = readDxfFile((dir / "example_2000.dxf").string());
    const Database binary = readDxfFile((dir / "example_2000.dxfb").string());
    ASSERT_EQ(ascii.layers.size(), binary.layers.size());
    for (std::size_t i = 0; i < ascii.layers.size(); ++i) {
        EXPECT_EQ(ascii.layers[i].name, binary.layers[i].name);
        EXPECT_EQ(flagsOf(ascii.layers[i]), flagsOf(binary.layers[i]));
    }
    ASSERT_EQ(ascii.blocks.size(), binary.blocks.size());
    for (const auto& [key, block] : ascii.blocks) {
        // Blocks are matched by name rather than by map key.
        const Block* twin = binary.findBlock(block.name);
        ASSERT_NE(twin, nullptr) << block.name;
        // Equal type counts imply equal entity totals, which keeps the indexing of the twin's
        // entities below in range. ASSERT stops this block before that loop otherwise.
        ASSERT_EQ(countTypes(block), countTypes(*twin)) << block.name;
        for (std::size_t i = 0; i < block.entities.size(); ++i) {
            // Equal handles at each index show the same entities in the same order, so the
            // std::get on the twin below finds a line wherever this side has one.
            EXPECT_EQ(block.entities[i].handle, twin->entities[i].handle);
            EXPECT_EQ(block.entities[i].layer, twin->entities[i].layer);
            if (auto* line = std::get_if<LineData>(&block.entities[i].data)) {
                // ASCII DXF rounds to 16 significant digits
                EXPECT_NEAR(line->end.x, std::get<LineData>(twin->entities[i].data).end.x, 1e-9);
            }
        }
    }
    ASSERT_EQ(ascii.layouts.size(), binary.layouts.size());
    for (std::size_t i = 0; i < ascii.layouts.size(); ++i) {
        EXPECT_EQ(ascii.layouts[i].name, binary.layouts[i].name);
        EXPECT_EQ(ascii.layouts[i].blockName, binary.layouts[i].blockName);
        // The paper width must agree to within a few units in the last place, unlike the line ends
        // above.
        EXPECT_DOUBLE_EQ(ascii.layouts[i].plot.paperWidth, binary.layouts[i].plot.paperWidth);
    }
}

TEST(DxfReader, FilesWithoutAnythingReadableAreRefusedWithAClearError)
{
    // Group codes padded to three characters, each value on its own line: a LINE from (1, 2) to
    // (3, 4) in an ENTITIES section and nothing else. Because this minimal file reads, the
    // failures below come from their damage and not from a missing header or tables.
    const std::string good = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n  0\nENDSEC\n  0\nEOF\n";
    ASSERT_NO_THROW(readDxf(good, "good.dxf"));
    struct Case { std::string name, bytes, expected; };
    // Each expected text is a substring that must appear in the error message. A file holding only
    // a 999 comment counts as empty, as does a binary file whose sentinel is followed by a section
    // name without its terminating zero.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"not dxf", "hello world\n", "invalid group code"},
        {"bad number", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n  0\nENDSEC\n", "invalid number 'abc'"},
        {"no section", "  0\nLINE\n  0\nEOF\n", "no section found"},
        {"only a comment", "999\nwritten by hand\n", "empty"},
        {"binary unterminated text", binary("AutoCAD Binary DXF\r\n\x1a\0") + binary("\0\0SECT"), "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readDxf(c.bytes, "broken.dxf");
            // Returning normally is a failure; an exception other than DatabaseError escapes and
            // fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// Damaged files as other programs write them: what can be read is taken, each repair is a note.
TEST(DxfReader, DamagedFilesAreReadAsFarAsTheyGoWithANoteOfEachRepair)
{
    // Pieces joined into each case below. insunits sets $INSUNITS to 4, so a case can show whether
    // header variables after the damage were still read.
    const std::string header = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n";
    const std::string insunits = "  9\n$INSUNITS\n 70\n4\n";
    const std::string line = "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n2.0\n 11\n3.0\n 21\n4.0\n";
    const std::string circle = "  0\nCIRCLE\n  8\n0\n 10\n1.0\n 20\n1.0\n 40\n2.0\n";
    const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
    const std::string endsec = "  0\nENDSEC\n", eof = "  0\nEOF\n";
    // A complete entities-only file with one line, appended where a case needs a sound tail.
    const std::string good = entities + line + endsec + eof;
    struct Case {
        std::string name, bytes;
        std::size_t entities;
        int insUnits;          // 4 when the header's variables after the damage were read
        std::string note;      // "" when nothing needed repairing
    };
    // Traces: a stray ENDSEC inside the header ends it early, yet the $INSUNITS after it is still
    // read (4) and a note is made. A CIRCLE before any section is dropped, leaving one entity. A
    // CIRCLE after a stray ENDSEC among entities is still kept, giving two. A header without
    // ENDSEC runs into the next SECTION, and both its variable and the line survive.
    const Case cases[] = {
        {"comments anywhere, CR LF line ends",
         "999\r\ndxfrw 0.5.10\r\n" + header + "999\nnote\n" + insunits + endsec + entities + line + "999\nbetween\n" + circle +
             endsec + eof,
         2, 4, ""},
        {"stray ENDSEC inside the header", header + endsec + insunits + endsec + good, 1, 4, "an ENDSEC inside section HEADER"},
        {"stray ENDSEC between entities", entities + line + endsec + circle + endsec + eof, 2, 0, "an ENDSEC inside section ENTITIES"},
        {"a record before the first section", circle + good, 1, 0, "'CIRCLE' outside a section"},
        {"no EOF", entities + line + endsec, 1, 0, "no EOF record"},
        {"section without ENDSEC", header + insunits + entities + line + endsec + eof, 1, 4, "section HEADER has no ENDSEC"},
        {"ends inside a section", entities + line + circle, 2, 0, "ends inside section ENTITIES"},
        {"cut inside a group", entities + line + " 10\n", 1, 0, "file ends after group code 10"},
        {"binary cut short",
         binary("AutoCAD Binary DXF\r\n\x1a\0") + binary("\0\0SECTION\0\x02\0ENTITIES\0\0\0LINE\0\x0a\0\x01\x02"), 1, 0,
         "file ends inside a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadReport report;
        Database db;
        // Damage must never throw; whatever could be read is returned, with notes in the report.
        ASSERT_NO_THROW(db = readDxf(c.bytes, "damaged.dxf", {}, &report));
        EXPECT_EQ(db.findBlock(Database::kModelSpace)->entities.size(), c.entities);
        // Cases whose header variable is never read expect 0.
        EXPECT_EQ(db.header.insUnits, c.insUnits);
        if (c.note.empty()) {
            // The streamed message is evaluated only when the expectation fails, and then
            // diagnostics is non-empty, so front() has an element to return.
            EXPECT_TRUE(report.diagnostics.empty()) << report.diagnostics.front();
        } else {
            // ASSERT stops the case before front() is called on an empty list.
            ASSERT_FALSE(report.diagnostics.empty());
            // Only the first note is checked; later repairs may add more.
            EXPECT_NE(report.diagnostics.front().find(c.note), std::string::npos) << report.diagnostics.front();
        }
    }
    // the reader chooser knows a file by its comment as well as by its first section
    EXPECT_TRUE(looksLikeDxf("999\r\ndxflib 2.0.0.0\r\n  0\r\nSECTION\r\n"));
    // A UTF-8 byte-order mark followed by the 999 comment code with spaces around it is still
    // recognised.
    EXPECT_TRUE(looksLikeDxf("\xEF\xBB\xBF  999 \n"));
    // 9999 is not the comment code, so this is not taken for DXF.
    EXPECT_FALSE(looksLikeDxf("9999\nx\n"));
}

TEST(DxfReader, UnknownEntitiesAreSkippedAndCounted)
{
    // WOBBLE is no known type. Its groups must be consumed up to the next 0 group, so that the
    // CIRCLE after it is still read.
    const std::string dxf = "  0\nSECTION\n  2\nENTITIES\n  0\nWOBBLE\n  8\n0\n 10\n1.0\n  0\nCIRCLE\n 10\n1.0\n 20\n1.0\n 40\n2.0\n"
                            "  0\nENDSEC\n  0\nEOF\n";
    ReadReport report;
    const Database db = readDxf(dxf, "x.dxf", {}, &report);
    EXPECT_EQ(db.findBlock(Database::kModelSpace)->entities.size(), 1u);
    // Skipped entities are counted under their type name; at() throws if the name was never
    // recorded.
    EXPECT_EQ(report.skippedEntities.at("WOBBLE"), 1);
}

TEST(DxfReader, EveryPrefixOfARealFileEndsInAnErrorOrADrawing)
{
    const fs::path dir = plotrend::test::generatedDrawings();
    if (dir.empty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    for (const char* name : {"entities_R2000.dxf", "entities_R2018.dxfb"}) {
        std::string bytes;
        ASSERT_TRUE(ferolin::readWholeFile(dir / name, bytes));
        // Cuts every 997 bytes starting from 0, so the empty input is included and the complete
        // file is not. Each prefix must either return a database or throw DatabaseError; any other
        // exception, or a crash, fails the test.
        for (std::size_t cut = 0; cut < bytes.size(); cut += 997) {
            try {
                // The result is discarded: only ending with a database or a DatabaseError is
                // checked.
                readDxf(std::string_view(bytes).substr(0, cut), name);
            } catch (const DatabaseError&) {
            }
        }
    }
}

// ---- extents ------------------------------------------------------------------------------------

TEST(Extents, ModelSpaceExtentsMatchEzdxf)
{
    const fs::path dir = plotrend::test::generatedDrawings();
    if (dir.empty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // A binary file's expectation is found through the same stem, "entities_R2018.dxfb" giving
    // "entities_R2018.dxf.expect".
    for (const char* name : {"entities_R2000.dxf", "entities_R2018.dxfb"}) {
        SCOPED_TRACE(name);
        const Database db = readDxfFile((dir / name).string());
        const Expectation ex = readExpectation(dir / (fs::path(name).stem().string() + ".dxf.expect"));
        ASSERT_EQ(ex.extents.size(), 6u);
        const Box box = blockExtents(db, *db.findBlock(Database::kModelSpace));
        // Same order as the expectation's extents: min x, y, z then max x, y, z.
        const double got[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], ex.extents[static_cast<std::size_t>(i)], 0.01) << i;
    }
}

TEST(Extents, InsertsArraysAndCyclesAreTransformed)
{
    Database db;
    // MARK's base point (1, 0, 0) shifts its line from 1..3 to 0..2 relative to every insertion
    // point.
    Block& mark = db.blockFor("MARK");
    mark.basePoint = {1, 0, 0};
    Entity line;
    line.data = LineData{{1, 0, 0}, {3, 0, 0}};
    mark.entities.push_back(line);
    Entity self;  // a block that inserts itself must not hang the measuring
    self.kind = EntityKind::Insert;
    // The expected boxes contain only the line, so the cycle must be cut without adding any copy.
    // A counted nested copy would lie one unit further left and move the moved case's min x from
    // 10 to 9.
    self.data = InsertData{"MARK", {}, {1, 1, 1}, 0, 1, 1, 0, 0, 0, {}};
    mark.entities.push_back(self);

    struct Case { const char* name; InsertData insert; Box expected; };
    auto box = [](double x0, double y0, double x1, double y1) { Box b; b.add(Vec3{x0, y0, 0}); b.add(Vec3{x1, y1, 0}); return b; };
    // Traces from MARK's 0..2: moved to (10, 10) it spans 10..12; an x scale of 3 gives 0..6; a
    // rotation of 90 turns it onto the y axis, 0..2; an x scale of -1 mirrors it to -2..0. The
    // array repeats it a million times 5 apart across and three times 7 apart upward: 5 × 999999 +
    // 2 = 4999997 and 2 × 7 = 14.
    const Case cases[] = {
        {"moved", {"MARK", {10, 10, 0}, {1, 1, 1}, 0, 1, 1, 0, 0, 0, {}}, box(10, 10, 12, 10)},
        {"scaled", {"MARK", {0, 0, 0}, {3, 1, 1}, 0, 1, 1, 0, 0, 0, {}}, box(0, 0, 6, 0)},
        {"rotated", {"MARK", {0, 0, 0}, {1, 1, 1}, 90, 1, 1, 0, 0, 0, {}}, box(0, 0, 0, 2)},
        {"mirrored", {"MARK", {0, 0, 0}, {-1, 1, 1}, 0, 1, 1, 0, 0, 0, {}}, box(-2, 0, 0, 0)},
        {"array", {"MARK", {0, 0, 0}, {1, 1, 1}, 0, 1000000, 3, 5, 7, 0, {}}, box(0, 0, 4999997, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same model block is reused, so it is emptied before each case's single reference.
        Block& model = db.modelSpace();
        model.entities.clear();
        Entity ref;
        ref.kind = EntityKind::Insert;
        ref.data = c.insert;
        model.entities.push_back(ref);
        const Box b = blockExtents(db, model);
        EXPECT_NEAR(b.min.x, c.expected.min.x, 1e-9);
        EXPECT_NEAR(b.min.y, c.expected.min.y, 1e-9);
        EXPECT_NEAR(b.max.x, c.expected.max.x, 1e-9);
        EXPECT_NEAR(b.max.y, c.expected.max.y, 1e-9);
    }
}

TEST(Extents, SampleDrawingsLieWithinTheirStoredExtents)
{
    const fs::path dir = plotrend::test::sampleDrawings();
    if (dir.empty())
        GTEST_SKIP() << "shared sample drawings not found";
    const Database db = readDxfFile((dir / "example_2000.dxf").string());
    const Box box = blockExtents(db, *db.findBlock(Database::kModelSpace));
    ASSERT_FALSE(box.empty());
    // $EXTMIN/$EXTMAX as AutoCAD saved them; texts are measured without their fonts here.
    const double slack = 0.02 * (db.header.extMax.x - db.header.extMin.x);
    EXPECT_NEAR(box.min.x, db.header.extMin.x, slack);
    EXPECT_NEAR(box.min.y, db.header.extMin.y, slack);
    EXPECT_NEAR(box.max.x, db.header.extMax.x, slack);
    EXPECT_NEAR(box.max.y, db.header.extMax.y, slack);
}

TEST(DebianDrawings, ModelSpaceAsEzdxfReadsIt)
{
    const fs::path dir = plotrend::test::generatedDrawings();
    if (dir.empty() || !fs::exists(dir / "debian") || fs::is_empty(dir / "debian"))
        GTEST_SKIP() << "python3-ezdxf or openscad-testing-data not installed";
    const std::set<std::string> known{"LINE", "POINT", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE",
                                      "TEXT", "ATTDEF", "MTEXT", "INSERT", "DIMENSION", "LEADER", "HATCH", "SOLID",
                                      "TRACE", "3DFACE", "VIEWPORT", "IMAGE", "RAY", "XLINE"};
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(dir / "debian")) {
        // Every file in the directory is read as an expectation, each naming its drawing with a
        // file record.
        const Expectation ex = readExpectation(entry.path());
        SCOPED_TRACE(ex.file);
        ReadReport report;
        const Database db = readDxfFile(ex.file, {}, &report);
        std::map<std::string, int> expected;
        bool hasText = false;
        // Types the database holds are expected in model space with the count ezdxf gives; every
        // other type must instead be counted as skipped. A missing Model entry expects an empty
        // model space.
        for (const auto& [type, count] : ex.types.count("Model") ? ex.types.at("Model") : std::map<std::string, int>{}) {
            if (known.count(type)) {
                expected[type] = count;
            } else {
                // operator[] yields 0 for a type never skipped, so a kind that ezdxf reports but
                // the reader drops without counting fails here.
                EXPECT_EQ(report.skippedEntities[type], count) << type;
            }
            // Texts are measured without fonts, and inserts and dimensions can carry text, so
            // drawings with any of these are left out of the extents comparison.
            hasText = hasText || type == "TEXT" || type == "MTEXT" || type == "INSERT" || type == "DIMENSION";
        }
        EXPECT_EQ(countTypes(*db.findBlock(Database::kModelSpace)), expected);
        // ezdxf adds a "Defpoints" layer of its own to drawings that lack one
        for (const auto& [name, flags] : ex.layerFlags) {
            if (name != "Defpoints") {
                EXPECT_NE(db.findLayer(name), nullptr) << name;
            }
        }
        // The other direction: every layer read must be one ezdxf also lists.
        for (const Layer& layer : db.layers)
            EXPECT_TRUE(ex.layerFlags.count(layer.name)) << layer.name;
        if (!hasText && ex.extents.size() == 6) {
            const Box box = blockExtents(db, *db.findBlock(Database::kModelSpace));
            const double got[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
            // ezdxf bounds ellipses a little generously; ours are exact
            const double size = std::max(box.width(), box.height());
            // The tolerance grows with the drawing: one 500 units across allows 0.05, while a
            // small one still allows 0.001.
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(got[i], ex.extents[static_cast<std::size_t>(i)], std::max(1e-3, 1e-4 * size)) << i;
        }
        ++compared;
    }
    // Guards against a directory that yielded almost no drawings.
    EXPECT_GT(compared, 10);
}

namespace {
// Records each polyline's points in output order, counts polygons and keeps the rings of polygons
// drawn as background, so tests can tell covering areas from outlines.
class Collect final : public GeometrySink {
public:
    std::vector<std::vector<Vec3>> lines;
    int polygons = 0;
    std::vector<std::vector<Vec3>> coverRings;  // the rings of areas in the background
    void polyline(const Appearance&, const std::vector<Vec3>& points, bool) override { lines.push_back(points); }
    void polygon(const Appearance& look, const std::vector<std::vector<Vec3>>& rings) override
    {
        ++polygons;
        // Only background polygons contribute rings; other polygons are just counted.
        if (look.background)
            coverRings.insert(coverRings.end(), rings.begin(), rings.end());
    }
};
}  // namespace

TEST(Simplifier, LinetypePatternsBreakLinesIntoDashes)
{
    Database db;
    Linetype dashed;
    dashed.name = "DASHED";
    // Positive lengths are dashes and negative ones gaps; this pattern repeats every 3 units.
    dashed.elements = {{}, {}};
    dashed.elements[0].length = 2;   // dash
    dashed.elements[1].length = -1;  // gap
    db.linetypes.push_back(dashed);
    Entity e;
    e.linetype = "DASHED";
    e.data = LineData{{0, 0, 0}, {10, 0, 0}};
    Collect sink;
    SimplifyOptions options;
    options.applyLinetypes = true;
    Simplifier(db, sink, options).entity(e, {});
    // dashes at 0-2, 3-5, 6-8, 9-10
    ASSERT_EQ(sink.lines.size(), 4u);
    EXPECT_DOUBLE_EQ(sink.lines[1].front().x, 3);
    EXPECT_DOUBLE_EQ(sink.lines[1].back().x, 5);
    // The final dash is cut at the line's end, running 9 to 10 instead of 9 to 11.
    EXPECT_DOUBLE_EQ(sink.lines[3].back().x, 10);

    // CONTINUOUS is not among db.linetypes, so the line comes out whole.
    e.linetype = "CONTINUOUS";
    sink.lines.clear();
    Simplifier(db, sink, options).entity(e, {});
    EXPECT_EQ(sink.lines.size(), 1u);
}

TEST(Simplifier, TextsPlacedByTheirAlignmentPoint)
{
    Database db;
    Entity e;
    e.kind = EntityKind::Text;
    TextData text;
    text.value = "ABCD";  // 4 × 0.8 = 3.2 units wide without fonts
    text.height = 1;
    // hAlign 2 with an alignment point puts the text's right end there, so it spans 10 - 3.2 = 6.8
    // to 10.
    text.hAlign = 2;  // right
    text.alignment = {10, 0, 0};
    text.hasAlignment = true;
    e.data = text;
    db.modelSpace().entities.push_back(e);
    const Box box = blockExtents(db, db.modelSpace());
    EXPECT_NEAR(box.max.x, 10, 1e-9);
    EXPECT_NEAR(box.min.x, 6.8, 1e-9);
    // Moves the insertion point to the left end that the alignment implies, the 6.8 measured
    // above.
    recalculateTextAlignment(db);
    EXPECT_NEAR(std::get<TextData>(db.modelSpace().entities[0].data).insertion.x, 6.8, 1e-9);
}

TEST(Simplifier, MTextFormattingCodes)
{
    // \P breaks the paragraph; the braced font switch is dropped and its text 2 kept.
    EXPECT_EQ(mtextLines("Zeile 1\\PZeile {\\fArial|b1;2}"), (std::vector<std::string>{"Zeile 1", "Zeile 2"}));
    // The height code is dropped, \~ becomes a plain space and the stack \S1/2; is flattened to
    // 1/2.
    EXPECT_EQ(mtextLines("\\H2.5x;A\\~B\\S1/2;"), (std::vector<std::string>{"A B1/2"}));
    // The %% codes become the diameter, plus-minus and degree signs; %%% is a single percent sign.
    EXPECT_EQ(plainText("%%c10 %%p0.1 45%%d 100%%%"), "\u230010 \u00B10.1 45\u00B0 100%");
}

TEST(Simplifier, HatchPatternLinesAreCutByTheBoundary)
{
    Database db;
    Entity e;
    e.kind = EntityKind::Hatch;
    HatchData hatch;
    HatchLoop outer;  // a 10 × 10 square with a 2 × 2 hole in the middle
    outer.isPolyline = true;
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        outer.vertices.push_back({{double(x), double(y), 0}});
    HatchLoop hole = outer;
    hole.vertices.clear();
    for (auto [x, y] : {std::pair{4, 4}, {6, 4}, {6, 6}, {4, 6}})
        hole.vertices.push_back({{double(x), double(y), 0}});
    hatch.loops = {outer, hole};
    // Angle 0, through (0, 0.5), each next line offset by (0, 1), no dashes: continuous lines at y
    // = 0.5, 1.5 and so on up to 9.5.
    hatch.patternLines.push_back({0, {0, 0.5, 0}, {0, 1, 0}, {}});  // horizontal lines every unit
    e.data = hatch;
    Collect sink;
    // The sink receives the boundary loops first and then the pattern lines, which is why the
    // length sum starts at index 2.
    Simplifier(db, sink).entity(e, {});
    // two boundary rings, then lines at y = 0.5 .. 9.5; those at 4.5 and 5.5 are split by the hole
    ASSERT_EQ(sink.lines.size(), 2u + 10u + 2u);
    double total = 0;
    for (std::size_t i = 2; i < sink.lines.size(); ++i)
        total += sink.lines[i].back().x - sink.lines[i].front().x;
    EXPECT_NEAR(total, 100 - 4, 1e-9);

    // dashed: 1 on, 1 off
    hatch.patternLines[0].dashes = {1, -1};
    hatch.loops = {outer};
    e.data = hatch;
    Collect dashes;
    Simplifier(db, dashes).entity(e, {});
    // Each 10-unit line alternates 1 on and 1 off, giving 5 dashes; 10 lines make 50, plus the one
    // boundary ring.
    EXPECT_EQ(dashes.lines.size(), 1u + 10u * 5u);
}

TEST(Simplifier, MTextWrapsAtItsReferenceWidth)
{
    Database db;
    Entity e;
    e.kind = EntityKind::MText;
    MTextData text;
    text.value = "AAAA BBBB CCCC";  // words of 3.2 units at height 1 without fonts
    text.height = 1;
    // At height 1 a word is 3.2 wide and a space 0.8. Two words take 3.2 + 0.8 + 3.2 = 7.2, within
    // 8, while a third would need 11.2.
    text.referenceWidth = 8;
    text.insertion = {0, 0, 0};
    e.data = text;
    db.modelSpace().entities.push_back(e);
    Box box = blockExtents(db, db.modelSpace());
    EXPECT_NEAR(box.width(), 7.2, 1e-9) << "two words fit on a line";
    // The box reaches 1 + 5/3 below the insertion point: the first line's height plus 5/3 for the
    // second line.
    EXPECT_NEAR(box.min.y, -(1 + 5.0 / 3.0), 1e-9) << "two lines below the top";
    // With no reference width nothing wraps: all 14 characters sit on one line, 0.8 × 14 = 11.2.
    std::get<MTextData>(db.modelSpace().entities[0].data).referenceWidth = 0;
    box = blockExtents(db, db.modelSpace());
    EXPECT_NEAR(box.width(), 0.8 * 14, 1e-9);
}

TEST(Simplifier, ViewportsShowModelSpaceClippedToTheirFrame)
{
    Database db;
    Entity line;
    line.data = LineData{{-100, 50, 0}, {300, 50, 0}};  // crosses the whole view
    db.modelSpace().entities.push_back(line);
    Entity hiddenLine = line;
    hiddenLine.layer = "HIDDEN";
    db.modelSpace().entities.push_back(hiddenLine);
    Layer hidden;
    hidden.name = "HIDDEN";
    // The viewport's frozen-layer list refers to layers by this handle, not by name.
    hidden.handle = 0x42;
    db.layers.push_back(hidden);

    Entity viewport;
    viewport.kind = EntityKind::Viewport;
    ViewportData vp;
    vp.id = 2;
    vp.status = 1;
    vp.center = {100, 100, 0};
    vp.width = 100;  // shows model x 0..200, y 0..100 at half scale
    vp.height = 50;
    vp.viewCenter = {100, 50, 0};
    vp.viewHeight = 100;
    // Freezing layer 0x42 in this viewport keeps the second copy of the line out, so only one
    // model line reaches the sink.
    vp.frozenLayers = {0x42};
    viewport.data = vp;
    Collect sink;
    Simplifier(db, sink).entity(viewport, {});
    ASSERT_EQ(sink.lines.size(), 2u) << "the model line, clipped, and the frame";
    const auto& shown = sink.lines[0];
    // The model line at y 50 maps to paper y 100 + (50 - 50) × 0.5 = 100. Its x, clipped to
    // 0..200, maps to 100 + (0 - 100) × 0.5 = 50 and 100 + (200 - 100) × 0.5 = 150. The clipped
    // line arrives before the frame.
    EXPECT_DOUBLE_EQ(shown.front().x, 50);
    EXPECT_DOUBLE_EQ(shown.back().x, 150);
    EXPECT_DOUBLE_EQ(shown.front().y, 100);
}

TEST(Extents, WideArcSegmentsOfADonut)
{
    // a donut: two half circles of radius 5 around (0, 0), 2 units wide
    Database db;
    Entity donut;
    PolylineData poly;
    poly.closed = true;
    // Each vertex holds a position, start and end widths of 2 and a bulge of 1, a half circle; the
    // two halves close into a ring of radius 5 about the origin.
    poly.vertices = {{{-5, 0, 0}, 2, 2, 1}, {{5, 0, 0}, 2, 2, 1}};
    donut.data = poly;
    db.modelSpace().entities.push_back(donut);
    const Box box = blockExtents(db, db.modelSpace());
    // Half the width lies outside the centre line, so the box reaches 5 + 1 = 6 on every side.
    EXPECT_NEAR(box.min.x, -6, 1e-3);
    EXPECT_NEAR(box.max.x, 6, 1e-3);
    EXPECT_NEAR(box.max.y, 6, 1e-3);
    EXPECT_NEAR(box.min.y, -6, 1e-3);
}

TEST(Simplifier, ComplexLinetypesDrawTheirShapesAlongTheLine)
{
    // a renderer whose every shape is a unit tick straight up
    class Ticks final : public TextRenderer {
    public:
        // No text is laid out; only shapes matter here.
        double layout(const TextStyle*, const std::string&, std::vector<std::vector<Vec3>>&) override { return 0; }
        bool shape(const TextStyle*, int number, std::vector<std::vector<Vec3>>& strokes) override
        {
            strokes.push_back({{0, 0, 0}, {0, 1, 0}});
            // Strokes are added whatever the number, but only shape 7 is reported as found.
            return number == 7;
        }
    } ticks;
    Database db;
    TextStyle shapes;
    shapes.name = "SHAPES";
    shapes.handle = 0x99;
    // In DXF, flag 1 marks the style as a shape file; the linetype element finds the style through
    // its handle 0x99.
    shapes.flags = 1;
    db.textStyles.push_back(shapes);
    Linetype fence;
    fence.name = "FENCE";
    fence.elements = {{}, {}};
    fence.elements[0].length = 4;
    fence.elements[1].length = -1;
    fence.elements[1].complexType = 4;  // a shape at the start of the gap
    fence.elements[1].shapeNumber = 7;
    fence.elements[1].styleHandle = 0x99;
    // Half scale turns the unit tick into a stroke 0.5 long.
    fence.elements[1].scale = 0.5;
    db.linetypes.push_back(fence);
    Entity e;
    e.linetype = "FENCE";
    e.data = LineData{{0, 0, 0}, {0, 10, 0}};  // upwards: ticks point to the left
    Collect sink;
    SimplifyOptions options;
    options.applyLinetypes = true;
    options.text = &ticks;
    Simplifier(db, sink, options).entity(e, {});
    int ticksSeen = 0;
    // The pattern repeats every 4 + 1 = 5 units, so shapes sit at 4 and 9. Each tick, turned to
    // the upward line, runs 0.5 in -x; the dashes run along y and never match.
    for (const auto& stroke : sink.lines)
        if (stroke.size() == 2 && std::abs(stroke[1].x - stroke[0].x + 0.5) < 1e-9 && std::abs(stroke[1].y - stroke[0].y) < 1e-9)
            ++ticksSeen;
    EXPECT_EQ(ticksSeen, 2) << "after the dashes ending at 4 and 9";
}

namespace {
// Records how each primitive is drawn: the entity's handle and its resolved appearance.
class Looks final : public GeometrySink {
public:
    struct Seen {
        Handle handle;
        std::string layer;
        int color;
        std::string linetype;
        int lineWeight;
    };
    std::vector<Seen> seen;
    void polyline(const Appearance& a, const std::vector<Vec3>&, bool) override
    {
        // a.entity is the entity actually being drawn, so a block's content reports the handles of
        // the block's own entities, not the reference's.
        seen.push_back({a.entity->handle, a.layer, a.color, a.linetype, a.lineWeight});
    }
};

// The defaults are the DXF ByLayer values: colour 256, linetype BYLAYER and line weight -1. Colour
// 0, BYBLOCK and -2 are the ByBlock values used below. Each line runs from (0, 0) to (1, 0).
Entity lineOn(Handle handle, const std::string& layer, int color = 256, const std::string& linetype = "BYLAYER",
              int lineWeight = -1)
{
    Entity e;
    e.handle = handle;
    e.layer = layer;
    e.color = color;
    e.linetype = linetype;
    e.lineWeight = lineWeight;
    e.data = LineData{{0, 0, 0}, {1, 0, 0}};
    return e;
}

Entity insertOf(Handle handle, const std::string& block, const std::string& layer, int color,
                const std::string& linetype = "BYLAYER", int lineWeight = -1)
{
    // Built from lineOn so it carries the same properties; its kind and data are then replaced by
    // a reference to the named block.
    Entity e = lineOn(handle, layer, color, linetype, lineWeight);
    e.kind = EntityKind::Insert;
    InsertData d;
    d.blockName = block;
    e.data = d;
    return e;
}

// A line weight of -3 is the DXF default weight, which the expected results report unchanged.
Layer layerOf(const std::string& name, int color, const std::string& linetype = "CONTINUOUS", int lineWeight = -3)
{
    Layer l;
    l.name = name;
    l.color = color;
    l.linetype = linetype;
    l.lineWeight = lineWeight;
    return l;
}
}  // namespace

// Block references as a plot shows them: layer 0 inside a block takes the reference's layer,
// ByBlock colour, linetype and line weight the reference's (through nested references), ByLayer
// the layer's; ByBlock outside any block is the foreground colour, continuous.
TEST(Simplifier, BlockContentTakesTheReferencesProperties)
{
    Database db;
    // In the DXF colour index, 7, 1 and 3 are white, red and green.
    db.layers = {layerOf("0", 7), layerOf("RED", 1, "DASHED", 50), layerOf("GREEN", 3, "DOTTED", 35)};
    Block& inner = db.blockFor("INNER");
    inner.entities = {lineOn(1, "0"), lineOn(2, "0", 0, "BYBLOCK", -2), lineOn(3, "GREEN", 5), lineOn(4, "GREEN")};
    Block& outer = db.blockFor("OUTER");
    outer.entities = {insertOf(10, "INNER", "0", 0, "BYBLOCK", -2), lineOn(11, "0", 0)};
    Block& model = db.modelSpace();
    model.entities = {insertOf(20, "OUTER", "RED", 2, "CENTER", 70),  // yellow, own linetype and weight
                      insertOf(21, "INNER", "RED", 256),               // by layer: red, dashed, 0.50
                      lineOn(22, "0", 0, "BYBLOCK", -2)};
    Looks sink;
    Simplifier(db, sink).block(model, {});
    const std::vector<Looks::Seen> expected = {
        // OUTER on RED, yellow: INNER inside it inherits through the ByBlock reference
        {1, "RED", 1, "DASHED", 50},    // layer 0, ByLayer: the reference's layer RED
        {2, "RED", 2, "CENTER", 70},    // ByBlock twice over: OUTER's yellow, CENTER, 0.70
        {3, "GREEN", 5, "DOTTED", 35},  // its own layer and colour
        {4, "GREEN", 3, "DOTTED", 35},
        {11, "RED", 2, "DASHED", 50},   // ByBlock colour, linetype and weight by its (inherited) layer
        // INNER straight on RED, colour by layer
        {1, "RED", 1, "DASHED", 50},
        {2, "RED", 1, "DASHED", 50},
        {3, "GREEN", 5, "DOTTED", 35},
        {4, "GREEN", 3, "DOTTED", 35},
        // ByBlock outside a block
        {22, "0", 7, "CONTINUOUS", -3},
    };
    ASSERT_EQ(sink.seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.seen[i].handle, expected[i].handle);
        EXPECT_EQ(sink.seen[i].layer, expected[i].layer);
        EXPECT_EQ(sink.seen[i].color, expected[i].color);
        EXPECT_EQ(sink.seen[i].linetype, expected[i].linetype);
        EXPECT_EQ(sink.seen[i].lineWeight, expected[i].lineWeight);
    }
}

// What a plot leaves out: frozen layers always, layers switched off and layers not plotted
// ("Defpoints" whatever its flag) when asked. A reference on a layer switched off still shows the
// parts of its block on other layers; one on a frozen layer shows nothing.
TEST(Simplifier, LayersOffFrozenAndNotPlottedAreLeftOut)
{
    Database db;
    db.layers = {layerOf("0", 7), layerOf("ON", 1), layerOf("OFF", 2), layerOf("FROZEN", 3), layerOf("NOPLOT", 4),
                 layerOf("Defpoints", 5)};
    db.findLayer("OFF")->off = true;
    db.findLayer("FROZEN")->frozen = true;
    db.findLayer("NOPLOT")->plottable = false;
    // Part 1 is on layer 0 and so takes its reference's layer; part 2 stays on ON.
    db.blockFor("PART").entities = {lineOn(1, "0"), lineOn(2, "ON")};
    db.modelSpace().entities = {lineOn(10, "ON"), lineOn(11, "OFF"), lineOn(12, "FROZEN"), lineOn(13, "NOPLOT"),
                                lineOn(14, "Defpoints"), insertOf(20, "PART", "OFF", 256),
                                insertOf(21, "PART", "FROZEN", 256), insertOf(22, "PART", "NOPLOT", 256)};
    auto drawn = [&](bool plotting) {
        SimplifyOptions options;
        // Both skips are switched together: plotting leaves out layers that are off or not
        // plotted, while measuring keeps them.
        options.skipOffLayers = options.skipNonPlotLayers = plotting;
        Looks sink;
        Simplifier(db, sink, options).block(db.modelSpace(), {});
        std::vector<Handle> handles;
        for (const auto& s : sink.seen)
            handles.push_back(s.handle);
        return handles;
    };
    EXPECT_EQ(drawn(true), (std::vector<Handle>{10, 2, 2}));
    // measuring keeps what is only switched off; frozen stays out
    EXPECT_EQ(drawn(false), (std::vector<Handle>{10, 11, 13, 14, 1, 2, 1, 2}));
}

// A wipeout is drawn as its frame: the boundary, in pixels from the top left corner of its one
// pixel image, as a polygon or as the two corners of a rectangle. Where the output can paint the
// background, the area inside the frame is covered with it first.
TEST(Simplifier, WipeoutsDrawTheirFrame)
{
    // A WIPEOUT with insertion point (100, 200), u vector (10, 0), v vector (0, 10) and an image
    // of 1 × 1 pixel, followed by the case's boundary. The file has no header or tables, and its
    // group codes are unpadded.
    auto wipeout = [](const std::string& boundary) {
        return "0\nSECTION\n2\nENTITIES\n0\nWIPEOUT\n8\n0\n10\n100\n20\n200\n30\n0\n11\n10\n21\n0\n31\n0\n12\n0\n22\n10\n32\n0\n"
               "13\n1\n23\n1\n" + boundary + "0\nENDSEC\n0\nEOF\n";
    };
    // Boundary type 2 is a polygon and 1 a rectangle given by two corners. Vertices are in pixels
    // from -0.5 to 0.5 with y growing downward: (-0.5, -0.5) is the top left at (100, 210), (0.5,
    // -0.5) the top right at (110, 210) and (0, 0.5) the bottom middle at (105, 200). The polygon
    // keeps its repeated first vertex; the rectangle's two corners become four.
    const struct {
        const char* name;
        std::string boundary;
        std::vector<Vec3> frame;
    } cases[] = {
        {"polygon", "71\n2\n91\n4\n14\n-0.5\n24\n-0.5\n14\n0.5\n24\n-0.5\n14\n0\n24\n0.5\n14\n-0.5\n24\n-0.5\n",
         {{100, 210, 0}, {110, 210, 0}, {105, 200, 0}, {100, 210, 0}}},
        {"rectangle", "71\n1\n91\n2\n14\n-0.5\n24\n-0.5\n14\n0.5\n24\n0.5\n",
         {{100, 210, 0}, {110, 210, 0}, {110, 200, 0}, {100, 200, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Database db = readDxf(wipeout(c.boundary), "wipeout.dxf");
        Collect sink;
        Simplifier(db, sink).block(*db.findBlock(Database::kModelSpace), {});
        // Without wipeoutsCover no area is filled; only the frame is drawn.
        EXPECT_EQ(sink.polygons, 0);
        SimplifyOptions covering;
        covering.wipeoutsCover = true;
        Collect covered;
        Simplifier(db, covered, covering).block(*db.findBlock(Database::kModelSpace), {});
        EXPECT_EQ(covered.polygons, 1);
        // With covering on, exactly one background polygon appears, its ring the same size as the
        // frame, while the frame lines remain as before.
        ASSERT_EQ(covered.coverRings.size(), 1u);
        EXPECT_EQ(covered.coverRings[0].size(), c.frame.size());
        EXPECT_EQ(covered.lines.size(), sink.lines.size()) << "the frame stays";
        ASSERT_EQ(sink.lines.size(), 1u);
        ASSERT_EQ(sink.lines[0].size(), c.frame.size());
        for (std::size_t i = 0; i < c.frame.size(); ++i) {
            EXPECT_NEAR(sink.lines[0][i].x, c.frame[i].x, 1e-9) << i;
            EXPECT_NEAR(sink.lines[0][i].y, c.frame[i].y, 1e-9) << i;
        }
    }
}
