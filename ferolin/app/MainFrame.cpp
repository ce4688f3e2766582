#include "ferolin/app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWhatsThis>

#include "ferolin/app/GraphicImport.h"
#include "ferolin/app/LayoutFiles.h"
#include "ferolin/app/LayoutWindow.h"
#include "ferolin/app/QtNotifier.h"
#include "ferolin/app/SettingsCommands.h"
#include "ferolin/app/StatusPanes.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/ExchangeFile.h"
#include "ferolin/layout/ViewEdits.h"
#include "ferolin/machine/MachineTypes.h"
#include "ferolin/machine/PortProbe.h"
#include "ferolin/view/CTAMBRIXView.h"
#include "support/Clock.h"
#include "support/Codepage.h"

namespace ferolin::app {
namespace {

constexpr int kRecentFileCount = 4;
const char* const kRecentGroup = "Local AppWizard-Generated Applications/Recent File List";
const char* const kLayoutFilter = "File Type Ferolin(*.mkt);;Alle(*.*)";
const char* const kExchangeFilter = "Corvanex Datei(*.pdr);;Alle(*.*)";

QString withLayoutExtension(const QString& path) {
    // A name typed without an extension gets the layout's, or the Open dialog would not list it.
    return QFileInfo(path).suffix().isEmpty() ? path + ".mkt" : path;
}

// The menus' mnemonics stay clear of the commands' Alt accelerators (Alt+V "&Variable", Alt+P
// "Positioning"): a clash makes Qt take neither.
QString menuTitle(Menu menu) {
    switch (menu) {
        case Menu::File: return "&File";
        case Menu::View: return "Vi&ew";
        case Menu::Object: return "&Object";
        case Menu::Machine: return "Para&meter";
        case Menu::Language: return "&Language";
        case Menu::Window: return "&Window";
        case Menu::Help: return "&Help";
        case Menu::None: break;
    }
    return {};
}

QList<QKeySequence> shortcutsOf(const char* keys) {
    QList<QKeySequence> list;
    for (const QString& key : QString(keys).split(", ", Qt::SkipEmptyParts)) list << QKeySequence(key);
    return list;
}

// Short drawn symbols for the tool-bar buttons that have no standard icon.
const std::map<int, const char*>& toolBarGlyphs() {
    static const std::map<int, const char*> glyphs = {
        {ID_CHOOSE_TEST_FILE, "txt"}, {ID_MARK, "\u25B6"}, {ID_DEFINE_HOME, "\u2302"},
        {ID_OPERATION_MODE, "XY"},   {ID_ZOOM_IN, "+"},   {ID_ZOOM_OUT, "\u2212"},
        {ID_TOTAL_VIEW, "1:1"},      {ID_MOVEMENT_TOGGLE, "\u2194"}, {ID_NEW_TEXT, "T"},
        {ID_NEW_VARIABLE, "V"},      {ID_PLACEHOLDER, "\u00B6"}, {ID_GRAPHIC_IMPORT, "G"},
        {ID_DATAMATRIX, "DM"},       {ID_BARCODE, "|||"}, {ID_MODIFY, "\u270E"},
        {ID_POSITIONING, "\u2295"},  {ID_DETERMINE_SIZE, "A\u2195"}, {ID_DETERMINE_DIRECTION, "\u21BB"},
        {ID_CHARACTER_FONT, "F"},    {ID_SELECT_OBJECT, "\u21E5"}, {ID_CONTEXT_HELP, "?"},
    };
    return glyphs;
}

}  // namespace

MainFrame::MainFrame(int screenWidth, QSettings* settings, QWidget* parent)
    : QMainWindow(parent),
      mdi_(new QMdiArea(this)),
      settings_(settings),
      panes_(new StatusPanes(statusBar())),
      notifier_(std::make_unique<QtNotifier>(this)),
      activeNotifier_(notifier_.get()) {
    setWindowTitle("FerolinPro");
    setCentralWidget(mdi_);
    setAcceptDrops(true);
    startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    // Without a screen (pictures drawn with --grab, the tests) nobody could answer a file dialog:
    // it would wait for ever, so the question counts as cancelled.
    const bool screenless = QGuiApplication::platformName() == "offscreen";
    chooseOpenFile = [this, screenless](const QString& caption, const QString& name, const QString& filter) {
        return screenless ? QString() : QFileDialog::getOpenFileName(this, caption, name, filter);
    };
    chooseSaveFile = [this, screenless](const QString& caption, const QString& name, const QString& filter) {
        return screenless ? QString() : QFileDialog::getSaveFileName(this, caption, name, filter);
    };
    createActions();
    createMenus();
    createToolBars(screenWidth);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateCommandStates(); });
    qApp->installEventFilter(this);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &MainFrame::tick);
    timer_.start();
    tick();
}

