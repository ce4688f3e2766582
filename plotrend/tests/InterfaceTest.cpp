// The C interface of libplotrend.so as its callers use it: open, list, close, with callbacks;
// the records' defaults; layer visibility; size detection; the error paths.
#include "ProtectedDrawing.h"
#include "TestDrawings.h"
#include "plotrend/plotrend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Call {
    int code;
    std::string text1;
};
std::vector<Call> errors;
std::vector<int> phases, percents;
int abortAnswer = 0;

void recordError(int code, const char* t1, const char*, const char*) { errors.push_back({code, t1 ? t1 : "(null)"}); }
void recordPhase(int phase) { phases.push_back(phase); }
void recordProgress(int percent) { percents.push_back(percent); }
int answerAbort() { return abortAnswer; }

// A paper layout of the fixture drawing: paper size and margins in millimetres, and whether its
// block holds a line.
struct Paper {
    std::string name;
    double width, height, left, bottom, right, top;
    bool hasEntity;
    int rotation = 0;
};

std::string group(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }
std::string number(double value) { return std::to_string(value); }

// A DXF of the 2000 kind with a model layout (limits 0,0 .. 0,0 unless given) and the given paper
// layouts, in this dictionary order; layers as given.
std::string fixtureDrawing(const std::vector<Paper>& papers, const std::vector<std::string>& layers, bool tileMode = true)
{
    std::string s;
    s += group(0, "SECTION") + group(2, "HEADER") + group(9, "$ACADVER") + group(1, "AC1015");
    s += group(9, "$TILEMODE") + group(70, tileMode ? "1" : "0");
    s += group(9, "$LIMMIN") + group(10, "0") + group(20, "0") + group(9, "$LIMMAX") + group(10, "0") + group(20, "0");
    s += group(0, "ENDSEC");
    s += group(0, "SECTION") + group(2, "TABLES");
    s += group(0, "TABLE") + group(2, "LAYER");
    for (const std::string& layer : layers)
        s += group(0, "LAYER") + group(2, layer) + group(70, "0") + group(62, "7") + group(6, "CONTINUOUS");
    s += group(0, "ENDTAB");
    s += group(0, "TABLE") + group(2, "BLOCK_RECORD");
    s += group(0, "BLOCK_RECORD") + group(5, "1F") + group(2, "*Model_Space") + group(340, "22");
    for (std::size_t i = 0; i < papers.size(); ++i) {
        const std::string name = i == 0 ? "*Paper_Space" : "*Paper_Space" + std::to_string(i - 1);
        s += group(0, "BLOCK_RECORD") + group(5, std::to_string(300 + i)) + group(2, name) + group(340, std::to_string(400 + i));
    }
    s += group(0, "ENDTAB") + group(0, "ENDSEC");
    s += group(0, "SECTION") + group(2, "BLOCKS");
    for (std::size_t i = 1; i < papers.size(); ++i) {
        s += group(0, "BLOCK") + group(330, std::to_string(300 + i)) + group(2, "*Paper_Space" + std::to_string(i - 1)) + group(70, "0");
        if (papers[i].hasEntity)
            s += group(0, "LINE") + group(8, "0") + group(10, "0") + group(20, "0") + group(11, "10") + group(21, "5");
        s += group(0, "ENDBLK");
    }
    s += group(0, "ENDSEC");
    s += group(0, "SECTION") + group(2, "ENTITIES");
    s += group(0, "LINE") + group(8, "0") + group(10, "0") + group(20, "0") + group(11, "200") + group(21, "100");
    if (!papers.empty() && papers[0].hasEntity)
        s += group(0, "LINE") + group(67, "1") + group(8, "0") + group(10, "0") + group(20, "0") + group(11, "20") + group(21, "30");
    s += group(0, "ENDSEC");
    s += group(0, "SECTION") + group(2, "OBJECTS");
    s += group(0, "DICTIONARY") + group(5, "C") + group(3, "ACAD_LAYOUT") + group(350, "1A");
    s += group(0, "DICTIONARY") + group(5, "1A") + group(3, "Model") + group(350, "22");
    for (std::size_t i = 0; i < papers.size(); ++i)
        s += group(3, papers[i].name) + group(350, std::to_string(400 + i));
    auto layout = [&](const std::string& handle, const Paper& p, int flags, const std::string& record) {
        return group(0, "LAYOUT") + group(5, handle) + group(100, "AcDbPlotSettings") + group(40, number(p.left)) +
               group(41, number(p.bottom)) + group(42, number(p.right)) + group(43, number(p.top)) +
               group(44, number(p.width)) + group(45, number(p.height)) + group(70, std::to_string(flags)) +
               group(72, "1") + group(73, std::to_string(p.rotation)) + group(100, "AcDbLayout") + group(1, p.name) +
               group(10, "0") + group(20, "0") + group(11, "420") + group(21, "297") + group(330, record);
    };
    s += layout("22", Paper{"Model", 297, 210, 5, 5, 5, 5, true}, 1024, "1F");
    for (std::size_t i = 0; i < papers.size(); ++i)
        s += layout(std::to_string(400 + i), papers[i], 0, std::to_string(300 + i));
    s += group(0, "ENDSEC") + group(0, "EOF");
    return s;
}

