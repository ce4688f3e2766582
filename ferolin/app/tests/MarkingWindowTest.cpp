// FerolinPro's "Mark" on the simulated telegram controller, as the operator meets it: the pieces
// asked for in "Required tags", the layout saved after every piece, the outcome of a piece that
// went wrong and the summary at the end. With FEROLIN_MARKING_PICTURES=DIR the run of three pieces
// also draws its dialogs to DIR (scripts/screenshots uses it for the documentation).
#include "ferolin/app/MainFrame.h"
#include "ferolin/app/tests/QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "ferolin/app/LayoutWindow.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/LayoutFile.h"
#include "ferolin/machine/MachineSettings.h"
#include "ferolin/machine/tests/SimFixture.h"
#include "ferolin/view/MachineDialogs.h"
#include "sim/DotPen.h"
#include "sim/TelegramController.h"
#include "support/AtomicFile.h"

using namespace ferolin;
using namespace ferolin::app;
namespace fs = std::filesystem;

namespace {

constexpr int kPort = 4;

struct MarkingWindow : ::testing::Test {
    QTemporaryDir dir;
    fs::path home = fs::path(dir.path().toStdString()) / "home";
    // The layouts live in a folder whose name the layout's code page and the file system spell
    // differently.
    fs::path folder = fs::path(dir.path().toStdString()) / "Pr\xC3\xBC" "fung \xE2\x82\xAC";
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    RecordingNotifier notifier;
    sim::SimulatedTelegramController device;
    machine::PortMap ports = machine::testing::isolatedPortMap();
    machine::SerialTiming timing = machine::testing::fastTiming();
    std::unique_ptr<MainFrame> frame;

    int requiredTags = 1;                  // what the operator types into the first marking dialog
    QStringList pieceLabels;               // "Piece n of N" of every marking dialog shown
    QStringList boxes;                     // the texts of the message boxes shown
    std::function<void()> beforeEachDialog;  // a look at the disk while the operator waits
    QString picturesDir = QString::fromLocal8Bit(qgetenv("FEROLIN_MARKING_PICTURES"));

    // Draws a dialog as the operator sees it, when pictures are asked for.
    void picture(QWidget& dialog, const QString& name) const {
        if (picturesDir.isEmpty()) return;
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QDir(picturesDir).filePath(name + ".png"), "PNG")) << name.toStdString();
    }

    QString previousDir = QDir::currentPath();

    void SetUp() override {
        QDir::setCurrent(dir.path());  // "PLOTFILE.DYN" is written in the working folder
        fs::create_directories(home);
        fs::create_directories(folder);
        fs::copy_file(fs::path(FEROLIN_BUILT_FONT_DIR) / "STANDARD.SGF", home / "STANDARD.SGF");
        setenv("FEROLIN_HOME", home.c_str(), 1);
        ASSERT_TRUE(device.start());
        device.setReferenceDuration(std::chrono::milliseconds(5));
        device.setDrainRate(5000);
        ports.setEntry(kPort, device.devicePath());
        frame = std::make_unique<MainFrame>(1280, &settings);
        frame->setNotifier(&notifier);
        frame->machineLink = {&ports, &timing, nullptr};
        frame->runDialog = [this](QDialog& dialog) {
            if (auto* marking = qobject_cast<view::MarkingDialog*>(&dialog)) {
                if (beforeEachDialog) beforeEachDialog();
                if (pieceLabels.isEmpty()) marking->requiredTags->setValue(requiredTags);
                pieceLabels << marking->pieceLabel->text();
                picture(*marking, QString("marking-piece-%1").arg(pieceLabels.size()));
                return int(QDialog::Accepted);
            }
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes << box->text();
                picture(*box, box->text().contains("pieces marked") ? QString("marking-summary")
                                                                    : "marking-message-" + QString::number(boxes.size()));
            }
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override {
        frame.reset();
        QDir::setCurrent(previousDir);
        unsetenv("FEROLIN_HOME");
    }

    // A plate with a counter at 7 and a text; `extra` adds what a case needs.
    fs::path writeLayout(const std::function<void(CTAMBRIXDoc&)>& extra = {}) {
        CTAMBRIXDoc doc;
        doc.comPort = kPort;
        LayoutObject& counter = *doc.createObject(kKindCounter);
        counter.counterValue = 7;
        counter.counterEnd = 99999;
        counter.x = counter.y = 50;
        LayoutObject& text = *doc.createObject(kKindFixedText);
        text.text = "Gepr\xFC" "ft";
        text.x = 50;
        text.y = 150;
        if (extra) extra(doc);
        const fs::path path = folder / "plate.mkt";
        EXPECT_TRUE(saveLayout(doc, path));
        return path;
    }

    static std::uint32_t counterOnDisk(const fs::path& layout) {
        CTAMBRIXDoc doc;
        if (!openLayout(doc, layout)) return 0;
        return doc.object(1).counterValue;
    }
};

