// Drawings into graphic objects, end to end: a DXF written by ezdxf, converted by plotrend on the
// worker thread, stored in the "Grafik" folder, measured, and written into a piece's plot file.
#include "ferolin/output/DrawingImport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/LayoutFile.h"
#include "ferolin/output/PlotGenerator.h"
#include "ferolin/output/PlotPreview.h"
#include "ferolin/output/plotfile/PlotImport.h"
#include "support/AtomicFile.h"

using namespace ferolin;
using namespace ferolin::output;
namespace fs = std::filesystem;

namespace {

struct DrawingImport : ::testing::Test {
    fs::path home = fs::temp_directory_path() / ("ferolin-drawing-import-" + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::create_directories(home);
        setenv("FEROLIN_HOME", home.c_str(), 1);
        clearConversionTexts();
    }
    void TearDown() override
    {
        unsetenv("FEROLIN_HOME");
        fs::remove_all(home);
    }
    // A plate outline of 40 × 20 mm with a hole, in millimetres.
    fs::path writePlate()
    {
        const fs::path dxf = home / "plate.dxf";
        const std::string script =
            "import ezdxf\n"
            "d = ezdxf.new('R2010'); d.units = 4\n"
            "m = d.modelspace()\n"
            "m.add_lwpolyline([(0, 0), (40, 0), (40, 20), (0, 20)], close=True)\n"
            "m.add_circle((10, 10), 4)\n"
            "d.saveas('" + dxf.string() + "')\n";
        const fs::path py = home / "plate.py";
        EXPECT_TRUE(writeFileAtomically(py, script));
        EXPECT_EQ(std::system(("/usr/bin/python3 " + py.string()).c_str()), 0);
        return dxf;
    }
};

}  // namespace

TEST(DrawingImportNames, TargetNameAndDrawingKinds)
{
    EXPECT_EQ(graphicTargetName("/data/Plate.DXF"), "Plate.plt");
    EXPECT_EQ(graphicTargetName("plate.dwg"), "plate.dwg.plt");
    EXPECT_EQ(graphicTargetName("logo.dxf.dxf"), "logo.dxf.plt");
    EXPECT_TRUE(isDrawingFile("a/b.DwG"));
    EXPECT_TRUE(isDrawingFile("b.dxf"));
    EXPECT_FALSE(isDrawingFile("b.plt"));
    EXPECT_FALSE(isDrawingFile("dxf/b.hgl"));
}

TEST_F(DrawingImport, DrawingBecomesAGraphicThatIsMarked)
{
    const fs::path dxf = writePlate();
    LayoutObject object;
    object.kind = kKindGraphic;
    std::string error;
    ASSERT_TRUE(importGraphicFile(object, dxf, error)) << error << conversionStatusText();

    EXPECT_EQ(fs::path(object.graphicFile), home / "Grafik" / "plate.plt");
    EXPECT_FALSE(fs::exists(dxf.string() + "2")) << "the temporary plot file is deleted";
    EXPECT_EQ(conversionStatusText(), "");
    EXPECT_EQ(conversionPhaseText(),
              "** Phase: loading** Phase: direkte Vektorisierung** Phase: In PLT-Datei speichern");
    // 40 × 20 mm drawn at 1/1.01 of the measured page, in tenths of a millimetre
    EXPECT_NEAR(object.extentWidth, 400 * (1 + 1 / 1.01) / 2, 2);
    EXPECT_NEAR(object.charHeight, 200 * (1 + 1 / 1.01) / 2, 2);

    // the stored file holds whole plot units and reads back cleanly
    plot::PlotImportResult stored;
    ASSERT_TRUE(plot::parsePlotFile(object.graphicFile, stored, error));
    EXPECT_FALSE(stored.faultyNumber);

    CTAMBRIXDoc doc;
    LayoutObject* graphic = doc.createObject(kKindGraphic);
    ASSERT_NE(graphic, nullptr);
    graphic->graphicFile = object.graphicFile;
    graphic->x = 100;  // 10 mm
    graphic->y = 50;
    graphic->direction = 0;
    setGraphicExtent(*graphic);
    RecordingNotifier notifier;
    doc.setNotifier(&notifier);
    PlotOptions options;
    options.takeSequentialNumber = false;
    const PlotGeneration result = generatePlotFile(doc, home / kPlotFileName, options, {});
    ASSERT_TRUE(result.written) << result.error;
    std::string plot;
    ASSERT_TRUE(readWholeFile(home / kPlotFileName, plot));
    plot::PlotImportResult marked = plot::parsePlotFile(plot);
    int downs = 0;
    std::int32_t minX = INT32_MAX, maxX = INT32_MIN;
    bool down = false;
    for (const plot::PlotRecord& r : marked.records) {
        if (r.tag == plot::PlotTag::PD) { down = true; ++downs; }
        if (r.tag == plot::PlotTag::PU) down = false;
        if (r.tag == plot::PlotTag::PA && down) {
            minX = std::min(minX, r.x);
            maxX = std::max(maxX, r.x);
        }
    }
    EXPECT_GE(downs, 2) << "outline and hole";
    // the picture of the piece: the plate outline and its hole as strokes
    const PlotDrawing picture = readPlotDrawing(plot);
    EXPECT_EQ(picture.strokes.size(), 2u);
    EXPECT_TRUE(writePlotPreview(picture, DRAWING_IMPORT_PICTURE, PreviewOptions{}, error)) << error;

    // marked on the simulated telegram controller; the picture is what the machine did
    const fs::path layout = home / "plate.mkt";
    ASSERT_TRUE(saveLayout(doc, layout).ok);
    const std::string mark = std::string(FEROLIN_PROGRAM) + " mark '" + layout.string() + "' --no-save --simulate '" +
                             DRAWING_IMPORT_MARKED + "' --plot-file '" + (home / kPlotFileName).string() + "' >'" +
                             (home / "mark.out").string() + "' 2>&1";
    EXPECT_EQ(std::system(mark.c_str()), 0);
    std::string markOutput;
    readWholeFile(home / "mark.out", markOutput);
    EXPECT_NE(markOutput.find("1 of 1 pieces marked"), std::string::npos) << markOutput;
    EXPECT_TRUE(fs::exists(std::string(DRAWING_IMPORT_MARKED) + "-1.png")) << markOutput;
    // placed at 10 mm (400 plot units), 40 mm wide at 1/1.01
    EXPECT_NEAR(minX, 400 + 1600 * (1 - 1 / 1.01) / 2, 4);
    EXPECT_NEAR(maxX - minX, 1600 / 1.01, 4);
}

