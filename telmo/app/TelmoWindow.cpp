#include "telmo/app/TelmoWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <mutex>

#include "telmo/app/NameDialog.h"
#include "telmo/core/Directory.h"
#include "telmo/core/Fetch.h"
#include "telmo/core/SendFile.h"
#include "telmo/core/StoreDataError.h"

namespace telmo::app {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QTreeWidget* fileList(const QStringList& columns) {
    auto* list = new QTreeWidget;
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->setMinimumWidth(360);
    return list;
}

// The file dialog's filter of a type: "Layouts(*.pdr)|*.pdr|AlleFiles(*.*)|*.*|" in Qt's form.
QString qtFilter(const FileType& type) {
    return QStringLiteral("%1 (%2);;AlleFiles (*)").arg(q(type.label), q(type.entry));
}

}  // namespace

TelmoWindow::TelmoWindow(bool debugCopies, QWidget* parent) : QMainWindow(parent), debugCopies_(debugCopies) {
    setWindowTitle(QStringLiteral("TELMO"));
    auto* fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    QAction* insert = fileMenu->addAction(QStringLiteral("Datei einfügen"), this, &TelmoWindow::chooseFiles);
    insert->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("Beenden"), this, &QWidget::close);
    auto* listMenu = menuBar()->addMenu(QStringLiteral("&Liste"));
    listMenu->addAction(QStringLiteral("Datei in die Liste einfügen."), this, &TelmoWindow::chooseFiles);
    listMenu->addAction(QStringLiteral("Datei aus der Liste lösche."), this, &TelmoWindow::removeSelected);
    listMenu->addAction(QStringLiteral("Alle Dateien aus der Liste löschen."), this, &TelmoWindow::removeAll);
    listMenu->addSeparator();
    listMenu->addAction(QStringLiteral("Zielverzeichnis auswählen."), this, &TelmoWindow::chooseDestination);

    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);
    sendList_ = fileList({QStringLiteral("Name"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                          QStringLiteral("Verzeichnis")});
    controllerList_ = fileList({QStringLiteral("Name"), QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                                QStringLiteral("Größe")});
    grid->addWidget(new QLabel(QStringLiteral("Dateien zum Senden")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Dateien in der Steuerung")), 0, 1);
    grid->addWidget(sendList_, 1, 0);
    grid->addWidget(controllerList_, 1, 1);

    sendButton_ = new QPushButton(QStringLiteral("Senden"));
    fetchButton_ = new QPushButton(QStringLiteral("Holen"));
    directoryButton_ = new QPushButton(QStringLiteral("Verzeichnis lesen"));
    auto* left = new QHBoxLayout;
    left->addWidget(sendButton_);
    left->addStretch();
    auto* right = new QHBoxLayout;
    right->addWidget(directoryButton_);
    right->addWidget(fetchButton_);
    right->addStretch();
    grid->addLayout(left, 2, 0);
    grid->addLayout(right, 2, 1);

    portList_ = new QComboBox;
    for (int n = 1; n <= 8; ++n) portList_->addItem(QStringLiteral("COM%1").arg(n));
    typeList_ = new QComboBox;
    for (const FileType& type : kFileTypes) typeList_->addItem(q(type.entry));
    destination_ = new QLineEdit(QDir::currentPath());
    auto* chooseDir = new QPushButton(QStringLiteral("..."));
    chooseDir->setFixedWidth(40);
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("Schnittstelle:")));
    settings->addWidget(portList_);
    settings->addWidget(new QLabel(QStringLiteral("Dateityp:")));
    settings->addWidget(typeList_);
    settings->addWidget(new QLabel(QStringLiteral("Zielverzeichnis:")));
    settings->addWidget(destination_, 1);
    settings->addWidget(chooseDir);
    grid->addLayout(settings, 3, 0, 1, 2);

    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    cancelButton_ = new QPushButton(QStringLiteral("Abbrechen"));
    cancelButton_->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancelButton_);
    grid->addLayout(bottom, 4, 0, 1, 2);
    setCentralWidget(form);

    connect(sendButton_, &QPushButton::clicked, this, &TelmoWindow::sendAll);
    connect(fetchButton_, &QPushButton::clicked, this, &TelmoWindow::fetchSelected);
    connect(directoryButton_, &QPushButton::clicked, this, &TelmoWindow::readDirectoryFromController);
    connect(chooseDir, &QPushButton::clicked, this, &TelmoWindow::chooseDestination);
    connect(cancelButton_, &QPushButton::clicked, this, &TelmoWindow::cancel);
    resize(900, 480);
    notify = [this](const QString& caption, const QString& message) {
        if (caption == q(text::kErrorCaption)) QMessageBox::critical(this, caption, message);
        else QMessageBox::information(this, caption, message);
    };
}

TelmoWindow::~TelmoWindow() {
    cancel_ = true;
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void TelmoWindow::setDestination(const QString& dir) { destination_->setText(dir); }

void TelmoWindow::selectControllerFiles(const QStringList& names) {
    for (int row = 0; row < controllerList_->topLevelItemCount(); ++row)
        controllerList_->topLevelItem(row)->setSelected(names.contains(controllerList_->topLevelItem(row)->text(0)));
}

int TelmoWindow::port() const { return portList_->currentIndex() + 1; }

const FileType& TelmoWindow::fileType() const {
    return kFileTypes[static_cast<std::size_t>(std::max(typeList_->currentIndex(), 0))];
}

bool TelmoWindow::addFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        std::string error;
        auto entry = fileEntryOf(path.toStdString(), &error);
        if (!entry) {
            notify(q(text::kErrorCaption), q(text::kCannotOpen));
            continue;
        }
        if (entry->name.size() > kMaxNameLength) {
            NameDialog ask(q(entry->name), this);
            if (ask.exec() != QDialog::Accepted) return false;
            entry->name = ask.answer().toStdString();
        }
        entries_.push_back(std::move(*entry));
    }
    rebuildSendList();
    return true;
}

