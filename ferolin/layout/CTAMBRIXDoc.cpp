#include "ferolin/layout/CTAMBRIXDoc.h"

#include <algorithm>

namespace ferolin {

CTAMBRIXDoc::CTAMBRIXDoc() : notifier_(&stderrNotifier()) {
    infoText = messageText(kMsgPlaceInfoText);
    objects_.fill(clearedLayoutObject(standardSizes()));
}

LayoutObject* CTAMBRIXDoc::current() {
    if (currentObject < 1 || currentObject > objectCount) return nullptr;
    return &object(currentObject);
}

const LayoutObject* CTAMBRIXDoc::current() const {
    if (currentObject < 1 || currentObject > objectCount) return nullptr;
    return &object(currentObject);
}

void CTAMBRIXDoc::changed() {
    modified_ = true;
    if (changeListener_) changeListener_();
}

void CTAMBRIXDoc::selectionChanged() {
    if (changeListener_) changeListener_();
}

bool CTAMBRIXDoc::refuseWhenFull() {
    if (!isFull()) return false;
    notifier_->message(kMsgLayoutFull, {}, MessageIcon::Warning);
    return true;
}

bool CTAMBRIXDoc::appendObject() {
    if (refuseWhenFull()) return false;
    objectCount += 1;
    currentObject = objectCount;
    return true;
}

void CTAMBRIXDoc::dropLastObject() {
    if (objectCount == 0) return;
    objectCount -= 1;
    currentObject = objectCount;
    changed();
}

void CTAMBRIXDoc::initObject(int n) {
    object(n) = newLayoutObject(n, standardFont, standardSizes());
}

LayoutObject* CTAMBRIXDoc::createObject(std::uint8_t kind) {
    if (!appendObject()) return nullptr;
    initObject(objectCount);
    object(objectCount).kind = kind;
    changed();
    return &object(objectCount);
}

void CTAMBRIXDoc::copyForDeletion(int target, int source) {
    LayoutObject& to = object(target);
    ScreenBox keptBox = to.screenBoxes[0];
    std::string keptText = std::move(to.reservedText4);
    to = object(source);
    to.screenBoxes[0] = keptBox;
    to.reservedText4 = std::move(keptText);
}

void CTAMBRIXDoc::deleteObject(int n) {
    if (n < 0) n = currentObject;
    if (n < 1 || n > objectCount) return;
    for (int i = n; i < objectCount; ++i) copyForDeletion(i, i + 1);
    objectCount -= 1;
    currentObject = objectCount;
    changed();
}

bool CTAMBRIXDoc::duplicateObject(int n) {
    if (n < 1 || n > objectCount) return false;
    if (refuseWhenFull()) return false;
    objectCount += 1;
    LayoutObject& copy = object(objectCount);
    copy = object(n);
    copy.x += 10;
    copy.y += 10;
    copy.centreX += 10;
    copy.centreY += 10;
    currentObject = objectCount;
    changed();
    return true;
}

void CTAMBRIXDoc::moveForwardInSequence(int n) {
    if (n <= 1 || n > objectCount) return;
    spare_[0] = object(n);
    object(n) = object(n - 1);
    object(n - 1) = spare_[0];
    currentObject = n - 1;
    changed();
}

void CTAMBRIXDoc::moveBackwardInSequence(int n) {
    if (n < 1 || n >= objectCount) return;
    spare_[0] = object(n);
    object(n) = object(n + 1);
    object(n + 1) = spare_[0];
    currentObject = n + 1;
    changed();
}

void CTAMBRIXDoc::deleteSelection() {
    if (objectCount == 0) {
        notifier_->message(kMsgNoObjects);
        return;
    }
    if (const LayoutObject* cur = current(); cur && cur->protection != kUnprotected) {
        notifier_->message(kMsgObjectProtected);
        return;
    }
    // Deleting shifts the records after the deleted one, so the scan starts again from object 1.
    for (bool deleted = true; deleted;) {
        deleted = false;
        for (int i = 1; i <= objectCount; ++i) {
            if (object(i).selected == 1 && object(i).protection == kUnprotected) {
                deleteObject(i);
                deleted = true;
                break;
            }
        }
    }
    if (LayoutObject* cur = current()) cur->selected = 1;
    changed();
}

void CTAMBRIXDoc::duplicateSelection() {
    if (objectCount == 0) return;
    const int existing = objectCount;
    const int currentBefore = currentObject;
    const int firstCopy = existing + 1;
    for (int i = 1; i <= existing; ++i) {
        if (object(i).selected == 1 || i == currentBefore) {
            if (!duplicateObject(i)) break;  // table full: told once, the rest is not copied
        }
    }
    selectOnlyCurrent();
    for (int i = firstCopy; i <= objectCount; ++i) object(i).selected = 1;
    changed();
}

void CTAMBRIXDoc::selectOnlyCurrent() {
    for (int i = 0; i < kObjectRecords; ++i) object(i).selected = 0;
    if (LayoutObject* cur = current()) cur->selected = 1;
}

void CTAMBRIXDoc::selectNext() {
    if (objectCount == 0) return;
    currentObject = currentObject >= objectCount || currentObject < 1 ? 1 : currentObject + 1;
    selectOnlyCurrent();
    selectionChanged();
}

void CTAMBRIXDoc::selectPrevious() {
    if (objectCount == 0) return;
    currentObject = currentObject <= 1 || currentObject > objectCount ? objectCount : currentObject - 1;
    selectOnlyCurrent();
    selectionChanged();
}

void CTAMBRIXDoc::clearLayout() {
    objects_.fill(clearedLayoutObject(standardSizes()));
    objectCount = 0;
    currentObject = 0;
    changed();
}

int CTAMBRIXDoc::objectLineCount(const std::string& text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void CTAMBRIXDoc::splitMultiLineText(int n, double x, double y, double z) {
    if (n < 1 || n > objectCount) return;
    const std::string text = object(n).text;
    const int lines = objectLineCount(text);
    deleteObject(n);

    double offset = (lines - 1) * 50.0;  // 5.0 mm between lines, the first line highest
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        std::erase(piece, '\r');
        start = end + 1;
        if (piece.empty()) continue;
        if (!appendObject()) break;
        initObject(objectCount);
        LayoutObject& line = object(objectCount);
        line.text = std::move(piece);
        line.kind = kKindFixedText;
        line.x = x;
        line.z = z;
        line.y = y + offset;
        line.centreX = line.x;
        line.centreY = line.y;
        offset -= 50.0;
    }
    changed();
}

void CTAMBRIXDoc::setSizeFactor(int n, double sizeFactorPercent) {
    if (n < 1 || n > objectCount) return;
    applySizeFactor(object(n), sizeFactorPercent);
    changed();
}

std::vector<int> CTAMBRIXDoc::groupMembers() const {
    std::vector<int> members;
    for (int i = 1; i <= objectCount; ++i) {
        const LayoutObject& o = object(i);
        if ((o.selected == 1 || i == currentObject) && o.protection == kUnprotected) members.push_back(i);
    }
    return members;
}

bool CTAMBRIXDoc::checkPropertyCommand() {
    if (objectCount == 0) {
        notifier_->message(kMsgNoObjects);
        return false;
    }
    if (const LayoutObject* cur = current(); cur && cur->protection != kUnprotected) {
        notifier_->message(kMsgObjectProtected);
        return false;
    }
    return true;
}

bool CTAMBRIXDoc::checkModifyCommand() {
    if (objectCount == 0) {
        notifier_->message(kMsgNoObjects);
        return false;
    }
    const LayoutObject* cur = current();
    if (!cur) return false;
    if (cur->protection == kFullyProtected) {
        notifier_->message(kMsgObjectProtected);
        return false;
    }
    if (cur->kind == kKindGraphic) {
        notifier_->message(kMsgCannotEditGraphic);
        return false;
    }
    if (cur->kind == kKindStopPoint) {
        notifier_->message(kMsgCannotEditStopPoint);
        return false;
    }
    return true;
}

bool CTAMBRIXDoc::checkSizeCommand() {
    if (!checkPropertyCommand()) return false;
    if (current() && current()->kind == kKindStopPoint) {
        notifier_->message(kMsgNoSizeForStopPoint);
        return false;
    }
    return true;
}

}  // namespace ferolin