TEST_F(DrawingImport, BrokenDrawingLeavesAnEmptyGraphicAndSaysWhy)
{
    const fs::path dxf = home / "broken.dxf";
    ASSERT_TRUE(writeFileAtomically(dxf, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n"));
    LayoutObject object;
    object.kind = kKindGraphic;
    std::string error;
    EXPECT_FALSE(importGraphicFile(object, dxf, error));
    EXPECT_NE(conversionStatusText().find("Datei konnte nicht ge\xF6" "ffnet werden !"), std::string::npos)
        << conversionStatusText();
    EXPECT_NE(conversionStatusText().find("Id: 0, s1: " + dxf.string()), std::string::npos);
    std::string stored;
    ASSERT_TRUE(readWholeFile(home / "Grafik" / "broken.plt", stored));
    EXPECT_EQ(stored.find("PD"), std::string::npos) << "no moves";
}

TEST_F(DrawingImport, PlotFilesAreTakenAsTheyAreUnlessBeyondTheMachine)
{
    const fs::path plt = home / "logo.plt";
    ASSERT_TRUE(writeFileAtomically(plt, "PU;PA0,0;PD;PA400,0;PA400,800;PU;"));
    LayoutObject object;
    object.kind = kKindGraphic;
    std::string error;
    ASSERT_TRUE(importGraphicFile(object, plt, error)) << error;
    EXPECT_EQ(fs::path(object.graphicFile), plt);
    EXPECT_EQ(object.extentWidth, 100);
    EXPECT_EQ(object.charHeight, 200);

    const fs::path far = home / "far.plt";
    ASSERT_TRUE(writeFileAtomically(far, "PU;PA0,0;PD;PA400,0;PA400,100000001;PU;"));
    LayoutObject refused;
    refused.kind = kKindGraphic;
    EXPECT_FALSE(importGraphicFile(refused, far, error));
    EXPECT_NE(error.find("\"100000001\""), std::string::npos) << error;
    EXPECT_TRUE(refused.graphicFile.empty());
}

TEST_F(DrawingImport, WorkerPublishesProgressForTheDialog)
{
    ConversionJob job;
    job.source = writePlate();
    DrawingConversion conversion(std::move(job));
    int last = -1;
    // the dialog's timer: read and clear whatever was published until the worker has ended
    while (!conversion.finished()) {
        const int p = conversion.takeProgress();
        if (p >= 0)
            last = p;
        std::this_thread::yield();
    }
    const int p = conversion.takeProgress();
    if (p >= 0)
        last = p;
    ConversionJob& done = conversion.wait();
    EXPECT_TRUE(done.converted);
    EXPECT_FALSE(done.records.empty());
    EXPECT_GE(last, 5);
    EXPECT_EQ(conversion.takeProgress(), -1) << "a value is taken once";
}
