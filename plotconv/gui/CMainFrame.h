#pragma once
// plotconv's frame: the menus, the form view of the one document, and the commands "&Neu",
// "Ö&ffnen...", "S&peichern", "&Beenden", "&Optimieren", the stroke-font generator and the about
// box.
#include <QMainWindow>

namespace plotconv::gui {

class CDXFDoc;
class CDXFView;

// Command ids of the menus, as the program has always numbered them.
enum CommandId : int {
    kIdFileNew = 57600,
    kIdFileOpen = 57601,
    kIdFileSave = 57603,
    kIdAbout = 32775,
    kIdOptimise = 32777,
    kIdFontGenerator = 32779,
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();

    // Opens a plot file, or converts a drawing through dialog 148; with `unattended` the dialog
    // is not shown and the conversion runs with its current settings.
    bool openFile(const QString& path, bool unattended = false);
    CDXFDoc& document() { return *doc_; }

private:
    void fileNew();
    void fileOpen();
    void fileSave();
    void optimise();
    void generateFont();
    void about();
    void message(const QString& text);

    CDXFDoc* doc_;
    CDXFView* view_;
};

}  // namespace plotconv::gui
