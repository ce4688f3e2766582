// The layout view's mouse and keys, and the dialogs, driven as a user would under the offscreen
// platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "ferolin/app/LayoutWindow.h"
#include "ferolin/app/MainFrame.h"
#include "ferolin/app/tests/QtTestEnvironment.h"
#include "ferolin/app/ObjectCommands.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/VariableText.h"
#include "ferolin/layout/ViewEdits.h"
#include "ferolin/view/CTAMBRIXView.h"
#include "ferolin/view/LayoutDialogs.h"
#include "ferolin/view/MachineDialogs.h"
#include "ferolin/view/PropertyDialogs.h"

using namespace ferolin;
using namespace ferolin::app;

namespace {

struct Editor {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    RecordingNotifier notifier;
    MainFrame frame{1280, &settings};
    LayoutWindow* window;
    CTAMBRIXDoc& doc;
    view::CTAMBRIXView& view;
    std::vector<QString> dialogs;  // titles of the dialogs opened, in order
    Editor() : window(frame.newLayout()), doc(window->document().doc), view(*window->view()) {
        frame.setNotifier(&notifier);
        frame.runDialog = [this](QDialog& d) {
            dialogs.push_back(d.windowTitle());
            return int(QDialog::Rejected);
        };
    }
    // An object with a hit box (view pixels), as a drawing would have left it.
    LayoutObject& add(ScreenBox box, double x = 100, double y = 100) {
        LayoutObject* o = doc.createObject(kKindFixedText);
        o->text = "A";
        o->x = o->centreX = x;
        o->y = o->centreY = y;
        o->screenBoxes[0] = box;
        return *o;
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

template <typename T>
T* named(QWidget& parent, const QString& text) {
    for (T* w : parent.findChildren<T*>())
        if (w->text() == text) return w;
    return nullptr;
}

TEST(LayoutView, RubberBandClickOverlapAndDrag) {
    Editor e;
    e.add({110, 110, 150, 130});
    e.add({140, 120, 190, 160});  // overlaps the first
    LayoutObject& third = e.add({300, 110, 360, 140});
    e.drag({100, 100}, {200, 170});  // a band about the first two
    EXPECT_EQ(e.doc.object(1).selected, 1);
    EXPECT_EQ(e.doc.object(2).selected, 1);
    EXPECT_EQ(third.selected, 0);

    // A click where the two boxes overlap takes the earlier object; dragging it 20 pixels right
    // and 10 up at zoom 1 moves it 2 mm right and 1 mm up.
    e.drag({145, 125}, {165, 115});
    EXPECT_EQ(e.doc.currentObject, 1);
    EXPECT_EQ(e.doc.object(2).selected, 0);
    EXPECT_DOUBLE_EQ(e.doc.object(1).x, 120);
    EXPECT_DOUBLE_EQ(e.doc.object(1).y, 110);
    third.protection = kPositionProtected;
    e.drag({310, 120}, {400, 200});
    EXPECT_EQ(e.doc.currentObject, 3);
    EXPECT_DOUBLE_EQ(third.x, 100);
}

// Selecting and walking the sequence change nothing of the layout: closing must not ask to save.
// Moving an object does.
TEST(LayoutView, OnlyChangesOfTheLayoutMarkItModified) {
    Editor e;
    e.add({110, 110, 150, 130});
    e.add({300, 110, 360, 140});
    e.doc.setModified(false);
    e.view.setFocus();
    e.drag({120, 120}, {120, 120});  // a plain click on the first object
    EXPECT_EQ(e.doc.currentObject, 1);
    e.drag({100, 100}, {400, 170});  // a rubber band about both
    EXPECT_EQ(e.doc.object(2).selected, 1);
    QTest::keyClick(&e.view, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&e.view, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(&e.view, Qt::Key_Return);
    e.frame.runCommand(ID_SELECT_OBJECT);
    EXPECT_EQ(e.doc.currentObject, 2);
    EXPECT_FALSE(e.doc.isModified());
    e.drag({120, 120}, {140, 120});
    EXPECT_TRUE(e.doc.isModified());
}

// "Save as" with a name typed without an extension writes a layout file the Open dialog lists.
TEST(Commands, SaveAsAddsTheLayoutExtension) {
    Editor e;
    e.add({});
    QStringList offered;
    e.frame.chooseSaveFile = [&](const QString& caption, const QString& name, const QString&) {
        offered << caption << name;
        return e.dir.filePath("Typenschild");
    };
    e.frame.runCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(offered, (QStringList{"Save as", "Noname1.mkt"}));
    EXPECT_TRUE(QFileInfo::exists(e.dir.filePath("Typenschild.mkt")));
    EXPECT_EQ(e.window->document().path, e.dir.filePath("Typenschild.mkt"));
    EXPECT_FALSE(e.doc.isModified());
}

TEST(LayoutView, KeysMoveStopAtZeroAndWalkTheSequence) {
    Editor e;
    LayoutObject& a = e.add({}, 5);  // X = 0.5 mm
    e.add({}, 300);
    a.selected = 1;
    e.doc.movementStep = 10;
    e.view.setFocus();
    QTest::keyClick(&e.view, Qt::Key_Left);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(e.doc.xAtZero, 1);
    QTest::keyClick(&e.view, Qt::Key_Left);
    EXPECT_EQ(a.x, 0);
    QTest::keyClick(&e.view, Qt::Key_Right);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(e.doc.xAtZero, 0);
    QTest::keyClick(&e.view, Qt::Key_Up);
    EXPECT_EQ(a.y, 110);

    e.doc.currentObject = 1;
    QTest::keyClick(&e.view, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(e.doc.currentObject, 2);
    QTest::keyClick(&e.view, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(e.doc.currentObject, 1);
    a.selected = 1;
    e.doc.object(2).selected = 1;
    QTest::keyClick(&e.view, Qt::Key_Return);
    EXPECT_EQ(e.doc.object(2).selected, 0);
}

TEST(LayoutView, DoubleClickEditsByKindAndF8OpensTheOperationMode) {
    Editor e;
    e.add({10, 10, 60, 40});
    LayoutObject* counter = e.doc.createObject(kKindCounter);
    counter->screenBoxes[0] = {100, 10, 160, 40};
    e.mouse(QEvent::MouseButtonDblClick, {20, 20}, Qt::LeftButton);
    e.mouse(QEvent::MouseButtonDblClick, {120, 20}, Qt::LeftButton);
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Input fixed text", "Variables"}));

    e.dialogs.clear();
    e.frame.show();
    e.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.frame));
    QTest::keyClick(&e.frame, Qt::Key_F8);
    EXPECT_EQ(e.dialogs, std::vector<QString>{"Operation Mode (XY / Section apparatus)"});
}

TEST(LayoutView, DrawingKeepsTheHitBoxAboutTheWholeText) {
    setenv("FEROLIN_HOME", FEROLIN_BUILT_FONT_DIR, 1);
    CTAMBRIXDoc doc;
    LayoutObject* o = doc.createObject(kKindFixedText);
    o->text = "OK OK";
    o->x = o->centreX = 100;
    o->y = o->centreY = 100;
    view::CTAMBRIXView v(doc);
    QImage image(v.sizeHint(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    v.paintLayout(painter);
    const ScreenBox& box = o->screenBoxes[0];
    // At zoom 1 the text's 3 mm height is some 30 pixels, its width more than that.
    EXPECT_GT(box.bottom - box.top, 20);
    EXPECT_GT(box.right - box.left, 40);
    EXPECT_GT(o->extentWidth, 40);
    EXPECT_EQ(hitTest(doc, (box.left + box.right) / 2, (box.top + box.bottom) / 2), 1);
}

TEST(Dialogs, RadiusLabelFollowsTheLanguageAndTheChoice) {
    CTAMBRIXDoc doc;
    for (auto [language, inside, outside] :
         {std::tuple{kLanguageGerman, "Innenradius [mm]", "Außenradius [mm]"},
          std::tuple{kLanguageNewDocument, "Inside radius [mm]", "Outside radius [mm]"}}) {
        doc.language = language;
        view::DirectionDialog dialog(doc, {});
        EXPECT_NE(named<QLabel>(dialog, inside), nullptr);
        named<QRadioButton>(dialog, "inverted")->setChecked(true);
        EXPECT_NE(named<QLabel>(dialog, outside), nullptr);
    }
}

TEST(Dialogs, VariablesResetPasswordAndCounterParameters) {
    QTemporaryDir dir;
    const std::filesystem::path data = dir.path().toStdString();
    ASSERT_TRUE(writeSequentialNumber(815, data));
    RecordingNotifier notifier;
    std::vector<std::function<void(QDialog&)>> answers;
    size_t next = 0;
    auto runner = [&](QDialog& d) {
        answers.at(next++)(d);
        return int(QDialog::Accepted);
    };
    LayoutObject object;
    view::VariablesDialog dialog(object, true, notifier, runner, data);
    EXPECT_TRUE(dialog.counterChoice->isChecked());  // a new variable starts as a counter
    EXPECT_FALSE(dialog.formatEdit->isEnabled());
    answers.push_back([](QDialog& d) {
        auto& p = static_cast<view::SequentialNumberDialog&>(d);
        p.currentEdit->setText("7");
        p.finalEdit->setText("1000");
        p.stepSpin->setValue(500);  // beyond 100: kept at 100
        p.leadingZerosCheck->setChecked(true);
    });
    dialog.parameterButton->click();
    dialog.apply(object);
    EXPECT_EQ(object.kind, kKindCounter);
    EXPECT_EQ(object.counterValue, 7u);
    EXPECT_EQ(object.counterEnd, 1000u);
    EXPECT_EQ(object.counterStep, 100);
    EXPECT_EQ(counterText(object), "0007");

    dialog.yearCounterChoice->setChecked(true);
    EXPECT_TRUE(dialog.resetButton->isEnabled());
    answers.push_back([](QDialog& d) { static_cast<view::PasswordDialog&>(d).edit->setText("1234"); });
    dialog.resetButton->click();
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgPasswordNotValid});
    EXPECT_FALSE(dialog.resetArmed());
    answers.push_back([](QDialog& d) { static_cast<view::PasswordDialog&>(d).edit->setText("2946"); });
    dialog.resetButton->click();
    EXPECT_TRUE(dialog.resetArmed());
    EXPECT_EQ(readSequentialNumber(data).value, 815u);  // nothing happens before OK
    dialog.apply(object);
    EXPECT_EQ(readSequentialNumber(data).value, 0u);
    EXPECT_EQ(object.kind, kKindYearCounter);
    EXPECT_EQ(object.text, "0");
}

TEST(Dialogs, ShiftTimesInAWrongFormKeepTheDialogOpen) {
    QTemporaryDir dir;
    const std::filesystem::path data = dir.path().toStdString();
    RecordingNotifier notifier;
    view::ShiftDialog dialog(notifier, data);
    const char* times[] = {"06:00:00", "14:00", "22:00:00"};
    for (int r = 0; r < 3; ++r) {
        dialog.fields[r][0]->setText(times[r]);
        dialog.fields[r][2]->setText(QString("S%1").arg(r));
    }
    dialog.accept();
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgWrongDataFormat});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ShiftFile read;
    EXPECT_FALSE(readShiftFile(read, data));
    dialog.fields[1][0]->setText("14:00:00");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(readShiftFile(read, data));
    EXPECT_EQ(read.noon.start, "14:00:00");
    EXPECT_EQ(read.night.symbol, "S2");
}

TEST(Dialogs, BasicSetupEnablesZAxisFieldsByKindAndWritesBackOnlyOnApply) {
    CTAMBRIXDoc doc;
    doc.language = kLanguageGerman;
    view::BasicSetupDialog dialog(doc);
    EXPECT_EQ(dialog.positioningLabel->text(), "Positioniergeschwindigkeit (1..100)");
    for (auto [kind, position, clearance, depth] : {std::tuple{0, false, false, false}, std::tuple{3, true, true, false},
                                                    std::tuple{5, true, true, true}}) {
        dialog.machineKindList->setCurrentIndex(kind);
        EXPECT_EQ(dialog.zSafetyPosition->isEnabled(), position) << kind;
        EXPECT_EQ(dialog.zSafetyClearance->isEnabled(), clearance) << kind;
        EXPECT_EQ(dialog.millingDepthPerStep->isEnabled(), depth) << kind;
        EXPECT_FALSE(dialog.zZeroPoint->isEnabled());
        EXPECT_FALSE(dialog.maxMillingDepth->isEnabled());
    }
    dialog.positioningSpeed->setValue(150);  // the spin keeps 1..100
    dialog.machineTypeList->setCurrentIndex(dialog.machineTypeList->findData(21));
    dialog.millingDepthPerStep->setValue(1.5);
    EXPECT_EQ(doc.machineType, 30);  // nothing before OK
    dialog.apply(doc);
    EXPECT_EQ(doc.positioningSpeed, 100);
    EXPECT_EQ(doc.machineType, 21);
    EXPECT_EQ(doc.machineKind, 5);
    EXPECT_DOUBLE_EQ(doc.millingDepthPerStep, 15);
    EXPECT_EQ(doc.plateWidth, 600);
    EXPECT_EQ(doc.plateHeight, 400);
}

TEST(Dialogs, InchMachineMarkingRangesAndOperationMode) {
    CTAMBRIXDoc doc;
    doc.machineType = 34;
    doc.workingAreaX = doc.workingAreaY = 1500;
    view::StartPositionDialog start(doc, {});
    EXPECT_NE(named<QLabel>(start, "X-Coordinate [INCH]"), nullptr);
    start.x->setValue(1.0);  // one inch
    start.apply(doc);
    EXPECT_DOUBLE_EQ(doc.startX, 25.4);

    view::MarkingDialog marking(doc, {});
    marking.responseTime->setValue(5000);
    marking.requiredTags->setValue(0);
    marking.outlinesOnly->setChecked(true);  // outlines only: the head counts as not ready
    EXPECT_TRUE(marking.headNotReady->isChecked());
    EXPECT_FALSE(marking.rotateObjects->isEnabled());
    marking.apply(doc);
    EXPECT_EQ(doc.responseTime, 1000);
    EXPECT_EQ(doc.layoutInt3, 1);
    EXPECT_EQ(doc.markingHeadNotReady, 1);

    doc.machineType = 30;
    view::OperationModeDialog mode(doc, {});
    mode.rotatorMode->setChecked(true);
    mode.diameter->setValue(50.0);
    mode.apply(doc);
    EXPECT_EQ(doc.operationMode, 1);
    EXPECT_NEAR(doc.plateHeight, 157.0796325, 1e-6);  // the rotary circumference
}

// A value typed beyond a field's range is refused with the range, not cut to its first digits;
// OK then keeps the dialog open on that field.
TEST(Dialogs, AValueBeyondTheRangeIsRefusedWithTheRange) {
    Editor e;
    view::MarkingDialog dialog(e.doc, {});
    dialog.show();
    QSpinBox* speed = dialog.positioningSpeed;
    const int before = speed->value();
    speed->setFocus();
    speed->selectAll();
    QTest::keyClicks(speed, "200");
    EXPECT_EQ(speed->text(), "200");  // not "20"
    QTest::mouseClick(dialog.startButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(speed->value(), before);
    EXPECT_EQ(QToolTip::text(), "200 is outside the range 1..100");
    speed->selectAll();
    QTest::keyClicks(speed, "80");
    QTest::mouseClick(dialog.startButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(speed->value(), 80);
}

TEST(Dialogs, PlotRunStopButtonSetsTheFlagTheTransferChecks) {
    bool sawStop = false;
    view::PlotRunDialog dialog([&](view::PlotRunDialog& d) {
        d.setProgress(1, 4, "1/4");
        d.stopButton->click();
        d.setProgress(2, 4, "2/4");
        sawStop = d.stopFlag()->load();
    });
    dialog.exec();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.progress->value(), 50);
}

TEST(Dialogs, ProtectAndInfoTextWriteBackOnOk) {
    Editor e;
    e.add({}).selected = 1;
    e.add({});
    e.add({});
    e.doc.currentObject = 2;
    e.frame.runDialog = [](QDialog& d) {
        static_cast<view::ProtectDialog&>(d).choice(kPositionProtected)->setChecked(true);
        return int(QDialog::Accepted);
    };
    e.frame.runCommand(ID_PROTECT);
    EXPECT_EQ(e.doc.object(1).protection, kPositionProtected);
    EXPECT_EQ(e.doc.object(2).protection, kPositionProtected);
    EXPECT_EQ(e.doc.object(3).protection, kUnprotected);

    e.frame.runDialog = [](QDialog& d) {
        auto& info = static_cast<view::InfoTextDialog&>(d);
        info.textEdit()->setPlainText("Schutzfolie abziehen");
        info.showChoice()->setChecked(true);
        return int(QDialog::Rejected);
    };
    e.frame.runCommand(ID_LAYOUT_INFO_TEXT);
    EXPECT_EQ(e.doc.showInfoText, 0);
    e.frame.runDialog = [](QDialog& d) {
        auto& info = static_cast<view::InfoTextDialog&>(d);
        info.textEdit()->setPlainText("Schutzfolie abziehen");
        info.showChoice()->setChecked(true);
        return int(QDialog::Accepted);
    };
    e.frame.runCommand(ID_LAYOUT_INFO_TEXT);
    EXPECT_EQ(e.doc.infoText, "Schutzfolie abziehen");
    EXPECT_EQ(e.doc.showInfoText, 1);
}

}  // namespace

namespace {

TEST(LayoutView, RotatedViewTurnsTheMouseBackThroughTheQuarterTurn) {
    Editor e;
    e.add({110, 110, 150, 130});
    e.doc.rotateView = 1;
    const QSize unturned(800 + 200, 500 + 200);
    EXPECT_EQ(e.view.sizeHint(), unturned.transposed());
    // The unturned point (120, 120) is shown at (H − 120, 120) with H = 700.
    e.mouse(QEvent::MouseButtonPress, {700 - 120, 120}, Qt::LeftButton);
    e.mouse(QEvent::MouseButtonRelease, {700 - 120, 120}, Qt::NoButton);
    EXPECT_EQ(e.doc.currentObject, 1);
    EXPECT_EQ(e.doc.object(1).selected, 1);
}

}  // namespace

namespace {

TEST(Commands, NewVariableAndPlaceholderGoOnToThePositionAndCancelRemovesThem) {
    Editor e;
    e.frame.runCommand(ID_NEW_VARIABLE);
    e.frame.runCommand(ID_PLACEHOLDER);
    EXPECT_EQ(e.doc.objectCount, 0);
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Variables", "Insert line of text"}));

    e.dialogs.clear();
    e.frame.runDialog = [&e](QDialog& d) {
        e.dialogs.push_back(d.windowTitle());
        if (auto* line = qobject_cast<view::TextLineDialog*>(&d)) {
            line->fileEdit->setText("/nonexistent/lines.txt");
            line->lineSpin->setValue(3);
            line->charactersSpin->setValue(12);
            line->descriptionEdit->setText("Typ");
        }
        return int(QDialog::Accepted);
    };
    e.frame.runCommand(ID_NEW_VARIABLE);
    e.frame.runCommand(ID_PLACEHOLDER);
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Variables", "Position of text", "Insert line of text",
                                               "Position of text"}));
    ASSERT_EQ(e.doc.objectCount, 2);
    EXPECT_EQ(e.doc.object(1).kind, kKindCounter);
    const LayoutObject& line = e.doc.object(2);
    EXPECT_EQ(line.kind, kKindTextFileLine);
    EXPECT_EQ(line.lineFirst, 3u);
    EXPECT_EQ(line.charLimit, 13);
    EXPECT_EQ(line.sourceDescription, "Typ");
    EXPECT_EQ(view::shownText(line), "Typ (3)");  // the file is missing: its description
}

