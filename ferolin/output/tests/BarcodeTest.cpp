// The barcode component, the symbols of layout objects and their plot writers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <limits>

#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/VariableText.h"
#include "ferolin/output/PlotGenerator.h"
#include "ferolin/output/barcode/BarcodeComponent.h"
#include "ferolin/output/barcode/BarcodeTypes.h"
#include "ferolin/output/barcode/Symbol.h"
#include "ferolin/output/barcode/SymbolWriters.h"
#include "support/AtomicFile.h"

using namespace ferolin;
using namespace ferolin::barcode;
namespace fs = std::filesystem;

namespace {

TEST(BarcodeTypes, EveryBarCodeTypeHasANameAndPrintRatiosAndDataMatrixIs71) {
    for (const BarcodeType& t : barcodeTypes()) {
        EXPECT_FALSE(t.name.empty()) << t.number;
        if (t.number != kTypeDataMatrix) {
            ASSERT_FALSE(printRatios(t.number).empty()) << t.name;
            EXPECT_FALSE(printRatioHint(t.number).empty()) << t.name;
        }
    }
    ASSERT_NE(findBarcodeType(71), nullptr);
    EXPECT_EQ(findBarcodeType(71)->name, "DataMatrix");
    EXPECT_EQ(findBarcodeType(999), nullptr);
    EXPECT_EQ(printRatios(8).size(), 3u);  // Code 39: wide 2, 2.5 or 3 times narrow
}

// What each symbology makes of a text: the check digit it adds, or why it refuses the text.
TEST(BarcodeComponent, TextsAreCheckedAndCompletedAsEachSymbologyRequires) {
    struct Case {
        unsigned type;
        const char* text;
        int result;
        const char* encoded;
    } cases[] = {
        {13, "400638133393", BC_OK, "4006381333931"},        // EAN-13: check digit added
        {13, "4006381333931", BC_OK, "4006381333931"},       // ... or checked
        {13, "4006381333932", BC_ERR_CHECK_DIGIT, ""},
        {13, "40063813339A", BC_ERR_CHARACTERS, ""},         // letters in EAN-13
        {13, "4006", BC_ERR_LENGTH, ""},                     // EAN-13 never falls back to a short add-on
        {10, "9638507", BC_OK, "96385074"},                  // EAN-8
        {34, "03600029145", BC_OK, "036000291452"},          // UPC-A
        {3, "123", BC_OK, "0123"},                           // Interleaved 2 of 5: digit pairs
        {3, "12A4", BC_ERR_CHARACTERS, ""},
        {8, "CODE 39", BC_OK, "CODE 39"},
        {8, "code 39", BC_ERR_CHARACTERS, ""},               // Code 39 has no lower case
        {9, "code 39", BC_OK, "code 39"},                    // ... Full ASCII has
        {18, "1234", BC_OK, "A1234A"},                       // Codabar: start and stop added
        {18, "B1234D", BC_OK, "B1234D"},
        {18, "A1234", BC_ERR_CHARACTERS, ""},                // a start without a stop
        {18, "1A34", BC_ERR_CHARACTERS, ""},
        {20, "Typ 4711 \xC4", BC_OK, "Typ 4711 \xC4"},     // Code 128 with a Western European letter
        {20, "", BC_ERR_NO_TEXT, ""},
        {16, "0109501101530003", BC_ERR_CHARACTERS, ""},     // GS1-128 needs application identifiers
        {16, "[01]09501101530003", BC_OK, "[01]09501101530003"},
        {999, "1", BC_ERR_TYPE, ""},
        {71, "1", BC_ERR_TYPE, ""},                          // a bar code object never marks DataMatrix
    };
    for (const Case& c : cases) {
        const SymbolResult s = encodeBarcode(c.text, c.type);
        EXPECT_EQ(s.result, c.result) << c.type << " " << c.text << ": " << symbolErrorText(s.result);
        EXPECT_EQ(s.encoded, c.encoded) << c.type << " " << c.text;
        EXPECT_EQ(s.rows.empty(), c.result != BC_OK) << c.type << " " << c.text;
    }
}

TEST(BarcodeComponent, CallsOutOfOrderAreRefused) {
    EXPECT_EQ(BCAlloc(nullptr), BC_ERR_HANDLE);
    EXPECT_EQ(BCCheck(nullptr), BC_ERR_HANDLE);
    BCHandle h = nullptr;
    ASSERT_EQ(BCAlloc(&h), BC_OK);
    EXPECT_EQ(BCSetBCType(h, 4711), BC_ERR_TYPE);
    EXPECT_EQ(BCCheck(h), BC_ERR_TYPE);  // no type yet
    ASSERT_EQ(BCSetBCType(h, 20), BC_OK);
    ASSERT_EQ(BCSetText(h, "ABC"), BC_OK);
    EXPECT_EQ(BCCreate(h), BC_ERR_ORDER);  // before BCCheck and BCCalcCD
    EXPECT_EQ(BCCalcCD(h), BC_ERR_ORDER);
    EXPECT_EQ(BCDraw(h), BC_ERR_ORDER);
    ASSERT_EQ(BCCheck(h), BC_OK);
    ASSERT_EQ(BCCalcCD(h), BC_OK);
    ASSERT_EQ(BCCreate(h), BC_OK);
    EXPECT_EQ(BCDraw(h), BC_ERR_NO_CALLBACK);
    EXPECT_EQ(BCSetText(h, "XYZ"), BC_OK);  // a new text needs checking again
    EXPECT_EQ(BCDraw(h), BC_ERR_ORDER);
    EXPECT_EQ(BCFree(h), BC_OK);
    std::string ratio;
    EXPECT_EQ(BCGetRatioString(20, 1, ratio), BC_ERR_NO_SUCH_RATIO);
    EXPECT_EQ(BCGetRatioString(999, 0, ratio), BC_ERR_TYPE);
}

TEST(BarcodeComponent, DataMatrixRowsAreModulesWithTheSolidFinderOnTheLeftAndAtTheBottom) {
    for (bool rectangular : {false, true}) {
        const SymbolResult s = encodeDataMatrix("Serial 4711", rectangular);
        ASSERT_EQ(s.result, BC_OK) << symbolErrorText(s.result);
        const std::vector<std::string_view> rows = symbolRows(s.rows);
        ASSERT_FALSE(rows.empty());
        const std::size_t columns = rows.front().size();
        EXPECT_EQ(rectangular, rows.size() < columns) << rows.size() << " x " << columns;
        for (std::string_view row : rows) {
            EXPECT_EQ(row.size(), columns);
            EXPECT_EQ(row.front(), 'A');
            EXPECT_EQ(row.find_first_not_of("Aa"), std::string_view::npos);
        }
        EXPECT_EQ(rows.back(), std::string(columns, 'A'));
    }
    // Too much for the largest rectangular form (16 x 48): refused, as a text the type refuses.
    EXPECT_EQ(encodeDataMatrix(std::string(120, 'x'), true).result, BC_ERR_LENGTH);
    EXPECT_EQ(encodeDataMatrix(std::string(120, 'x'), false).result, BC_OK);
    EXPECT_EQ(encodeDataMatrix("", false).result, BC_ERR_NO_TEXT);
}

TEST(BarcodeComponent, LinearRowsAreBarsAndGapsByWidthClassStartingAndEndingWithABar) {
    struct Case {
        unsigned type;
        const char* text;
        const char* letters;  // the letters the row may hold
    } cases[] = {{8, "AB12", "ABab"}, {3, "1234", "ABab"}, {18, "1234", "ABab"},
                 {20, "Typ 4711", "ABCDabcd"}, {13, "400638133393", "ABCDabcd"}, {25, "CODE93", "ABCDabcd"}};
    for (const Case& c : cases) {
        const SymbolResult s = encodeBarcode(c.text, c.type);
        ASSERT_EQ(s.result, BC_OK) << c.type;
        const std::vector<std::string_view> rows = symbolRows(s.rows);
        ASSERT_EQ(rows.size(), 1u) << c.type;
        EXPECT_EQ(rows[0].find_first_not_of(c.letters), std::string_view::npos) << c.type << " " << rows[0];
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(rows[0].front())));
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(rows[0].back())));
    }
    // Code 128 "Typ 4711": start code B ("bbaaba" as 2 1 1 2 1 4 modules) opens the row.
    EXPECT_EQ(encodeBarcode("Typ 4711", 20).rows.substr(0, 6), "BaAbAd");
}