MainFrame::~MainFrame() {
    qApp->removeEventFilter(this);
    // Windows go before the notifier that their documents point to.
    for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
}

void MainFrame::createActions() {
    for (const CommandInfo& info : commandTable()) {
        QString text = info.menuText[0] ? QString(info.menuText) : QString(info.toolTip);
        auto* action = new QAction(text, this);
        action->setShortcuts(shortcutsOf(info.keys));
        action->setToolTip(info.toolTip);
        action->setStatusTip(info.toolTip);
        action->setData(info.id);
        action->setCheckable(info.checked != Checked::Never || info.id == ID_VIEW_TOOLBAR ||
                             info.id == ID_VIEW_STATUS_BAR);
        const int id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        addAction(action);  // accelerators work wherever the focus is in the frame
        actions_[id] = action;
    }
    // The about entry names the product, not the company.
    actions_[ID_APP_ABOUT]->setText("Inf&o about FerolinPro...");
}

void MainFrame::createMenus() {
    std::map<Menu, QMenu*> menus;
    for (Menu m : {Menu::File, Menu::View, Menu::Object, Menu::Machine, Menu::Language, Menu::Window, Menu::Help})
        menus[m] = menuBar()->addMenu(menuTitle(m));
    for (const CommandInfo& info : commandTable()) {
        if (info.menu == Menu::None) continue;
        QMenu* menu = menus[info.menu];
        if (info.id == ID_APP_EXIT) {
            recentMenu_ = menu->addMenu("Letzte Datei");
            menu->addSeparator();
        }
        if (info.id == ID_MARK || info.id == ID_ZOOM_IN || info.id == ID_MOVEMENT_01 ||
            info.id == ID_MODIFY || info.id == ID_DELETE || info.id == ID_ALIGN_LEFT ||
            info.id == ID_FILE_PRINT || info.id == ID_IMPORT || info.id == ID_BASIC_SETUP ||
            info.id == ID_CURRENT_FOREGROUND)
            menu->addSeparator();
        menu->addAction(actions_[info.id]);
    }
    fileMenu_ = menus[Menu::File];
    languageMenu_ = menus[Menu::Language];
    windowMenu_ = menus[Menu::Window];
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainFrame::rebuildWindowList);
    for (Menu m : {Menu::Object, Menu::Machine, Menu::Language, Menu::Window})
        documentMenus_.push_back(menus[m]);
    for (auto& [kind, menu] : menus)
        connect(menu, &QMenu::aboutToShow, this, &MainFrame::updateCommandStates);
    rebuildRecentMenu();
}