class Interface : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("plotrend-interface-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        errors.clear();
        phases.clear();
        percents.clear();
        abortAnswer = 0;
        plotrendSetErrorCallback(recordError);
        plotrendSetPhaseCallback(recordPhase);
        plotrendSetProgressCallback(recordProgress);
        plotrendSetAbortCallback(answerAbort);
        plotrendInit();
    }
    void TearDown() override
    {
        plotrendClose();
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& content)
    {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
};

}  // namespace

TEST_F(Interface, OpenListsLayoutsInDictionaryOrderSkippingEmptyPaper)
{
    const std::string file = write("plate.dxf", fixtureDrawing({{"Sheet B", 297, 210, 10, 10, 10, 10, true},
                                                                {"Empty", 297, 210, 0, 0, 0, 0, false},
                                                                {"Sheet A", 420, 297, 0, 0, 0, 0, true}},
                                                               {"0", "Parts"}));
    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    EXPECT_TRUE(errors.empty());
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), PHASE_LOADING);
    ASSERT_EQ(plotrendGetLayoutCount(), 3);
    const char* expected[] = {"Model", "Sheet B", "Sheet A"};
    for (int i = 0; i < 3; ++i) {
        PLOTREND_LAYOUT_INFO info{};
        ASSERT_EQ(plotrendGetLayoutInfo(&info, i, LAYOUT_CALC_FLAG_NONE_), 1);
        EXPECT_STREQ(info.name, expected[i]);
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.type, i == 0 ? LAYOUT_MODEL_SPACE_ : LAYOUT_PAPER_SPACE_);
        EXPECT_EQ(info.extentsWidth, 0) << "not measured";
    }
    PLOTREND_LAYOUT_INFO info{};
    EXPECT_EQ(plotrendGetLayoutInfo(&info, 3, 0), 0) << "index = count";
    EXPECT_EQ(plotrendGetLayoutInfo(&info, -2, 0), 0);
    EXPECT_EQ(plotrendGetLayoutInfo(nullptr, 0, 0), 0);
    ASSERT_EQ(plotrendGetLayoutInfo(&info, LAYOUT_CURRENT_, LAYOUT_CALC_FLAG_EXTENTS_), 1);
    EXPECT_STREQ(info.name, "Model");
    EXPECT_EQ(info.id, -1);
    EXPECT_DOUBLE_EQ(info.extentsWidth, 200);
    EXPECT_DOUBLE_EQ(info.extentsHeight, 100);
    EXPECT_EQ(info.validPlotSettings, 0) << "measuring the model layout marks its paper unusable";
    EXPECT_EQ(info.paperwidth, 0);

    ASSERT_EQ(plotrendGetLayoutInfo(&info, 1, LAYOUT_CALC_FLAG_EXTENTS_), 1);
    EXPECT_EQ(info.validPlotSettings, 1);
    EXPECT_DOUBLE_EQ(info.paperwidth, 297);
    EXPECT_DOUBLE_EQ(info.leftmargin, 10);
    EXPECT_DOUBLE_EQ(info.extentsWidth, 20);
    EXPECT_DOUBLE_EQ(info.extentsHeight, 30);

    EXPECT_EQ(plotrendGetLayerCount(), 2);
    EXPECT_EQ(plotrendClose(), 1);
    EXPECT_EQ(plotrendGetLayoutCount(), 0);
}

