#include "ferolin/view/MachineDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "ferolin/layout/PropertyEdits.h"
#include "ferolin/machine/MachineSettings.h"
#include "ferolin/machine/MachineTypes.h"
#include "ferolin/machine/SettingsValues.h"
#include "ferolin/view/DialogParts.h"
#include "ferolin/view/RangeSpinBox.h"
#include "support/Codepage.h"

namespace ferolin::view {
namespace {



// Millimetre values as the dialogs show them: inches for the inch machine.
struct Units {
    bool inches;
    explicit Units(const CTAMBRIXDoc& doc) : inches(dialogUnits(doc).inches) {}
    double shown(double mm) const { return inches ? mm / 25.4 : mm; }
    double mm(double shownValue) const { return inches ? shownValue * 25.4 : shownValue; }
    QString label(QString text) const { return inches ? text.replace("[mm]", "[INCH]") : text; }
    QDoubleSpinBox* spin(double mmValue, double maxMm = 100000.0, double minMm = 0.0) const {
        auto* s = new QDoubleSpinBox;
        s->setDecimals(inches ? 4 : 1);
        s->setSingleStep(inches ? 0.01 : 0.1);
        s->setRange(shown(minMm), shown(maxMm));
        s->setValue(shown(mmValue));
        return s;
    }
};

QComboBox* portCombo(int port) {
    auto* combo = new QComboBox;
    for (int p = 1; p <= 256; ++p) combo->addItem(QString::asprintf("Com %d", p), p);
    combo->setCurrentIndex(std::clamp(port, 1, 256) - 1);
    return combo;
}

QPushButton* teachButtonFor(QDialog* dialog, const TeachIn& teach,
                            std::function<void(const TaughtPosition&)> take) {
    auto* button = new QPushButton("Teach IN");
    button->setEnabled(static_cast<bool>(teach));
    QObject::connect(button, &QPushButton::clicked, dialog, [teach, take] {
        if (std::optional<TaughtPosition> p = teach()) take(*p);
    });
    return button;
}

}  // namespace

// ---- Basic setup ----

BasicSetupDialog::BasicSetupDialog(const CTAMBRIXDoc& doc, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Basic setup");
    const Units units(doc);

    machineTypeList = new QComboBox;
    for (const machine::MachineTypeRow& row : machine::machineTypeTable())
        machineTypeList->addItem(QString("%1  (%2 x %3 mm)").arg(row.label).arg(row.areaX / 10).arg(row.areaY / 10),
                                 row.code);
    machineTypeList->setCurrentIndex(std::max(0, machineTypeList->findData(int(doc.machineType))));
    zDeviceList = new QComboBox;
    for (int code = 1; code <= 12; ++code) {
        const machine::ZDeviceRow& row = machine::zDeviceRow(code);
        zDeviceList->addItem(QString("%1  (%2 mm)").arg(row.label).arg(row.travel / 10), code);
    }
    zDeviceList->setCurrentIndex(std::max(0, zDeviceList->findData(int(machine::secondDeviceCode(doc)))));
    machineKindList = new QComboBox;
    for (const std::string& text : machine::machineKindTexts()) machineKindList->addItem(QString::fromStdString(text));
    machineKindList->setCurrentIndex(std::clamp(int(doc.machineKind), 0, machineKindList->count() - 1));
    portList = portCombo(doc.comPort);
    freeHome = new QRadioButton("free home point");
    switchHome = new QRadioButton("Home point by reference switch");
    (doc.homeMode == 1 ? switchHome : freeHome)->setChecked(true);

    positioningSpeed = spin(1, 100, doc.positioningSpeed);
    processingSpeed = spin(1, 100, doc.processingSpeed);
    responseTime = spin(0, 100, doc.responseTime);
    positioningLabel = new QLabel(QString::fromStdString(machine::speedLabel(false, doc.language)));
    processingLabel = new QLabel(QString::fromStdString(machine::speedLabel(true, doc.language)));

    fontEdit = new QLineEdit(fromCp1252(doc.standardFont));
    auto tenths = [&](double stored) { return units.spin(stored * 0.1, 500.0); };
    charHeight = tenths(doc.standardCharHeight);
    charWidth = tenths(doc.standardCharWidth);
    charSpacing = tenths(doc.standardCharSpacing);
    zZeroPoint = tenths(doc.zZeroPoint);
    zSafetyPosition = tenths(doc.zSafetyPosition);
    zSafetyClearance = tenths(doc.zSafetyClearance);
    millingDepthPerStep = tenths(doc.millingDepthPerStep);
    maxMillingDepth = tenths(doc.maxMillingDepth);

    auto* machineBox = new QGroupBox("Machine");
    auto* machineForm = new QFormLayout(machineBox);
    machineForm->addRow("Machine type", machineTypeList);
    machineForm->addRow("Z device", zDeviceList);
    machineForm->addRow("Machine kind", machineKindList);
    machineForm->addRow("Port", portList);
    machineForm->addRow(freeHome);
    machineForm->addRow(switchHome);

    auto* speedBox = new QGroupBox("Speed");
    auto* speedForm = new QFormLayout(speedBox);
    speedForm->addRow(positioningLabel, positioningSpeed);
    speedForm->addRow(processingLabel, processingSpeed);
    speedForm->addRow("Response time of the tool (0..100 ms)", responseTime);

    auto* fontBox = new QGroupBox("Standard font");
    auto* fontForm = new QFormLayout(fontBox);
    fontForm->addRow("Font style", fontEdit);
    fontForm->addRow(units.label("Character height [mm]"), charHeight);
    fontForm->addRow(units.label("Character width [mm]"), charWidth);
    fontForm->addRow(units.label("Character spacing [mm]"), charSpacing);

    auto* zBox = new QGroupBox("Z-Axis");
    auto* zForm = new QFormLayout(zBox);
    zForm->addRow(units.label("Zero point [mm]"), zZeroPoint);
    zForm->addRow(units.label("Safety position [mm]"), zSafetyPosition);
    zForm->addRow(units.label("Safety clearance [mm]"), zSafetyClearance);
    zForm->addRow(units.label("Milling depth per processing step [mm]"), millingDepthPerStep);
    zForm->addRow(units.label("Maximum milling depth [mm]"), maxMillingDepth);

    auto* grid = new QGridLayout;
    grid->addWidget(machineBox, 0, 0);
    grid->addWidget(speedBox, 0, 1);
    grid->addWidget(fontBox, 1, 0);
    grid->addWidget(zBox, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(okCancel(this));
    connect(machineKindList, &QComboBox::currentIndexChanged, this, [this] { updateZAxisFields(); });
    updateZAxisFields();
}

void BasicSetupDialog::updateZAxisFields() {
    const machine::ZAxisFields enabled = machine::zAxisFieldsEnabled(machineKindList->currentIndex());
    zZeroPoint->setEnabled(false);
    maxMillingDepth->setEnabled(false);
    zSafetyPosition->setEnabled(enabled.safetyPosition);
    zSafetyClearance->setEnabled(enabled.safetyClearance);
    millingDepthPerStep->setEnabled(enabled.millingDepthPerStep);
}

void BasicSetupDialog::apply(CTAMBRIXDoc& doc) const {
    const Units units(doc);
    auto stored = [&](const QDoubleSpinBox* s) { return units.mm(s->value()) * 10.0; };
    doc.machineType = static_cast<std::uint8_t>(machineTypeList->currentData().toInt());
    machine::setSecondDeviceCode(doc, static_cast<std::uint8_t>(zDeviceList->currentData().toInt()));
    doc.machineKind = static_cast<std::uint8_t>(machineKindList->currentIndex());
    doc.comPort = portList->currentIndex() + 1;
    doc.homeMode = switchHome->isChecked() ? 1 : 0;
    doc.positioningSpeed = positioningSpeed->value();
    doc.processingSpeed = processingSpeed->value();
    doc.responseTime = responseTime->value();
    doc.standardFont = toCp1252(fontEdit->text());
    doc.standardCharHeight = stored(charHeight);
    doc.standardCharWidth = stored(charWidth);
    doc.standardCharSpacing = stored(charSpacing);
    // The disabled fields keep what the layout holds.
    if (zSafetyPosition->isEnabled()) doc.zSafetyPosition = stored(zSafetyPosition);
    if (zSafetyClearance->isEnabled()) doc.zSafetyClearance = stored(zSafetyClearance);
    if (millingDepthPerStep->isEnabled()) doc.millingDepthPerStep = stored(millingDepthPerStep);
    machine::applyMachineType(doc);
    doc.changed();
}

// ---- Operation Mode ----

OperationModeDialog::OperationModeDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Operation Mode (XY / Section apparatus)");
    const Units units(doc);
    xyMode = new QRadioButton("XY");
    hexagonalMode = new QRadioButton("Hexagonal");
    multiSidedMode = new QRadioButton("Multi-sided");
    rotatorMode = new QRadioButton("Rotator");
    const bool multiSided = machine::multiSidedMode(doc);
    (doc.operationMode == 1   ? rotatorMode
     : doc.operationMode == 2 ? (multiSided ? multiSidedMode : hexagonalMode)
                              : xyMode)
        ->setChecked(true);
    diameter = units.spin(doc.rotaryDiameter * 0.1, 100000.0);
    sides = spin(machine::kSidesMin, machine::kSidesMax, std::max(machine::numberOfSides(doc), machine::kSidesMin));
    x = units.spin(doc.startX, doc.workingAreaX * 0.1);
    y = units.spin(doc.startY, doc.workingAreaY * 0.1);
    z = units.spin(doc.startZ, std::max(0.0, doc.zTravel * 0.1));
    teachButton = teachButtonFor(this, teach, [this, units](const TaughtPosition& p) {
        x->setValue(units.shown(p.x));
        y->setValue(units.shown(p.y));
        z->setValue(units.shown(p.z));
    });
    auto* modes = new QGroupBox("Mode");
    auto* modeLayout = new QVBoxLayout(modes);
    for (QRadioButton* b : {xyMode, hexagonalMode, multiSidedMode, rotatorMode}) {
        modeLayout->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this] { sides->setEnabled(multiSidedMode->isChecked()); });
    }
    sides->setEnabled(multiSidedMode->isChecked());
    auto* form = new QFormLayout;
    form->addRow(units.label("Diameter [mm]"), diameter);
    form->addRow("Number of sides", sides);
    form->addRow(units.label("X-Coordinate [mm]"), x);
    form->addRow(units.label("Y-Coordinate [mm]"), y);
    form->addRow(units.label("Z-Coordinate [mm]"), z);
    form->addRow(teachButton);
    auto* row = new QHBoxLayout;
    row->addWidget(modes);
    row->addLayout(form);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(okCancel(this));
}

