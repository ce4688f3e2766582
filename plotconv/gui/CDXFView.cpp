/*
 * Builds the settings form beside a drawing canvas and keeps both in step with one CDXFDoc. Any
 * edit to a control reads the whole form back into a copy of the document's settings and hands it
 * to setSettings, which rebuilds. The document's changed signal then refreshes the six extent
 * fields and the canvas from the rebuilt records. The constructor calls showDocument once, so the
 * form starts with whatever the document already holds.
 */
#include "plotconv/gui/CDXFView.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "plotconv/gui/CDXFDoc.h"
#include "plotconv/gui/PlotCanvas.h"

namespace plotconv::gui {
namespace {

// With keyboard tracking off, valueChanged fires only when editing ends (Return or focus loss),
// not on each keystroke, so a rebuild is not started for every digit typed.
QDoubleSpinBox* number(double low, double high, double value, int decimals = 3) {
    auto* box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace

CDXFView::CDXFView(CDXFDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    origin_ = new QCheckBox(QStringLiteral("x-min und y-min gleich Nullpunkt"));
    resize_ = new QCheckBox(QStringLiteral("die Größe der Grafik verändern"));
    byFactor_ = new QRadioButton(QStringLiteral("Faktor"));
    bySize_ = new QRadioButton(QStringLiteral("Höhe, Breite"));
    byFactor_->setChecked(true);
    factorX_ = number(0.001, 1000, 1);
    factorY_ = number(0.001, 1000, 1);
    height_ = number(0, 100000, 0);
    width_ = number(0, 100000, 0);
    rotate_ = new QCheckBox(QStringLiteral("die Grafik drehen"));
    angle_ = number(-360, 360, 0);
    minimum_ = new QCheckBox(QStringLiteral("minimale Vektorlänge"));
    length_ = number(0, 1000, 0);

    auto* resizeBox = new QGroupBox;
    auto* resizeForm = new QFormLayout(resizeBox);
    resizeForm->addRow(resize_);
    resizeForm->addRow(byFactor_);
    resizeForm->addRow(QStringLiteral("X"), factorX_);
    resizeForm->addRow(QStringLiteral("Y"), factorY_);
    resizeForm->addRow(bySize_);
    resizeForm->addRow(QStringLiteral("Höhe (mm)"), height_);
    resizeForm->addRow(QStringLiteral("Breite (mm)"), width_);

    auto* other = new QFormLayout;
    other->addRow(origin_);
    other->addRow(rotate_, angle_);
    other->addRow(minimum_, length_);

    auto* extentsBox = new QGroupBox;
    auto* extentsForm = new QFormLayout(extentsBox);
    // The order of these labels must match the values array in showDocument, since field i shows
    // value i.
    const char* labels[] = {"x-min", "x-max", "y-min", "y-max", "Höhe", "Breite"};
    for (int i = 0; i < 6; ++i) {
        extents_[i] = new QLineEdit;
        extents_[i]->setReadOnly(true);
        extentsForm->addRow(QString::fromUtf8(labels[i]), extents_[i]);
    }

    auto* left = new QVBoxLayout;
    left->addLayout(other);
    left->addWidget(resizeBox);
    left->addWidget(extentsBox);
    left->addStretch();
    canvas_ = new PlotCanvas;
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    // Stretch factor 1 gives the canvas all the spare width.
    layout->addWidget(canvas_, 1);

    for (QCheckBox* box : {origin_, resize_, rotate_, minimum_})
        connect(box, &QCheckBox::toggled, this, &CDXFView::settingsChanged);
    // Only byFactor_ is connected: both radio buttons sit in resizeBox and are exclusive, so a
    // click on either one toggles byFactor_ too.
    connect(byFactor_, &QRadioButton::toggled, this, &CDXFView::settingsChanged);
    for (QDoubleSpinBox* box : {factorX_, factorY_, height_, width_, angle_, length_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &CDXFView::settingsChanged);
    connect(&doc_, &CDXFDoc::changed, this, &CDXFView::showDocument);
    showDocument();
}

void CDXFView::settingsChanged() {
    // Starts from the current settings, so fields not on this form, such as the optimisation flags
    // and travel reordering, are kept.
    ViewSettings s = doc_.settings();
    s.originAtZero = origin_->isChecked();
    s.resize = resize_->isChecked();
    s.resizeToSize = bySize_->isChecked();
    s.factorX = factorX_->value(), s.factorY = factorY_->value();
    s.heightMm = height_->value(), s.widthMm = width_->value();
    s.rotate = rotate_->isChecked();
    s.angleDegrees = angle_->value();
    s.minimumVector = minimum_->isChecked();
    s.minimumVectorMm = length_->value();
    doc_.setSettings(s);
}

void CDXFView::showDocument() {
    const Extents& e = doc_.rebuilt().extents;
    const double values[] = {e.xMin, e.xMax, e.yMin, e.yMax, e.height, e.width};
    // %f prints six decimals, so 12.5 shows as 12.500000.
    for (int i = 0; i < 6; ++i) extents_[i]->setText(QString::asprintf("%f", values[i]));
    canvas_->setRecords(doc_.rebuilt().view);
}

}  // namespace plotconv::gui
