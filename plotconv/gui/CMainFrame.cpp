/*
 * Builds the main window around one CDXFDoc and its CDXFView, with menus whose actions carry their
 * command ids as data, and carries out the commands. Opening either converts a drawing through
 * ConvertDialog or reads a plot file. Saving writes the rebuilt working records as a plot file.
 * Optimising edits the optimisation fields of the view settings, and the font command turns an
 * installed font into a stroke font file. Errors from these commands and from a failed rebuild are
 * shown through message.
 */
#include "plotconv/gui/CMainFrame.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "ferolin/output/plotfile/PlotImport.h"
#include "plotconv/core/FontGenerator.h"
#include "plotconv/core/Version.h"
#include "plotconv/gui/CDXFDoc.h"
#include "plotconv/gui/CDXFView.h"
#include "plotconv/gui/ConvertDialog.h"
#include "plotconv/gui/FontDialog.h"
#include "plotconv/gui/OptimiseDialog.h"
#include "support/AtomicFile.h"

namespace plotconv::gui {

CMainFrame::CMainFrame() {
    setWindowTitle(QStringLiteral("plotconv"));
    doc_ = new CDXFDoc(this);
    view_ = new CDXFView(*doc_, this);
    setCentralWidget(view_);
    // A failed rebuild, such as an unusable scale factor, reaches the user as a message box.
    connect(doc_, &CDXFDoc::rebuildFailed, this, &CMainFrame::message);

    // Each menu entry stores its command id as action data; an empty key sequence leaves the
    // action without a shortcut.
    auto add = [this](QMenu* menu, const QString& text, int id, void (CMainFrame::*slot)(),
                      QKeySequence key = {}) {
        QAction* action = menu->addAction(text, this, slot);
        action->setData(id);
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    add(file, QStringLiteral("&Neu"), kIdFileNew, &CMainFrame::fileNew, QKeySequence::New);
    add(file, QStringLiteral("Ö&ffnen..."), kIdFileOpen, &CMainFrame::fileOpen, QKeySequence::Open);
    add(file, QStringLiteral("S&peichern"), kIdFileSave, &CMainFrame::fileSave, QKeySequence::Save);
    file->addSeparator();
    // Beenden has no command id; it only closes the window.
    file->addAction(QStringLiteral("&Beenden"), this, &QWidget::close);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Extras"));
    add(tools, QStringLiteral("&Optimieren"), kIdOptimise, &CMainFrame::optimise);
    add(tools, QStringLiteral("&Zeichensatz erzeugen..."), kIdFontGenerator,
        &CMainFrame::generateFont);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    add(help, QStringLiteral("&Info über Konverter"), kIdAbout, &CMainFrame::about);
    statusBar()->showMessage(QStringLiteral("Ready"));
}

void CMainFrame::message(const QString& text) {
    QMessageBox::information(this, QStringLiteral("plotconv"), text);
}

void CMainFrame::fileNew() {
    doc_->clear();
}

void CMainFrame::fileOpen() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral(
            "AutoCAD (*.dwg);;DXFFiles (*.dxf);;PlotFiles (*.plt);;PlotFiles (*.hgl);;Alle (*.*)"));
    if (!path.isEmpty())
        openFile(path);
}

bool CMainFrame::openFile(const QString& path, bool unattended) {
    SourceResult result;
    // Drawings go through the conversion dialog. In unattended mode the dialog runs with the
    // stored conversion settings and is never shown, and a failed conversion returns false without
    // a message box.
    if (isDrawing(path.toStdString())) {
        ConvertDialog dialog(path, doc_->conversion(), this);
        if (unattended)
            dialog.convertAndWait();
        else if (dialog.exec() != QDialog::Accepted)
            return false;
        // The dialog's settings are stored back even when the conversion then failed, so the next
        // open starts from them.
        doc_->conversion() = dialog.settings();
        result = dialog.result();
        if (!result.ok)
            return false;
    } else {
        result = openPlotFile(path.toStdString());
        if (!result.ok) {
            message(QString::fromStdString(result.error));
            return false;
        }
    }
    // The source is replaced only on success; setSource rebuilds, and the view redraws on changed.
    doc_->setSource(std::move(result.records), path);
    statusBar()->showMessage(QFileInfo(path).fileName());
    return true;
}

void CMainFrame::fileSave() {
    if (!doc_->hasSource())
        return message(QStringLiteral("Es ist keine Grafik geöffnet."));
    QString path = QFileDialog::getSaveFileName(this, QString(),
                                                QFileInfo(doc_->path()).completeBaseName() + ".plt",
                                                QStringLiteral("PlotFiles (*.plt);;Alle (*.*)"));
    if (path.isEmpty())
        return;
    // A name without an extension gets .plt, so out becomes out.plt while out.txt is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += ".plt";
    std::string error;
    // Writes the working records of the last rebuild, not the source, so the current view settings
    // and optimisation end up in the file.
    if (!ferolin::plot::writeHpglFile(path.toStdString(), doc_->rebuilt().working, error))
        message(QString::fromStdString(error));
}

void CMainFrame::optimise() {
    // The dialog opens with the current flags; Cancel leaves the settings untouched, and OK sets
    // both fields and rebuilds.
    OptimiseDialog dialog(doc_->settings().optimiseFlags, doc_->settings().reorderTravel, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ViewSettings settings = doc_->settings();
    settings.optimiseFlags = dialog.flags();
    settings.reorderTravel = dialog.reorderTravel();
    doc_->setSettings(settings);
}

void CMainFrame::generateFont() {
    FontDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || dialog.family().isEmpty())
        return;
    const std::string fontFile = findFontFile(dialog.family().toStdString(), true);
    if (fontFile.empty())
        return message(
            QStringLiteral("Die Schriftart \"%1\" ist nicht installiert.").arg(dialog.family()));
    GeneratedFont font;
    std::string error;
    // The wait cursor covers only the generation, which runs on this thread, and is restored
    // before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool generated = generateStrokeFont(fontFile, font, error);
    QApplication::restoreOverrideCursor();
    if (!generated)
        return message(QString::fromStdString(error));
    QString path =
        QFileDialog::getSaveFileName(this, QString(), dialog.family() + ".sgf",
                                     QStringLiteral("CORVANEX Zeichensatz (*.sgf);;Alle (*.*)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".sgf";
    // On failure, the error text from writeFileAtomically is shown.
    if (const auto written = ferolin::writeFileAtomically(path.toStdString(), font.bytes); !written)
        message(QString::fromStdString(written.error));
}

void CMainFrame::about() {
    QMessageBox::about(this, QStringLiteral("Info über Konverter"),
                       QStringLiteral("plotconv\nVersion %1").arg(QString::fromLatin1(kVersion)));
}

}  // namespace plotconv::gui