TEST_F(Interface, AllEmptyPaperLayoutsLeaveOnlyTheModel)
{
    const std::string file = write("empty.dxf", fixtureDrawing({{"Layout1", 297, 210, 0, 0, 0, 0, false},
                                                                {"Layout2", 297, 210, 0, 0, 0, 0, false}},
                                                               {"0"}));
    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    EXPECT_EQ(plotrendGetLayoutCount(), 1);
}

TEST_F(Interface, PaperValidity)
{
    struct Case { const char* name; Paper paper; int valid; };
    const Case cases[] = {
        {"usable", {"P", 297, 210, 10, 10, 10, 10, true}, 1},
        {"zero width", {"P", 0, 210, 0, 0, 0, 0, true}, 0},
        {"negative margin", {"P", 297, 210, -1, 0, 0, 0, true}, 0},
        {"margins fill the width", {"P", 100, 210, 50, 0, 50, 0, true}, 0},
        {"margins just inside", {"P", 100, 210, 50, 0, 49.9, 0, true}, 1},
        {"zero height", {"P", 297, 0, 0, 0, 0, 0, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write("valid.dxf", fixtureDrawing({c.paper}, {"0"}));
        ASSERT_EQ(plotrendOpen(file.c_str()), 1);
        PLOTREND_LAYOUT_INFO info{};
        ASSERT_EQ(plotrendGetLayoutInfo(&info, 1, 0), 1);
        EXPECT_EQ(info.validPlotSettings, c.valid);
    }
}

TEST_F(Interface, LayersWithFlagsAndLongNamesCut)
{
    const std::string longName(300, 'L');
    // the drawing is in Windows-1252 (no code page named); the interface speaks UTF-8
    const std::string file = write("layers.dxf", fixtureDrawing({}, {"0", longName, "Gr\xFCn"}));
    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    ASSERT_EQ(plotrendGetLayerCount(), 3);
    PLOTREND_LAYER_INFO info;
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(plotrendGetLayerInfo(&info, 1), 1);
    EXPECT_EQ(std::strlen(info.name), 255u);
    EXPECT_EQ(info.unused, 0x5A5A5A5A) << "offset 0 is not written";
    EXPECT_EQ(info.isPlottable, 1);
    ASSERT_EQ(plotrendGetLayerInfo(&info, 2), 1);
    EXPECT_STREQ(info.name, "Grün");
    EXPECT_EQ(plotrendGetLayerInfo(&info, 3), 0);
    EXPECT_EQ(plotrendGetLayerInfo(nullptr, 0), 0);

    // visibility: exact names, first match wins; unnamed layers stay as they are
    PLOTREND_LAYER_VISIBILITY_MAP items[] = {{"Grün", 0}, {"grün", 1}, {"0", 1}};
    PLOTREND_PRECONVERSION_PARAMS pre;
    ASSERT_EQ(plotrendSetDefaultPreconversionPrams(&pre), 1);
    EXPECT_EQ(pre.layerVisibilityMap, nullptr);
    pre.layerVisibilityMap = items;
    pre.layerVisibilityMapSize = 3;
    ASSERT_EQ(plotrendApplyPreconversion(&pre), 1);
    ASSERT_EQ(plotrendGetLayerInfo(&info, 2), 1);
    EXPECT_EQ(info.isOff, 1);
    EXPECT_EQ(info.isFrozen, 1);
    items[0].visible = 1;
    ASSERT_EQ(plotrendApplyPreconversion(&pre), 1);
    ASSERT_EQ(plotrendGetLayerInfo(&info, 2), 1);
    EXPECT_EQ(info.isOff, 0);
    EXPECT_EQ(info.isFrozen, 0);
    EXPECT_EQ(plotrendApplyPreconversion(nullptr), 0);
    plotrendClose();
    EXPECT_EQ(plotrendApplyPreconversion(&pre), 0) << "no drawing open";
}

TEST_F(Interface, BrokenAndMissingFilesReportTheReasonThenErrorZero)
{
    const std::string broken = write("broken.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n");
    EXPECT_EQ(plotrendOpen(broken.c_str()), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ERR_INTERNAL);
    EXPECT_NE(errors[0].text1.find("invalid number 'abc'"), std::string::npos) << errors[0].text1;
    EXPECT_EQ(errors[1].code, ERR_UNABLE_TO_OPEN_INPUT_FILE);
    EXPECT_EQ(errors[1].text1, broken);

    errors.clear();
    const std::string missing = (dir / "missing.dxf").string();
    EXPECT_EQ(plotrendOpen(missing.c_str()), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, ERR_UNABLE_TO_OPEN_INPUT_FILE);
    EXPECT_EQ(plotrendGetLayoutCount(), 0);
}

// A file as other programs write them, with a writer's comment first, a stray ENDSEC, no EOF
// and an entity of a kind not drawn: it opens, and the caller hears of each as a warning (200).
TEST_F(Interface, RepairedFilesOpenWithWarnings)
{
    const std::string damaged = write("damaged.dxf",
                                      "999\r\ndxfrw 0.5.10\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n"
                                      "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10\r\n21\r\n5\r\n"
                                      "0\r\nENDSEC\r\n0\r\n3DSOLID\r\n8\r\n0\r\n0\r\n3DSOLID\r\n8\r\n0\r\n"
                                      "0\r\nENDSEC\r\n");
    ASSERT_EQ(plotrendOpen(damaged.c_str()), 1);
    std::vector<std::string> warnings;
    for (const Call& call : errors) {
        EXPECT_EQ(call.code, 200) << call.text1;
        warnings.push_back(call.text1);
    }
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("an ENDSEC inside section ENTITIES"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("no EOF"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("not drawn: 2 3DSOLID (a 3D solid or surface"), std::string::npos) << warnings[2];
    EXPECT_EQ(plotrendGetLayoutCount(), 1);
}

// DWG files are told by their first bytes, whatever their name: a damaged one gives the reader's
// description and error 0, a password-protected one error 2000 while no passwords are set.
TEST_F(Interface, DamagedAndProtectedDwgFiles)
{
    std::string header(0x200, '\0');
    header.replace(0, 6, "AC1015");
    const std::string damaged = write("damaged.dxf", header);
    EXPECT_EQ(plotrendOpen(damaged.c_str()), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ERR_INTERNAL);
    EXPECT_NE(errors[0].text1.find("DWG read error"), std::string::npos) << errors[0].text1;
    EXPECT_EQ(errors[1].code, ERR_UNABLE_TO_OPEN_INPUT_FILE);

    header.replace(0, 6, "AC1018");
    header[0x18] = 1;  // the security flag: the data sections are encrypted
    const std::string locked = write("locked.dwg", header);
    errors.clear();
    EXPECT_EQ(plotrendOpen(locked.c_str()), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ERR_FILE_AC2004_IS_ENCRYPTED);
    EXPECT_EQ(errors[0].text1, locked);
    EXPECT_EQ(errors[1].code, ERR_UNABLE_TO_OPEN_INPUT_FILE);

    // With passwords, a file that holds nothing to check them against says what is wrong.
    const char* passwords[] = {"secret"};
    plotrendSet2004Passwords(passwords, 1);
    errors.clear();
    EXPECT_EQ(plotrendOpen(locked.c_str()), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ERR_INTERNAL);
    EXPECT_NE(errors[0].text1.find("DWG read error"), std::string::npos) << errors[0].text1;
    plotrendSet2004Passwords(nullptr, 0);
}

// A protected drawing: the second of two passwords opens it without a word about the first; with
// no fitting password the open reports 2001 once, then error 0. Every open starts again at the
// first password.
TEST_F(Interface, ProtectedDwgOpensWithTheRightPassword)
{
    const std::filesystem::path root = plotrend::test::sampleDrawings();
    if (root.empty())
        GTEST_SKIP() << "sample drawings not found";
    std::ifstream in(root / "example_2004.dwg", std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string file = write("locked.dwg", plotrend::test::protectDrawing(plain, "KENNWORT"));

    const char* passwords[] = {"anders", "kennwort"};
    plotrendSet2004Passwords(passwords, 2);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(plotrendOpen(file.c_str()), 1);
        // only the warnings of what the sample holds and is not drawn (code 200)
        EXPECT_TRUE(std::all_of(errors.begin(), errors.end(), [](const Call& c) { return c.code == 200; }));
        EXPECT_GT(plotrendGetLayoutCount(), 0);
        plotrendClose();
        errors.clear();
    }

    plotrendSet2004Passwords(passwords, 1);
    EXPECT_EQ(plotrendOpen(file.c_str()), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ERR_FILE_AC2004_WRONG_PASSWORD);
    EXPECT_EQ(errors[0].text1, file);
    EXPECT_EQ(errors[1].code, ERR_UNABLE_TO_OPEN_INPUT_FILE);
    plotrendSet2004Passwords(nullptr, 0);
}

TEST_F(Interface, AbortInTheFirstLoadingStepFailsTheOpen)
{
    const std::string file = write("plate.dxf", fixtureDrawing({}, {"0"}));
    abortAnswer = 1;
    EXPECT_EQ(plotrendOpen(file.c_str()), 0);
    EXPECT_EQ(plotrendIsAbort(), 1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, ERR_ABORT);
    EXPECT_EQ(errors[1].code, ERR_UNABLE_TO_OPEN_INPUT_FILE);
    plotrendInit();
    EXPECT_EQ(plotrendIsAbort(), 0);
}

TEST_F(Interface, NullCallbacksFallBackToTheDefaults)
{
    plotrendSetErrorCallback(nullptr);
    plotrendSetPhaseCallback(nullptr);
    plotrendSetProgressCallback(nullptr);
    plotrendSetAbortCallback(nullptr);
    const std::string missing = (dir / "missing.dxf").string();
    EXPECT_EQ(plotrendOpen(missing.c_str()), 0);
    const std::string file = write("plate.dxf", fixtureDrawing({}, {"0"}));
    EXPECT_EQ(plotrendOpen(file.c_str()), 1) << "the default abort callback answers 0";
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(phases.empty());
}

TEST_F(Interface, ConvertRefusesWhatItCannotDo)
{
    PLOTREND_PARAMS params;
    plotrendSetDefaultParams(&params);
    const std::string file = write("plate.dxf", fixtureDrawing({}, {"0"}));
    EXPECT_EQ(plotrendConvert(file.c_str(), (dir / "out.plt").c_str(), nullptr), 0);
    EXPECT_TRUE(errors.empty()) << "a null record is refused before opening";
    EXPECT_TRUE(phases.empty());

    params.outputFormat = FORMAT_HPGL;
    EXPECT_EQ(plotrendConvertLayout((dir / "out.plt").c_str(), &params, 0, 1), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, ERR_INIT_FAILED);
    EXPECT_EQ(errors[0].text1, "database error");

    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    for (int format : {-1, 4, 5, 6, 7, 8, 9, 17}) {
        errors.clear();
        params.outputFormat = format;
        EXPECT_EQ(plotrendConvertLayout((dir / "out.plt").c_str(), &params, 0, 1), 1);
        ASSERT_EQ(errors.size(), 1u) << format;
        EXPECT_EQ(errors[0].code, ERR_INIT_FAILED);
        EXPECT_EQ(errors[0].text1, "unsuported format");
    }
    EXPECT_EQ(getConversionContext(), 0);
}

TEST(InterfaceRecords, Defaults)
{
    PLOTREND_PARAMS p;
    std::memset(&p, 0x77, sizeof p);
    ASSERT_EQ(plotrendSetDefaultParams(&p), 1);
    EXPECT_EQ(p.size, 0x77777777) << "offset 0 stays";
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&p)[87], 0x77) << "the padding byte stays";
    EXPECT_EQ(p.width, 3508);
    EXPECT_EQ(p.height, 2480);
    EXPECT_EQ(p.dpiResolution, 300.0);
    EXPECT_EQ(p.outputFormat, FORMAT_NONE);
    EXPECT_EQ(p.outputVersion, 60);
    EXPECT_EQ(p.outputCompression, 1);
    EXPECT_EQ(p.outputLayoutConversion, 1);
    EXPECT_EQ(p.outputJpegQuality, 75);
    EXPECT_EQ(p.colorDepth, 24);
    EXPECT_EQ(p.bgcolor.r + p.bgcolor.g + p.bgcolor.b, 765);
    EXPECT_EQ(p.arcInterpolationQuality, 10);
    EXPECT_EQ(p.clipBoundaryQuality, 10);
    EXPECT_EQ(p.color2widthMap, nullptr);
    EXPECT_EQ(p.plotStyleFilePath, nullptr);
    EXPECT_EQ(plotrendSetDefaultParams(nullptr), 0);

    PLOTREND_STAMP stamp;
    ASSERT_EQ(plotrendSetDefaultStamp(&stamp), 1);
    EXPECT_EQ(stamp.m_nEnableStamp, STAMP_ENABLE_NONE);
    EXPECT_STREQ(stamp.m_pchTextFont, "Arial");
    EXPECT_EQ(stamp.m_nTextSize, 10);
    EXPECT_EQ(stamp.m_nPosition, STAMP_POSITION_BOTTOMLEFT);
    EXPECT_EQ(plotrendSetStamp(&stamp), 1);

    PLOTREND_IMAGE_INFO image{"a", "b", "c", "d"};
    EXPECT_EQ(plotrendSetImageInfo(&image), 1);
    ASSERT_EQ(plotrendSetDefaultImageInfo(&image), 1);
    EXPECT_EQ(image.m_pchTitle, nullptr);
    EXPECT_EQ(image.m_pchDescription, nullptr);
    EXPECT_EQ(plotrendSetRecalculateTextWidth(1), 1);
    EXPECT_EQ(plotrendTerminate(), 1);
}

TEST_F(Interface, SizeDetection)
{
    const std::string file = write("plate.dxf", fixtureDrawing({{"Turned", 100, 50, 1, 4, 3, 2, true, 2},
                                                                {"Quarter", 100, 50, 1, 4, 3, 2, true, 1}},
                                                               {"0"}));
    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    PLOTREND_PARAMS p;
    plotrendSetDefaultParams(&p);
    p.dpiResolution = 25.4;  // one pixel per millimetre
    // the paper of a layout turned by 180 degrees: margins swap sides
    plotrendDetectSizeFromDrawing(&p, 1, AutoSizeDetectInfo{1, 1, 1, 0});
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 50);
    EXPECT_EQ(p.marginLeft, 3);
    EXPECT_EQ(p.marginTop, 4);
    EXPECT_EQ(p.marginRight, 1);
    EXPECT_EQ(p.marginBottom, 2);
    EXPECT_EQ(p.rotation, 0);
    // a quarter turn swaps width and height
    plotrendSetDefaultParams(&p);
    p.dpiResolution = 25.4;
    plotrendDetectSizeFromDrawing(&p, 2, AutoSizeDetectInfo{1, 1, 1, 0});
    EXPECT_EQ(p.width, 50);
    EXPECT_EQ(p.height, 100);
    EXPECT_EQ(p.marginLeft, 4);
    EXPECT_EQ(p.marginTop, 1);
    EXPECT_EQ(p.marginRight, 2);
    EXPECT_EQ(p.marginBottom, 3);
    // the model layout measured by its limits, which are 0 × 0 here
    plotrendSetDefaultParams(&p);
    p.zoommode = ZOOM_LIMITS;
    plotrendDetectSizeFromDrawing(&p, 0, AutoSizeDetectInfo{0, 1, 1, 0});
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    // measured extents (200 × 100 drawing units taken as millimetres), halved to fit 120 × 120
    plotrendSetDefaultParams(&p);
    p.dpiResolution = 25.4;
    p.width = p.height = 120;
    plotrendDetectSizeFromDrawing(&p, 0, AutoSizeDetectInfo{0, 0, 1, 1});
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 50);
}