TEST(BarWidthTable, NumbersOfTheRatioInOrderBarThenGapOfEachClass) {
    const BarWidthTable t = barWidthTable("1:1:2.5:2.5");
    EXPECT_EQ(t.bar[0], 1);
    EXPECT_EQ(t.gap[0], 1);
    EXPECT_EQ(t.bar[1], 2.5);
    EXPECT_EQ(t.gap[1], 2.5);
    EXPECT_EQ(t.bar[2], 0);  // beyond the numbers read
    EXPECT_EQ(barWidthTable("1:2:x:4").bar[1], 0);  // reading stops at what is no number
    EXPECT_EQ(barWidthTable("1:2:x:4").gap[0], 2);
    EXPECT_EQ(barWidthTableFor(8, 2).bar[1], 3);   // Code 39, third ratio: wide = 3
    EXPECT_EQ(barWidthTableFor(8, 17).bar[1], 2);  // a choice the type lacks: its first ratio
    EXPECT_EQ(barWidthTableFor(999, 0).bar[0], 0);
}

TEST(BarStrokes, ABarIsFilledByStrokesAtTheSpacingAndOneMoreOnItsFarEdge) {
    struct Case {
        double width, spacing;
        std::vector<double> offsets;
    } cases[] = {
        {0.35, 0.1, {0, 0.1, 0.2, 0.35}},  // 3 strokes and one on the far edge
        {0.3, 0.1, {0, 0.1, 0.2}},         // an exact multiple: no extra stroke
        {0.4, 0.1, {0, 0.1, 0.2, 0.3}},
        {0.05, 0.1, {0.05}},               // narrower than the spacing: the far edge alone
        {0.30005, 0.1, {0, 0.1, 0.2}},     // a rest under 0.0001 mm is no stroke
        {0.3, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> offsets = barStrokeOffsets(c.width, c.spacing);
        ASSERT_EQ(offsets.size(), c.offsets.size()) << c.width << " / " << c.spacing;
        for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], c.offsets[i], 1e-9);
    }
}