QIcon MainFrame::toolBarIcon(int commandId) const {
    switch (commandId) {
        case ID_FILE_NEW: return style()->standardIcon(QStyle::SP_FileIcon);
        case ID_FILE_OPEN: return style()->standardIcon(QStyle::SP_DialogOpenButton);
        case ID_FILE_SAVE: return style()->standardIcon(QStyle::SP_DialogSaveButton);
        case ID_DELETE: return style()->standardIcon(QStyle::SP_TrashIcon);
        case ID_APP_ABOUT: return style()->standardIcon(QStyle::SP_MessageBoxInformation);
        default: break;
    }
    QPixmap pixmap(24, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    auto glyph = toolBarGlyphs().find(commandId);
    QString text = glyph != toolBarGlyphs().end() ? QString::fromUtf8(glyph->second) : QString("?");
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(text.size() > 2 ? 9 : 14);
    painter.setFont(f);
    painter.setPen(commandId == ID_MARK ? QColor(192, 0, 0) : QColor(0, 0, 128));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

void MainFrame::createToolBars(int screenWidth) {
    int index = 0;
    for (const std::vector<int>& buttons : toolBarLayout(screenWidth)) {
        auto* bar = new QToolBar(index == 0 ? "ToolBar" : "ToolBar 2", this);
        bar->setObjectName(QString("toolBar%1").arg(++index));
        bar->setIconSize(QSize(24, 20));  // 28 x 23 pixel buttons with their frame
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        for (int id : buttons) {
            if (id == 0) {
                bar->addSeparator();
                continue;
            }
            QAction* a = actions_.at(id);
            if (a->icon().isNull()) a->setIcon(toolBarIcon(id));
            bar->addAction(a);
        }
        addToolBar(Qt::TopToolBarArea, bar);
        toolBars_.push_back(bar);
    }
}

QAction* MainFrame::action(int commandId) const {
    auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

LayoutWindow* MainFrame::activeLayoutWindow() const {
    return qobject_cast<LayoutWindow*>(mdi_->activeSubWindow());
}

CTAMBRIXDoc* MainFrame::activeDocument() const {
    LayoutWindow* w = activeLayoutWindow();
    return w ? &w->document().doc : nullptr;
}

void MainFrame::setNotifier(Notifier* notifier) {
    activeNotifier_ = notifier ? notifier : notifier_.get();
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* w = qobject_cast<LayoutWindow*>(sub)) w->document().doc.setNotifier(activeNotifier_);
}

LayoutWindow* MainFrame::addWindow(std::shared_ptr<LayoutDocument> document) {
    LayoutDocument* raw = document.get();
    machine::applyMachineType(document->doc);
    document->doc.setNotifier(activeNotifier_);
    document->doc.setChangeListener([this, raw] { documentChanged(*raw); });
    auto* window = new LayoutWindow(std::move(document));
    connect(window, &LayoutWindow::commandRequested, this, &MainFrame::runCommand);
    connect(window->view(), &view::CTAMBRIXView::statusChanged, this, [this, raw] { documentChanged(*raw); });
    connect(window->view(), &view::CTAMBRIXView::firstDrawn, this, [this, raw] { probeControllerPort(*raw); });
    // The standard font's question goes through the frame's file chooser, whichever it is then.
    window->view()->chooseFont = [this](const QString& caption, const QString& filter) {
        return chooseOpenFile(caption, {}, filter);
    };
    connect(window, &LayoutWindow::closeRequested, this,
            [this](LayoutWindow* w, bool* allowed) { *allowed = confirmClose(w->document()); });
    mdi_->addSubWindow(window);
    // Large enough to show the whole plate, as far as the frame has room for it.
    const QSize frame(40, 60);  // the window's title, border and scroll bars
    const QSize room = mdi_->viewport()->size().expandedTo(QSize(700, 450));
    window->resize((window->view()->sizeHint() + frame).boundedTo(room));
    window->show();
    for (auto& w : raw->windows)
        if (w) w->updateTitle();
    mdi_->setActiveSubWindow(window);
    documentChanged(*raw);
    return window;
}

LayoutWindow* MainFrame::newLayout() {
    auto document = std::make_shared<LayoutDocument>();
    document->title = QString("Noname%1").arg(++untitledCount_);
    return addWindow(std::move(document));
}

LayoutWindow* MainFrame::openLayout(const QString& path) {
    // A layout that is open already is brought to the front, not read twice.
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* w = qobject_cast<LayoutWindow*>(sub);
        if (w && !w->document().path.isEmpty() &&
            QFileInfo(w->document().path) == QFileInfo(path)) {
            mdi_->setActiveSubWindow(w);
            return w;
        }
    }
    auto document = std::make_shared<LayoutDocument>();
    std::string error;
    if (!loadLayout(path.toStdString(), document->doc, error)) {
        QMessageBox::information(this, QString::fromStdString(messageText(kMsgCaption)),
                                 QString("%1\n%2").arg(path, QString::fromStdString(error)));
        return nullptr;
    }
    if (!error.empty())
        QMessageBox::information(this, QString::fromStdString(messageText(kMsgCaption)),
                                 QString("%1\n%2").arg(path, QString::fromStdString(error)));
    document->doc.setModified(false);
    document->path = QFileInfo(path).absoluteFilePath();
    document->title = QFileInfo(path).fileName();
    addRecentFile(document->path);
    return addWindow(std::move(document));
}

void MainFrame::documentChanged(LayoutDocument& document) {
    for (auto& w : document.windows) {
        if (!w) continue;
        w->updateTitle();
        w->view()->updateGeometry();  // zoom and rotation change the drawing's size
        w->view()->update();
    }
    panes_->setObjectText(QString::fromStdString(cp1252ToUtf8(statusText(document.doc))));
    updateCommandStates();
}

bool MainFrame::saveDocument(LayoutDocument& document, bool askForName) {
    QString path = document.path;
    if (askForName || path.isEmpty()) {
        path = chooseSaveFile("Save as", QFileInfo(document.title).completeBaseName() + ".mkt", kLayoutFilter);
        if (path.isEmpty()) return false;
        path = withLayoutExtension(path);
    }
    std::string error;
    if (!saveLayout(path.toStdString(), document.doc, error)) {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(messageText(kMsgCaption)),
                        QString("%1\n%2").arg(path, QString::fromStdString(error)), QMessageBox::Ok, this);
        runDialog(box);
        return false;
    }
    document.path = QFileInfo(path).absoluteFilePath();
    document.title = QFileInfo(path).fileName();
    document.doc.setModified(false);
    addRecentFile(document.path);
    documentChanged(document);
    return true;
}

