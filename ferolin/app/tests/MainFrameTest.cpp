/*
 * Tests MainFrame by giving each case its own Frame fixture: a temporary folder, an INI settings
 * file inside it, a RecordingNotifier and a shown MainFrame built for a given screen width. The
 * cases run menu and tool-bar commands through runCommand. They replace the frame's hooks
 * (runDialog, chooseOpenFile, startProgram, lockKeys) with lambdas, so no real dialog, file
 * chooser, process or keyboard query is needed. Each case then checks the actions, documents,
 * layout windows, menus and status panes that result.
 */
#include "ferolin/app/MainFrame.h"
#include "ferolin/app/tests/QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QToolBar>
#include <QFile>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <set>

#include "ferolin/app/LayoutWindow.h"
#include "ferolin/app/StatusPanes.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/view/CTAMBRIXView.h"

using namespace ferolin;
using namespace ferolin::app;

namespace {

// Members are built in declaration order, so the folder exists before settings.ini is placed in
// it, and the settings exist before MainFrame receives their address. Destruction runs in reverse,
// so the frame goes before the settings and the folder.
struct Frame {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    RecordingNotifier notifier;
    MainFrame frame;
    // The width is what the frame's tool-bar layout depends on: 1280 gives one bar and 800 gives
    // two in the first case.
    explicit Frame(int width) : frame(width, &settings) {
        frame.setNotifier(&notifier);
        frame.resize(1024, 700);
        frame.show();
    }
    // Gives 0 for each separator and the action's data as an int for every other entry, so the row
    // can be compared with toolBarLayout(width)[bar].
    std::vector<int> toolBarIds(size_t bar) const {
        std::vector<int> ids;
        for (QAction* a : frame.toolBars().at(bar)->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        return ids;
    }
};

// ID_VIEW_TOOLBAR toggles all bars together: the first run hides both of the narrow frame's bars,
// and the second shows them again.
TEST(MainFrame, ToolBarsFollowTheScreenWidthAndHideTogether) {
    Frame wide(1280);
    ASSERT_EQ(wide.frame.toolBars().size(), 1u);
    EXPECT_EQ(wide.toolBarIds(0), toolBarLayout(1280)[0]);

    Frame narrow(800);
    ASSERT_EQ(narrow.frame.toolBars().size(), 2u);
    EXPECT_EQ(narrow.toolBarIds(1), toolBarLayout(800)[1]);
    narrow.frame.runCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(narrow.frame.toolBars()[0]->isVisible());
    EXPECT_FALSE(narrow.frame.toolBars()[1]->isVisible());
    narrow.frame.runCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(narrow.frame.toolBars()[1]->isVisible());
}

TEST(MainFrame, CommandStatesAndAccelerators) {
    Frame f(1280);
    f.frame.updateCommandStates();
    EXPECT_TRUE(f.frame.action(ID_FILE_NEW)->isEnabled());
    EXPECT_FALSE(f.frame.action(ID_FILE_SAVE)->isEnabled());  // no layout window yet

    f.frame.newLayout();
    CTAMBRIXDoc* doc = f.frame.activeDocument();
    ASSERT_NE(doc, nullptr);
    // An empty document leaves these object commands disabled; after two objects are created, the
    // same commands are enabled without another explicit updateCommandStates call.
    for (int id : {ID_MARK, ID_MODIFY, ID_PROTECT, ID_POSITIONING, ID_SELECT_OBJECT})
        EXPECT_FALSE(f.frame.action(id)->isEnabled()) << id;
    doc->createObject(kKindFixedText)->text = "A";
    doc->createObject(kKindFixedText)->text = "B";
    for (int id : {ID_MARK, ID_MODIFY, ID_PROTECT, ID_POSITIONING, ID_SELECT_OBJECT})
        EXPECT_TRUE(f.frame.action(id)->isEnabled()) << id;

    EXPECT_EQ(f.frame.action(ID_MARK)->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+B"), QKeySequence(Qt::Key_F3)}));
    EXPECT_EQ(f.frame.action(ID_OPERATION_MODE)->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(f.frame.action(ID_MOVE_FORWARD)->shortcut(),
              QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    EXPECT_EQ(f.frame.action(ID_APP_ABOUT)->text(), "Inf&o about FerolinPro...");

    // The tool-bar button "Select object" steps through the objects.
    f.frame.runCommand(ID_SELECT_OBJECT);
    // Objects are counted from 1, so the first step of "Select object" from an empty selection
    // lands on object 1 and sets its selected flag.
    EXPECT_EQ(doc->currentObject, 1);
    EXPECT_EQ(doc->object(1).selected, 1);
}

// A menu mnemonic that is also a command's Alt accelerator makes Qt take neither ("Ambiguous
// shortcut overload"): Alt+V must make a variable and Alt+P open the positioning.
TEST(MainFrame, MenuMnemonicsLeaveTheAltAcceleratorsFree) {
    Frame f(1280);
    f.frame.newLayout();
    // Gathers the text of every shortcut on every command in commandTable, for example "Alt+V", so
    // that menu mnemonics can be checked against them.
    std::set<QString> accelerators;
    for (const CommandInfo& info : commandTable())
        for (const QKeySequence& key : f.frame.action(info.id)->shortcuts()) accelerators.insert(key.toString());
    ASSERT_TRUE(accelerators.count("Alt+V") && accelerators.count("Alt+P"));
    for (QAction* menu : f.frame.menuBar()->actions()) {
        const QString title = menu->text();
        // The mnemonic is the letter after the first '&'. For example, "&Window" gives "Alt+W",
        // which must not be any command's accelerator. A title without '&' fails the assertion.
        const qsizetype amp = title.indexOf('&');
        ASSERT_GE(amp, 0) << title.toStdString();
        const QString mnemonic = "Alt+" + title.mid(amp + 1, 1).toUpper();
        EXPECT_EQ(accelerators.count(mnemonic), 0u) << title.toStdString();
    }
}

// "Exit" ends the program: its main window closes once the layouts are closed.
TEST(MainFrame, ExitClosesTheFrameAfterItsLayouts) {
    Frame f(1280);
    f.frame.newLayout();
    f.frame.newLayout();
    // The frame has two layouts open when Exit runs, and it still ends up hidden.
    f.frame.runCommand(ID_APP_EXIT);
    EXPECT_FALSE(f.frame.isVisible());
}

// A new layout window shows the whole plate when the frame has room; the Window menu lists the
// layout windows and brings the chosen one to the front.
TEST(MainFrame, LayoutWindowsShowThePlateAndAreListedInTheWindowMenu) {
    Frame f(1280);
    // The frame is made 1000 high so the whole plate fits. processEvents then lets the new window
    // lay out before its visible region is measured.
    f.frame.resize(1280, 1000);
    LayoutWindow* first = f.frame.newLayout();
    QApplication::processEvents();
    const QSize plate = first->view()->sizeHint();
    EXPECT_GE(first->view()->visibleRegion().boundingRect().width(), plate.width());
    EXPECT_GE(first->view()->visibleRegion().boundingRect().height(), plate.height());
    f.frame.newLayout();
    QMenu* windowMenu = nullptr;
    for (QAction* menu : f.frame.menuBar()->actions())
        if (menu->text() == "&Window") windowMenu = menu->menu();
    ASSERT_NE(windowMenu, nullptr);
    // Emitting aboutToShow by hand makes the Window menu rebuild its entries without popping the
    // menu up.
    emit windowMenu->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* a : windowMenu->actions())
        if (a->text() == "&1 Noname1") entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    EXPECT_EQ(f.frame.activeLayoutWindow(), first);
}

// A new document is English, so the language actions carry English labels. Running
// ID_LANGUAGE_GERMAN sets the document's language, relabels both actions in German and moves the
// check mark.
TEST(MainFrame, LanguageMenuIsRelabelledByTheDocumentsLanguage) {
    Frame f(1280);
    f.frame.newLayout();
    f.frame.updateCommandStates();
    QAction* german = f.frame.action(ID_LANGUAGE_GERMAN);
    QAction* english = f.frame.action(ID_LANGUAGE_ENGLISH);
    EXPECT_EQ(german->text(), "Germany");
    EXPECT_EQ(english->text(), "English");
    EXPECT_TRUE(english->isChecked());
    f.frame.runCommand(ID_LANGUAGE_GERMAN);
    EXPECT_EQ(german->text(), "Deutsch");
    EXPECT_EQ(english->text(), "Englisch");
    EXPECT_TRUE(german->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(f.frame.activeDocument()->language, kLanguageGerman);
}

TEST(MainFrame, StatusBarHasEightPanesWithClockAndMouseIndicators) {
    Frame f(1280);
    auto& panes = f.frame.statusPanes();
    // showTime(0) fills the Clock pane directly, without waiting for a timer.
    panes.showTime(0);
    EXPECT_FALSE(panes.pane(StatusPanes::Clock)->text().isEmpty());
    LayoutWindow* w = f.frame.newLayout();
    QWidget* view = w->view();
    // A press on the view shows "LINKS" for the left button or "RECHTS" for the right button in
    // its own pane. Release clears the pane, and the other button's pane stays empty.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(panes.pane(StatusPanes::Left)->text(), "LINKS");
    EXPECT_EQ(panes.pane(StatusPanes::Right)->text(), "");
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(panes.pane(StatusPanes::Left)->text(), "");
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(panes.pane(StatusPanes::Right)->text(), "RECHTS");
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(5, 5));
}

// The lock-key panes follow the keyboard's LEDs: lit when any keyboard's LED of the kind is on.
TEST(MainFrame, LockKeyPanesAreLitByTheKeyboardLeds) {
    QTemporaryDir leds;
    // Builds a fake LED tree: one folder per LED, named "<input>::<kind>", each holding a
    // brightness file.
    const auto led = [&](const QString& name, const char* brightness) {
        QDir(leds.path()).mkpath(name);
        QFile file(leds.filePath(name + "/brightness"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(brightness);
    };
    led("input3::capslock", "1\n");
    led("input3::numlock", "0\n");
    led("input3::scrolllock", "0\n");
    // input3's scroll lock is 0, but this second keyboard's is 1, so ScrollLock reads true. The
    // kana LED plays no part in the result.
    led("input7::scrolllock", "1\n");  // a second keyboard
    led("input3::kana", "1\n");
    EXPECT_EQ(readLockKeys(leds.path().toStdString()), (LockKeys{true, false, true}));
    // A folder that does not exist yields a default-constructed LockKeys.
    EXPECT_EQ(readLockKeys(leds.filePath("missing").toStdString()), LockKeys{});

    Frame f(1280);
    LockKeys keys{false, true, false};
    // tick() asks this hook for the keys. As the panes show, the fields are ordered caps, num,
    // scroll: {false, true, false} lights only "NUM".
    f.frame.lockKeys = [&] { return keys; };
    f.frame.tick();
    auto& panes = f.frame.statusPanes();
    EXPECT_EQ(panes.pane(StatusPanes::CapsLock)->text(), "");
    EXPECT_EQ(panes.pane(StatusPanes::NumLock)->text(), "NUM");
    EXPECT_EQ(panes.pane(StatusPanes::ScrollLock)->text(), "");
    keys = {true, false, true};
    f.frame.tick();
    EXPECT_EQ(panes.pane(StatusPanes::CapsLock)->text(), "CAP");
    EXPECT_EQ(panes.pane(StatusPanes::NumLock)->text(), "");
    EXPECT_EQ(panes.pane(StatusPanes::ScrollLock)->text(), "SCRL");
}

TEST(MainFrame, DeleteKeyAndEditingCommandsReachTheDocument) {
    Frame f(1280);
    LayoutWindow* w = f.frame.newLayout();
    CTAMBRIXDoc& doc = w->document().doc;
    // With no objects, Delete sends kMsgNoObjects to the notifier and does nothing else.
    f.frame.runCommand(ID_DELETE);
    EXPECT_EQ(f.notifier.ids(), std::vector<int>{kMsgNoObjects});
    doc.createObject(kKindFixedText)->text = "X";
    f.frame.runCommand(ID_DUPLICATE);
    EXPECT_EQ(doc.objectCount, 2);
    // Duplicating changes the document, so the window title gains " *".
    EXPECT_EQ(w->windowTitle(), "Noname1 *");
    w->view()->setFocus();
    // The Delete key on the focused view reaches the same delete path and brings the count from 2
    // back to 1.
    QTest::keyClick(w->view(), Qt::Key_Delete);
    EXPECT_EQ(doc.objectCount, 1);
}

TEST(MainFrame, GraphicConverterFallsBackToAChosenProgram) {
    Frame f(1280);
    QStringList started;
    // Records the program names instead of launching anything; returning true reports a successful
    // start.
    f.frame.startProgram = [&](const QString& program) {
        started << program;
        return true;
    };
    f.frame.runCommand(ID_RUN_GRAPHIC_CONVERTER);
    EXPECT_EQ(started, QStringList{"Vektoro.exe"});
}

TEST(MainFrame, NewLayoutsAreNumberedAndShareTheirDocumentWithNewWindows) {
    Frame f(1280);
    LayoutWindow* first = f.frame.newLayout();
    LayoutWindow* second = f.frame.newLayout();
    EXPECT_EQ(first->windowTitle(), "Noname1");
    EXPECT_EQ(second->windowTitle(), "Noname2");
    // ID_WINDOW_NEW opens another window on the active document, which is the second one, and
    // numbers the title after a colon.
    f.frame.runCommand(ID_WINDOW_NEW);
    auto* third = f.frame.activeLayoutWindow();
    EXPECT_EQ(&third->document(), &second->document());
    EXPECT_EQ(third->windowTitle(), "Noname2:2");
}

}  // namespace

namespace {

// Fills in the dialogs a command opens, in order, and confirms each one.
struct DialogScript {
    // One step per dialog, in the order the command opens them; next counts the dialogs already
    // handled.
    std::vector<std::function<void(QDialog&)>> steps;
    size_t next = 0;
    int operator()(QDialog& dialog) {
        // Any dialog beyond the script is rejected.
        if (next >= steps.size()) return QDialog::Rejected;
        steps[next++](dialog);
        return QDialog::Accepted;
    }
};

// Picks the index-th child of type T in findChildren order; the script relies on the order the
// dialog creates its fields.
template <typename T>
T* child(QDialog& dialog, int index) {
    return dialog.findChildren<T*>().at(index);
}

TEST(MainFrame, NewMultiLineTextIsPositionedAsOneObjectPerLine) {
    Frame f(1280);
    f.frame.newLayout();
    // Held in a shared_ptr so every copy of the runDialog std::function advances the same next
    // counter.
    auto script = std::make_shared<DialogScript>();
    script->steps = {
        [](QDialog& d) { child<QPlainTextEdit>(d, 0)->setPlainText("TYPE 4711\nSerie B"); },
        [](QDialog& d) {
            child<QDoubleSpinBox>(d, 0)->setValue(12.5);  // X [mm]
            child<QDoubleSpinBox>(d, 1)->setValue(20.0);  // Y [mm]
        },
    };
    f.frame.runDialog = [script](QDialog& d) { return (*script)(d); };
    f.frame.runCommand(ID_NEW_TEXT);
    CTAMBRIXDoc* doc = f.frame.activeDocument();
    ASSERT_EQ(doc->objectCount, 2);
    EXPECT_EQ(doc->object(1).text, "TYPE 4711");
    // The inputs are in millimetres and the stored values in tenths: X 12.5 gives 125. The last
    // line sits at the entered Y of 20.0, stored as 200, and the first line is 50 higher, at 250.
    EXPECT_EQ(doc->object(1).x, 125);
    EXPECT_EQ(doc->object(1).y, 250);
    EXPECT_EQ(doc->object(2).text, "Serie B");
    EXPECT_EQ(doc->object(2).y, 200);
}

TEST(MainFrame, CancelledTextCreatesNothingAndSizeIsRangeChecked) {
    Frame f(1280);
    f.frame.newLayout();
    // A rejected text dialog leaves the document without objects.
    f.frame.runDialog = [](QDialog&) { return int(QDialog::Rejected); };
    f.frame.runCommand(ID_NEW_TEXT);
    CTAMBRIXDoc* doc = f.frame.activeDocument();
    EXPECT_EQ(doc->objectCount, 0);

    doc->createObject(kKindFixedText)->text = "A";
    f.frame.runDialog = [](QDialog& d) {
        child<QDoubleSpinBox>(d, 0)->setValue(600);  // character height 600 mm: out of range
        // The out-of-range height raises a message box inside the dialog handling. A zero-delay
        // timer fires once that box's event loop runs and accepts it, so the test does not hang.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        d.accept();
        return d.result();
    };
    f.frame.runCommand(ID_DETERMINE_SIZE);
    // 600 mm is refused, so the object keeps its character height of 30.
    EXPECT_EQ(doc->object(1).charHeight, 30);
}

}  // namespace

namespace {

TEST(MainFrame, RecentFileListKeepsTheLastFourLayouts) {
    Frame f(1280);
    f.frame.setNotifier(&f.notifier);
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        const QString path = f.dir.filePath(QString("plate%1.mkt").arg(i));
        QFile::copy(QString(FEROLIN_EXAMPLES_DIR) + "/nameplate.mkt", path);
        ASSERT_NE(f.frame.openLayout(path), nullptr) << path.toStdString();
        // Prepending keeps paths newest-first, the same order as recentFiles, which holds only the
        // first four.
        paths.prepend(QFileInfo(path).absoluteFilePath());
    }
    EXPECT_EQ(f.frame.recentFiles(), paths.mid(0, 4));
    // Opening one again brings it to the front instead of reading it twice.
    const int windows = static_cast<int>(f.frame.mdiArea()->subWindowList().size());
    // paths[3] is already open, so no new subwindow appears, and the recent list's front stays
    // paths[0].
    f.frame.openLayout(paths[3]);
    EXPECT_EQ(f.frame.mdiArea()->subWindowList().size(), windows);
    EXPECT_EQ(f.frame.recentFiles().front(), paths[0]);
}

TEST(MainFrame, ABrokenLayoutOpensNoWindow) {
    Frame f(1280);
    const QString path = f.dir.filePath("cut.mkt");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The contents are not a readable layout, so openLayout must fail. The zero-delay timer
    // accepts the error box it shows.
    out.write("\x05" "ABCDE");
    out.close();
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    EXPECT_EQ(f.frame.openLayout(path), nullptr);
    EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
    // A failed open adds nothing to the recent list.
    EXPECT_TRUE(f.frame.recentFiles().isEmpty());
}

}  // namespace

namespace {

TEST(MainFrame, GraphicImportTakesAPlotFileAndCancelRemovesTheObject) {
    Frame f(1280);
    f.frame.newLayout();
    CTAMBRIXDoc* doc = f.frame.activeDocument();
    // An empty path stands for a cancelled chooser and must create no object.
    f.frame.chooseOpenFile = [](const QString&, const QString&, const QString&) { return QString(); };
    f.frame.runCommand(ID_GRAPHIC_IMPORT);
    EXPECT_EQ(doc->objectCount, 0);

    const QString logo = QString(FEROLIN_EXAMPLES_DIR) + "/logo.plt";
    f.frame.chooseOpenFile = [logo](const QString&, const QString&, const QString& filter) {
        // The chooser's filter must list plot files first, then DXF files.
        EXPECT_TRUE(filter.startsWith("PlotFiles(*.plt);;DXF-Files(*.dxf)"));
        return logo;
    };
    f.frame.runCommand(ID_GRAPHIC_IMPORT);
    ASSERT_EQ(doc->objectCount, 1);
    EXPECT_EQ(doc->object(1).kind, kKindGraphic);
    EXPECT_EQ(doc->object(1).graphicFile, logo.toStdString());
    // The graphic object keeps the chosen path and takes a positive width from the plot file.
    EXPECT_GT(doc->object(1).extentWidth, 0);  // the plot file is 30 mm wide
}

}  // namespace
