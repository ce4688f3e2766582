// Barcode and DataMatrix objects decoded back by readers that share no code with ours: the piece's
// plot file is drawn (`ferolin preview`, dots as large as the marking pen's) and read by
// ZXingReader and, for DataMatrix, dmtxread; the decoded text must be the content. The same is
// done with the picture the simulated machine draws from the path it carried out
// (`ferolin mark --simulate`), so a symbol survives the whole way to the machine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/LayoutFile.h"
#include "support/AtomicFile.h"

using namespace ferolin;
namespace fs = std::filesystem;

namespace {

// Output of a command and its exit status.
struct Ran {
    int status = -1;
    std::string out;
};

Ran run(const std::string& command) {
    Ran r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) r.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

bool haveTool(const char* name) { return run(std::string("command -v ") + name).status == 0; }

// ZXingReader prints "Text:       \"...\"" per symbol found (and exits 0 even when it finds none).
// Linear symbols are read without the downscaled pass: Debian's ZXingReader stops on an assertion
// when it merges a bar code found at two scales.
std::string zxingText(const fs::path& picture, const std::string& format) {
    const std::string scaling = format == "DataMatrix" ? "" : "-noscale ";
    const Ran r = run("ZXingReader " + scaling + "-format " + format + " " + quote(picture));
    const auto at = r.out.find("Text:");
    if (at == std::string::npos) return "<nothing found: " + r.out + ">";
    const auto open = r.out.find('"', at), close = r.out.find('\n', at);
    if (open == std::string::npos || close == std::string::npos) return "<unreadable: " + r.out + ">";
    const auto end = r.out.rfind('"', close);
    return r.out.substr(open + 1, end - open - 1);
}

// dmtxread prints the decoded bytes and exits 1 when it finds nothing.
std::string dmtxText(const fs::path& picture) {
    const Ran r = run("dmtxread -n -m 5000 " + quote(picture));
    if (r.status != 0) return "<nothing found: " + r.out + ">";
    std::string text = r.out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct SymbolCase {
    const char* name;
    std::function<void(CTAMBRIXDoc&)> build;
    std::string expected;    // what a reader decodes
    const char* zxingFormat; // ZXingReader's name of the symbology
    // The marking pen, mm: DataMatrix dots of 1 mm at 0.8 mm pitch overlap as a reader needs them
    // to; bars are filled with strokes 0.1 mm apart by a tool as wide.
    double pen = 0;
    bool dataMatrix() const { return std::string(zxingFormat) == "DataMatrix"; }
    double penOrDefault() const { return pen > 0 ? pen : dataMatrix() ? 1.0 : 0.12; }
    // Pixels along the picture's long side: some 8 per DataMatrix module, 3 per narrow bar.
    int pictureSize() const { return dataMatrix() ? 400 : 1000; }
};

LayoutObject& dataMatrix(CTAMBRIXDoc& doc, const std::string& text, double sizeFactor = 40) {
    LayoutObject& o = *doc.createObject(kKindDataMatrix);
    o.text = text;
    o.x = o.y = 100;
    o.sizeFactor = sizeFactor;
    return o;
}

LayoutObject& barcode(CTAMBRIXDoc& doc, unsigned type, const std::string& text) {
    LayoutObject& o = *doc.createObject(kKindBarcode);
    o.barcodeType = type;
    o.text = text;
    o.x = o.y = 100;
    o.barcodeModuleWidth = 0.3;
    o.barcodeHeight = 12;
    return o;
}

void options(CTAMBRIXDoc& doc, void (*set)(DataMatrixOptions&)) {
    DataMatrixOptions o = dataMatrixOptions(doc);
    set(o);
    setDataMatrixOptions(doc, o);
}

// The date the composed code carries: today's, as the tool's clock has it.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

const std::string kHundred =
    "Serial 4711-0815 / Lot 2026-03 / Part no. 1234567890 / Plant 7 / line 3 / inspected ok / ABCDEFGH";

std::vector<SymbolCase> cases() {
    return {
        {"dm-digits", [](CTAMBRIXDoc& d) { dataMatrix(d, "0123456789"); }, "0123456789", "DataMatrix"},
        {"dm-text-with-spaces", [](CTAMBRIXDoc& d) { dataMatrix(d, "Made in Ulm, Typ 7 B"); }, "Made in Ulm, Typ 7 B",
         "DataMatrix"},
        {"dm-100-characters", [](CTAMBRIXDoc& d) { dataMatrix(d, kHundred); }, kHundred, "DataMatrix"},
        {"dm-composed-serial-and-date",
         [](CTAMBRIXDoc& d) {
             LayoutObject& counter = *d.createObject(kKindCounter);
             counter.counterValue = 815;
             counter.counterEnd = 99999;
             counter.leadingZeros = 1;
             counter.insertIntoDataMatrix = 1;
             counter.doNotMark = 1;  // only inside the code
             LayoutObject& date = *d.createObject(kKindDateTime);
             date.text = "-%Y%m%d";
             date.insertIntoDataMatrix = 1;
             date.doNotMark = 1;
             dataMatrix(d, "").dataMatrixFromObjects = 1;
         },
         "00815-" + today(), "DataMatrix"},
        {"dm-rectangular",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.rectangular = true; });
             dataMatrix(d, "RECT 12345");
         },
         "RECT 12345", "DataMatrix"},
        {"dm-vertical",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.vertical = true; });
             dataMatrix(d, "vertical 1");
         },
         "vertical 1", "DataMatrix"},
        {"dm-rotated-180",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.rotate180 = true; });
             dataMatrix(d, "turned 2");
         },
         "turned 2", "DataMatrix"},
        {"dm-rectangular-vertical",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.rectangular = o.vertical = true; });
             dataMatrix(d, "RV 42");
         },
         "RV 42", "DataMatrix"},
        {"dm-squares",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.squares = true; });
             dataMatrix(d, "squares 9");
         },
         // 0.45 mm squares traced by a 0.5 mm tool: marks of 0.95 mm at 0.8 mm pitch
         "squares 9", "DataMatrix", 0.5},
        {"dm-bidirectional",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.bidirectional = true; });
             dataMatrix(d, "both ways");
         },
         "both ways", "DataMatrix"},
        {"dm-interrupted-finder",
         [](CTAMBRIXDoc& d) {
             options(d, [](DataMatrixOptions& o) { o.interruptedFinder = true; });
             dataMatrix(d, "gaps in the L 0123456789");
         },
         "gaps in the L 0123456789", "DataMatrix"},
        {"code128", [](CTAMBRIXDoc& d) { barcode(d, 20, "Typ 4711-b"); }, "Typ 4711-b", "Code128"},
        {"gs1-128", [](CTAMBRIXDoc& d) { barcode(d, 16, "[01]09501101530003"); }, "0109501101530003", "Code128"},
        {"code39", [](CTAMBRIXDoc& d) { barcode(d, 8, "CODE 39-A"); }, "CODE 39-A", "Code39"},
        {"code39-wide-3", [](CTAMBRIXDoc& d) { barcode(d, 8, "W3").barcodeWidthFactor = 2; }, "W3", "Code39"},
        // The reader does not switch to full ASCII on its own: it shows the shift pairs.
        {"code39-full-ascii", [](CTAMBRIXDoc& d) { barcode(d, 9, "lower 39"); }, "+L+O+W+E+R 39", "Code39"},
        {"code93", [](CTAMBRIXDoc& d) { barcode(d, 25, "CODE93"); }, "CODE93", "Code93"},
        {"interleaved-2-of-5", [](CTAMBRIXDoc& d) { barcode(d, 3, "12345678"); }, "12345678", "ITF"},
        {"ean-13", [](CTAMBRIXDoc& d) { barcode(d, 13, "400638133393"); }, "4006381333931", "EAN-13"},
        {"ean-8", [](CTAMBRIXDoc& d) { barcode(d, 10, "9638507"); }, "96385074", "EAN-8"},
        {"upc-a", [](CTAMBRIXDoc& d) { barcode(d, 34, "03600029145"); }, "036000291452", "UPC-A"},
        // The reader leaves out start and stop characters; digits alone get "A" ... "A".
        {"codabar", [](CTAMBRIXDoc& d) { barcode(d, 18, "A40156B"); }, "40156", "Codabar"},
        {"codabar-without-start-stop", [](CTAMBRIXDoc& d) { barcode(d, 18, "31117013206375"); }, "31117013206375",
         "Codabar"},
        {"vertical-code128",
         [](CTAMBRIXDoc& d) { barcode(d, 20, "upright").barcodeVertical = 1; }, "upright", "Code128"},
    };
}

