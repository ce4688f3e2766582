#pragma once
// The commands that create objects and open their property dialogs: "&Text", "Modify",
// "Positioning", "Determine size", "Determine direction", "Set critical path".
#include <QDialog>
#include <cstdint>
#include <functional>

namespace ferolin {
class CTAMBRIXDoc;
struct LayoutObject;
}

namespace ferolin::app {

// Runs a modal dialog and returns its result; tests replace it to fill in and confirm dialogs.
using DialogRunner = std::function<int(QDialog&)>;
// Asks for a file name (open or save); tests answer instead of a file dialog. Empty: cancelled.
using FileChooser = std::function<QString(const QString& caption, const QString& name, const QString& filter)>;
int runDialogModally(QDialog& dialog);

class ObjectCommands {
public:
    ObjectCommands(CTAMBRIXDoc& doc, QWidget* parent, DialogRunner runner)
        : doc_(doc), parent_(parent), run_(std::move(runner)) {}

    void newText();
    void newVariable();
    void newTextLine();
    void setCriticalPath();
    // "DataMatrixCode", "Bar code": a new code through its dialog, then the positioning dialog.
    void newDataMatrix();
    void newBarcode();
    // "DataMatrix Options": the layout's options of every DataMatrix code.
    void dataMatrixOptions();
    // Edits the current object by its kind. Returns false when the kind has no dialog.
    bool modify();
    void positioning();
    void determineSize();
    void determineDirection();
    void protect();
    void characterFont(const FileChooser& choose);
    void layoutInfoText();

private:
    // The positioning dialog for the current object; false when it was cancelled.
    bool positionCurrent();
    // A new object of `kind` through the dialog `makeDialog(object)` builds, then positioned.
    template <typename MakeDialog>
    void createThroughDialog(std::uint8_t kind, MakeDialog makeDialog);
    // "Modify" through a dialog that writes back with apply(object) on OK.
    template <typename Dialog>
    void editThroughDialog(Dialog& dialog, LayoutObject& object);

    CTAMBRIXDoc& doc_;
    QWidget* parent_;
    DialogRunner run_;
};

}  // namespace ferolin::app
