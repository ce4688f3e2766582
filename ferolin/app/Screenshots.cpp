#include "ferolin/app/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <memory>

#include "ferolin/app/MainFrame.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/PropertyEdits.h"
#include "ferolin/view/CTAMBRIXView.h"
#include "ferolin/view/LayoutDialogs.h"
#include "ferolin/view/MachineDialogs.h"
#include "ferolin/view/PropertyDialogs.h"
#include "ferolin/view/SymbolDialogs.h"
#include "support/Codepage.h"
#include "support/DataDirectory.h"

namespace ferolin::app {

namespace {
class NoHome final : public view::HomeActions {
public:
    QString display(Axis) const override { return "0.0 mm"; }
    bool axisEnabled(Axis axis) const override { return axis == X || axis == Y; }
    bool stepEnabled(double step) const override { return step > 0.05; }
    double step() const override { return 1.0; }
    void setStep(double) override {}
    QString jog(Axis, int) override { return {}; }
    void tool(bool) override {}
    int comPort() const override { return 1; }
    void reference(const std::function<void(Axis)>&) override {}
    void feeder(int) override {}
    view::TaughtPosition positions() const override { return {}; }
};
}  // namespace

QStringList grabDialogs(MainFrame& frame, const QString& dir, QString& error) {
    CTAMBRIXDoc* doc = frame.activeDocument();
    if (!doc) {
        error = "no layout is open";
        return {};
    }
    // The property dialogs show the first text object of the layout.
    for (int n = 1; n <= doc->objectCount; ++n)
        if (doc->object(n).kind == kKindFixedText) {
            doc->currentObject = n;
            break;
        }
    const LayoutObject current = doc->current() ? *doc->current() : LayoutObject{};
    NoHome home;
    std::vector<std::pair<QString, std::unique_ptr<QDialog>>> dialogs;
    auto add = [&](const char* name, QDialog* dialog) { dialogs.emplace_back(name, dialog); };
    add("fixed-text", new view::FixedTextDialog(QString::fromStdString(cp1252ToUtf8(current.text))));
    add("position", new view::PositionDialog(*doc, currentPosition(*doc), view::CTAMBRIXView::plateSize(*doc)));
    add("character-size", new view::CharacterSizeDialog(*doc, {current.charHeight, current.charWidth, current.charSpacing}));
    add("size-factor", new view::SizeFactorDialog(100.0));
    add("direction", new view::DirectionDialog(*doc, currentDirection(*doc)));
    add("protect", new view::ProtectDialog(current.protection));
    add("layout-info-text", new view::InfoTextDialog(*doc));
    LayoutObject counter;
    counter.kind = kKindCounter;
    add("variables", new view::VariablesDialog(counter, true, doc->notifier(), {}, dataDirectory()));
    add("text-line", new view::TextLineDialog(counter));
    add("basic-setup", new view::BasicSetupDialog(*doc));
    add("operation-mode", new view::OperationModeDialog(*doc, {}));
    add("start-position", new view::StartPositionDialog(*doc, {}));
    add("axis-offset", new view::AxisOffsetDialog(*doc, {}));
    add("magazine-position", new view::MagazineDialog(*doc, {}));
    add("laser-settings", new view::LaserSettingsDialog(*doc, {}));
    add("electromarker-settings", new view::ElectromarkerDialog(*doc, {}));
    add("marking", new view::MarkingDialog(*doc, {}));
    add("define-home", new view::DefineHomeDialog(home));
    LayoutObject code;
    code.kind = kKindDataMatrix;
    code.text = "4711-0815";
    add("datamatrix", new view::DataMatrixDialog(code));
    add("datamatrix-options", new view::DataMatrixOptionsDialog(dataMatrixOptions(*doc)));
    code.kind = kKindBarcode;
    code.barcodeType = 20;
    add("bar-code", new view::BarcodeDialog(code, doc->notifier()));

    QStringList written;
    QDir().mkpath(dir);
    for (auto& [name, dialog] : dialogs) {
        dialog->show();
        QApplication::processEvents();
        const QString file = QDir(dir).filePath(name + ".png");
        if (!dialog->grab().save(file, "PNG")) {
            error = "cannot write " + file;
            return {};
        }
        dialog->hide();
        written << file;
    }
    return written;
}

}  // namespace ferolin::app