namespace {
// A minimal R12-style drawing: the given header and table records, blocks and entities.
std::string drawing(const std::string& tables, const std::string& blocks, const std::string& entities,
                    const std::string& header = {})
{
    return group(0, "SECTION") + group(2, "HEADER") + group(9, "$ACADVER") + group(1, "AC1009") + header + group(0, "ENDSEC") +
           group(0, "SECTION") + group(2, "TABLES") + tables + group(0, "ENDSEC") + group(0, "SECTION") + group(2, "BLOCKS") +
           blocks + group(0, "ENDSEC") + group(0, "SECTION") + group(2, "ENTITIES") + entities + group(0, "ENDSEC") +
           group(0, "EOF");
}
std::string line(double x0, double y0, double x1, double y1, const std::string& layer = "0")
{
    return group(0, "LINE") + group(8, layer) + group(10, number(x0)) + group(20, number(y0)) + group(11, number(x1)) +
           group(21, number(y1));
}
}  // namespace

TEST_F(Interface, ExternalReferencesAreLoadedIntoTheirBlock)
{
    fs::create_directories(dir / "xrefs");
    write("xrefs/frame.dxf", drawing("", "", line(0, 0, 50, 40, "Frame")));
    const std::string xrefBlock = group(0, "BLOCK") + group(2, "FRAME") + group(70, "4") + group(10, "0") + group(20, "0") +
                                  group(1, "C:\\Zeichnungen\\frame.dxf") + group(0, "ENDBLK");
    const std::string missingBlock = group(0, "BLOCK") + group(2, "GONE") + group(70, "4") + group(1, "gone.dxf") + group(0, "ENDBLK");
    const std::string inserts = group(0, "INSERT") + group(2, "FRAME") + group(10, "100") + group(20, "0") +
                                group(0, "INSERT") + group(2, "GONE") + group(10, "0") + group(20, "0") + line(0, 0, 1, 1);
    const std::string file = write("host.dxf", drawing("", xrefBlock + missingBlock, inserts));
    plotrendSetXrefPath((dir / "xrefs").c_str());
    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, ERR_UNABLE_TO_OPEN_XREF_FILE);
    EXPECT_EQ(errors[0].text1, "gone.dxf");
    PLOTREND_LAYOUT_INFO info{};
    ASSERT_EQ(plotrendGetLayoutInfo(&info, 0, LAYOUT_CALC_FLAG_EXTENTS_), 1);
    EXPECT_DOUBLE_EQ(info.extentsWidth, 150) << "the frame from 100 to 150 joins the line at 0";
    EXPECT_DOUBLE_EQ(info.extentsHeight, 40);
    bool xrefLayer = false;
    for (int i = 0; i < plotrendGetLayerCount(); ++i) {
        PLOTREND_LAYER_INFO layer{};
        plotrendGetLayerInfo(&layer, static_cast<unsigned>(i));
        xrefLayer = xrefLayer || std::string(layer.name) == "FRAME|Frame";
    }
    EXPECT_TRUE(xrefLayer);
}