TEST(Commands, CharacterFontGoesToTheCurrentTextUnlessProtected) {
    Editor e;
    LayoutObject& text = e.add({});
    QStringList asked;
    e.frame.chooseOpenFile = [&](const QString&, const QString&, const QString& filter) {
        asked << filter;
        return QString("/fonts/SERIF.SGF");
    };
    e.frame.runCommand(ID_CHARACTER_FONT);
    EXPECT_EQ(text.fontFile, "/fonts/SERIF.SGF");
    EXPECT_EQ(asked, QStringList{"Font(*.sgf)"});
    text.fontFile.clear();
    text.protection = kPositionProtected;
    ObjectCommands(e.doc, &e.frame, e.frame.runDialog).characterFont(e.frame.chooseOpenFile);
    EXPECT_EQ(e.notifier.ids(), std::vector<int>{kMsgObjectProtected});
    EXPECT_EQ(text.fontFile, "");
}

TEST(Dialogs, ElectromarkerAndLaserRanges) {
    CTAMBRIXDoc doc;
    view::ElectromarkerDialog pen(doc, {});
    pen.frequency->setValue(200);
    pen.power->setValue(0);
    pen.portList->setCurrentIndex(255);
    EXPECT_FALSE(pen.transmitButton->isEnabled());  // nothing to send through
    pen.apply(doc);
    EXPECT_EQ(doc.dotPenFrequency, 150);
    EXPECT_EQ(doc.dotPenPower, 1);
    EXPECT_EQ(doc.dotPenPort, 256);

    view::LaserSettingsDialog laser(doc, {});
    laser.power->setValue(30000);
    laser.pilot->setValue(120);
    laser.apply(doc);
    EXPECT_EQ(doc.laserPower, 25000);
    EXPECT_EQ(doc.laserPilotPercent, 100);
}

}  // namespace

