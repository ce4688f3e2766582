#include "ferolin/layout/ViewEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ferolin/layout/VariableText.h"

namespace ferolin {

LayoutPoint screenToLayout(const CTAMBRIXDoc& doc, double px, double py, int scrollX, int scrollY) {
    const double zoom = doc.zoom;
    // Pixel distances are whole pixels before they are scaled back to layout units.
    const double dx = std::round(px + scrollX - kViewMarginPixels);
    const double dy = std::round(doc.plateHeight * zoom + kViewMarginPixels - py - scrollY);
    return {dx / zoom + doc.viewOriginX, dy / zoom + doc.viewOriginY};
}

LayoutPoint layoutToScreen(const CTAMBRIXDoc& doc, double x, double y, int scrollX, int scrollY) {
    const double zoom = doc.zoom;
    return {(x - doc.viewOriginX) * zoom + kViewMarginPixels - scrollX,
            doc.plateHeight * zoom + kViewMarginPixels - (y - doc.viewOriginY) * zoom - scrollY};
}

// Rounded to the tenth so that repeated steps do not drift (39.95 + 0.1 is 40.0, not 40.05).
static double tenth(double zoom) { return std::round(zoom * 1000.0) / 1000.0; }
double zoomedIn(double zoom) { return std::min(kZoomMax, tenth(zoom + kZoomStep)); }
double zoomedOut(double zoom) { return std::max(kZoomMin, tenth(zoom - kZoomStep)); }

static bool contains(const ScreenBox& b, int px, int py) {
    return px >= b.left && px <= b.right && py >= b.top && py <= b.bottom;
}

int hitTest(const CTAMBRIXDoc& doc, int px, int py) {
    for (int n = 1; n <= doc.objectCount; ++n)
        if (contains(doc.object(n).screenBoxes[0], px, py)) return n;
    return 0;
}

void selectInBand(CTAMBRIXDoc& doc, const ScreenBox& band) {
    const ScreenBox b{std::min(band.left, band.right), std::min(band.top, band.bottom),
                      std::max(band.left, band.right), std::max(band.top, band.bottom)};
    for (int n = 1; n <= doc.objectCount; ++n) {
        LayoutObject& o = doc.object(n);
        const ScreenBox& box = o.screenBoxes[0];
        o.selected = contains(b, box.left, box.top) && contains(b, box.right, box.bottom) ? 1 : 0;
    }
    doc.selectionChanged();
}

bool dragObject(CTAMBRIXDoc& doc, int n, double dx, double dy) {
    if (n < 1 || n > doc.objectCount) return false;
    LayoutObject& o = doc.object(n);
    if (o.protection != kUnprotected || (dx == 0 && dy == 0)) return false;
    if (o.direction == kDirectionCircular) {
        o.x = o.centreX = std::max(0.0, o.centreX + dx);
        o.y = o.centreY = std::max(0.0, o.centreY + dy);
    } else {
        const bool keepsCentre = o.centred != 0;
        o.x = std::max(0.0, o.x + dx);
        o.y = o.centreY = std::max(0.0, o.y + dy);
        o.centreX = keepsCentre ? std::max(0.0, o.centreX + dx) : o.x;
    }
    doc.changed();
    return true;
}

bool moveSelectionByKey(CTAMBRIXDoc& doc, ArrowKey key) {
    const double step = doc.movementStep;
    // The stops are those before the key: every object of the group takes this step.
    const bool xBlocked = doc.xAtZero != 0, yBlocked = doc.yAtZero != 0;
    bool moved = false;
    for (int n = 1; n <= doc.objectCount; ++n) {
        LayoutObject& o = doc.object(n);
        if (o.selected != 1 || o.protection != kUnprotected) continue;
        switch (key) {
            case ArrowKey::Right:
                o.x += step;
                o.centreX += step;
                doc.xAtZero = 0;
                moved = true;
                break;
            case ArrowKey::Up:
                o.y += step;
                o.centreY += step;
                doc.yAtZero = 0;
                moved = true;
                break;
            case ArrowKey::Left:
            case ArrowKey::Down: {
                const bool horizontal = key == ArrowKey::Left;
                std::uint8_t& atZero = horizontal ? doc.xAtZero : doc.yAtZero;
                if (horizontal ? xBlocked : yBlocked) break;
                double& pos = horizontal ? o.x : o.y;
                double& centre = horizontal ? o.centreX : o.centreY;
                if (pos > 0) {
                    pos -= step;
                    centre -= step;
                    moved = true;
                }
                if (pos <= 0) {
                    pos = centre = 0;
                    atZero = 1;
                }
                break;
            }
        }
    }
    if (moved) doc.changed();
    return moved;
}

namespace {
template <typename Place>
void alignMembers(CTAMBRIXDoc& doc, Place place) {
    std::vector<int> members;
    for (int n = 1; n <= doc.objectCount; ++n) {
        const LayoutObject& o = doc.object(n);
        if (o.selected == 1 && o.protection == kUnprotected) members.push_back(n);
    }
    if (members.empty()) return;
    double left = 1000000.0, right = 0.0;
    for (int n : members) {
        const LayoutObject& o = doc.object(n);
        left = std::min(left, o.x);
        right = std::max(right, o.x + o.extentWidth);
    }
    for (int n : members) {
        LayoutObject& o = doc.object(n);
        o.x = o.centreX = place(left, right, static_cast<double>(o.extentWidth));
    }
    doc.changed();
}
}  // namespace

void alignLeft(CTAMBRIXDoc& doc) {
    alignMembers(doc, [](double left, double, double) { return left; });
}
void alignRight(CTAMBRIXDoc& doc) {
    alignMembers(doc, [](double, double right, double width) { return right - width; });
}
void alignCentre(CTAMBRIXDoc& doc) {
    alignMembers(doc, [](double left, double right, double width) {
        return left + (right - left) * 0.5 - width * 0.5;
    });
}

void setProtection(CTAMBRIXDoc& doc, std::uint8_t protection) {
    for (int n = 1; n <= doc.objectCount; ++n) {
        LayoutObject& o = doc.object(n);
        if (o.selected == 1 || n == doc.currentObject) o.protection = protection;
    }
    doc.changed();
}

bool useAsBackgroundGraphic(CTAMBRIXDoc& doc) {
    const LayoutObject* o = doc.current();
    if (!o || o->protection != kUnprotected || (o->kind != kKindGraphic && o->kind != 102)) return false;
    doc.backgroundGraphicFile = o->graphicFile;
    doc.backgroundX = o->x;
    doc.backgroundY = o->y;
    doc.backgroundDirection = o->direction;
    doc.backgroundSizeFactor = o->sizeFactor;
    doc.backgroundPresent = 1;
    doc.showBackgroundGraphic = 1;
    // Only the graphic goes: other selected objects are not part of this command.
    doc.deleteObject(doc.currentObject);
    doc.changed();
    return true;
}

bool takesCharacterFont(const LayoutObject& object) {
    return isTextLike(object.kind);
}

void useTestFile(CTAMBRIXDoc& doc, const std::string& path) {
    for (int n = 1; n <= doc.objectCount; ++n) {
        LayoutObject& o = doc.object(n);
        if (o.kind != kKindTextFileLine && o.kind != kKindContinuousText) continue;
        o.sourceFile = path;
        o.text.clear();
        if (o.kind == kKindTextFileLine) readFixedLine(o);
    }
    doc.changed();
}

std::string statusText(const CTAMBRIXDoc& doc) {
    std::string text;
    char buffer[64];
    if (const LayoutObject* o = doc.current()) {
        std::snprintf(buffer, sizeof buffer, "X = %.1f   Y = %.1f   ", o->x * 0.1, o->y * 0.1);
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.1f ", doc.movementStep * 0.1);
    text += messageText(kMsgMovementBy) + buffer + messageText(kMsgMillimetres) + "   ";
    const int mode = doc.operationMode == 1 ? kMsgRotator : doc.operationMode == 2 ? kMsgHexagonalActive : kMsgXYMode;
    text += messageText(mode) + "   ";
    text += messageText(doc.homeMode == 1 ? kMsgReferenceSwitch : kMsgFreeHome);
    return text;
}

bool isResetPassword(const std::string& entry) { return entry == "2946"; }

}  // namespace ferolin