void OperationModeDialog::apply(CTAMBRIXDoc& doc) const {
    const Units units(doc);
    doc.operationMode = rotatorMode->isChecked() ? 1 : (hexagonalMode->isChecked() || multiSidedMode->isChecked()) ? 2 : 0;
    // The multi-sided mode runs as the hexagonal one with its own number of sides.
    machine::setMultiSidedMode(doc, multiSidedMode->isChecked());
    if (multiSidedMode->isChecked()) machine::setNumberOfSides(doc, sides->value());
    doc.rotaryDiameter = units.mm(diameter->value()) * 10.0;
    doc.startX = units.mm(x->value());
    doc.startY = units.mm(y->value());
    doc.startZ = units.mm(z->value());
    machine::applyMachineType(doc);  // the rotator's plate is the circumference
    doc.changed();
}

// ---- Start position ----

StartPositionDialog::StartPositionDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Define start position in X/Y/Z-mode");
    const Units units(doc);
    x = units.spin(doc.startX, doc.workingAreaX * 0.1);
    y = units.spin(doc.startY, doc.workingAreaY * 0.1);
    z = units.spin(doc.startZ, std::max(0.0, doc.zTravel * 0.1));
    active = new QCheckBox("start position active");
    active->setChecked(doc.startPositionActive != 0);
    teachButton = teachButtonFor(this, teach, [this, units](const TaughtPosition& p) {
        x->setValue(units.shown(p.x));
        y->setValue(units.shown(p.y));
        z->setValue(units.shown(p.z));
    });
    auto* form = new QFormLayout(this);
    form->addRow(units.label("X-Coordinate [mm]"), x);
    form->addRow(units.label("Y-Coordinate [mm]"), y);
    form->addRow(units.label("Z-Coordinate [mm]"), z);
    form->addRow(active);
    form->addRow(teachButton);
    form->addRow(okCancel(this));
}

