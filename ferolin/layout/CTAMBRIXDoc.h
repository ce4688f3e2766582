#pragma once
// One marking layout: the fixed object table, the layout-wide settings that the layout file
// stores, and the table operations every editing command is built from. Qt-free: the editor,
// the command-line tool and the tests all drive the same document.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ferolin/layout/ExchangePassThrough.h"
#include "ferolin/layout/LayoutObject.h"
#include "ferolin/layout/Messages.h"

namespace ferolin {

constexpr int kMaxObjects = 200;
// Records 0 to 201: record 0 is never an object, 1..200 hold objects, 201 is the one-past-the-end
// record that deleting from a full table reads.
constexpr int kObjectRecords = kMaxObjects + 2;

enum LanguageCode : std::uint8_t {
    kLanguageGerman = 0,
    kLanguageEnglish = 1,
    kLanguageNewDocument = 5,  // the value of a new document; behaves as English
};

class CTAMBRIXDoc {
public:
    CTAMBRIXDoc();

    // ---- layout-wide fields, in layout-file order (lengths in tenths of a mm) ----
    // strings
    std::string standardFont = "STANDARD.SGF";
    std::string infoText;  // "Place infotext here" in a new layout
    std::string backgroundGraphicFile;
    std::string layoutText4, layoutText5;
    // bytes
    std::uint8_t machineType = 30;  // 30 = telegram controller
    std::uint8_t layoutByte2 = 0;
    std::uint8_t homeMode = 1;       // 0 free home, 1 reference switch
    std::uint8_t operationMode = 0;  // 0 XY, 1 rotator, 2 hexagonal
    std::uint8_t xAtZero = 0, yAtZero = 0;
    std::uint8_t mirrorWriting = 0;
    std::uint8_t machineKind = 0;  // 0 to 5
    std::uint8_t showInfoText = 0;
    std::uint8_t backgroundPresent = 0;
    std::uint8_t currentObjectInForeground = 0;
    std::uint8_t layoutByte12 = 0, layoutByte13 = 0, layoutByte14 = 0, layoutByte15 = 0;
    // int32
    std::int32_t layoutInt1 = 0, layoutInt2 = 0, layoutInt3 = 1, layoutInt4 = 1;
    std::int32_t laserPower = 18000;  // mW, 0 to 25000
    std::int32_t laserPort = 3;
    std::int32_t layoutInt7 = 0, layoutInt8 = 0;
    std::int32_t startPositionActive = 0;
    std::int32_t layoutInt10 = 0;
    std::int32_t currentObject = 0;  // the object property commands act on; 0 = none
    std::int32_t layoutInt12 = 0;
    std::int32_t objectCount = 0;  // 0 to 200
    std::int32_t positioningSpeed = 65;
    std::int32_t processingSpeed = 35;
    std::int32_t responseTime = 20;  // ms
    std::int32_t layoutInt17 = 0;
    std::int32_t backgroundDirection = 0;
    std::int32_t layoutInt19 = 0;
    std::int32_t comPort = 1;  // 1 to 256
    std::int32_t layoutInt21 = 0;
    std::int32_t showSequence = 0;
    std::int32_t laserPilotPercent = 50;
    std::int32_t laserOn = 0;
    std::int32_t layoutInt25 = 0;
    // doubles
    double zoom = 1.0;
    double layoutReal2 = 1.0;
    double standardCharHeight = 30;
    double standardCharWidth = 20;
    double rotaryDiameter = 2000.0;
    double zZeroPoint = 0, zSafetyPosition = 0, millingDepthPerStep = 0, maxMillingDepth = 0;
    double viewOriginX = 0, viewOriginY = 0;
    double backgroundX = 0, backgroundY = 0;
    double backgroundSizeFactor = 100.0;
    double movementStep = 10.0;  // 10.0 = 1 mm, 1.0 = 0.1 mm
    double startX = 0, startY = 0, startZ = 0;  // millimetres
    double standardCharSpacing = 10;
    double zSafetyClearance = 0;

    // ---- part of the document, not stored in the layout file ----
    std::uint8_t showBackgroundGraphic = 1;
    std::uint8_t rotateView = 0;
    std::uint8_t language = kLanguageNewDocument;
    // Derived from the machine type and the Z device by applyMachineType (tenths of a mm); the
    // defaults are those of the telegram controller's machine, type 30.
    std::int32_t workingAreaX = 800, workingAreaY = 500;
    std::int32_t referenceX = 0, referenceY = 500;
    std::int32_t zTravel = 0;
    double plateWidth = 800, plateHeight = 500;
    // Set when the layout was saved or opened; the view's next drawing clears both.
    bool savedOnce = false;
    bool loaded = false;

