/*
 * Collects the conversion settings for one drawing and runs the conversion as a DrawingOpen.
 * convert starts the run with the current fields and a half-second timer. poll moves the progress
 * bar and, once the run has finished, takes its result, lists the status lines and enables OK only
 * on success. convertAndWait drives the same path without an event loop, for unattended use.
 * settings reads the fields back so the caller can keep them.
 */
#include "plotconv/gui/ConvertDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace plotconv::gui {
namespace {

// Puts an edit and its browse button on one row; the edit takes the spare width, and zero margins
// keep the row in line with the other form fields.
QWidget* withBrowse(QLineEdit* edit, QPushButton* button) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

QSpinBox* pixels(int value) {
    auto* box = new QSpinBox;
    // setValue clamps a stored value that lies outside kMinPixels..kMaxPixels to the nearest end
    // of the range.
    box->setRange(kMinPixels, kMaxPixels);
    box->setValue(value);
    return box;
}

}  // namespace

ConvertDialog::ConvertDialog(const QString& drawing, const ConversionSettings& settings,
                             QWidget* parent)
    : QDialog(parent), drawing_(drawing) {
    setWindowTitle(QStringLiteral("Datei konvertieren"));
    fonts_ = new QLineEdit(QString::fromStdString(settings.fontsFolder));
    defaultFont_ = new QLineEdit(QString::fromStdString(settings.defaultFont));
    xrefs_ = new QLineEdit(QString::fromStdString(settings.xrefFolder));
    auto* browseFonts = new QPushButton(QStringLiteral("..."));    // 1017
    auto* browseDefault = new QPushButton(QStringLiteral("..."));  // 1031
    auto* browseXrefs = new QPushButton(QStringLiteral("..."));    // 1032
    pixelsX_ = pixels(settings.pixelsX);
    pixelsY_ = pixels(settings.pixelsY);
    convert_ = new QPushButton(QStringLiteral("Konvertieren"));
    status_ = new QListWidget;
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // OK stays disabled until a conversion has succeeded, so the dialog can be accepted only after
    // a good result.
    ok_->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Font-Verzeichnis (*.shx):"), withBrowse(fonts_, browseFonts));
    form->addRow(QStringLiteral("Standard-Font (*.shx):"), withBrowse(defaultFont_, browseDefault));
    form->addRow(QStringLiteral("XREFS-Verzeichnis:"), withBrowse(xrefs_, browseXrefs));
    form->addRow(QStringLiteral("X-Richtung"), pixelsX_);
    form->addRow(QStringLiteral("Y-Richtung"), pixelsY_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(convert_);
    layout->addWidget(status_, 1);
    layout->addWidget(progress_);
    layout->addWidget(buttons);
    resize(520, 440);

    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &ConvertDialog::poll);
    connect(browseFonts, &QPushButton::clicked, this, [this] { browseFolder(fonts_); });
    connect(browseXrefs, &QPushButton::clicked, this, [this] { browseFolder(xrefs_); });
    connect(browseDefault, &QPushButton::clicked, this, &ConvertDialog::browseFont);
    connect(convert_, &QPushButton::clicked, this, &ConvertDialog::convert);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ConvertDialog::~ConvertDialog() = default;  // waits for a running conversion

ConversionSettings ConvertDialog::settings() const {
    ConversionSettings s;
    s.fontsFolder = fonts_->text().toStdString();
    s.defaultFont = defaultFont_->text().toStdString();
    s.xrefFolder = xrefs_->text().toStdString();
    s.pixelsX = pixelsX_->value();
    s.pixelsY = pixelsY_->value();
    return s;
}

void ConvertDialog::browseFolder(QLineEdit* into) {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), into->text());
    if (!folder.isEmpty())
        into->setText(folder);
}

void ConvertDialog::browseFont() {
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), defaultFont_->text(),
                                     QStringLiteral("AutoCAD Font (*.shx);;All Files (*.*)"));
    if (!file.isEmpty())
        defaultFont_->setText(file);
}

void ConvertDialog::convert() {
    // A second request while a run is active is ignored; the button also stays disabled until poll
    // sees the end of the run.
    if (running_)
        return;
    status_->clear();
    progress_->setValue(0);
    ok_->setEnabled(false);
    convert_->setEnabled(false);
    // The old result is cleared, so converted() is false while the new run is going and stays
    // false if it fails.
    result_ = {};
    running_ = std::make_unique<DrawingOpen>(drawing_.toStdString(), settings());
    timer_->start();
}

void ConvertDialog::poll() {
    if (!running_)
        return;
    // A negative value from takeProgress leaves the bar as it is.
    if (const int percent = running_->takeProgress(); percent >= 0)
        progress_->setValue(percent);
    if (!running_->finished())
        return;
    timer_->stop();
    progress_->setValue(100);
    // wait collects the finished run's result; running_ is reset afterwards so convert can start
    // again.
    result_ = running_->wait();
    running_.reset();
    for (const std::string& line : result_.status) status_->addItem(QString::fromStdString(line));
    if (!result_.ok)
        status_->addItem(QString::fromStdString(result_.error));
    status_->addItem(QStringLiteral("Ready"));
    convert_->setEnabled(true);
    ok_->setEnabled(result_.ok);
}

void ConvertDialog::convertAndWait() {
    convert();
    while (running_ && !running_->finished()) QThread::msleep(50);
    poll();
}

}  // namespace plotconv::gui