void StartPositionDialog::apply(CTAMBRIXDoc& doc) const {
    const Units units(doc);
    doc.startX = units.mm(x->value());
    doc.startY = units.mm(y->value());
    doc.startZ = units.mm(z->value());
    doc.startPositionActive = active->isChecked() ? 1 : 0;
    doc.changed();
}

// ---- Axis Offset ----

AxisOffsetDialog::AxisOffsetDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Referenzposition Offset");
    const Units units(doc);
    const machine::AxisOffsets offsets = machine::axisOffsets(doc);
    x = units.spin(offsets.x, 10000.0, -10000.0);
    y = units.spin(offsets.y, 10000.0, -10000.0);
    z = units.spin(offsets.z, 10000.0, -10000.0);
    teachButton = teachButtonFor(this, teach, [this, units](const TaughtPosition& p) {
        x->setValue(units.shown(p.x));
        y->setValue(units.shown(p.y));
        z->setValue(units.shown(p.z));
    });
    auto* form = new QFormLayout(this);
    form->addRow(units.label("Offset X [mm]"), x);
    form->addRow(units.label("Offset Y [mm]"), y);
    form->addRow(units.label("Offset Z [mm]"), z);
    form->addRow(teachButton);
    form->addRow(okCancel(this));
}

void AxisOffsetDialog::apply(CTAMBRIXDoc& doc) const {
    const Units units(doc);
    machine::setAxisOffsets(doc, {units.mm(x->value()), units.mm(y->value()), units.mm(z->value())});
    doc.changed();
}

