/*
 * Builds the DataMatrix data, DataMatrix options and bar code dialogs, each reading its starting
 * values from a layout object or an options record and writing back only through apply() or
 * options() once the caller sees OK. Widgets that depend on each other are wired in the
 * constructors: a mode choice enables or disables the text, two exclusive ticks clear each other,
 * and in the bar code dialog a change of type refills the width factors, which in turn redraws the
 * bar and gap width table. The bar code dialog also checks a fixed text against the chosen type in
 * accept() before it lets the dialog close.
 */
#include "ferolin/view/SymbolDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ferolin/layout/Messages.h"
#include "ferolin/output/barcode/BarcodeTypes.h"
#include "ferolin/output/barcode/Symbol.h"
#include "ferolin/view/DialogParts.h"
#include "support/Codepage.h"

namespace ferolin::view {
namespace {



QDoubleSpinBox* millimetres(double value, double minimum, double maximum) {
    auto* spin = new QDoubleSpinBox;
    spin->setDecimals(2);
    spin->setSingleStep(0.05);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// Four significant digits keep the width table short: 12.3456 becomes "12.35" and 0.125 stays
// "0.125".
QString number(double value) { return QString::number(value, 'g', 4); }

}  // namespace

// The radio choice follows dataMatrixFromObjects, and the text field is editable only while "fixed
// text" is chosen.
DataMatrixDialog::DataMatrixDialog(const LayoutObject& object, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Data for converting in DataMatrixCode");
    fromText_ = new QRadioButton("Create datamatrix code out of fixed text");
    fromObjects_ = new QRadioButton("Create datamatrix code out of objects");
    text_ = new QLineEdit(fromCp1252(object.text));
    (object.dataMatrixFromObjects ? fromObjects_ : fromText_)->setChecked(true);
    text_->setEnabled(!object.dataMatrixFromObjects);
    // Both radio buttons share this dialog as parent, so ticking "objects" unticks "fixed text",
    // and this toggle then disables the text.
    connect(fromText_, &QRadioButton::toggled, text_, &QLineEdit::setEnabled);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fromText_);
    layout->addWidget(text_);
    layout->addWidget(fromObjects_);
    layout->addWidget(new QLabel("(the objects whose \"insert into DMC\" is ticked, in inscription order)"));
    layout->addWidget(okCancel(this));
}

void DataMatrixDialog::apply(LayoutObject& object) const {
    // The text is written back in both modes, so switching to objects keeps the fixed text for a
    // later switch back.
    object.dataMatrixFromObjects = fromObjects_->isChecked() ? 1 : 0;
    object.text = toCp1252(text_->text());
}

DataMatrixOptionsDialog::DataMatrixOptionsDialog(const DataMatrixOptions& o, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Options DataMatrixCode");
    squares = new QCheckBox("mark squares instead of dots");
    rectangular = new QCheckBox("rectangular DataMatrixCode");
    vertical = new QCheckBox("vertical DataMatrixCode");
    rotate180 = new QCheckBox("Rotate 180 degree");
    bidirectional = new QCheckBox("mark bidirectional");
    interruptedFinder = new QCheckBox("interrupted finder pattern");
    squares->setChecked(o.squares);
    rectangular->setChecked(o.rectangular);
    vertical->setChecked(o.vertical);
    // Stored options with both vertical and rotate180 set come up with only vertical ticked, since
    // the two exclude each other here.
    rotate180->setChecked(o.rotate180 && !o.vertical);
    bidirectional->setChecked(o.bidirectional);
    interruptedFinder->setChecked(o.interruptedFinder);
    // Only ticking clears the other box; unticking leaves it as it is.
    connect(vertical, &QCheckBox::toggled, this, [this](bool on) {
        if (on) rotate180->setChecked(false);
    });
    connect(rotate180, &QCheckBox::toggled, this, [this](bool on) {
        if (on) vertical->setChecked(false);
    });
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {squares, rectangular, vertical, rotate180, bidirectional, interruptedFinder})
        layout->addWidget(box);
    layout->addWidget(okCancel(this));
}

// The braced values are positional and must follow the order of DataMatrixOptions' members.
DataMatrixOptions DataMatrixOptionsDialog::options() const {
    return {squares->isChecked(),       rectangular->isChecked(),   vertical->isChecked(),
            rotate180->isChecked(),     bidirectional->isChecked(), interruptedFinder->isChecked()};
}

