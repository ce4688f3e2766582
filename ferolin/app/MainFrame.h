#pragma once
// FerolinPro's main frame: the multiple-document area, the menus and tool bars built from the
// command table, the status bar with its one-second timer, the recent-file list and the language
// menu. Commands go to the active layout's document and view.
#include <QMainWindow>
#include <QMdiArea>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <map>
#include <memory>

#include "ferolin/app/CommandTable.h"
#include "ferolin/app/LockKeys.h"
#include "ferolin/app/ObjectCommands.h"
#include "ferolin/machine/MachineCommands.h"

class QAction;
class QPrinter;
class QMenu;
class QToolBar;

namespace ferolin {
class CTAMBRIXDoc;
class Notifier;
}

namespace ferolin::app {

class LayoutWindow;
class StatusPanes;
struct LayoutDocument;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    // `screenWidth` chooses the tool-bar layout (one bar from 900 pixels on, two below);
    // `settings` keeps the recent-file list.
    MainFrame(int screenWidth, QSettings* settings, QWidget* parent = nullptr);
    ~MainFrame() override;

    // Opens a new, empty layout window ("Noname1", "Noname2", ...).
    LayoutWindow* newLayout();
    // Opens a layout file; nullptr (after telling the user) when it cannot be read.
    LayoutWindow* openLayout(const QString& path);

    CTAMBRIXDoc* activeDocument() const;
    LayoutWindow* activeLayoutWindow() const;
    QMdiArea* mdiArea() const { return mdi_; }
    QAction* action(int commandId) const;
    const std::vector<QToolBar*>& toolBars() const { return toolBars_; }
    StatusPanes& statusPanes() const { return *panes_; }
    QStringList recentFiles() const;
    QMenu* languageMenu() const { return languageMenu_; }

    // Runs a command as its menu entry, accelerator or tool-bar button would.
    void runCommand(int commandId);
    // Re-evaluates every command's enabled and checked state and the language labels.
    void updateCommandStates();
    // The once-a-second update of the status bar (clock pane) and command states.
    void tick();

    // Where the notifier's message boxes come from; tests replace it with a recorder.
    void setNotifier(Notifier* notifier);
    // Starts the external graphic converter; `startProgram` is replaceable for tests.
    void runGraphicConverter();
    std::function<bool(const QString&)> startProgram;
    // How modal dialogs are run; tests fill them in instead of waiting for a user.
    DialogRunner runDialog = runDialogModally;
    // How file names are asked for (file dialogs); tests answer instead.
    FileChooser chooseOpenFile, chooseSaveFile;
    // The machine's ports and timing for the marking run (the machine's own by default; tests
    // hand in simulated controllers).
    machine::MachineLink machineLink;
    // Where the lock keys' state comes from (the keyboard LEDs; tests hand in their own).
    std::function<LockKeys()> lockKeys = [] { return readLockKeys(); };

    // Print, print preview and printer setup of the active layout's view.
    void printLayout(bool preview);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars(int screenWidth);
    QIcon toolBarIcon(int commandId) const;
    LayoutWindow* addWindow(std::shared_ptr<LayoutDocument> document);
    bool saveDocument(LayoutDocument& document, bool askForName);
    bool confirmClose(LayoutDocument& document);
    void documentChanged(LayoutDocument& document);
    void addRecentFile(const QString& path);
    void rebuildRecentMenu();
    void rebuildWindowList();  // the Window menu lists the layout windows
    void probeControllerPort(LayoutDocument& document);  // once per layout view, when first drawn
    void showAbout();
    void importExchange(LayoutDocument& document);
    void exportExchange(LayoutDocument& document);

    QMdiArea* mdi_;
    QSettings* settings_;
    std::map<int, QAction*> actions_;
    std::vector<QToolBar*> toolBars_;
    std::vector<QMenu*> documentMenus_;  // shown only while a layout window is active
    QMenu* fileMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowListActions_;
    QMenu* languageMenu_ = nullptr;
    StatusPanes* panes_;
    QTimer timer_;
    int untitledCount_ = 0;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<Notifier> notifier_;
    Notifier* activeNotifier_;
};

}  // namespace ferolin::app