TEST(BarcodeWriter, StrokesRunAlternatelyUpAndDownWithThePenDownOncePerBar) {
    LayoutObject o;
    o.kind = kKindBarcode;
    o.barcodeModuleWidth = 0.35;
    o.barcodeHeight = 10;
    const BarWidthTable widths = barWidthTable("1:1:2:2");
    std::string plot;
    appendBarcode(plot, o, "AbA\n", widths, false);
    // Bar of 0.35 mm: strokes at 0, 0.1, 0.2 and 0.35 mm (x 40); a gap of 0.7 mm; the same bar.
    EXPECT_EQ(plot,
              "PU;PA0,0;PD;PA0,400;PA4,400;PA4,0;PA8,0;PA8,400;PA14,400;PA14,0;PU;"
              "PA42,0;PD;PA42,400;PA46,400;PA46,0;PA50,0;PA50,400;PA56,400;PA56,0;PU;PU;");
    plot.clear();
    o.barcodeVertical = 1;
    o.x = 100;  // 10 mm
    appendBarcode(plot, o, "A\n", widths, true);  // "Marking head not ready": no pen-down
    EXPECT_EQ(plot, "PU;PA400,0;PU;PA800,0;PA800,4;PA400,4;PA400,8;PA800,8;PA800,14;PA400,14;PU;PU;");
}