void PrintTo(const SymbolCase& c, std::ostream* out) { *out << c.name; }

class SymbolDecodeTest : public ::testing::TestWithParam<SymbolCase> {
protected:
    void SetUp() override {
        // CI installs both readers (scripts/bootstrap); a machine without them must not pass quietly.
        ASSERT_TRUE(haveTool("ZXingReader")) << "ZXingReader missing: install zxing-cpp-tools";
        ASSERT_TRUE(haveTool("dmtxread")) << "dmtxread missing: install dmtx-utils";
        char pattern[] = "/tmp/ferolin-symbols-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("TZ", "UTC", 1);
    }
    void TearDown() override {
        if (!dir.empty() && !HasFailure()) fs::remove_all(dir);
    }

    // The layout of the case, saved.
    fs::path layoutOf(const SymbolCase& c) {
        CTAMBRIXDoc doc;
        c.build(doc);
        const fs::path layout = dir / (std::string(c.name) + ".mkt");
        EXPECT_TRUE(saveLayout(doc, layout));
        return layout;
    }

    void expectDecodes(const fs::path& picture, const SymbolCase& c) {
        EXPECT_EQ(zxingText(picture, c.zxingFormat), c.expected) << picture;
        if (c.dataMatrix()) {
            EXPECT_EQ(dmtxText(picture), c.expected) << picture;
        }
    }

