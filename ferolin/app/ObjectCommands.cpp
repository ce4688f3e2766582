#include "ferolin/app/ObjectCommands.h"

#include "ferolin/app/SettingsCommands.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/PropertyEdits.h"
#include "ferolin/layout/ViewEdits.h"
#include "ferolin/view/LayoutDialogs.h"
#include "ferolin/view/CTAMBRIXView.h"
#include "ferolin/view/PropertyDialogs.h"
#include "support/Codepage.h"
#include "support/DataDirectory.h"

namespace ferolin::app {
namespace {
QString fromCp1252(const std::string& text) { return QString::fromStdString(cp1252ToUtf8(text)); }
std::string toCp1252(const QString& text) { return utf8ToCp1252(text.toStdString()); }
}  // namespace

int runDialogModally(QDialog& dialog) { return dialog.exec(); }

bool ObjectCommands::positionCurrent() {
    view::PositionDialog dialog(doc_, currentPosition(doc_), view::CTAMBRIXView::plateSize(doc_), parent_,
                                [this] { return SettingsCommands(doc_, parent_, run_).teachIn(false); });
    if (run_(dialog) != QDialog::Accepted) return false;
    const PositionValues values = dialog.values();
    const LayoutObject* current = doc_.current();
    if (current && current->kind == kKindFixedText && CTAMBRIXDoc::objectLineCount(current->text) > 1)
        doc_.splitMultiLineText(doc_.currentObject, values.x, values.y, values.z);
    else
        applyPosition(doc_, values);
    return true;
}

void ObjectCommands::newText() {
    LayoutObject* object = doc_.createObject(kKindFixedText);
    if (!object) return;
    view::FixedTextDialog dialog({}, parent_);
    if (run_(dialog) != QDialog::Accepted) {
        doc_.dropLastObject();
        return;
    }
    object->text = toCp1252(dialog.text());
    doc_.changed();
    if (!positionCurrent() && CTAMBRIXDoc::objectLineCount(object->text) > 1) {
        // Several lines are always marked as one object per line, wherever they stand.
        doc_.splitMultiLineText(doc_.currentObject, object->x, object->y, object->z);
    }
}

void ObjectCommands::setCriticalPath() {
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
    stop.charHeight = 50;
    stop.extentWidth = 50;
    stop.x = stop.centreX = v.x;
    stop.y = stop.centreY = v.y;
    stop.z = v.z;
    stop.millingDepth = v.millingDepth;
    doc_.changed();
}

void ObjectCommands::newVariable() {
    LayoutObject* object = doc_.createObject(kKindCounter);
    if (!object) return;
    view::VariablesDialog dialog(*object, true, doc_.notifier(), run_, dataDirectory(), parent_);
    if (run_(dialog) != QDialog::Accepted) {
        doc_.dropLastObject();
        return;
    }
    dialog.apply(*object);
    doc_.changed();
    positionCurrent();
}

void ObjectCommands::newTextLine() {
    LayoutObject* object = doc_.createObject(kKindTextFileLine);
    if (!object) return;
    view::TextLineDialog dialog(*object, parent_);
    if (run_(dialog) != QDialog::Accepted) {
        doc_.dropLastObject();
        return;
    }
    dialog.apply(*object);
    doc_.changed();
    positionCurrent();
}

bool ObjectCommands::modify() {
    if (!doc_.checkModifyCommand()) return true;
    LayoutObject* current = doc_.current();
    switch (current->kind) {
        case kKindFixedText:
        case kKindImportedText: break;
        case kKindTextFileLine:
        case kKindContinuousText: {
            view::TextLineDialog dialog(*current, parent_);
            if (run_(dialog) == QDialog::Accepted) {
                dialog.apply(*current);
                doc_.changed();
            }
            return true;
        }
        case kKindDataMatrix:
        case kKindBarcode: return false;
        default: {
            if (current->kind < kKindDateTime || current->kind > kKindShift) return false;
            view::VariablesDialog dialog(*current, false, doc_.notifier(), run_, dataDirectory(), parent_);
            if (run_(dialog) == QDialog::Accepted) {
                dialog.apply(*current);
                doc_.changed();
            }
            return true;
        }
    }
    view::FixedTextDialog dialog(fromCp1252(current->text), parent_);
    if (run_(dialog) != QDialog::Accepted) return true;
    const std::string text = toCp1252(dialog.text());
    current->text = text;
    current->kind = kKindFixedText;
    // Several selected fixed texts are edited together.
    for (int n = 1; n <= doc_.objectCount; ++n) {
        LayoutObject& o = doc_.object(n);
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
    if (!doc_.hasObjects()) {
        doc_.notifier().message(kMsgNoObjects);
        return;
    }
    const LayoutObject* current = doc_.current();
    view::ProtectDialog dialog(current ? current->protection : std::uint8_t{kUnprotected}, parent_);
    if (run_(dialog) == QDialog::Accepted) setProtection(doc_, dialog.protection());
}

void ObjectCommands::characterFont(const FileChooser& choose) {
    if (!doc_.checkPropertyCommand()) return;
    LayoutObject* current = doc_.current();
    if (!current || !takesCharacterFont(*current)) return;
    const QString path = choose("Determine character font", fromCp1252(current->fontFile), "Font(*.sgf)");
    if (path.isEmpty()) return;
    current->fontFile = toCp1252(path);
    doc_.changed();
}

void ObjectCommands::layoutInfoText() {
    view::InfoTextDialog dialog(doc_, parent_);
    if (run_(dialog) == QDialog::Accepted) dialog.apply(doc_);
}

}  // namespace ferolin::app