// The 3 x 3 example: dark modules at (row, column) (0,0), (0,2), (1,1), (2,0), (2,1), (2,2), pitch 10.
TEST(DataMatrixWriter, ModuleCentresForEachOrientation) {
    const std::string rows = "AaA\naAa\nAAA\n";
    struct Case {
        DataMatrixOptions options;
        std::vector<ModuleCentre> centres;
    } cases[] = {
        {{}, {{0, 20}, {20, 20}, {10, 10}, {0, 0}, {10, 0}, {20, 0}}},
        {{.vertical = true}, {{0, 0}, {0, 20}, {10, 10}, {20, 0}, {20, 10}, {20, 20}}},
        {{.rotate180 = true}, {{20, 0}, {0, 0}, {10, 10}, {20, 20}, {10, 20}, {0, 20}}},
        // The solid edges last, every second module first: the same modules in another order.
        {{.interruptedFinder = true}, {{20, 20}, {10, 10}, {0, 20}, {0, 0}, {20, 0}, {10, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataMatrixModuleCentres(rows, 0, 0, 10, c.options), c.centres) << c.options.orientation();
    // Bidirectional: the second row from its last module to its first.
    EXPECT_EQ(dataMatrixModuleCentres("AaA\nAAa\nAAA\n", 0, 0, 10, {.bidirectional = true}),
              (std::vector<ModuleCentre>{{0, 20}, {20, 20}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {20, 0}}));
}

TEST(DataMatrixWriter, DotsAndSquaresAtTheObjectsOriginAndPitch) {
    LayoutObject o;
    o.kind = kKindDataMatrix;
    o.x = o.y = 10.6;  // 1.06 mm: 42.4 plot units, truncated to 42
    o.sizeFactor = 50;  // 40 plot units (1 mm) per module
    std::string plot;
    appendDataMatrix(plot, o, "aA\nAa\n", {}, false);
    EXPECT_EQ(plot, "PU;PA82,82;PD;PU;PA42,42;PD;PU;");
    plot.clear();
    appendDataMatrix(plot, o, "A\n", {.squares = true}, false);
    EXPECT_EQ(plot, "PU;PA33,33;PD;PA51,33;PA51,51;PA33,51;PA33,33;PU;");
    plot.clear();
    appendDataMatrix(plot, o, "A\n", {}, true);
    EXPECT_EQ(plot, "PU;PA42,42;PU;PU;");
}

TEST(DataMatrixOptionsField, OptionsTravelInTheirBitsAndTheTwoTurnsExcludeEachOther) {
    CTAMBRIXDoc doc;
    doc.layoutInt17 = 1 << 20;  // bits of no option are kept
    setDataMatrixOptions(doc, {.squares = true, .rectangular = true, .vertical = true, .rotate180 = true,
                               .bidirectional = false, .interruptedFinder = true});
    const DataMatrixOptions read = dataMatrixOptions(doc);
    EXPECT_TRUE(read.squares && read.rectangular && read.vertical && read.interruptedFinder);
    EXPECT_FALSE(read.rotate180 || read.bidirectional);
    EXPECT_EQ(read.orientation(), 1);
    EXPECT_EQ(doc.layoutInt17 & (1 << 20), 1 << 20);
}

// Marking runs with symbols: what is marked, logged and told.
struct SymbolPlotTest : ::testing::Test {
    fs::path home;
    RecordingNotifier notifier;
    CTAMBRIXDoc doc;

    void SetUp() override {
        char pattern[] = "/tmp/ferolin-symbol-plot-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        ASSERT_TRUE(writeFileAtomically(home / "FNUMMER.DAT", "122\n"));
        setenv("FEROLIN_HOME", home.c_str(), 1);
        doc.setNotifier(&notifier);
    }
    void TearDown() override {
        unsetenv("FEROLIN_HOME");
        fs::remove_all(home);
    }

    output::PlotGeneration plot(std::string& text, output::PlotOptions options = {}) {
        const output::PlotGeneration result = generatePlotFile(doc, home / "PLOTFILE.DYN", options, {});
        readWholeFile(home / "PLOTFILE.DYN", text);
        return result;
    }
    LayoutObject& add(std::uint8_t kind, const std::string& text) {
        LayoutObject& o = *doc.createObject(kind);
        o.text = text;
        o.fontFile = "NONE.SGF";  // texts are not looked at here
        o.doNotMark = isTextLike(kind) ? 1 : 0;
        return o;
    }
};

TEST_F(SymbolPlotTest, TheCodeCarriesTheSequentialNumberOfThisPieceAndTheLogRecordsTheContent) {
    LayoutObject& year = add(kKindYearCounter, "");
    year.insertIntoDataMatrix = 1;
    LayoutObject& lot = add(kKindFixedText, "/L7");
    lot.insertIntoDataMatrix = 1;
    add(kKindFixedText, "not inside").insertIntoDataMatrix = 0;
    add(kKindDataMatrix, "").dataMatrixFromObjects = 1;
    add(kKindBarcode, "4711").barcodeType = 20;
    std::string text;
    const output::PlotGeneration result = plot(text);
    ASSERT_TRUE(result.written) << result.error;
    ASSERT_TRUE(result.sequentialNumber);
    EXPECT_EQ(*result.sequentialNumber, 123u);
    ASSERT_EQ(result.marked.size(), 2u);
    EXPECT_EQ(result.marked[0].text, "0123/L7");  // the number taken for this piece
    EXPECT_EQ(result.marked[0].kind, kKindDataMatrix);
    EXPECT_EQ(result.marked[1].text, "4711");
    EXPECT_EQ(result.marked[1].kind, kKindBarcode);
    EXPECT_NE(text.find("PD;"), std::string::npos);
    EXPECT_TRUE(notifier.entries.empty());
    EXPECT_EQ(readSequentialNumber(home).value, 123u);  // one number, taken once
}

TEST_F(SymbolPlotTest, TheLogHasTheContentAndOutlinesFrameWhatTheCodeMarks) {
    LayoutObject& counter = add(kKindCounter, "");
    counter.counterValue = 7;
    counter.counterEnd = 100;
    counter.insertIntoDataMatrix = 1;
    LayoutObject& code = add(kKindDataMatrix, "");
    code.dataMatrixFromObjects = 1;
    code.x = code.y = 100;  // 10 mm
    code.sizeFactor = 50;   // 1 mm per module: the 10 x 10 symbol of "7" reaches to 19 mm
    doc.createTextFile = 1;
    output::PlotOptions options;
    options.logPath = (home / "log.txt").string();
    options.outlinesOnly = true;
    std::string text;
    ASSERT_TRUE(plot(text, options).written);
    std::string log;
    ASSERT_TRUE(readWholeFile(home / "log.txt", log));
    EXPECT_NE(log.find("\n7\t\t(Objekttyp: 90)\n"), std::string::npos) << log;
    EXPECT_EQ(text, "PU;PA400,400;PA760,400;PA760,760;PA400,760;PA400,400;");  // the dot centres
}

TEST_F(SymbolPlotTest, RefusedUnknownAndEmptySymbolsAreLeftOutAndEverythingElseIsMarked) {
    add(kKindBarcode, "40063813339A").barcodeType = 13;                  // letters in EAN-13
    add(kKindBarcode, "1").barcodeType = 4242;                           // a type nobody knows
    add(kKindDataMatrix, "").dataMatrixFromObjects = 1;                  // nothing goes into it
    add(kKindDataMatrix, std::string(3000, 'x'));                        // too long for any symbol
    add(kKindBarcode, "4711").barcodeModuleWidth = 1e12;              // a damaged file: no bar that wide
    add(kKindDataMatrix, "4711").sizeFactor = std::numeric_limits<double>::quiet_NaN();
    LayoutObject& kept = add(kKindBarcode, "400638133393");
    kept.barcodeType = 13;
    std::string text;
    const output::PlotGeneration result = plot(text);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(notifier.ids(), (std::vector<int>{kMsgBarcodeCharactersNotAllowed, kMsgUnknownBarcodeType,
                                                 kMsgBarcodeCharactersNotAllowed}));
    ASSERT_EQ(result.marked.size(), 1u);
    EXPECT_EQ(result.marked[0].text, "400638133393");
    ASSERT_EQ(result.notes.size(), 6u);
    EXPECT_NE(result.notes[2].find("no object's text goes into it"), std::string::npos) << result.notes[2];
    EXPECT_NE(text.find("PD;"), std::string::npos);
}

}  // namespace