TEST_F(MarkingWindow, ThePiecesAskedForAreMarkedAndEachIsOnTheDiskBeforeTheNext) {
    const fs::path layout = writeLayout();
    ASSERT_NE(frame->openLayout(QString::fromStdString(layout.string())), nullptr);
    requiredTags = 3;
    std::vector<std::uint32_t> seenOnDisk;
    beforeEachDialog = [&] { seenOnDisk.push_back(counterOnDisk(layout)); };
    // The plot-run dialog while a piece is transferred: the run lets events through.
    QTimer during;
    int drawn = 0;
    QObject::connect(&during, &QTimer::timeout, [&] {
        for (auto* run : frame->findChildren<view::PlotRunDialog*>())
            if (run->isVisible() && run->progress->value() > 30 && drawn < pieceLabels.size()) {
                drawn = int(pieceLabels.size());
                picture(*run, QString("plot-run-piece-%1").arg(drawn));
            }
    });
    if (!picturesDir.isEmpty()) during.start(20);

    frame->runCommand(ID_MARK);

    // The dialog comes once per piece, not again after the last one.
    EXPECT_EQ(pieceLabels, (QStringList{"Piece 1 of 3", "Piece 2 of 3", "Piece 3 of 3"}));
    // Every counted piece was saved before the operator was asked for the next one.
    EXPECT_EQ(seenOnDisk, (std::vector<std::uint32_t>{7, 8, 9}));
    EXPECT_EQ(counterOnDisk(layout), 10u);
    CTAMBRIXDoc* doc = frame->activeDocument();
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(machine::counterReading(*doc), 3);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.back().startsWith("3 of 3 pieces marked")) << boxes.back().toStdString();
    EXPECT_TRUE(boxes.back().contains("Piece 3: marked")) << boxes.back().toStdString();
    EXPECT_TRUE(notifier.entries.empty());
}

// The first drawing of a layout view looks for the telegram controller and keeps its port.
TEST_F(MarkingWindow, TheFirstDrawingOfAViewFindsTheControllersPort) {
    frame->resize(1024, 700);
    frame->show();
    LayoutWindow* window = frame->newLayout();
    ASSERT_NE(window->document().doc.comPort, kPort);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->document().doc.comPort == kPort; }, 3000));
    EXPECT_FALSE(window->document().doc.isModified());
}

