/*
 * Builds the property dialogs for one layout object: fixed text, position, character size, size
 * factor and direction. Each constructor fills its fields from the stored values, and each
 * `values()` reads them back; lengths go through `DialogUnits`, with `toShown` on the way in and
 * `toStored` on the way out, so the caller always gets stored units whether millimetres or inches
 * are shown. The helpers in the anonymous namespace build the spin boxes and relabel "[mm]"
 * captions. The caller reads the results after the dialog has been accepted.
 */
#include "ferolin/view/PropertyDialogs.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ferolin/view/DialogParts.h"
#include "ferolin/view/RangeSpinBox.h"
#include "support/Codepage.h"

namespace ferolin::view {
namespace {


// Only the stored value is converted; `minimum` and `maximum` must already be in shown units,
// which is why callers pass `units_.toShown(...)` for limits taken from the document. The decimals
// are set before the value so that it is not rounded to the default two places, and the range is
// set before the value so that an out-of-range value is clamped to it.
QDoubleSpinBox* lengthSpin(const DialogUnits& units, double minimum, double maximum, double stored) {
    auto* spin = new QDoubleSpinBox;
    spin->setDecimals(units.inches ? 4 : 1);
    spin->setSingleStep(units.spinStep());
    spin->setRange(minimum, maximum);
    spin->setValue(units.toShown(stored));
    return spin;
}

// For quantities without a length unit (angles, per cent), so nothing is converted.
QDoubleSpinBox* plainSpin(double minimum, double maximum, double value, int decimals) {
    auto* spin = new QDoubleSpinBox;
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}


// Only the literal "[mm]" is replaced, so "X-Coordinate [mm]" becomes "X-Coordinate [INCH]" and a
// caption without it is returned unchanged.
QString lengthLabel(const char* label, const DialogUnits& units) {
    QString text(label);
    if (units.inches) text.replace("[mm]", "[INCH]");
    return text;
}

}  // namespace

FixedTextDialog::FixedTextDialog(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Input fixed text");
    edit_ = new QPlainTextEdit(text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(okCancel(this));
}

QString FixedTextDialog::text() const { return edit_->toPlainText(); }

// X and Y may run from zero to the plate's width and height, converted to the shown unit.
PositionDialog::PositionDialog(const CTAMBRIXDoc& doc, const PositionValues& v, QSizeF plateSize, QWidget* parent,
                               TeachIn teach)
    : QDialog(parent), units_(dialogUnits(doc)) {
    setWindowTitle("Position of text");
    x_ = lengthSpin(units_, 0, units_.toShown(plateSize.width()), v.x);
    y_ = lengthSpin(units_, 0, units_.toShown(plateSize.height()), v.y);
    // Z runs to the machine's Z travel; a stored Z beyond it (a layout from another machine) is
    // kept as it is rather than cut by the disabled field.
    z_ = lengthSpin(units_, 0, units_.toShown(std::max<double>(doc.zTravel, v.z)), v.z);
    // Z and milling depth are shown but disabled; `values()` still reads them, so they return to
    // the caller as they came in, converted back through the units.
    depth_ = lengthSpin(units_, 0, 1000, v.millingDepth);
    z_->setEnabled(false);
    depth_->setEnabled(false);
    centred_ = new QCheckBox("centre");
    centred_->setChecked(v.centred);
    markBackwards_ = new QCheckBox("mark backwards");
    markBackwards_->setChecked(v.markBackwards);
    auto* form = new QFormLayout(this);
    form->addRow(lengthLabel("X-Coordinate [mm]", units_), x_);
    form->addRow(lengthLabel(yCoordinateLabel(doc).c_str(), units_), y_);
    form->addRow(lengthLabel("Z-Coordinate [mm]", units_), z_);
    form->addRow("Milling depth", depth_);
    form->addRow(centred_);
    form->addRow(markBackwards_);
    teachButton = new QPushButton("Teach IN");
    // A default-constructed `TeachIn` is empty and converts to false, so without a callback the
    // button stays greyed out.
    teachButton->setEnabled(static_cast<bool>(teach));
    // Only in the XY and hexagonal modes do the machine's X and Y stand for a place on the plate.
    const bool planar = doc.operationMode == 0 || doc.operationMode == 2;
    // When `teach` returns nothing, or the mode is not planar, the fields keep their values. Only
    // X and Y are taken; the taught Z and A are ignored here.
    connect(teachButton, &QPushButton::clicked, this, [this, teach, planar] {
        const std::optional<TaughtPosition> at = teach();
        if (!at || !planar) return;
        x_->setValue(units_.toShown(at->x * 10.0));  // millimetres to tenths
        y_->setValue(units_.toShown(at->y * 10.0));
    });
    form->addRow(teachButton);
    form->addRow(okCancel(this));
}

// The order of the initializer must match the fields of `PositionValues`: x, y, z, milling depth,
// centred, mark backwards.
PositionValues PositionDialog::values() const {
    return {units_.toStored(x_->value()), units_.toStored(y_->value()), units_.toStored(z_->value()),
            units_.toStored(depth_->value()), centred_->isChecked(), markBackwards_->isChecked()};
}

CharacterSizeDialog::CharacterSizeDialog(const CTAMBRIXDoc& doc, const CharacterSizeValues& v, QWidget* parent)
    : QDialog(parent), units_(dialogUnits(doc)) {
    setWindowTitle("Character size");
    // The spins run wider than the accepted range so that the range check can speak.
    height_ = lengthSpin(units_, -5000, 5000, v.height);
    width_ = lengthSpin(units_, -5000, 5000, v.width);
    spacing_ = lengthSpin(units_, -5000, 5000, v.spacing);
    auto* form = new QFormLayout(this);
    form->addRow(lengthLabel("Character height [mm]", units_), height_);
    form->addRow(lengthLabel("Character width [mm]", units_), width_);
    form->addRow(lengthLabel("Character spacing [mm]", units_), spacing_);
    form->addRow(okCancel(this));
}

CharacterSizeValues CharacterSizeDialog::values() const {
    return {units_.toStored(height_->value()), units_.toStored(width_->value()), units_.toStored(spacing_->value())};
}

// On a range error the warning is shown and the dialog stays open, so the operator can correct the
// entry. Only an empty error string lets `QDialog::accept` close it as Accepted. Cancel goes
// through `reject` and is never checked.
void CharacterSizeDialog::accept() {
    std::string error = characterSizeRangeError(values());
    if (!error.empty()) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
        return;
    }
    QDialog::accept();
}

// The factor is a plain percentage from 1 to 10000 with one decimal; it has no length unit.
SizeFactorDialog::SizeFactorDialog(double percent, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Size factor  (100% = Original)");
    percent_ = plainSpin(1, 10000, percent, 1);
    auto* form = new QFormLayout(this);
    form->addRow("Per cent", percent_);
    form->addRow(okCancel(this));
}

double SizeFactorDialog::percent() const { return percent_->value(); }

// `language_` is kept because the radius caption is built again whenever "inverted" is toggled.
DirectionDialog::DirectionDialog(const CTAMBRIXDoc& doc, const DirectionValues& v, QWidget* parent)
    : QDialog(parent), units_(dialogUnits(doc)), language_(doc.language) {
    setWindowTitle("Define object direction");
    auto* layout = new QVBoxLayout(this);

    auto* directionBox = new QGroupBox("Direction");
    auto* directionLayout = new QVBoxLayout(directionBox);
    // The order of this table is the order of the radio buttons. If `v.direction` matches none of
    // the codes, no button starts checked.
    const std::pair<const char*, std::int32_t> choices[] = {
        {"horizontal", kDirectionHorizontal},          {"horizontal rotated", kDirectionHorizontalRotated},
        {"vertical bottom-up", kDirectionVerticalBottomUp}, {"vertical top down", kDirectionVerticalTopDown},
        {"circular", kDirectionCircular},              {"free angle", kDirectionFreeAngle}};
    for (const auto& [label, code] : choices) {
        auto* button = new QRadioButton(label);
        button->setChecked(v.direction == code);
        directionLayout->addWidget(button);
        directions_.emplace_back(button, code);
        // `toggled` fires both for the button being unchecked and for the one being checked, so
        // each change runs `updateEnabled` twice. Both runs give the same result.
        connect(button, &QRadioButton::toggled, this, &DirectionDialog::updateEnabled);
    }
    freeAngle_ = plainSpin(-360, 360, v.freeAngle, 1);
    auto* angleForm = new QFormLayout;
    angleForm->addRow("Angle", freeAngle_);
    directionLayout->addLayout(angleForm);
    layout->addWidget(directionBox);

    auto* circleBox = new QGroupBox("Circular inscription");
    auto* circleForm = new QFormLayout(circleBox);
    radius_ = lengthSpin(units_, 0, 10000, v.radius);
    // `radiusLabel` returns text in the CP1252 code page, so it is converted before it is shown.
    radiusLabel_ = new QLabel(fromCp1252(radiusLabel(v.inverted, language_)));
    circleForm->addRow(radiusLabel_, radius_);
    startAngle_ = plainSpin(-360, 360, v.startAngle, 0);
    endAngle_ = plainSpin(-360, 360, v.endAngle, 0);
    anglePerChar_ = plainSpin(-360, 360, v.anglePerChar, 1);
    circleForm->addRow("Start angle (degree)", startAngle_);
    circleForm->addRow("Final angle (degree)", endAngle_);
    circleForm->addRow("Angle distance (degree)", anglePerChar_);
    standard_ = new QRadioButton("standard");
    inverted_ = new QRadioButton("inverted");
    (v.inverted ? inverted_ : standard_)->setChecked(true);
    // All four radio buttons below share `circleBox` as their parent, so Qt's auto-exclusivity
    // would make them one group. These two button groups split them into the pairs
    // standard/inverted and distribute/fixed separation.
    auto* sideGroup = new QButtonGroup(this);
    sideGroup->addButton(standard_);
    sideGroup->addButton(inverted_);
    circleForm->addRow(standard_, inverted_);
    connect(inverted_, &QRadioButton::toggled, this, [this](bool on) {
        radiusLabel_->setText(fromCp1252(radiusLabel(on, language_)));
    });
    distribute_ = new QRadioButton("start angle / final angle");
    fixedSeparation_ = new QRadioButton("fixed character separation (angle)");
    (v.distributeOverArc ? distribute_ : fixedSeparation_)->setChecked(true);
    auto* spreadGroup = new QButtonGroup(this);
    spreadGroup->addButton(distribute_);
    spreadGroup->addButton(fixedSeparation_);
    circleForm->addRow(distribute_);
    circleForm->addRow(fixedSeparation_);
    layout->addWidget(circleBox);

    centred_ = new QCheckBox("centre");
    markBackwards_ = new QCheckBox("mark backwards");
    doNotMark_ = new QCheckBox("mark Yes / No");
    insertIntoDataMatrix_ = new QCheckBox("insert into DMC");
    centred_->setChecked(v.centred);
    markBackwards_->setChecked(v.markBackwards);
    doNotMark_->setChecked(v.doNotMark);
    insertIntoDataMatrix_->setChecked(v.insertIntoDataMatrix);
    for (QCheckBox* box : {centred_, markBackwards_, doNotMark_, insertIntoDataMatrix_}) layout->addWidget(box);
    layout->addWidget(okCancel(this));
    // This runs only once every widget exists, because `values()` reads all of them. The radio
    // buttons were checked before their `toggled` was connected, so no earlier call happened.
    updateEnabled();
}

// The free angle can be edited only while "free angle" is the chosen direction.
void DirectionDialog::updateEnabled() {
    std::int32_t chosen = values().direction;
    freeAngle_->setEnabled(chosen == kDirectionFreeAngle);
}

// When no direction button is checked, `direction` keeps the default of `DirectionValues`. Only
// the radius is converted to stored units; the angles stay in degrees as shown.
DirectionValues DirectionDialog::values() const {
    DirectionValues v;
    for (const auto& [button, code] : directions_)
        if (button->isChecked()) v.direction = code;
    v.freeAngle = freeAngle_->value();
    v.radius = units_.toStored(radius_->value());
    v.startAngle = startAngle_->value();
    v.endAngle = endAngle_->value();
    v.anglePerChar = anglePerChar_->value();
    v.inverted = inverted_->isChecked();
    v.distributeOverArc = distribute_->isChecked();
    v.centred = centred_->isChecked();
    v.markBackwards = markBackwards_->isChecked();
    v.doNotMark = doNotMark_->isChecked();
    v.insertIntoDataMatrix = insertIntoDataMatrix_->isChecked();
    return v;
}

}  // namespace ferolin::view