TEST_F(Interface, SeveralActiveViewportsAreReplacedByOneZoomedToExtents)
{
    auto vport = [](double height) {
        return group(0, "VPORT") + group(2, "*Active") + group(70, "0") + group(12, "0") + group(22, "0") + group(40, number(height)) +
               group(41, "1");
    };
    const std::string tables = group(0, "TABLE") + group(2, "VPORT") + vport(10) + vport(20) + group(0, "ENDTAB");
    const std::string file = write("vports.dxf", drawing(tables, "", line(0, 0, 300, 100)));
    ASSERT_EQ(plotrendOpen(file.c_str()), 1);
    PLOTREND_LAYOUT_INFO info{};
    ASSERT_EQ(plotrendGetLayoutInfo(&info, 0, LAYOUT_CALC_FLAG_LAST_SAVED_), 1);
    EXPECT_DOUBLE_EQ(info.windowHeight, 100);
    EXPECT_DOUBLE_EQ(info.windowWidth, 300);

    const std::string single = group(0, "TABLE") + group(2, "VPORT") + vport(10) + group(0, "ENDTAB");
    const std::string kept = write("vport.dxf", drawing(single, "", line(0, 0, 300, 100)));
    ASSERT_EQ(plotrendOpen(kept.c_str()), 1);
    ASSERT_EQ(plotrendGetLayoutInfo(&info, 0, LAYOUT_CALC_FLAG_LAST_SAVED_), 1);
    EXPECT_DOUBLE_EQ(info.windowHeight, 10) << "a single *ACTIVE viewport is left alone";
}