    // ---- carried only by the exchange file (".pdr"), not by the layout file ----
    // They survive a save and a reopening only through the companion exchange file of a ".cvx".
    std::array<double, 5> magazinePositions{};  // millimetres, sent as "MB", "ME", "MA", "MS", "MK"
    std::int32_t dotPenFrequency = 0;           // last values of the electric dot pen dialog
    std::int32_t dotPenPower = 0;
    std::int32_t dotPenPort = 0;
    // Last values of the marking dialog.
    std::int32_t createTextFile = 0;
    std::int32_t markingHeadNotReady = 0;
    std::int32_t driveOnlyOutlines = 0;
    std::int32_t centerObjectsVertical = 0;
    std::int32_t rotateObjects = 0;
    std::int32_t separateFeed = 0;
    // Exchange-file values without a field, written back verbatim on export.
    ExchangePassThrough passThrough;

    // ---- the object table ----
    LayoutObject& object(int n) { return objects_.at(static_cast<size_t>(n)); }
    const LayoutObject& object(int n) const { return objects_.at(static_cast<size_t>(n)); }
    bool hasObjects() const { return objectCount > 0; }
    bool isFull() const { return objectCount >= kMaxObjects; }
    // The current object, or nullptr when there is none.
    LayoutObject* current();
    const LayoutObject* current() const;
    StandardCharSizes standardSizes() const {
        return {standardCharHeight, standardCharWidth, standardCharSpacing};
    }

    // ---- table operations ----
    // Each returns false (after telling the notifier) when it refused to act.
    bool appendObject();             // objectCount+1, current = last; the record is not initialised
    void dropLastObject();           // a creating dialog was cancelled
    void initObject(int n);          // the "new" values, this document's font and sizes
    void deleteObject(int n);        // n < 0: the current object
    bool duplicateObject(int n);     // copy appended, shifted 1.0 mm in X and Y
    void moveForwardInSequence(int n);
    void moveBackwardInSequence(int n);
    void deleteSelection();
    void duplicateSelection();
    void selectNext();
    void selectPrevious();
    void selectOnlyCurrent();
    void clearLayout();              // every record takes the "clear" values; no objects remain
    static int objectLineCount(const std::string& text);

    // Creates an object of `kind` as the "New" commands do (append + init + kind); nullptr when the
    // table is full. The caller opens the kind's dialog and calls dropLastObject on Cancel.
    LayoutObject* createObject(std::uint8_t kind);

    // A positioned fixed text of several lines becomes one object per line, the first line highest,
    // 5.0 mm apart. `n` is the multi-line object; x, y, z its confirmed position.
    void splitMultiLineText(int n, double x, double y, double z);

    // Applies a size factor (per cent) to object n (graphics and DataMatrix codes).
    void setSizeFactor(int n, double sizeFactorPercent);

    // The objects a group dialog changes: every object that is selected or current and not protected.
    std::vector<int> groupMembers() const;

    // The checks of the property commands (position, size, direction, character font): 5009 without
    // objects, 5021 for a protected current object. True when the command may go on.
    bool checkPropertyCommand();
    // The "Modify" check: 5009, 5021 only for full protection, 5019 for graphics, 5020 for stop points.
    bool checkModifyCommand();
    // The size command also refuses stop points (5023).
    bool checkSizeCommand();

    // ---- modification and redraw ----
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    // Called after every change of objects, so that every view of the document redraws.
    void setChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }
    // Marks the document modified and asks the views to redraw.
    void changed();
    // Asks the views to redraw after a change of the selection or the current object only: that
    // is no change of the layout, so closing does not ask to save it.
    void selectionChanged();

    void setNotifier(Notifier* notifier) { notifier_ = notifier ? notifier : &stderrNotifier(); }
    Notifier& notifier() const { return *notifier_; }

private:
    void copyForDeletion(int target, int source);  // keeps the target's first box and reservedText4
    bool refuseWhenFull();

    std::array<LayoutObject, kObjectRecords> objects_;
    std::array<LayoutObject, 2> spare_;  // swap buffers of the reordering operations
    bool modified_ = false;
    std::function<void()> changeListener_;
    Notifier* notifier_;
};

}  // namespace ferolin