bool MainFrame::confirmClose(LayoutDocument& document) {
    if (!document.doc.isModified()) return true;
    auto answer = QMessageBox::question(this, "FerolinPro",
                                        QString("Save changes to %1?").arg(document.title),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return saveDocument(document, false);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    mdi_->closeAllSubWindows();
    // Closed layout windows are deleted only later: one still open means the user cancelled
    // closing a modified layout.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    event->accept();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) openLayout(url.toLocalFile());
    event->acceptProposedAction();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        panes_->setMouseButtons(static_cast<QMouseEvent*>(event)->buttons());
    if (event->type() == QEvent::KeyRelease) {
        // A lock key lights its pane at once, not only at the next tick of the clock.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            panes_->setLockKeys(lockKeys());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::tick() {
    panes_->showTime(clock().now());
    panes_->setLockKeys(lockKeys());
    updateCommandStates();
}

void MainFrame::updateCommandStates() {
    CTAMBRIXDoc* doc = activeDocument();
    for (auto& [id, action] : actions_) {
        action->setEnabled(commandEnabled(id, doc));
        if (id == ID_VIEW_TOOLBAR) action->setChecked(!toolBars_.empty() && toolBars_.front()->isVisible());
        else if (id == ID_VIEW_STATUS_BAR) action->setChecked(statusBar()->isVisible());
        else if (action->isCheckable()) action->setChecked(commandChecked(id, doc));
    }
    LanguageLabels labels = languageMenuLabels(doc ? doc->language : std::uint8_t{kLanguageNewDocument});
    actions_[ID_LANGUAGE_GERMAN]->setText(QString::fromStdString(labels.german));
    actions_[ID_LANGUAGE_ENGLISH]->setText(QString::fromStdString(labels.english));
    // Without a layout window the frame shows only its own menus.
    for (QMenu* menu : documentMenus_) menu->menuAction()->setVisible(doc != nullptr);
}

QStringList MainFrame::recentFiles() const {
    QStringList files;
    if (!settings_) return files;
    for (int i = 1; i <= kRecentFileCount; ++i) {
        QString f = settings_->value(QString("%1/File%2").arg(kRecentGroup).arg(i)).toString();
        if (!f.isEmpty()) files << f;
    }
    return files;
}

void MainFrame::addRecentFile(const QString& path) {
    if (!settings_) return;
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFileCount) files.removeLast();
    for (int i = 1; i <= kRecentFileCount; ++i)
        settings_->setValue(QString("%1/File%2").arg(kRecentGroup).arg(i), i <= files.size() ? files[i - 1] : QString());
    settings_->sync();
    rebuildRecentMenu();
}

void MainFrame::probeControllerPort(LayoutDocument& document) {
    // Where the telegram controller answers is stored as the layout's port; when none answers the
    // port stays as it was and nothing is said.
    machine::ProbeOptions options;
    options.ports = machineLink.ports;
    options.timing = machineLink.timing;
    options.clock = machineLink.clock;
    statusBar()->showMessage("Looking for the controller ...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool found = machine::probeTelegramPort(document.doc.comPort, options);
    QApplication::restoreOverrideCursor();
    if (found) statusBar()->showMessage(QString("Controller found on port %1").arg(document.doc.comPort), 5000);
    else statusBar()->clearMessage();
}

void MainFrame::rebuildWindowList() {
    for (QAction* a : windowListActions_) {
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty()) return;
    windowListActions_.push_back(windowMenu_->addSeparator());
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(sub->windowTitle()), this,
                                            [this, sub] { mdi_->setActiveSubWindow(sub); });
        a->setCheckable(true);
        a->setChecked(sub == mdi_->activeSubWindow());
        windowListActions_.push_back(a);
    }
}

