// DataMatrix codes and bar codes in the editor: their commands and dialogs, "Modify", and their
// drawing in the layout view, driven as a user would under the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include "ferolin/app/LayoutWindow.h"
#include "ferolin/app/MainFrame.h"
#include "ferolin/app/tests/QtTestEnvironment.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/ViewEdits.h"
#include "ferolin/view/CTAMBRIXView.h"
#include "ferolin/view/SymbolDialogs.h"

using namespace ferolin;
using namespace ferolin::app;

namespace {

struct SymbolEditor {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    RecordingNotifier notifier;
    MainFrame frame{1280, &settings};
    CTAMBRIXDoc& doc{frame.newLayout()->document().doc};
    std::vector<QString> dialogs;  // titles of the dialogs opened, in order
    std::function<void(QDialog&)> fill = [](QDialog&) {};
    int answer = QDialog::Accepted;
    SymbolEditor() {
        frame.setNotifier(&notifier);
        frame.runDialog = [this](QDialog& d) {
            dialogs.push_back(d.windowTitle());
            fill(d);
            return answer;
        };
    }
};

TEST(SymbolCommands, NewCodesGoOnToThePositionModifyOpensTheirDialogsAndCancelRemovesThem) {
    SymbolEditor e;
    e.answer = QDialog::Rejected;
    e.frame.runCommand(ID_DATAMATRIX);
    e.frame.runCommand(ID_BARCODE);
    EXPECT_EQ(e.doc.objectCount, 0);

    e.answer = QDialog::Accepted;
    e.fill = [](QDialog& d) {
        if (qobject_cast<view::DataMatrixDialog*>(&d))
            for (QRadioButton* choice : d.findChildren<QRadioButton*>())
                if (choice->text() == "Create datamatrix code out of objects") choice->setChecked(true);
        if (auto* bars = qobject_cast<view::BarcodeDialog*>(&d)) {
            bars->text->setText("4711");
            bars->type->setCurrentIndex(bars->type->findData(20));
        }
    };
    e.dialogs.clear();
    e.frame.runCommand(ID_DATAMATRIX);
    e.frame.runCommand(ID_BARCODE);
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Data for converting in DataMatrixCode", "Position of text", "bar code",
                                               "Position of text"}));
    ASSERT_EQ(e.doc.objectCount, 2);
    EXPECT_EQ(e.doc.object(1).kind, kKindDataMatrix);
    EXPECT_EQ(e.doc.object(1).dataMatrixFromObjects, 1);
    EXPECT_EQ(e.doc.object(2).kind, kKindBarcode);
    EXPECT_EQ(e.doc.object(2).text, "4711");
    EXPECT_EQ(e.doc.object(2).barcodeType, 20u);

    e.dialogs.clear();
    e.answer = QDialog::Rejected;
    for (int n : {1, 2}) {
        e.doc.currentObject = n;
        e.frame.runCommand(ID_MODIFY);
    }
    EXPECT_EQ(e.dialogs, (std::vector<QString>{"Data for converting in DataMatrixCode", "bar code"}));
    EXPECT_TRUE(e.notifier.entries.empty());
}

TEST(SymbolCommands, DataMatrixOptionsClearTheOtherTurnAndAreStoredOnOk) {
    SymbolEditor e;
    e.fill = [](QDialog& d) {
        auto& options = dynamic_cast<view::DataMatrixOptionsDialog&>(d);
        options.vertical->setChecked(true);
        options.rotate180->setChecked(true);  // clears "vertical"
        EXPECT_FALSE(options.vertical->isChecked());
        options.squares->setChecked(true);
    };
    e.frame.runCommand(ID_DATAMATRIX_OPTIONS);
    const DataMatrixOptions stored = dataMatrixOptions(e.doc);
    EXPECT_TRUE(stored.rotate180 && stored.squares);
    EXPECT_FALSE(stored.vertical || stored.rectangular || stored.bidirectional || stored.interruptedFinder);
    EXPECT_EQ(stored.orientation(), 2);
}

TEST(SymbolDialogs, BarCodeRefillsItsRatiosByTypeAndKeepsARefusedTextOpen) {
    RecordingNotifier notifier;
    LayoutObject o;
    o.kind = kKindBarcode;
    o.barcodeType = 8;  // Code 39
    o.barcodeWidthFactor = 2;
    o.text = "A1";
    view::BarcodeDialog dialog(o, notifier);
    EXPECT_EQ(dialog.widthFactor->count(), 3);
    EXPECT_EQ(dialog.widthFactor->currentText(), "1:1:3:3");
    EXPECT_TRUE(dialog.widthTable->text().startsWith("bar widths: A 1 B 3 C 0"));
    dialog.type->setCurrentIndex(dialog.type->findData(13));  // EAN-13: one ratio of four widths
    EXPECT_EQ(dialog.widthFactor->count(), 1);
    EXPECT_TRUE(dialog.widthTable->text().startsWith("bar widths: A 1 B 2 C 3 D 4 E 0"));

    dialog.text->setText("40063813339A");  // letters in EAN-13
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(notifier.ids(), std::vector<int>{kMsgBarcodeCharactersNotAllowed});
    dialog.text->setText("400638133393");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.apply(o);
    EXPECT_EQ(o.barcodeType, 13u);
    EXPECT_EQ(o.barcodeWidthFactor, 0u);
    EXPECT_EQ(o.text, "400638133393");
}

TEST(SymbolView, CodesAreDrawnWithAHitBoxAndTheDataMatrixSizeFollowsItsModules) {
    CTAMBRIXDoc doc;
    LayoutObject* code = doc.createObject(kKindDataMatrix);
    code->text = "0123456789";  // 12 x 12 modules
    code->x = code->y = 100;
    code->sizeFactor = 50;  // 1 mm per module
    LayoutObject* bars = doc.createObject(kKindBarcode);
    bars->text = "EAN";
    bars->barcodeType = 13;  // refused: drawn as a crossed frame, still selectable
    bars->x = bars->y = 300;
    view::CTAMBRIXView v(doc);
    QImage image(v.sizeHint(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    v.paintLayout(painter);
    EXPECT_EQ(doc.object(1).baseWidth, 240);  // 12 modules of 2 mm at 100 %
    EXPECT_EQ(doc.object(1).charHeight, 120);
    EXPECT_EQ(doc.object(1).extentWidth, 120);
    for (int n : {1, 2}) {
        const ScreenBox& box = doc.object(n).screenBoxes[0];
        EXPECT_GT(box.right - box.left, 20) << n;
        EXPECT_EQ(hitTest(doc, (box.left + box.right) / 2, (box.top + box.bottom) / 2), n);
    }
}

}  // namespace