// ---- Magazine position ----

MagazineDialog::MagazineDialog(const CTAMBRIXDoc& doc, TeachIn teach, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Determine magazine positions");
    const Units units(doc);
    const char* labels[] = {"Magazine begin (MB) [mm]", "Magazine end (ME) [mm]", "Take-off position (MA) [mm]",
                            "Stack position (MS) [mm]", "Clamp position (MK) [mm]"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        positions[i] = units.spin(doc.magazinePositions[static_cast<size_t>(i)], 10000.0);
        QDoubleSpinBox* field = positions[i];
        // A taught magazine position takes the Z position.
        auto* teachButton =
            teachButtonFor(this, teach, [field, units](const TaughtPosition& p) { field->setValue(units.shown(p.z)); });
        grid->addWidget(new QLabel(units.label(labels[i])), i, 0);
        grid->addWidget(field, i, 1);
        grid->addWidget(teachButton, i, 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(okCancel(this));
}

void MagazineDialog::apply(CTAMBRIXDoc& doc) const {
    const Units units(doc);
    for (int i = 0; i < 5; ++i) doc.magazinePositions[static_cast<size_t>(i)] = units.mm(positions[i]->value());
    doc.changed();
}

// ---- Laser Settings ----

LaserSettingsDialog::LaserSettingsDialog(const CTAMBRIXDoc& doc, Send send, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Laser Settings");
    laserOn = new QCheckBox("Laser on");
    laserOn->setChecked(doc.laserOn != 0);
    power = spin(0, 25000, doc.laserPower);
    pilot = spin(0, 100, doc.laserPilotPercent);
    portList = portCombo(doc.laserPort);
    sendButton = new QPushButton("Send");
    sendButton->setEnabled(static_cast<bool>(send));
    status = new QLabel;
    status->setWordWrap(true);
    connect(sendButton, &QPushButton::clicked, this, [this, send] {
        setStatus(send(portList->currentIndex() + 1, power->value()));
    });
    auto* form = new QFormLayout(this);
    form->addRow(laserOn);
    form->addRow("Laser power [mW] (0..25000)", power);
    form->addRow("Pilot laser [%]", pilot);
    form->addRow("Port", portList);
    form->addRow(sendButton, status);
    form->addRow(okCancel(this));
}

void LaserSettingsDialog::setStatus(const QString& text) { status->setText(text); }

void LaserSettingsDialog::apply(CTAMBRIXDoc& doc) const {
    doc.laserOn = laserOn->isChecked() ? 1 : 0;
    doc.laserPower = power->value();
    doc.laserPilotPercent = pilot->value();
    doc.laserPort = portList->currentIndex() + 1;
    doc.changed();
}

// ---- Electromarker Settings ----

ElectromarkerDialog::ElectromarkerDialog(const CTAMBRIXDoc& doc, Actions actions, QWidget* parent)
    : QDialog(parent), actions_(std::move(actions)) {
    setWindowTitle("Electric dot pen settings");
    frequency = spin(1, 150, std::clamp(doc.dotPenFrequency, 1, 150));
    power = spin(1, 50, std::clamp(doc.dotPenPower, 1, 50));
    portList = portCombo(doc.dotPenPort > 0 ? doc.dotPenPort : 1);
    temporarily = new QRadioButton("Save values temporarily");
    permanently = new QRadioButton("Save values permanently");
    temporarily->setChecked(true);
    transmitButton = new QPushButton("Transmit");
    receiveButton = new QPushButton("Receive");
    onButton = new QPushButton("ON");
    offButton = new QPushButton("OFF");
    status = new QLabel;
    transmitButton->setEnabled(static_cast<bool>(actions_.transmit));
    receiveButton->setEnabled(static_cast<bool>(actions_.receive));
    onButton->setEnabled(static_cast<bool>(actions_.tool));
    offButton->setEnabled(static_cast<bool>(actions_.tool));
    connect(transmitButton, &QPushButton::clicked, this, [this] {
        status->setText(actions_.transmit(portList->currentIndex() + 1, frequency->value(), power->value(),
                                          temporarily->isChecked()));
    });
    connect(receiveButton, &QPushButton::clicked, this, [this] {
        int f = frequency->value(), p = power->value();
        status->setText(actions_.receive(portList->currentIndex() + 1, &f, &p));
        frequency->setValue(f);
        power->setValue(p);
    });
    connect(onButton, &QPushButton::clicked, this, [this] { status->setText(actions_.tool(true)); });
    connect(offButton, &QPushButton::clicked, this, [this] { status->setText(actions_.tool(false)); });

    auto* form = new QFormLayout;
    form->addRow("Frequency (1..150)", frequency);
    form->addRow("Power (1..50)", power);
    form->addRow("Port", portList);
    form->addRow(temporarily);
    form->addRow(permanently);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {transmitButton, receiveButton, onButton, offButton}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(status);
    layout->addWidget(okCancel(this));
}

void ElectromarkerDialog::apply(CTAMBRIXDoc& doc) const {
    doc.dotPenFrequency = frequency->value();
    doc.dotPenPower = power->value();
    doc.dotPenPort = portList->currentIndex() + 1;
    doc.changed();
}

// ---- Marking ----

MarkingDialog::MarkingDialog(const CTAMBRIXDoc& doc, std::function<void()> tagFeed, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Marking");
    positioningSpeed = spin(1, 100, std::clamp(doc.positioningSpeed, 1, 100));
    processingSpeed = spin(1, 100, std::clamp(doc.processingSpeed, 1, 100));
    responseTime = spin(1, 1000, std::clamp(doc.responseTime, 1, 1000));
    counterReading = new QLineEdit(QString::number(machine::counterReading(doc)));
    counterReading->setValidator(new QIntValidator(counterReading));
    requiredTags = spin(1, machine::kRequiredTagsMax, machine::requiredTags(doc));
    headNotReady = new QCheckBox("Marking head not ready");
    headNotReady->setChecked(doc.markingHeadNotReady != 0);
    outlinesOnly = new QCheckBox("Drive only object outlines");
    outlinesOnly->setChecked(doc.driveOnlyOutlines != 0);
    separateFeed = new QCheckBox("separate feed");
    separateFeed->setChecked(doc.separateFeed != 0);
    createTextFile = new QCheckBox("Create text file");
    createTextFile->setChecked(doc.createTextFile != 0);
    centerVertical = new QCheckBox("Center objects vertical");
    centerVertical->setChecked(doc.centerObjectsVertical != 0);
    rotateObjects = new QCheckBox("Rotate objects");
    rotateObjects->setChecked(doc.rotateObjects != 0);
    rotateObjects->setEnabled(false);
    // Travelling the outlines never marks: the head is taken as not ready.
    connect(outlinesOnly, &QCheckBox::toggled, this, [this](bool on) {
        if (on) headNotReady->setChecked(true);
    });
    tagFeedButton = new QPushButton("Tag feed");
    tagFeedButton->setEnabled(static_cast<bool>(tagFeed));
    connect(tagFeedButton, &QPushButton::clicked, this, [tagFeed] { tagFeed(); });

    auto* form = new QFormLayout;
    form->addRow("Positioning speed (1..100)", positioningSpeed);
    form->addRow("Processing speed (1..100)", processingSpeed);
    form->addRow("Response time (1..1000 ms)", responseTime);
    form->addRow("Counter reading", counterReading);
    form->addRow("Required tags", requiredTags);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {headNotReady, outlinesOnly, separateFeed, createTextFile, centerVertical, rotateObjects})
        checks->addWidget(c);
    checks->addWidget(tagFeedButton);
    auto* row = new QHBoxLayout;
    row->addLayout(form);
    row->addLayout(checks);
    auto* buttons = okCancel(this, "START");
    startButton = buttons->button(QDialogButtonBox::Ok);
    pieceLabel = new QLabel;
    pieceLabel->setVisible(false);
    // The operator sets the pieces of the run here: the label follows.
    connect(requiredTags, &QSpinBox::valueChanged, this, [this](int of) {
        if (piece_ > 0) setPiece(piece_, of);
    });
    QFont bold = pieceLabel->font();
    bold.setBold(true);
    pieceLabel->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pieceLabel);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void MarkingDialog::setPiece(int piece, int of) {
    piece_ = piece;
    pieceLabel->setText(QString("Piece %1 of %2").arg(piece).arg(of));
    pieceLabel->setVisible(true);
}

void MarkingDialog::apply(CTAMBRIXDoc& doc) const {
    doc.positioningSpeed = positioningSpeed->value();
    doc.processingSpeed = processingSpeed->value();
    doc.responseTime = responseTime->value();
    machine::setCounterReading(doc, counterReading->text().toInt());
    machine::setRequiredTags(doc, requiredTags->value());
    doc.markingHeadNotReady = headNotReady->isChecked() ? 1 : 0;
    doc.driveOnlyOutlines = outlinesOnly->isChecked() ? 1 : 0;
    doc.separateFeed = separateFeed->isChecked() ? 1 : 0;
    doc.createTextFile = createTextFile->isChecked() ? 1 : 0;
    doc.centerObjectsVertical = centerVertical->isChecked() ? 1 : 0;
    doc.rotateObjects = rotateObjects->isChecked() ? 1 : 0;
    doc.changed();
}

// ---- plot run ----

PlotRunDialog::PlotRunDialog(Work work, QWidget* parent) : QDialog(parent), work_(std::move(work)) {
    setWindowTitle("Marking");
    // While the transfer lets events through, only this dialog takes input.
    setModal(true);
    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    status = new QLabel("Daten werden übertragen!");
    positions = new QLabel;
    stopButton = new QPushButton("Stop");
    connect(stopButton, &QPushButton::clicked, this, &PlotRunDialog::requestStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(positions);
    layout->addWidget(progress);
    layout->addWidget(stopButton, 0, Qt::AlignRight);
}

void PlotRunDialog::requestStop() {
    stop_ = true;
    stopButton->setEnabled(false);
    status->setText("Stopping after the current command ...");
}

void PlotRunDialog::setProgress(std::size_t done, std::size_t total, const QString& text) {
    progress->setValue(total ? static_cast<int>(std::min<std::size_t>(100, done * 100 / total)) : 0);
    if (!stop_ && !text.isEmpty()) status->setText(text);
    // The transfer runs on this thread: let the Stop button and the repaint through.
    QApplication::processEvents();
}

void PlotRunDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without work of its own the dialog only shows the progress that its owner reports.
    if (started_ || !work_) return;
    started_ = true;
    QTimer::singleShot(0, this, [this] {
        if (work_) work_(*this);
        accept();
    });
}

// ---- Define Home ----

DefineHomeDialog::DefineHomeDialog(HomeActions& actions, QWidget* parent) : QDialog(parent), actions_(actions) {
    setWindowTitle("Define Home");
    const char* names[] = {"X", "Y", "Z", "A"};
    auto* grid = new QGridLayout;
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<HomeActions::Axis>(axis);
        displays[axis] = new QLabel;
        displays[axis]->setMinimumWidth(90);
        displays[axis]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        plus[axis] = new QPushButton(QString("%1 PLUS").arg(names[axis]));
        minus[axis] = new QPushButton(QString("%1 MINUS").arg(names[axis]));
        connect(plus[axis], &QPushButton::clicked, this, [this, a] { jog(a, +1); });
        connect(minus[axis], &QPushButton::clicked, this, [this, a] { jog(a, -1); });
        grid->addWidget(new QLabel(names[axis]), axis, 0);
        grid->addWidget(displays[axis], axis, 1);
        grid->addWidget(minus[axis], axis, 2);
        grid->addWidget(plus[axis], axis, 3);
    }
    auto* stepBox = new QGroupBox("Step");
    auto* stepLayout = new QVBoxLayout(stepBox);
    const double values[] = {10.0, 1.0, 0.1, 0.02};
    for (int i = 0; i < 4; ++i) {
        const double v = values[i];
        steps[i] = new QRadioButton(QString("%1 mm").arg(v));
        stepLayout->addWidget(steps[i]);
        connect(steps[i], &QRadioButton::toggled, this, [this, v](bool on) {
            if (on) actions_.setStep(v);
        });
    }
    onButton = new QPushButton("ON");
    offButton = new QPushButton("OFF");
    referenceButton = new QPushButton("Reference");
    clampButton = new QPushButton("Clamp position");
    removalButton = new QPushButton("Removal position");
    ejectorButton = new QPushButton("Ejector position");
    const QString port = QString::number(actions_.comPort());
    connect(onButton, &QPushButton::clicked, this, [this, port] {
        runBusy("Switching the tool on (port " + port + ") ...", [this] { actions_.tool(true); return QString(); });
    });
    connect(offButton, &QPushButton::clicked, this, [this, port] {
        runBusy("Switching the tool off (port " + port + ") ...", [this] { actions_.tool(false); return QString(); });
    });
    connect(referenceButton, &QPushButton::clicked, this, &DefineHomeDialog::startReference);
    const auto feeder = [this, port](int position, const QString& name) {
        runBusy("Moving to the " + name + " (port " + port + ") ...", [this, position] {
            actions_.feeder(position);
            return QString();
        });
    };
    connect(clampButton, &QPushButton::clicked, this, [feeder] { feeder(2, "clamp position"); });
    connect(removalButton, &QPushButton::clicked, this, [feeder] { feeder(3, "removal position"); });
    connect(ejectorButton, &QPushButton::clicked, this, [feeder] { feeder(4, "ejector position"); });
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {onButton, offButton, referenceButton, clampButton, removalButton, ejectorButton})
        side->addWidget(b);
    auto* row = new QHBoxLayout;
    row->addLayout(grid);
    row->addWidget(stepBox);
    row->addLayout(side);
    notice = new QLabel;
    busyBar = new QProgressBar;
    busyBar->setRange(0, 0);  // no end known: the bar only shows that the machine is at work
    busyBar->setTextVisible(false);
    busyBar->setVisible(false);
    buttons_ = okCancel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(notice);
    layout->addWidget(busyBar);
    layout->addWidget(buttons_);
    refresh();
}

