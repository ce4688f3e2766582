// The window driven as a user would under the offscreen platform: menus, dialog 148's conversion
// with its status list, the view's settings and extents.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <fstream>

#include "TestSupport.h"
#include "ferolin/app/tests/QtTestEnvironment.h"
#include "plotconv/gui/CDXFDoc.h"
#include "plotconv/gui/CMainFrame.h"
#include "plotconv/gui/ConvertDialog.h"

namespace plotconv::gui {
namespace {

// The scale factor comes from a settings folder of the test's own: none, so 40.
class SettingsEnvironment : public ::testing::Environment {
public:
    // gtest runs an environment's SetUp before the first test, so every window and dialog created
    // later looks for its settings in the empty folder; the 1 overwrites any value already set.
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

private:
    // gtest owns the environment after AddGlobalTestEnvironment and deletes it at exit, and
    // TempFolder's destructor then removes the folder.
    test::TempFolder config_;
};
::testing::Environment* const kSettingsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

TEST(Gui, MenusCarryTheProgramsTextsAndCommandIds) {
    CMainFrame frame;
    EXPECT_EQ(frame.windowTitle(), "plotconv");
    std::map<QString, int> commands;
    // Collects every non-separator action of every top-level menu as text → command id from the
    // action's data; an action without a number reads as 0.
    for (QAction* menu : frame.menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (!action->isSeparator())
                commands[action->text()] = action->data().toInt();
    // Comparing whole maps also catches an extra or a missing action.
    const std::map<QString, int> expected{{"&Neu", 57600},
                                          {"Ö&ffnen...", 57601},
                                          {"S&peichern", 57603},
                                          {"&Beenden", 0},
                                          {"&Optimieren", 32777},
                                          {"&Zeichensatz erzeugen...", 32779},
                                          {"&Info über Konverter", 32775}};
    EXPECT_EQ(commands, expected);
}

TEST(Gui, ConvertDialogShowsTheStatusTextsAndReady) {
    test::TempFolder folder;
    const auto broken = folder.path() / "broken.dxf";
    // "kaputt" stands where group code 10 expects a number, so the DXF cannot be read.
    std::ofstream(broken) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nkaputt\n";
    ConvertDialog dialog(QString::fromStdString(broken.string()), ConversionSettings{});
    for (QSpinBox* pixels : dialog.findChildren<QSpinBox*>()) {
        EXPECT_EQ(pixels->minimum(), 100);
        EXPECT_EQ(pixels->maximum(), 10000);
    }
    // Blocks until the conversion has finished, so the status list and progress bar read below are
    // final.
    dialog.convertAndWait();
    const QListWidget* status = dialog.findChild<QListWidget*>();
    ASSERT_NE(status, nullptr);
    QStringList lines;
    for (int i = 0; i < status->count(); ++i) lines << status->item(i)->text();
    // Exactly one failure line; the message shows all lines joined by " | ".
    EXPECT_TRUE(lines.filter("Datei konnte nicht").size() == 1) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.last(), "Ready");
    // The progress bar reaches 100 even though nothing was converted.
    EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(), 100);
    EXPECT_FALSE(dialog.converted());
}

TEST(Gui, AConvertedDrawingBecomesTheSourceAndTheViewShowsItsExtents) {
    CMainFrame frame;
    ASSERT_TRUE(frame.openFile(
        QString::fromStdString((test::sampleDrawings() / "2018" / "Polygon.dwg").string()), true));
    CDXFDoc& doc = frame.document();
    ASSERT_TRUE(doc.hasSource());
    const Extents before = doc.rebuilt().extents;
    EXPECT_GT(before.width, 0);
    // "x-min und y-min gleich Nullpunkt": the extents start at 0 and keep their size
    QCheckBox* origin = nullptr;
    for (QCheckBox* box : frame.findChildren<QCheckBox*>())
        if (box->text() == "x-min und y-min gleich Nullpunkt")
            origin = box;
    ASSERT_NE(origin, nullptr);
    // Checking the box rebuilds at once: rebuilt() read right after already reflects it.
    origin->setChecked(true);
    EXPECT_DOUBLE_EQ(doc.rebuilt().extents.xMin, 0);
    EXPECT_DOUBLE_EQ(doc.rebuilt().extents.yMin, 0);
    EXPECT_NEAR(doc.rebuilt().extents.width, before.width, 0.05);
    bool shown = false;
    // A read-only edit must show the width in %f form, with six decimals.
    for (QLineEdit* edit : frame.findChildren<QLineEdit*>())
        shown |= edit->isReadOnly() &&
                 edit->text() == QString::asprintf("%f", doc.rebuilt().extents.width);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace plotconv::gui
