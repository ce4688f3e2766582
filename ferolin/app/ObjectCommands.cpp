/*
 * Runs the object commands of a layout document: each command opens a modal dialog through run_,
 * writes the accepted values into the document, usually into its current object, and then calls
 * changed() where it does so itself. Create commands add an object first and drop it again when
 * their dialog is cancelled; the kind's own dialog comes before positionCurrent. Most edit
 * commands first ask the document's check methods whether they apply. Because every dialog goes
 * through run_, tests can answer them instead of waiting for a user.
 */
#include "ferolin/app/ObjectCommands.h"

#include <memory>

#include "ferolin/app/SettingsCommands.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/PropertyEdits.h"
#include "ferolin/layout/ViewEdits.h"
#include "ferolin/view/LayoutDialogs.h"
#include "ferolin/view/CTAMBRIXView.h"
#include "ferolin/view/PropertyDialogs.h"
#include "ferolin/view/SymbolDialogs.h"
#include "ferolin/view/DialogParts.h"
#include "support/Codepage.h"
#include "support/DataDirectory.h"

namespace ferolin::app {
using view::fromCp1252;
using view::toCp1252;

// The default DialogRunner returns exec()'s result, so callers compare it with QDialog::Accepted.
int runDialogModally(QDialog& dialog) { return dialog.exec(); }

// Returns false only when the position dialog is cancelled. The dialog's extra button runs a
// teach-in through SettingsCommands, which shares this document, parent and runner.
bool ObjectCommands::positionCurrent() {
    view::PositionDialog dialog(doc_, currentPosition(doc_), view::CTAMBRIXView::plateSize(doc_), parent_,
                                [this] { return SettingsCommands(doc_, parent_, run_).teachIn(false); });
    if (run_(dialog) != QDialog::Accepted) return false;
    const PositionValues values = dialog.values();
    const LayoutObject* current = doc_.current();
    // A fixed text with more than one line is not moved as a whole. Instead it is split into one
    // object per line, starting at the chosen x, y and z.
    if (current && current->kind == kKindFixedText && CTAMBRIXDoc::objectLineCount(current->text) > 1)
        doc_.splitMultiLineText(doc_.currentObject, values.x, values.y, values.z);
    else
        applyPosition(doc_, values);
    return true;
}

void ObjectCommands::newText() {
    LayoutObject* object = doc_.createObject(kKindFixedText);
    // createObject can refuse, and then there is nothing to undo.
    if (!object) return;
    view::FixedTextDialog dialog({}, parent_);
    if (run_(dialog) != QDialog::Accepted) {
        // The new object is the last one, so dropping the last object removes exactly it.
        doc_.dropLastObject();
        return;
    }
    object->text = toCp1252(dialog.text());
    // The text counts as a change even if the following positioning is cancelled.
    doc_.changed();
    if (!positionCurrent() && CTAMBRIXDoc::objectLineCount(object->text) > 1) {
        // Several lines are always marked as one object per line, wherever they stand.
        doc_.splitMultiLineText(doc_.currentObject, object->x, object->y, object->z);
    }
}

void ObjectCommands::setCriticalPath() {
    // Objects are numbered from 1, so after a successful append the new object's index equals
    // objectCount.
    if (!doc_.appendObject()) return;
    doc_.initObject(doc_.objectCount);
    view::PositionDialog dialog(doc_, {}, view::CTAMBRIXView::plateSize(doc_), parent_);
    if (run_(dialog) != QDialog::Accepted) {
        doc_.dropLastObject();
        return;
    }
    const PositionValues v = dialog.values();
    LayoutObject& stop = doc_.object(doc_.objectCount);
    stop.kind = kKindStopPoint;
    // A stop point gets a fixed 50 by 50 extent. Its centre equals its position.
    stop.charHeight = 50;
    stop.extentWidth = 50;
    stop.x = stop.centreX = v.x;
    stop.y = stop.centreY = v.y;
    stop.z = v.z;
    stop.millingDepth = v.millingDepth;
    doc_.changed();
}

// Creating an object: its kind's dialog, then the positioning dialog; Cancel removes it again.
template <typename MakeDialog>
void ObjectCommands::createThroughDialog(std::uint8_t kind, MakeDialog makeDialog) {
    LayoutObject* object = doc_.createObject(kind);
    if (!object) return;
    const auto dialog = makeDialog(*object);
    if (run_(*dialog) != QDialog::Accepted) {
        doc_.dropLastObject();
        return;
    }
    // Values reach the object only after Accepted. positionCurrent's result is ignored, so
    // cancelling the positioning keeps the object.
    dialog->apply(*object);
    doc_.changed();
    positionCurrent();
}

void ObjectCommands::newDataMatrix() {
    createThroughDialog(kKindDataMatrix, [&](LayoutObject& o) { return std::make_unique<view::DataMatrixDialog>(o, parent_); });
}

void ObjectCommands::newBarcode() {
    createThroughDialog(kKindBarcode, [&](LayoutObject& o) {
        return std::make_unique<view::BarcodeDialog>(o, doc_.notifier(), parent_);
    });
}

void ObjectCommands::dataMatrixOptions() {
    // The options are read from and written back to the whole document, not to one object.
    view::DataMatrixOptionsDialog dialog(ferolin::dataMatrixOptions(doc_), parent_);
    if (run_(dialog) != QDialog::Accepted) return;
    setDataMatrixOptions(doc_, dialog.options());
    doc_.changed();
}

void ObjectCommands::newVariable() {
    createThroughDialog(kKindCounter, [&](LayoutObject& o) {
        return std::make_unique<view::VariablesDialog>(o, true, doc_.notifier(), run_, dataDirectory(), parent_);
    });
}

void ObjectCommands::newTextLine() {
    createThroughDialog(kKindTextFileLine, [&](LayoutObject& o) { return std::make_unique<view::TextLineDialog>(o, parent_); });
}

// Shared by modify's edit cases; Cancel leaves the object and the document untouched.
template <typename Dialog>
void ObjectCommands::editThroughDialog(Dialog& dialog, LayoutObject& object) {
    if (run_(dialog) != QDialog::Accepted) return;
    dialog.apply(object);
    doc_.changed();
}

bool ObjectCommands::modify() {
    // Returns true when the check fails, so that case counts as handled.
    if (!doc_.checkModifyCommand()) return true;
    LayoutObject* current = doc_.current();
    // Fixed and imported texts break out of the switch to the text dialog below. All other kinds
    // return inside it.
    switch (current->kind) {
        case kKindFixedText:
        case kKindImportedText: break;
        case kKindTextFileLine:
        case kKindContinuousText: {
            view::TextLineDialog dialog(*current, parent_);
            editThroughDialog(dialog, *current);
            return true;
        }
        case kKindDataMatrix: {
            view::DataMatrixDialog dialog(*current, parent_);
            editThroughDialog(dialog, *current);
            return true;
        }
        case kKindBarcode: {
            view::BarcodeDialog dialog(*current, doc_.notifier(), parent_);
            editThroughDialog(dialog, *current);
            return true;
        }
        default: {
            // Returns false for kinds outside the handled cases and outside the kDateTime to
            // kShift range.
            if (current->kind < kKindDateTime || current->kind > kKindShift) return false;
            view::VariablesDialog dialog(*current, false, doc_.notifier(), run_, dataDirectory(), parent_);
            editThroughDialog(dialog, *current);
            return true;
        }
    }
    view::FixedTextDialog dialog(fromCp1252(current->text), parent_);
    if (run_(dialog) != QDialog::Accepted) return true;
    const std::string text = toCp1252(dialog.text());
    current->text = text;
    // Accepting turns an imported text into a fixed text.
    current->kind = kKindFixedText;
    // Several selected fixed texts are edited together.
    for (int n = 1; n <= doc_.objectCount; ++n) {
        LayoutObject& o = doc_.object(n);
        // The current object was already set regardless of its protection. Other fully protected
        // texts are skipped.
        if (o.selected && o.kind == kKindFixedText && o.protection != kFullyProtected) o.text = text;
    }
    doc_.changed();
    return true;
}

void ObjectCommands::positioning() {
    if (doc_.checkPropertyCommand()) positionCurrent();
}

void ObjectCommands::determineSize() {
    if (!doc_.checkSizeCommand()) return;
    const LayoutObject* current = doc_.current();
    // Data matrices and graphics scale by a percentage, while text-like kinds take character
    // height, width and spacing. Any other kind gets no dialog.
    if (current->kind == kKindDataMatrix || current->kind == kKindGraphic) {
        view::SizeFactorDialog dialog(current->sizeFactor, parent_);
        if (run_(dialog) == QDialog::Accepted) applySizeFactorToCurrent(doc_, dialog.percent());
    } else if (isTextLike(current->kind)) {
        view::CharacterSizeDialog dialog(doc_, {current->charHeight, current->charWidth, current->charSpacing},
                                         parent_);
        if (run_(dialog) == QDialog::Accepted) applyCharacterSize(doc_, dialog.values());
    }
}

void ObjectCommands::determineDirection() {
    if (!doc_.checkPropertyCommand()) return;
    view::DirectionDialog dialog(doc_, currentDirection(doc_), parent_);
    if (run_(dialog) == QDialog::Accepted) applyDirection(doc_, dialog.values());
}

}  // namespace ferolin::app