DefineHomeDialog::~DefineHomeDialog() {
    // A machine command cannot be taken back half-way: it is waited for.
    if (worker_) {
        worker_->wait();
        delete worker_;
        QApplication::restoreOverrideCursor();
    }
}

void DefineHomeDialog::startReference() {
    if (busy()) return;
    for (HomeActions::Axis axis : {HomeActions::X, HomeActions::Y}) displays[axis]->setText("searching ...");
    runBusy(QString("Reference run on port %1 ...").arg(actions_.comPort()), [this] {
        actions_.reference([this](HomeActions::Axis axis) {
            // Each axis shows its home position as soon as it has found its reference.
            const QString text = actions_.display(axis);
            QMetaObject::invokeMethod(this, [this, axis, text] { displays[axis]->setText(text); }, Qt::QueuedConnection);
        });
        return QString();
    });
}

void DefineHomeDialog::jog(HomeActions::Axis axis, int direction) {
    const char* names[] = {"X", "Y", "Z", "A"};
    runBusy(QString("Moving %1 (port %2) ...").arg(names[axis]).arg(actions_.comPort()),
            [this, axis, direction] { return actions_.jog(axis, direction); });
}

void DefineHomeDialog::runBusy(const QString& what, std::function<QString()> work) {
    if (worker_) return;
    setBusy(true, what);
    worker_ = QThread::create([this, work = std::move(work)] {
        const QString answer = work();
        QMetaObject::invokeMethod(this, [this, answer] { finish(answer); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void DefineHomeDialog::waitForMachine() {
    // The answer comes back as a queued call: let it through.
    while (busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void DefineHomeDialog::finish(const QString& answer) {
    if (!worker_) return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    setBusy(false, {});
    actions_.afterAction();
    notice->setText(answer);
    refresh();
}

void DefineHomeDialog::setBusy(bool busy, const QString& what) {
    if (busy) QApplication::setOverrideCursor(Qt::BusyCursor);
    else QApplication::restoreOverrideCursor();
    for (int axis = 0; axis < 4; ++axis) {
        plus[axis]->setEnabled(!busy);
        minus[axis]->setEnabled(!busy);
        steps[axis]->setEnabled(!busy);
    }
    for (QPushButton* b : {onButton, offButton, referenceButton, clampButton, removalButton, ejectorButton})
        b->setEnabled(!busy);
    buttons_->setEnabled(!busy);
    busyBar->setVisible(busy);
    notice->setText(what);
    emit busyChanged(what);
}

void DefineHomeDialog::done(int result) {
    // OK and Cancel wait until the machine has answered: the positions are not known before.
    if (!busy()) QDialog::done(result);
}

void DefineHomeDialog::closeEvent(QCloseEvent* event) {
    if (busy()) event->ignore();
    else QDialog::closeEvent(event);
}

void DefineHomeDialog::refresh() {
    for (int axis = 0; axis < 4; ++axis) {
        const auto a = static_cast<HomeActions::Axis>(axis);
        displays[axis]->setText(actions_.display(a));
        plus[axis]->setEnabled(actions_.axisEnabled(a));
        minus[axis]->setEnabled(actions_.axisEnabled(a));
    }
    const double values[] = {10.0, 1.0, 0.1, 0.02};
    for (int i = 0; i < 4; ++i) {
        steps[i]->setEnabled(actions_.stepEnabled(values[i]));
        const QSignalBlocker block(steps[i]);
        steps[i]->setChecked(std::abs(actions_.step() - values[i]) < 1e-9);
    }
}

}  // namespace ferolin::view