namespace {

// "Mark" without a machine on the port: the info text, the marking dialog, "System not ready."
// for the piece, the marking dialog again; the log of a layout never saved goes where the
// operator said.
TEST(Commands, MarkRunsThroughTheMarkingDialogAndAsksForTheLogOfANewLayout) {
    QTemporaryDir work;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(work.path());  // "PLOTFILE.DYN" is written here
    setenv("FEROLIN_HOME", FEROLIN_BUILT_FONT_DIR, 1);
    setenv("FEROLIN_COM1", "/nonexistent/ferolin-test-port", 1);
    Editor e;
    e.add({}).text = "Typ 4711";
    e.doc.comPort = 1;
    e.doc.infoText = "Schutzfolie abziehen";
    e.doc.showInfoText = 1;
    int markingDialogs = 0;
    e.frame.runDialog = [&](QDialog& d) {
        e.dialogs.push_back(d.windowTitle());
        if (auto* marking = qobject_cast<view::MarkingDialog*>(&d)) {
            if (++markingDialogs > 1) return int(QDialog::Rejected);  // Cancel ends the run
            marking->createTextFile->setChecked(true);
        }
        return int(QDialog::Accepted);
    };
    const QString log = work.filePath("pieces.txt");
    QStringList asked;
    e.frame.chooseSaveFile = [&](const QString&, const QString& name, const QString& filter) {
        asked << name << filter;
        return log;
    };
    e.frame.runCommand(ID_MARK);
    QDir::setCurrent(previousDir);
    unsetenv("FEROLIN_COM1");

    // The info text, the piece that found no controller, the dialog for the next piece (Cancel),
    // then what the run marked.
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Layout-Infotext", "Marking", "Marking", "Corvanex"}));
    EXPECT_EQ(e.notifier.ids(), std::vector<int>{kMsgSystemNotReady});
    EXPECT_EQ(asked, (QStringList{"CORVAN1.txt", "Textdatei (*.txt)"}));
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("Typ 4711"));
    EXPECT_EQ(e.doc.createTextFile, 1);
}

}  // namespace