BarcodeDialog::BarcodeDialog(const LayoutObject& o, Notifier& notifier, QWidget* parent)
    : QDialog(parent), notifier_(notifier) {
    setWindowTitle("bar code");
    text = new QLineEdit(fromCp1252(o.text));
    fromObjects = new QCheckBox("Create bar code out of objects");
    // The bar code shares the dataMatrixFromObjects flag with the DataMatrix object; while it is
    // set the text field is disabled.
    fromObjects->setChecked(o.dataMatrixFromObjects != 0);
    text->setEnabled(!o.dataMatrixFromObjects);
    connect(fromObjects, &QCheckBox::toggled, text, [this](bool on) { text->setEnabled(!on); });
    moduleWidth = millimetres(o.barcodeModuleWidth, 0.05, 20);
    // A stored line factor of 0 or less is shown as 0.1; apply() writes the field's value back to
    // reservedValue1.
    lineFactor = millimetres(o.reservedValue1 > 0 ? o.reservedValue1 : 0.1, 0.01, 5);
    height = millimetres(o.barcodeHeight, 0.5, 500);
    type = new QComboBox;
    for (const barcode::BarcodeType& t : barcode::barcodeTypes())
        if (t.number != barcode::kTypeDataMatrix)
            type->addItem(QString::fromUtf8(t.name.data(), static_cast<int>(t.name.size())), t.number);
    // A type this program does not know stays as it is until the user picks another.
    int index = type->findData(o.barcodeType);
    // An unknown stored type is added with its own number as data, so chosenType() and apply()
    // keep it unchanged.
    if (index < 0) {
        type->addItem(QString("unknown type %1").arg(o.barcodeType), o.barcodeType);
        index = type->count() - 1;
    }
    type->setCurrentIndex(index);
    widthFactor = new QComboBox;
    widthTable = new QLabel;
    ratioHint = new QLabel;
    ratioHint->setWordWrap(true);
    vertical = new QCheckBox("vertical");
    vertical->setChecked(o.barcodeVertical != 0);
    // The stored width factor is kept when the type offers that many ratios; a type change below
    // starts again at the first ratio.
    refillRatios(o.barcodeWidthFactor);
    connect(type, &QComboBox::currentIndexChanged, this, [this] { refillRatios(0); });
    connect(widthFactor, &QComboBox::currentIndexChanged, this, [this] { showWidthTable(); });

    auto* form = new QFormLayout(this);
    form->addRow("Text", text);
    form->addRow("", fromObjects);
    form->addRow("width of module [mm]", moduleWidth);
    form->addRow("line factor [mm]", lineFactor);
    form->addRow("width factor", widthFactor);
    form->addRow("", ratioHint);
    form->addRow("", widthTable);
    form->addRow("bar code height [mm]", height);
    form->addRow("bar code type", type);
    form->addRow("", vertical);
    form->addRow(okCancel(this));
}

unsigned BarcodeDialog::chosenType() const { return type->currentData().toUInt(); }

// Refills the width factor list with the chosen type's print ratios; keepChoice 3 with only two
// ratios falls back to index 0.
void BarcodeDialog::refillRatios(unsigned keepChoice) {
    // Blocking the signals stops clear() and each addItem from redrawing the table; showWidthTable
    // runs once at the end instead.
    const QSignalBlocker block(widthFactor);
    widthFactor->clear();
    for (const std::string& ratio : barcode::printRatios(chosenType())) widthFactor->addItem(QString::fromStdString(ratio));
    widthFactor->setCurrentIndex(keepChoice < static_cast<unsigned>(widthFactor->count()) ? static_cast<int>(keepChoice) : 0);
    ratioHint->setText(QString::fromStdString(barcode::printRatioHint(chosenType())));
    showWidthTable();
}

void BarcodeDialog::showWidthTable() {
    // currentIndex is -1 when the type offers no ratios, so it is clamped to 0 before the table is
    // looked up.
    const barcode::BarWidthTable t =
        barcode::barWidthTableFor(chosenType(), static_cast<unsigned>(std::max(0, widthFactor->currentIndex())));
    QString bars = "bar widths:", gaps = "gap widths:";
    // Ten widths each, labelled A to J for bars and a to j for gaps.
    for (int i = 0; i < 10; ++i) {
        bars += QString(" %1 %2").arg(QChar('A' + i)).arg(number(t.bar[static_cast<std::size_t>(i)]));
        gaps += QString(" %1 %2").arg(QChar('a' + i)).arg(number(t.gap[static_cast<std::size_t>(i)]));
    }
    widthTable->setText(bars + "\n" + gaps);
}

// A refused text keeps the dialog open; the message says whether the characters are not allowed or
// the type itself is not known.
void BarcodeDialog::accept() {
    // A code made of objects gets its text when it is marked; a fixed text is checked now.
    if (!fromObjects->isChecked() && barcode::encodeBarcode(toCp1252(text->text()), chosenType()).refused()) {
        notifier_.message(barcode::findBarcodeType(chosenType()) ? kMsgBarcodeCharactersNotAllowed : kMsgUnknownBarcodeType);
        return;
    }
    QDialog::accept();
}

void BarcodeDialog::apply(LayoutObject& o) const {
    o.text = toCp1252(text->text());
    o.dataMatrixFromObjects = fromObjects->isChecked() ? 1 : 0;
    o.barcodeModuleWidth = moduleWidth->value();
    o.reservedValue1 = lineFactor->value();
    o.barcodeHeight = height->value();
    o.barcodeType = chosenType();
    // The index into the type's print ratios is what is stored as the width factor, clamped to 0
    // when the list is empty.
    o.barcodeWidthFactor = static_cast<std::uint32_t>(std::max(0, widthFactor->currentIndex()));
    o.barcodeVertical = vertical->isChecked() ? 1 : 0;
}

}  // namespace ferolin::view