void TelmoWindow::chooseFiles() {
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Datei einfügen"), QString(), qtFilter(fileType()));
    if (!paths.isEmpty()) addFiles(paths);
}

void TelmoWindow::removeSelected() {
    for (int row = sendList_->topLevelItemCount(); row-- > 0;)
        if (sendList_->topLevelItem(row)->isSelected()) entries_.erase(entries_.begin() + row);
    rebuildSendList();
}

void TelmoWindow::removeAll() {
    entries_.clear();
    rebuildSendList();
}

void TelmoWindow::chooseDestination() {
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Verzeichnis auswählen"),
                                                          destination_->text());
    if (!dir.isEmpty()) destination_->setText(dir);
}

void TelmoWindow::rebuildSendList() {
    sendList_->clear();
    for (const FileEntry& e : entries_) {
        const QString folder = QFileInfo(q(e.path)).absolutePath();
        sendList_->addTopLevelItem(new QTreeWidgetItem({q(e.name), q(e.date), q(e.time), folder}));
    }
}

void TelmoWindow::showControllerFiles(const std::vector<ControllerFileEntry>& entries) {
    controllerEntries_ = entries;
    controllerList_->clear();
    for (const ControllerFileEntry& e : entries)
        controllerList_->addTopLevelItem(new QTreeWidgetItem({q(e.name), q(e.date), q(e.time), q(e.size)}));
}

void TelmoWindow::setBusy(bool busy) {
    sendButton_->setEnabled(!busy);
    fetchButton_->setEnabled(!busy);
    directoryButton_->setEnabled(!busy);
    cancelButton_->setEnabled(busy);
}

void TelmoWindow::setProgress(std::uint64_t done, std::uint64_t total) {
    progress_->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
}

void TelmoWindow::runTransfer(std::function<void(const TransferSettings&)> work, std::function<void()> finished) {
    if (worker_) return;
    cancel_ = false;
    setBusy(true);
    progress_->setValue(0);
    auto settings = std::make_shared<TransferSettings>();
    if (debugCopies_) settings->debugCopyDir = std::filesystem::current_path();
    settings->cancelled = [this] { return cancel_.load(); };
    settings->progress = [this](std::uint64_t done, std::uint64_t total) {
        QMetaObject::invokeMethod(this, [this, done, total] { setProgress(done, total); }, Qt::QueuedConnection);
    };
    worker_ = QThread::create([work = std::move(work), settings] { work(*settings); });
    connect(worker_, &QThread::finished, this, [this, finished = std::move(finished)] {
        worker_->deleteLater();
        worker_ = nullptr;
        setBusy(false);
        finished();
    });
    worker_->start();
}

void TelmoWindow::sendAll() {
    auto outcomes = std::make_shared<std::vector<FileOutcome>>();
    const int n = port();
    runTransfer([entries = entries_, n, outcomes](const TransferSettings& s) { *outcomes = sendFiles(n, entries, s); },
                [this, outcomes] {
                    bool anyDone = false;
                    for (const FileOutcome& o : *outcomes) {
                        if (o.error.empty()) anyDone = true;
                        else notify(q(text::kErrorCaption), q(o.error));
                    }
                    if (anyDone) notify(q(text::kTransferCaption), q(text::kTransferDone));
                });
}

void TelmoWindow::fetchSelected() {
    std::vector<std::string> names;
    for (int row = 0; row < controllerList_->topLevelItemCount(); ++row)
        if (controllerList_->topLevelItem(row)->isSelected()) names.push_back(controllerEntries_[row].name);
    if (names.empty()) return;
    const std::filesystem::path dest = destination_->text().toStdString();
    const int n = port();
    auto errors = std::make_shared<std::vector<std::string>>();
    runTransfer(
        [names, dest, n, errors](const TransferSettings& s) {
            for (const std::string& name : names) {
                try {
                    fetchFile(n, name, dest, s);
                } catch (const CStoreDataError& e) {
                    errors->push_back(e.what());
                    if (errors->back() == text::kCancelled) break;
                }
            }
        },
        [this, errors, count = names.size()] {
            for (const std::string& e : *errors) notify(q(text::kErrorCaption), q(e));
            if (errors->size() < count)
                notify(q(text::kTransferCaption), q(text::kTransferDone));
        });
}

void TelmoWindow::readDirectoryFromController() {
    const FileType& type = fileType();
    const int n = port();
    auto result = std::make_shared<std::vector<ControllerFileEntry>>();
    auto error = std::make_shared<std::string>();
    runTransfer(
        [&type, n, result, error](const TransferSettings& s) {
            try {
                *result = readDirectory(n, type, s);
            } catch (const CStoreDataError& e) {
                *error = e.what();
            }
        },
        [this, result, error] {
            showControllerFiles(*result);
            if (!error->empty()) notify(q(text::kErrorCaption), q(*error));
        });
}

void TelmoWindow::readDirectoryNow() {
    const FileType& type = fileType();
    try {
        TransferSettings settings;
        showControllerFiles(readDirectory(port(), type, settings));
    } catch (const CStoreDataError& e) {
        std::fprintf(stderr, "telmo: %s\n", e.what());
    }
}

}  // namespace telmo::app