// The dot pen dialog finds the pen when it opens, names it and shows the values it holds; the
// pneumatic marker has none to set.
TEST_F(MarkingWindow, TheDotPenDialogFindsThePenAndReadsItsValues) {
    sim::SimulatedDotPen pen;
    ASSERT_TRUE(pen.start());
    setenv("FEROLIN_COM9", pen.devicePath().c_str(), 1);
    frame->newLayout();
    struct Seen {
        int port = 0, frequency = 0, power = 0;
        bool enabled = true;
        QString status;
    } seen;
    frame->runDialog = [&](QDialog& dialog) {
        if (auto* pens = qobject_cast<view::ElectromarkerDialog*>(&dialog))
            seen = {pens->portList->currentIndex() + 1, pens->frequency->value(), pens->power->value(),
                    pens->frequency->isEnabled(), pens->status->text()};
        return int(QDialog::Rejected);
    };
    frame->runCommand(ID_ELECTROMARKER_SETTINGS);
    EXPECT_EQ(seen.port, 9);
    EXPECT_EQ(seen.frequency, 100);  // the simulated pen's values, not the layout's
    EXPECT_EQ(seen.power, 25);
    EXPECT_EQ(seen.status, "ElektroGravierer: OK");

    pen.setKind(sim::DotPenKind::PneumatPraeger);
    frame->runCommand(ID_ELECTROMARKER_SETTINGS);
    unsetenv("FEROLIN_COM9");
    EXPECT_EQ(seen.port, 9);
    EXPECT_EQ(seen.frequency, 255);
    EXPECT_FALSE(seen.enabled);
    EXPECT_EQ(seen.status, "PneumatPraeger");
}

TEST_F(MarkingWindow, ALayoutWithoutAFileAsksOnceWhereToKeepIt) {
    LayoutWindow* window = frame->newLayout();
    CTAMBRIXDoc& doc = window->document().doc;
    doc.comPort = kPort;
    doc.createTextFile = 0;
    LayoutObject& counter = *doc.createObject(kKindCounter);
    counter.counterValue = 7;
    counter.counterEnd = 99999;
    int asked = 0;
    const fs::path chosen = folder / "neu";  // typed without the extension
    frame->chooseSaveFile = [&](const QString& caption, const QString&, const QString&) {
        EXPECT_EQ(caption, "Save as");
        ++asked;
        return QString::fromStdString(chosen.string());
    };
    requiredTags = 2;

    frame->runCommand(ID_MARK);

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pieceLabels.size(), 2);
    const fs::path saved = folder / "neu.mkt";
    EXPECT_EQ(counterOnDisk(saved), 9u);
    EXPECT_EQ(window->document().path.toStdString(), saved.string());
}

TEST_F(MarkingWindow, DeclinedSaveEndsTheRunAfterThePiece) {
    LayoutWindow* window = frame->newLayout();
    CTAMBRIXDoc& doc = window->document().doc;
    doc.comPort = kPort;
    doc.createTextFile = 0;
    doc.createObject(kKindCounter)->counterEnd = 99999;
    frame->chooseSaveFile = [](const QString&, const QString&, const QString&) { return QString(); };
    requiredTags = 3;

    frame->runCommand(ID_MARK);

    EXPECT_EQ(pieceLabels.size(), 1);  // no second piece on values that are not on the disk
    ASSERT_GE(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains("not saved")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes.back().startsWith("1 of 1 pieces marked")) << boxes.back().toStdString();
}

