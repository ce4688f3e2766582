#include "ferolin/view/LayoutDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ferolin/layout/ViewEdits.h"
#include "ferolin/view/DialogParts.h"
#include "ferolin/view/RangeSpinBox.h"
#include "support/Codepage.h"

namespace ferolin::view {
namespace {



QLineEdit* numberEdit(const QString& text) {
    auto* e = new QLineEdit(text);
    e->setMaxLength(9);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), e));
    return e;
}

}  // namespace

// ---- "Save object" ----

ProtectDialog::ProtectDialog(std::uint8_t protection, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Save object");
    group_ = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    const std::pair<const char*, int> choices[] = {{"Object security ON", kFullyProtected},
                                                   {"Object security position ON", kPositionProtected},
                                                   {"Object security OFF", kUnprotected}};
    for (const auto& [label, value] : choices) {
        auto* button = new QRadioButton(label);
        group_->addButton(button, value);
        layout->addWidget(button);
    }
    if (QAbstractButton* b = group_->button(protection)) b->setChecked(true);
    else group_->button(kUnprotected)->setChecked(true);
    layout->addWidget(okCancel(this));
}

std::uint8_t ProtectDialog::protection() const { return static_cast<std::uint8_t>(group_->checkedId()); }
QRadioButton* ProtectDialog::choice(std::uint8_t protection) const {
    return static_cast<QRadioButton*>(group_->button(protection));
}

// ---- "Layout info text" ----

InfoTextDialog::InfoTextDialog(const CTAMBRIXDoc& doc, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Layout info text");
    text_ = new QPlainTextEdit(fromCp1252(doc.infoText));
    show_ = new QRadioButton("Show layout info text before first marking");
    hide_ = new QRadioButton("Dont't show layout info text");
    (doc.showInfoText ? show_ : hide_)->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(show_);
    layout->addWidget(hide_);
    layout->addWidget(okCancel(this));
}

void InfoTextDialog::apply(CTAMBRIXDoc& doc) const {
    doc.infoText = toCp1252(text_->toPlainText());
    doc.showInfoText = show_->isChecked() ? 1 : 0;
    doc.changed();
}

// ---- "Sequential number" ----

SequentialNumberDialog::SequentialNumberDialog(const Values& v, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Sequential number");
    currentEdit = numberEdit(v.current);
    finalEdit = numberEdit(v.final);
    stepSpin = spin(1, 100, v.step);
    leadingZerosCheck = new QCheckBox("leading zeros");
    leadingZerosCheck->setChecked(v.leadingZeros);
    auto* form = new QFormLayout(this);
    form->addRow("Current count value", currentEdit);
    form->addRow("Final value", finalEdit);
    form->addRow("Incrementation", stepSpin);
    form->addRow(leadingZerosCheck);
    form->addRow(okCancel(this));
}

SequentialNumberDialog::Values SequentialNumberDialog::values() const {
    return {currentEdit->text(), finalEdit->text(), stepSpin->value(), leadingZerosCheck->isChecked()};
}

// ---- "Input password" ----

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Input password");
    edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(okCancel(this));
}

QString PasswordDialog::entry() const { return edit->text(); }

// ---- "Adjustments for shift marking" ----

ShiftDialog::ShiftDialog(Notifier& notifier, std::filesystem::path dataDir, QWidget* parent)
    : QDialog(parent), notifier_(notifier), dataDir_(std::move(dataDir)) {
    setWindowTitle("Adjustments for shift marking");
    ShiftFile shifts;
    readShiftFile(shifts, dataDir_);
    const ShiftFile::Shift* rows[] = {&shifts.morning, &shifts.noon, &shifts.night};
    const char* names[] = {"morning shift", "noon shift", "night shift"};
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("time [hh:mm:ss]"), 0, 1);
    grid->addWidget(new QLabel("spare"), 0, 2);
    grid->addWidget(new QLabel("marking symbol"), 0, 3);
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(names[r]), r + 1, 0);
        const std::string* values[] = {&rows[r]->start, &rows[r]->spare, &rows[r]->symbol};
        for (int c = 0; c < 3; ++c) {
            fields[r][c] = new QLineEdit(fromCp1252(*values[c]));
            grid->addWidget(fields[r][c], r + 1, c + 1);
        }
        fields[r][0]->setMaxLength(8);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(okCancel(this));
}

ShiftFile ShiftDialog::values() const {
    auto row = [this](int r) {
        return ShiftFile::Shift{toCp1252(fields[r][0]->text()), toCp1252(fields[r][1]->text()),
                                toCp1252(fields[r][2]->text())};
    };
    return {row(0), row(1), row(2)};
}

