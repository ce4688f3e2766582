#pragma once
// TELMO's window (form 101): the files to send (list 1000), the controller's files (list 1001),
// the port and file-type lists, the destination folder and the three buttons. Transfers run on a
// worker thread; the window shows their progress and can stop them.
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <vector>

#include "telmo/core/FileEntry.h"
#include "telmo/core/FrameExchange.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;

namespace telmo::app {

class TelmoWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TelmoWindow(bool debugCopies = false, QWidget* parent = nullptr);
    ~TelmoWindow() override;

    // Adds files to list 1000 (asking for a shorter name where needed); false when cancelled.
    bool addFiles(const QStringList& paths);
    int port() const;                  // 1..8
    const FileType& fileType() const;  // of list 1006
    // Fills list 1001 (tests and screenshots; the button reads it from the controller).
    void showControllerFiles(const std::vector<ControllerFileEntry>& entries);
    // Reads the controller's directory and waits for it (screenshots).
    void readDirectoryNow();
    bool busy() const { return worker_ != nullptr; }
    // How the window tells the user a result: a message box with the caption (error icon for
    // "Fehler"); tests record instead.
    std::function<void(const QString& caption, const QString& text)> notify;
    const std::vector<FileEntry>& entries() const { return entries_; }

    // The three buttons: send every file of list 1000, fetch the selected files of list 1001 into
    // the destination folder, read the controller's directory into list 1001.
    void sendAll();
    void fetchSelected();
    void readDirectoryFromController();
    void setDestination(const QString& dir);
    void cancel() { cancel_ = true; }  // the "Abbrechen" button
    void selectControllerFiles(const QStringList& names);

private:
    void chooseFiles();
    void removeSelected();
    void removeAll();
    void chooseDestination();
    void rebuildSendList();
    // Runs `work` on the worker thread; `finished` runs on the window's thread afterwards.
    void runTransfer(std::function<void(const TransferSettings&)> work, std::function<void()> finished);
    void setProgress(std::uint64_t done, std::uint64_t total);
    void setBusy(bool busy);

    std::vector<FileEntry> entries_;
    std::vector<ControllerFileEntry> controllerEntries_;
    QTreeWidget* sendList_;
    QTreeWidget* controllerList_;
    QComboBox* portList_;
    QComboBox* typeList_;
    QLineEdit* destination_;
    QPushButton* sendButton_;
    QPushButton* fetchButton_;
    QPushButton* directoryButton_;
    QPushButton* cancelButton_;
    QProgressBar* progress_;
    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_ = false;
    bool debugCopies_;
};

}  // namespace telmo::app