    fs::path dir;
    const std::string program = FEROLIN_PROGRAM;
};

TEST_P(SymbolDecodeTest, PreviewOfThePlotFileDecodesToTheContent) {
    const SymbolCase& c = GetParam();
    const fs::path layout = layoutOf(c), plot = dir / "piece.DYN", picture = dir / (std::string(c.name) + ".png");
    const Ran plotted = run(program + " plot " + quote(layout) + " -o " + quote(plot));
    ASSERT_EQ(plotted.status, 0) << plotted.out;
    const Ran drawn = run(program + " preview " + quote(plot) + " -o " + quote(picture) + " --margin 6 --size " + std::to_string(c.pictureSize()) + " --pen " + std::to_string(c.penOrDefault()));
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    expectDecodes(picture, c);
}

// The simulated telegram controller marks the piece; its picture is drawn from the path it carried
// out (controller steps turned back into plot units), not from the plot file. A few symbols of
// each shape are enough here: the path to the machine is the same for all.
class MarkedSymbolTest : public SymbolDecodeTest {};

std::vector<SymbolCase> markedCases() {
    std::vector<SymbolCase> marked;
    for (const SymbolCase& c : cases())
        for (const char* name : {"dm-composed-serial-and-date", "dm-squares", "dm-rectangular-vertical", "code128", "ean-13"})
            if (std::string(c.name) == name) marked.push_back(c);
    return marked;
}

TEST_P(MarkedSymbolTest, WhatTheSimulatedMachineMarkedDecodesToTheContent) {
    const SymbolCase& c = GetParam();
    const fs::path layout = layoutOf(c), prefix = dir / "marked";
    const Ran marked = run(program + " mark " + quote(layout) + " --pieces 1 --no-save --plot-file " +
                           quote(dir / "PLOTFILE.DYN") + " --simulate " + quote(prefix) + " --pen " +
                           std::to_string(c.penOrDefault()) + " --margin 6");
    ASSERT_EQ(marked.status, 0) << marked.out;
    const fs::path picture = dir / "marked-1.png";
    ASSERT_TRUE(fs::exists(picture)) << marked.out;
    expectDecodes(picture, c);
}

std::string caseName(const ::testing::TestParamInfo<SymbolCase>& param) {
    std::string name = param.param.name;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Symbols, SymbolDecodeTest, ::testing::ValuesIn(cases()), caseName);
INSTANTIATE_TEST_SUITE_P(Symbols, MarkedSymbolTest, ::testing::ValuesIn(markedCases()), caseName);

}  // namespace