void MainFrame::rebuildRecentMenu() {
    if (!recentMenu_) return;
    recentMenu_->clear();
    const QStringList files = recentFiles();
    recentMenu_->setEnabled(!files.isEmpty());
    for (int i = 0; i < files.size(); ++i) {
        QString path = files[i];
        recentMenu_->addAction(QString("&%1 %2").arg(i + 1).arg(path), this, [this, path] { openLayout(path); });
    }
}

void MainFrame::runGraphicConverter() {
    const QString program = "Vektoro.exe";
    if (startProgram(program)) return;
    QString chosen = QFileDialog::getOpenFileName(this, "Run graphic converter", program,
                                                  "Programm(*.exe);;Alle(*.*)");
    if (chosen.isEmpty()) return;
    startProgram(chosen);  // a failure of this second start is not reported
}

void MainFrame::importExchange(LayoutDocument& document) {
    QString path = QFileDialog::getOpenFileName(this, "Import", {}, kExchangeFilter);
    if (path.isEmpty()) return;
    ExchangeImport imported = importExchangeFile(document.doc, path.toStdString());
    if (!imported.warnings.empty()) {
        QStringList lines;
        for (const std::string& w : imported.warnings) lines << QString::fromStdString(cp1252ToUtf8(w));
        QMessageBox::information(this, QString::fromStdString(messageText(kMsgCaption)), lines.join('\n'));
    }
    machine::applyMachineType(document.doc);
    document.doc.changed();
}

void MainFrame::exportExchange(LayoutDocument& document) {
    QString path = QFileDialog::getSaveFileName(this, "Export", QFileInfo(document.title).completeBaseName() + ".pdr",
                                                kExchangeFilter);
    if (path.isEmpty()) return;
    WriteResult written = exportExchangeFile(document.doc, path.toStdString());
    if (!written)
        QMessageBox::warning(this, QString::fromStdString(messageText(kMsgCaption)),
                             QString::fromStdString(written.error));
}

void MainFrame::showAbout() {
    QMessageBox::about(this, "Inf&o about FerolinPro...",
                       QString("<b>FerolinPro</b><br>Layout editor and marking program<br>Version %1")
                           .arg(FEROLIN_VERSION));
}