namespace {

// "Teach IN" of the positioning dialog: Define Home confirmed, the machine's X and Y become the
// object's position.
TEST(Commands, PositioningTeachInTakesTheMachinesPosition) {
    setenv("FEROLIN_COM1", "/nonexistent/ferolin-test-port", 1);
    Editor e;
    e.add({}, 100, 100);
    e.doc.currentObject = 1;
    e.doc.comPort = 1;
    e.doc.homeMode = 1;  // the reference switch: Define Home starts at the reference position
    e.doc.referenceX = 250;
    e.doc.referenceY = 120;
    e.frame.runDialog = [&](QDialog& d) {
        e.dialogs.push_back(d.windowTitle());
        if (auto* position = qobject_cast<view::PositionDialog*>(&d)) position->teachButton->click();
        return int(QDialog::Accepted);
    };
    e.frame.runCommand(ID_POSITIONING);
    unsetenv("FEROLIN_COM1");
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Position of text", "Define Home"}));
    EXPECT_DOUBLE_EQ(e.doc.object(1).x, 250);
    EXPECT_DOUBLE_EQ(e.doc.object(1).y, 120);

    // The Z field runs to the machine's Z travel (tenths of a millimetre in the settings).
    e.doc.zTravel = 500;
    view::PositionDialog dialog(e.doc, {}, {800, 400});
    EXPECT_DOUBLE_EQ(dialog.findChildren<QDoubleSpinBox*>().at(2)->maximum(), 50.0);
}

// A text with no font anywhere: after the drawing the user is asked once for the standard font
// (5026) through the frame's file chooser; a cancel gives 5016 and is not asked again at every
// repaint; a chosen font draws the text.
TEST(LayoutView, NoFontAsksForTheStandardFontOnce) {
    QTemporaryDir empty;
    setenv("FEROLIN_HOME", empty.path().toLocal8Bit().constData(), 1);
    Editor e;
    LayoutObject& text = e.add({});
    text.charHeight = 50;
    text.charWidth = 35;
    text.fontFile = "MISSING.SGF";
    QStringList asked;
    QString answer;
    e.frame.chooseOpenFile = [&](const QString& caption, const QString&, const QString& filter) {
        asked << caption + " | " + filter;
        return answer;
    };
    const auto draw = [&] {
        e.view.grab();
        QCoreApplication::processEvents();
    };
    draw();
    draw();
    EXPECT_EQ(asked, QStringList{"Please choose standard character font file | Font(*.sgf)"});
    EXPECT_EQ(e.notifier.ids(), std::vector<int>{kMsgCannotOpenFont});

    // In a new window the user chooses the font: no message, and the text is drawn with it.
    LayoutWindow* second = e.frame.newLayout();
    LayoutObject& other = *second->document().doc.createObject(kKindFixedText);
    other.text = "AB";
    other.charHeight = 50;
    other.charWidth = 35;
    e.notifier.entries.clear();
    answer = QString(FEROLIN_BUILT_FONT_DIR) + "/STANDARD.SGF";
    second->view()->grab();
    QCoreApplication::processEvents();
    second->view()->grab();
    unsetenv("FEROLIN_HOME");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(e.notifier.entries.empty());
    EXPECT_EQ(second->view()->chosenStandardFont(), answer.toStdString());
    EXPECT_GT(other.extentWidth, 0);
}

TEST(Commands, DefineHomeReferencesFirstAndTeachInFillsTheStartPosition) {
    setenv("FEROLIN_COM1", "/nonexistent/ferolin-test-port", 1);
    Editor e;
    e.doc.comPort = 1;
    e.doc.homeMode = 0;  // free home: the positions start at 0
    QString refusal;
    e.frame.runDialog = [&](QDialog& d) {
        e.dialogs.push_back(d.windowTitle());
        // A jog below 0 is refused, and the dialog says why.
        if (auto* home = qobject_cast<view::DefineHomeDialog*>(&d)) {
            // The dialog is there before the machine has answered; the jog waits for the reference.
            EXPECT_TRUE(QTest::qWaitFor([home] { return !home->busy(); }, 5000));
            home->minus[0]->click();
            EXPECT_TRUE(QTest::qWaitFor([home] { return !home->busy(); }, 5000));
            refusal = home->notice->text();
        }
        return int(QDialog::Rejected);
    };
    e.frame.runCommand(ID_DEFINE_HOME);
    EXPECT_EQ(e.dialogs, std::vector<QString>{"Define Home"});
    EXPECT_EQ(e.notifier.ids(), std::vector<int>{kMsgSystemNotReady});  // the reference run at once
    EXPECT_EQ(e.notifier.entries.at(0).extra, " (port 1 (/nonexistent/ferolin-test-port) cannot be opened)");
    EXPECT_TRUE(refusal.startsWith("X not moved: the step would leave its travel (0.0 to")) << refusal.toStdString();

    // Teach IN in the start position dialog: Define Home confirmed, its positions become the fields.
    e.dialogs.clear();
    e.doc.startX = 12.5;
    e.frame.runDialog = [&](QDialog& d) {
        e.dialogs.push_back(d.windowTitle());
        if (auto* start = qobject_cast<view::StartPositionDialog*>(&d)) {
            start->teachButton->click();
            EXPECT_DOUBLE_EQ(start->x->value(), 0.0);
        }
        return int(QDialog::Accepted);
    };
    e.frame.runCommand(ID_START_POSITION);
    unsetenv("FEROLIN_COM1");
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Define start position in X/Y/Z-mode", "Define Home"}));
    EXPECT_DOUBLE_EQ(e.doc.startX, 0.0);
}

}  // namespace

namespace {

TEST(Commands, PrintPreviewDrawsTheLayoutOnOnePage) {
    setenv("FEROLIN_HOME", FEROLIN_BUILT_FONT_DIR, 1);
    Editor e;
    e.add({}).text = "Typ 4711";
    int pages = -1;
    e.frame.runDialog = [&](QDialog& d) {
        e.dialogs.push_back(d.windowTitle());
        if (auto* preview = d.findChild<QPrintPreviewWidget*>()) {
            preview->updatePreview();
            pages = preview->pageCount();
        }
        return int(QDialog::Rejected);
    };
    e.frame.runCommand(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(pages, 1);
}

}  // namespace