namespace ferolin::app {

void ObjectCommands::protect() {
    // Works only on a non-empty layout.
    if (!doc_.hasObjects()) {
        doc_.notifier().message(kMsgNoObjects);
        return;
    }
    const LayoutObject* current = doc_.current();
    // When there is no current object, the dialog starts at unprotected.
    view::ProtectDialog dialog(current ? current->protection : std::uint8_t{kUnprotected}, parent_);
    if (run_(dialog) == QDialog::Accepted) setProtection(doc_, dialog.protection());
}

void ObjectCommands::characterFont(const FileChooser& choose) {
    if (!doc_.checkPropertyCommand()) return;
    LayoutObject* current = doc_.current();
    if (!current || !takesCharacterFont(*current)) return;
    const QString path = choose("Determine character font", fromCp1252(current->fontFile), "Font(*.sgf)");
    // An empty path means the file chooser was cancelled. The stored font name is kept in code
    // page 1252.
    if (path.isEmpty()) return;
    current->fontFile = toCp1252(path);
    doc_.changed();
}

void ObjectCommands::layoutInfoText() {
    view::InfoTextDialog dialog(doc_, parent_);
    // The dialog's apply writes the accepted info text into the document itself.
    if (run_(dialog) == QDialog::Accepted) dialog.apply(doc_);
}

}  // namespace ferolin::app