void MainFrame::runCommand(int commandId) {
    const CommandInfo* info = findCommandInfo(commandId);
    CTAMBRIXDoc* doc = activeDocument();
    if (!info || !commandEnabled(commandId, doc)) return;
    LayoutWindow* window = activeLayoutWindow();
    switch (commandId) {
        case ID_FILE_NEW: newLayout(); return;
        case ID_FILE_OPEN: {
            QString path = QFileDialog::getOpenFileName(this, "Open", {}, kLayoutFilter);
            if (!path.isEmpty()) openLayout(path);
            return;
        }
        case ID_FILE_CLOSE: mdi_->closeActiveSubWindow(); return;
        case ID_FILE_SAVE: saveDocument(window->document(), false); return;
        case ID_FILE_SAVE_AS: saveDocument(window->document(), true); return;
        case ID_IMPORT: importExchange(window->document()); break;
        case ID_EXPORT: exportExchange(window->document()); return;
        case ID_APP_EXIT: close(); return;
        case ID_VIEW_TOOLBAR: {
            bool show = !toolBars_.front()->isVisible();
            for (QToolBar* bar : toolBars_) bar->setVisible(show);
            break;
        }
        case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); break;
        case ID_ZOOM_IN: doc->zoom = zoomedIn(doc->zoom); doc->changed(); break;
        case ID_ZOOM_OUT: doc->zoom = zoomedOut(doc->zoom); doc->changed(); break;
        case ID_TOTAL_VIEW: doc->zoom = 1.0; doc->changed(); break;
        case ID_MOVEMENT_01: doc->movementStep = 1.0; break;
        case ID_MOVEMENT_1: doc->movementStep = 10.0; break;
        case ID_MOVEMENT_TOGGLE: doc->movementStep = doc->movementStep == 10.0 ? 1.0 : 10.0; break;
        case ID_CURRENT_FOREGROUND: doc->currentObjectInForeground ^= 1; doc->changed(); break;
        case ID_SHOW_SEQUENCE: doc->showSequence ^= 1; doc->changed(); break;
        case ID_SHOW_BACKGROUND: doc->showBackgroundGraphic ^= 1; doc->changed(); break;
        case ID_ROTATE_VIEW: doc->rotateView ^= 1; doc->changed(); break;
        case ID_DELETE: doc->deleteSelection(); break;
        case ID_DUPLICATE: doc->duplicateSelection(); break;
        case ID_MOVE_FORWARD: doc->moveForwardInSequence(doc->currentObject); break;
        case ID_MOVE_BACKWARD: doc->moveBackwardInSequence(doc->currentObject); break;
        case ID_SELECT_OBJECT: doc->selectNext(); break;
        case ID_LANGUAGE_GERMAN: doc->language = kLanguageGerman; window->view()->update(); break;
        case ID_LANGUAGE_ENGLISH: doc->language = kLanguageEnglish; window->view()->update(); break;
        case ID_WINDOW_NEW: addWindow(window->sharedDocument()); return;
        case ID_WINDOW_CASCADE: mdi_->cascadeSubWindows(); return;
        case ID_WINDOW_TILE: mdi_->tileSubWindows(); return;
        case ID_WINDOW_ARRANGE: return;  // minimised layout windows arrange themselves
        case ID_NEW_TEXT: ObjectCommands(*doc, this, runDialog).newText(); break;
        case ID_NEW_VARIABLE: ObjectCommands(*doc, this, runDialog).newVariable(); break;
        case ID_PLACEHOLDER: ObjectCommands(*doc, this, runDialog).newTextLine(); break;
        case ID_PROTECT: ObjectCommands(*doc, this, runDialog).protect(); break;
        case ID_CHARACTER_FONT: ObjectCommands(*doc, this, runDialog).characterFont(chooseOpenFile); break;
        case ID_LAYOUT_INFO_TEXT: ObjectCommands(*doc, this, runDialog).layoutInfoText(); break;
        case ID_ALIGN_LEFT: alignLeft(*doc); break;
        case ID_ALIGN_RIGHT: alignRight(*doc); break;
        case ID_ALIGN_CENTRE: alignCentre(*doc); break;
        case ID_BACKGROUND_FROM_GRAPHIC: useAsBackgroundGraphic(*doc); break;
        case ID_CHOOSE_TEST_FILE: {
            const QString path = chooseOpenFile("Choose test file", {}, "Textdateien(*.txt);;Alle(*.*)");
            if (!path.isEmpty()) useTestFile(*doc, utf8ToCp1252(path.toStdString()));
            break;
        }
        case ID_BASIC_SETUP: SettingsCommands(*doc, this, runDialog, machineLink).basicSetup(); break;
        case ID_OPERATION_MODE: SettingsCommands(*doc, this, runDialog, machineLink).operationMode(); break;
        case ID_START_POSITION: SettingsCommands(*doc, this, runDialog, machineLink).startPosition(); break;
        case ID_AXIS_OFFSET: SettingsCommands(*doc, this, runDialog, machineLink).axisOffset(); break;
        case ID_MAGAZINE_POSITION: SettingsCommands(*doc, this, runDialog, machineLink).magazinePosition(); break;
        case ID_LASER_SETTINGS: SettingsCommands(*doc, this, runDialog, machineLink).laserSettings(); break;
        case ID_ELECTROMARKER_SETTINGS: SettingsCommands(*doc, this, runDialog, machineLink).electromarkerSettings(); break;
        case ID_DEFINE_HOME: SettingsCommands(*doc, this, runDialog, machineLink).defineHome(); break;
        case ID_MARK: {
            LayoutDocument& document = window->document();
            MarkingSetup setup{document.path, chooseSaveFile, [this, &document] { return saveDocument(document, false); },
                               machineLink};
            SettingsCommands(*doc, this, runDialog, machineLink).mark(setup);
            break;
        }
        case ID_FILE_PRINT: printLayout(false); return;
        case ID_FILE_PRINT_PREVIEW: printLayout(true); return;
        case ID_FILE_PRINT_SETUP: {
            if (!printer_) printer_ = std::make_unique<QPrinter>();
            QPageSetupDialog dialog(printer_.get(), this);
            runDialog(dialog);
            return;
        }
        case ID_SET_CRITICAL_PATH: ObjectCommands(*doc, this, runDialog).setCriticalPath(); break;
        case ID_DATAMATRIX: ObjectCommands(*doc, this, runDialog).newDataMatrix(); break;
        case ID_DATAMATRIX_OPTIONS: ObjectCommands(*doc, this, runDialog).dataMatrixOptions(); break;
        case ID_BARCODE: ObjectCommands(*doc, this, runDialog).newBarcode(); break;
        case ID_POSITIONING: ObjectCommands(*doc, this, runDialog).positioning(); break;
        case ID_DETERMINE_SIZE: ObjectCommands(*doc, this, runDialog).determineSize(); break;
        case ID_DETERMINE_DIRECTION: ObjectCommands(*doc, this, runDialog).determineDirection(); break;
        case ID_MODIFY:
            if (!ObjectCommands(*doc, this, runDialog).modify()) showNotAvailableYet(this, info->menuText);
            break;
        case ID_GRAPHIC_IMPORT: importGraphic(*doc, this, runDialog, chooseOpenFile); break;
        case ID_RUN_GRAPHIC_CONVERTER: runGraphicConverter(); return;
        case ID_APP_ABOUT: showAbout(); return;
        case ID_CONTEXT_HELP: QWhatsThis::enterWhatsThisMode(); return;
        default:
            showNotAvailableYet(this, info->menuText[0] ? QString(info->menuText) : QString(info->toolTip));
            return;
    }
    updateCommandStates();
}

}  // namespace ferolin::app

namespace ferolin::app {

void MainFrame::printLayout(bool preview) {
    LayoutWindow* window = activeLayoutWindow();
    if (!window) return;
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    view::CTAMBRIXView* view = window->view();
    // The whole plate with its margin, scaled to fit the page.
    auto paint = [view](QPrinter* printer) {
        QPainter painter(printer);
        const QSize size = view->sizeHint();
        const QRect page = painter.viewport();
        const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
        painter.scale(scale, scale);
        view->paintLayout(painter);
    };
    if (preview) {
        QPrintPreviewDialog dialog(printer_.get(), this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, paint);
        runDialog(dialog);
        return;
    }
    QPrintDialog dialog(printer_.get(), this);
    if (runDialog(dialog) == QDialog::Accepted) paint(printer_.get());
}

}  // namespace ferolin::app