void ShiftDialog::accept() {
    const ShiftFile shifts = values();
    for (const ShiftFile::Shift* s : {&shifts.morning, &shifts.noon, &shifts.night}) {
        if (!isValidShiftTime(s->start)) {
            notifier_.message(kMsgWrongDataFormat);
            return;
        }
    }
    WriteResult written = writeShiftFile(shifts, dataDir_);
    if (!written) {
        notifier_.message(kMsgWrongDataFormat, "\n" + written.error);
        return;
    }
    QDialog::accept();
}

// ---- "Variables" ----

VariablesDialog::VariablesDialog(const LayoutObject& object, bool isNew, Notifier& notifier, DialogRunner runner,
                                 std::filesystem::path dataDir, QWidget* parent)
    : QDialog(parent), notifier_(notifier), run_(std::move(runner)), dataDir_(std::move(dataDir)), isNew_(isNew) {
    setWindowTitle("Variables");
    counter_ = {QString::number(object.counterValue), QString::number(object.counterEnd),
                std::clamp(object.counterStep, 1, 100), object.leadingZeros != 0};
    dateChoice = new QRadioButton("Date and time");
    counterChoice = new QRadioButton("counting variable");
    yearCounterChoice = new QRadioButton("total year counter");
    shiftChoice = new QRadioButton("Shift marking");
    formatEdit = new QLineEdit(object.kind == kKindDateTime ? fromCp1252(object.text) : QString("%d.%m.%y"));
    parameterButton = new QPushButton("Parameter");
    resetButton = new QPushButton("Reset");
    configurationButton = new QPushButton("Configuration");
    auto* formats = new QLabel("%d day, %m month, %y year (2 digits), %Y year, %W calendar week,\n"
                               "%j day of the year, %H hour, %M minute, %S second; further formats of strftime");
    formats->setStyleSheet("color: gray");

    switch (isNew ? int{kKindCounter} : int{object.kind}) {
        case kKindDateTime: dateChoice->setChecked(true); break;
        case kKindYearCounter: yearCounterChoice->setChecked(true); break;
        case kKindShift: shiftChoice->setChecked(true); break;
        default: counterChoice->setChecked(true); break;
    }

    auto* grid = new QGridLayout;
    grid->addWidget(dateChoice, 0, 0);
    grid->addWidget(formatEdit, 0, 1);
    grid->addWidget(formats, 1, 1);
    grid->addWidget(counterChoice, 2, 0);
    grid->addWidget(parameterButton, 2, 1);
    grid->addWidget(yearCounterChoice, 3, 0);
    grid->addWidget(resetButton, 3, 1);
    grid->addWidget(shiftChoice, 4, 0);
    grid->addWidget(configurationButton, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(okCancel(this));

    for (QRadioButton* b : {dateChoice, counterChoice, yearCounterChoice, shiftChoice})
        connect(b, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(parameterButton, &QPushButton::clicked, this, [this] { editParameters(); });
    connect(resetButton, &QPushButton::clicked, this, [this] { askResetPassword(); });
    connect(configurationButton, &QPushButton::clicked, this, [this] {
        ShiftDialog dialog(notifier_, dataDir_, this);
        run_(dialog);
    });
    updateEnabled();
}

int VariablesDialog::chosenKind() const {
    if (dateChoice->isChecked()) return kKindDateTime;
    if (yearCounterChoice->isChecked()) return kKindYearCounter;
    if (shiftChoice->isChecked()) return kKindShift;
    return kKindCounter;
}

void VariablesDialog::updateEnabled() {
    const int kind = chosenKind();
    formatEdit->setEnabled(kind == kKindDateTime);
    parameterButton->setEnabled(kind == kKindCounter);
    resetButton->setEnabled(kind == kKindYearCounter);
    configurationButton->setEnabled(kind == kKindShift);
}

void VariablesDialog::editParameters() {
    SequentialNumberDialog dialog(counter_, this);
    if (run_(dialog) == QDialog::Accepted) counter_ = dialog.values();
}

void VariablesDialog::askResetPassword() {
    PasswordDialog dialog(this);
    if (run_(dialog) != QDialog::Accepted) return;
    if (isResetPassword(dialog.entry().toStdString())) {
        resetArmed_ = true;
    } else {
        notifier_.message(kMsgPasswordNotValid);
    }
}

void VariablesDialog::apply(LayoutObject& object) {
    const int kind = chosenKind();
    object.kind = static_cast<std::uint8_t>(kind);
    switch (kind) {
        case kKindDateTime: object.text = toCp1252(formatEdit->text()); break;
        case kKindCounter:
            object.counterValue = static_cast<std::uint32_t>(counter_.current.toULong());
            object.counterEnd = static_cast<std::uint32_t>(counter_.final.toULong());
            object.counterStep = counter_.step;
            object.leadingZeros = counter_.leadingZeros ? 1 : 0;
            break;
        case kKindYearCounter: {
            if (resetArmed_) {
                WriteResult written = writeSequentialNumber(0, dataDir_);
                if (!written) notifier_.message(kMsgWrongDataFormat, "\n" + written.error, MessageIcon::Error);
                resetArmed_ = false;
            }
            if (isNew_) {
                SequentialNumber number = readSequentialNumber(dataDir_);
                object.text = std::to_string(number ? number.value : 0);
            }
            break;
        }
        default: break;
    }
}

// ---- "Insert line of text" ----

TextLineDialog::TextLineDialog(const LayoutObject& object, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Insert line of text");
    fileEdit = new QLineEdit(fromCp1252(object.sourceFile));
    auto* browse = new QPushButton("...");
    connect(browse, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getOpenFileName(this, "Directory:", fileEdit->text(),
                                                    "Textdateien(*.txt);;Alle(*.*)");
        if (!path.isEmpty()) fileEdit->setText(path);
    });
    fixedChoice = new QRadioButton("insert fixed text");
    continuousChoice = new QRadioButton("insert continuous text");
    (object.kind == kKindContinuousText ? continuousChoice : fixedChoice)->setChecked(true);
    const int first = static_cast<int>(std::clamp<std::uint32_t>(object.lineFirst, 1, 1000));
    lineSpin = spin(1, 1000, first);
    charactersSpin = spin(1, 1000, std::clamp(object.charLimit - 1, 1, 1000));
    descriptionEdit = new QLineEdit(fromCp1252(object.sourceDescription));
    startSpin = spin(1, 1000000, first);
    stopSpin = spin(1, 1000000, static_cast<int>(std::clamp<std::uint32_t>(object.lineLast, 1, 1000000)));
    columnCheck = new QCheckBox("Table column");
    columnCheck->setChecked(object.tableColumn > 0);
    columnSpin = spin(1, 1000, std::clamp(object.tableColumn, 1, 1000));
    resetButton = new QPushButton("reset continuous text");
    runStart_ = object.lineCurrent ? object.lineCurrent : 1;
    connect(resetButton, &QPushButton::clicked, this, [this] { startSpin->setValue(static_cast<int>(runStart_)); });

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("Directory:"));
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browse);

    auto* fixed = new QGroupBox;
    auto* fixedForm = new QFormLayout(fixed);
    fixedForm->addRow(fixedChoice);
    fixedForm->addRow("Number of line:", lineSpin);
    fixedForm->addRow("Number of characters:", charactersSpin);
    fixedForm->addRow("Description:", descriptionEdit);

    auto* continuous = new QGroupBox;
    auto* continuousForm = new QFormLayout(continuous);
    continuousForm->addRow(continuousChoice);
    continuousForm->addRow("Start at line no", startSpin);
    continuousForm->addRow("Stop at line no", stopSpin);
    continuousForm->addRow(columnCheck, columnSpin);
    continuousForm->addRow(resetButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(fixed);
    layout->addWidget(continuous);
    layout->addWidget(okCancel(this));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{fixedChoice, continuousChoice, columnCheck})
        connect(b, &QAbstractButton::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

void TextLineDialog::updateEnabled() {
    const bool fixed = fixedChoice->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lineSpin, charactersSpin, descriptionEdit}) w->setEnabled(fixed);
    for (QWidget* w : std::initializer_list<QWidget*>{startSpin, stopSpin, columnCheck, resetButton})
        w->setEnabled(!fixed);
    columnSpin->setEnabled(!fixed && columnCheck->isChecked());
}

void TextLineDialog::apply(LayoutObject& object) const {
    object.sourceFile = toCp1252(fileEdit->text());
    if (fixedChoice->isChecked()) {
        object.kind = kKindTextFileLine;
        object.lineFirst = static_cast<std::uint32_t>(lineSpin->value());
        object.charLimit = charactersSpin->value() + 1;
        object.sourceDescription = toCp1252(descriptionEdit->text());
        object.text.clear();
        readFixedLine(object);
    } else {
        object.kind = kKindContinuousText;
        object.lineFirst = static_cast<std::uint32_t>(startSpin->value());
        object.lineLast = static_cast<std::uint32_t>(stopSpin->value());
        object.tableColumn = columnCheck->isChecked() ? columnSpin->value() : 0;
        // The first line of the run, for "reset continuous text" later on.
        object.lineCurrent = object.lineFirst;
    }
}

}  // namespace ferolin::view
