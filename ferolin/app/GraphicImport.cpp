#include "ferolin/app/GraphicImport.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/output/DrawingImport.h"
#include "ferolin/output/plotfile/PlotImport.h"
#include "ferolin/view/DialogParts.h"
#include "support/Codepage.h"

namespace ferolin::app {

const char* const kGraphicImportFilter =
    "PlotFiles(*.plt);;DXF-Files(*.dxf);;AutoCAD(*.dwg);;PlotFiles(*.hgl);;Alle(*.*)";

using view::fromCp1252;

ConversionDialog::ConversionDialog(output::DrawingConversion& conversion, QWidget* parent)
    : QDialog(parent), conversion_(conversion), bar_(new QProgressBar), phase_(new QLabel), timer_(new QTimer(this)) {
    setWindowTitle("Graphic - Import");
    bar_->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(phase_);
    layout->addWidget(bar_);
    connect(timer_, &QTimer::timeout, this, &ConversionDialog::poll);
    timer_->start(500);
}

void ConversionDialog::poll() {
    const int progress = conversion_.takeProgress();
    if (progress >= 0) bar_->setValue(progress);
    phase_->setText(fromCp1252(output::conversionPhaseText()).split('\n', Qt::SkipEmptyParts).value(-1));
    if (!conversion_.finished()) return;
    timer_->stop();
    bar_->setValue(100);
    accept();
}

void importGraphic(CTAMBRIXDoc& doc, QWidget* parent, const DialogRunner& run, const FileChooser& choose) {
    LayoutObject* object = doc.createObject(kKindGraphic);
    if (!object) return;
    const QString chosen = choose("Graphic - Import", "*.plt", kGraphicImportFilter);
    if (chosen.isEmpty()) {
        doc.dropLastObject();
        return;
    }
    const std::filesystem::path path = chosen.toStdString();
    if (output::isDrawingFile(path)) {
        output::clearConversionTexts();
        output::ConversionJob job;
        job.source = path;
        output::DrawingConversion conversion(std::move(job));
        ConversionDialog dialog(conversion, parent);
        run(dialog);
        output::ConversionJob& done = conversion.wait();
        const std::filesystem::path target = output::graphicFolder() / output::graphicTargetName(path);
        std::string error;
        if (!plot::writeHpglFile(target, done.records, error))
            QMessageBox::warning(parent, QString::fromStdString(messageText(kMsgCaption)), QString::fromStdString(error));
        if (!done.converted)
            QMessageBox::information(parent, QString::fromStdString(messageText(kMsgCaption)),
                                     fromCp1252(output::conversionStatusText()));
        object->graphicFile = cp1252FromPath(target);
    } else {
        std::string error;
        if (!output::plotFileAcceptable(path, error)) {
            QMessageBox::warning(parent, QString::fromStdString(messageText(kMsgCaption)), QString::fromStdString(error));
            doc.dropLastObject();
            return;
        }
        object->graphicFile = cp1252FromPath(path);
    }
    output::setGraphicExtent(*object);
    doc.changed();
}

}  // namespace ferolin::app
