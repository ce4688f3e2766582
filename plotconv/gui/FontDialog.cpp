/*
 * Lists the scalable installed font families and shows a sample text in the selected one, drawn
 * bold at 48 pixels. OK or a double-click accepts. family returns the selected family, or an empty
 * string when nothing is selected.
 */
#include "plotconv/gui/FontDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace plotconv::gui {

FontDialog::FontDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Schriftart auswählen"));
    families_ = new QListWidget;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isScalable(family))
            families_->addItem(family);
    sample_ = new QLabel(QStringLiteral("Halvard"));
    sample_->setMinimumHeight(90);
    sample_->setAlignment(Qt::AlignCenter);
    auto* sampleBox = new QGroupBox(QStringLiteral("Beispiel Text"));
    (new QVBoxLayout(sampleBox))->addWidget(sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(families_, &QListWidget::currentRowChanged, this, &FontDialog::showSample);
    connect(families_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(families_, 1);
    layout->addWidget(sampleBox);
    layout->addWidget(buttons);
    // Selecting row 0 emits currentRowChanged, so the sample shows the first family at once. With
    // no fonts the list stays empty and family returns an empty string, which generateFont treats
    // like Cancel.
    if (families_->count() > 0)
        families_->setCurrentRow(0);
    resize(360, 420);
}

QString FontDialog::family() const {
    const QListWidgetItem* item = families_->currentItem();
    return item ? item->text() : QString();
}

void FontDialog::showSample() {
    // the font as the generator creates it: bold, about 48 pixels
    QFont font(family());
    font.setPixelSize(48);
    font.setWeight(QFont::Bold);
    sample_->setFont(font);
}

}  // namespace plotconv::gui