// A piece that goes wrong is shown with its reason, as the command line prints it, and nothing
// is counted or saved.
TEST_F(MarkingWindow, APieceThatWentWrongSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(CTAMBRIXDoc&)> layout;
        std::function<void()> data;
        const char* shown;
    };
    const Case cases[] = {
        {"graphic left out",
         [&](CTAMBRIXDoc& doc) { doc.createObject(kKindGraphic)->graphicFile = (folder / "missing.plt").string(); },
         {}, "could not be written"},
        {"damaged FNUMMER.DAT", [](CTAMBRIXDoc& doc) { doc.createObject(kKindYearCounter); },
         [&] { ASSERT_TRUE(writeFileAtomically(home / "FNUMMER.DAT", "kaputt\n")); },
         "holds no sequential number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        pieceLabels.clear();
        fs::remove(home / "FNUMMER.DAT");
        if (c.data) c.data();
        const fs::path layout = writeLayout(c.layout);
        LayoutWindow* window = frame->openLayout(QString::fromStdString(layout.string()));
        ASSERT_NE(window, nullptr);

        frame->runCommand(ID_MARK);

        ASSERT_EQ(boxes.size(), 2) << boxes.join(" | ").toStdString();
        EXPECT_TRUE(boxes[0].startsWith("Piece 1: ")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(c.shown)) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[1].startsWith("0 of 1 pieces marked")) << boxes[1].toStdString();
        EXPECT_EQ(counterOnDisk(layout), 7u);
        EXPECT_EQ(machine::counterReading(window->document().doc), 0);
        window->document().doc.setModified(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The layout's file gone between two pieces (a removed stick): the next START says so and the run
// ends before the piece, since its counters could not be kept.
TEST_F(MarkingWindow, ALayoutWhoseFileIsGoneIsNotMarkedFurther) {
    const fs::path layout = writeLayout();
    ASSERT_NE(frame->openLayout(QString::fromStdString(layout.string())), nullptr);
    requiredTags = 3;
    beforeEachDialog = [&] {
        if (pieceLabels.size() == 1) fs::remove(layout);
    };
    frame->runCommand(ID_MARK);
    EXPECT_EQ(pieceLabels, (QStringList{"Piece 1 of 3", "Piece 2 of 3"}));
    ASSERT_EQ(notifier.ids(), std::vector<int>{kMsgLayoutNotFound});
    EXPECT_EQ(messageText(kMsgLayoutNotFound), "Beschriftungslayout nicht gefunden!");
    EXPECT_NE(notifier.entries[0].extra.find("plate.mkt"), std::string::npos);
    EXPECT_FALSE(fs::exists(layout));  // not written again by a piece that was not marked
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.back().startsWith("1 of 1 pieces marked")) << boxes.back().toStdString();
}

// The plot-run dialog shows the piece's target and the position last sent ("SOLL:", "IST:"); a
// piece stopped half-way tells how far it got.
TEST_F(MarkingWindow, APieceShowsItsTargetAndActualPosition) {
    device.setDrainRate(300);  // slow enough to press Stop half-way
    const fs::path layout = writeLayout();
    ASSERT_NE(frame->openLayout(QString::fromStdString(layout.string())), nullptr);
    QString during;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (auto* run : frame->findChildren<view::PlotRunDialog*>())
            if (run->isVisible() && run->progress->value() > 20 && run->stopButton->isEnabled()) {
                during = run->positions->text();
                run->stopButton->click();
            }
    });
    watch.start(10);
    frame->runCommand(ID_MARK);
    watch.stop();
    EXPECT_TRUE(during.startsWith("SOLL: X = ")) << during.toStdString();
    EXPECT_TRUE(during.contains("\nIST: X = ")) << during.toStdString();
    ASSERT_EQ(boxes.size(), 2) << boxes.join(" | ").toStdString();
    const QStringList lines = boxes[0].split('\n');
    ASSERT_GE(lines.size(), 4) << boxes[0].toStdString();
    EXPECT_EQ(lines[0], "Piece 1: stopped");
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("SOLL: X = ")) << boxes[0].toStdString();
    EXPECT_TRUE(lines.back().startsWith("IST: X = ")) << boxes[0].toStdString();
    // Stopped before the end of its path: the two differ.
    EXPECT_NE(lines[lines.size() - 2].mid(5), lines.back().mid(4));
    EXPECT_EQ(counterOnDisk(layout), 7u);
}

// F10 on the simulated controller: the dialog is there at once and busy while the reference runs
// off the user-interface thread; each axis shows its home position as soon as it is found; the
// status bar says what the machine does; a jog and a second reference run the same way.
TEST_F(MarkingWindow, DefineHomeWorksOffTheWindowThreadAndShowsThePositionsAsTheyCome) {
    device.setReferenceDuration(std::chrono::milliseconds(300));
    const fs::path layout = writeLayout();
    LayoutWindow* window = frame->openLayout(QString::fromStdString(layout.string()));
    ASSERT_NE(window, nullptr);
    CTAMBRIXDoc& doc = window->document().doc;
    doc.homeMode = 1;  // the reference switch: home is the reference position
    doc.referenceX = 234;
    doc.referenceY = 167;
    struct Seen {
        bool busy = false, buttonsOff = false, busyCursor = false;
        QString status, x, y, yFirst, xWhenYFound, xAfter, statusAfter, xJogged, xDuringSecondRun, xHomeAgain;
        bool cursorBack = false;
    } seen;
    const auto idle = [](view::DefineHomeDialog* dialog) {
        return QTest::qWaitFor([dialog] { return !dialog->busy(); }, 10000);
    };
    frame->runDialog = [&](QDialog& dialog) {
        auto* homeDialog = qobject_cast<view::DefineHomeDialog*>(&dialog);
        if (!homeDialog) return int(QDialog::Rejected);
        seen.busy = homeDialog->busy();
        seen.buttonsOff = !homeDialog->referenceButton->isEnabled() && !homeDialog->plus[0]->isEnabled() &&
                          !homeDialog->onButton->isEnabled() && homeDialog->busyBar->isVisibleTo(homeDialog);
        seen.busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        seen.status = frame->statusBar()->currentMessage();
        seen.x = homeDialog->displays[0]->text();
        seen.y = homeDialog->displays[1]->text();
        // Y searches first: it is at home while X still searches.
        EXPECT_TRUE(QTest::qWaitFor([&] { return homeDialog->displays[1]->text() != "searching ..."; }, 10000));
        seen.yFirst = homeDialog->displays[1]->text();
        seen.xWhenYFound = homeDialog->displays[0]->text();
        EXPECT_TRUE(idle(homeDialog));
        seen.xAfter = homeDialog->displays[0]->text();
        seen.statusAfter = frame->statusBar()->currentMessage();
        seen.cursorBack = QApplication::overrideCursor() == nullptr;
        homeDialog->plus[0]->click();
        EXPECT_TRUE(homeDialog->busy());
        EXPECT_TRUE(idle(homeDialog));
        seen.xJogged = homeDialog->displays[0]->text();
        // A second reference run does not leave the jogged position on the screen.
        homeDialog->referenceButton->click();
        seen.xDuringSecondRun = homeDialog->displays[0]->text();
        EXPECT_TRUE(idle(homeDialog));
        seen.xHomeAgain = homeDialog->displays[0]->text();
        return int(QDialog::Accepted);
    };
    frame->runCommand(ID_DEFINE_HOME);
    EXPECT_TRUE(seen.busy);
    EXPECT_TRUE(seen.buttonsOff);
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_EQ(seen.status, "Reference run on port 4 ...");
    EXPECT_EQ(seen.x, "searching ...");
    EXPECT_EQ(seen.y, "searching ...");
    EXPECT_EQ(seen.yFirst, "16.7 mm");
    EXPECT_EQ(seen.xWhenYFound, "searching ...");
    EXPECT_EQ(seen.xAfter, "23.4 mm");
    EXPECT_EQ(seen.statusAfter, "");
    EXPECT_TRUE(seen.cursorBack);
    EXPECT_EQ(seen.xJogged, "24.4 mm");
    EXPECT_EQ(seen.xDuringSecondRun, "searching ...");
    EXPECT_EQ(seen.xHomeAgain, "23.4 mm");
    EXPECT_TRUE(notifier.entries.empty());

    // A dead controller: the reference and a jog name the port and the cause once they return.
    device.setFault(sim::Fault::Silence);
    frame->runDialog = [&](QDialog& dialog) {
        if (auto* homeDialog = qobject_cast<view::DefineHomeDialog*>(&dialog)) {
            EXPECT_TRUE(idle(homeDialog));
            homeDialog->plus[0]->click();
            EXPECT_TRUE(idle(homeDialog));
        }
        return int(QDialog::Rejected);
    };
    frame->runCommand(ID_DEFINE_HOME);
    ASSERT_EQ(notifier.ids(), (std::vector<int>{kMsgSystemNotReady, kMsgSystemNotReady}));
    for (const auto& entry : notifier.entries)
        EXPECT_EQ(entry.extra, " (no controller answers on port 4 (" + device.devicePath() + "))");
}

}  // namespace
