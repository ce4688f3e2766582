#pragma once
// FerolinPro's numbered texts and the notifier through which the core reports them. The GUI shows
// a message box with caption 5001 "Corvanex", the command line writes to stderr, tests record.
#include <string>
#include <vector>

namespace ferolin {

enum MessageId : int {
    kMsgCaption = 5001,               // "Corvanex"
    kMsgSystemNotReady = 5002,
    kMsgAttention = 5003,
    kMsgActivateHomeSwitch = 5007,
    kMsgChooseCircularFirst = 5008,
    kMsgNoObjects = 5009,
    kMsgHandlingAborted = 5010,
    kMsgCounterAtEnd = 5011,
    kMsgCannotOpenFont = 5016,
    kMsgNoAccessToPlotFile = 5018,
    kMsgCannotEditGraphic = 5019,
    kMsgCannotEditStopPoint = 5020,
    kMsgObjectProtected = 5021,
    kMsgNoSizeForStopPoint = 5023,
    kMsgPasswordNotValid = 5024,
    kMsgTextFileCannotOpen = 5025,
    kMsgChooseStandardFont = 5026,
    kMsgXYMode = 5033,
    kMsgRotator = 5034,
    kMsgFreeHome = 5035,
    kMsgReferenceSwitch = 5036,
    kMsgPlaceInfoText = 5039,
    kMsgMovementBy = 5043,
    kMsgMillimetres = 5044,
    kMsgWrongDataFormat = 5045,
    kMsgHexagonalActive = 5046,
    kMsgLaserError = 5048,
    kMsgLaserReady = 5049,
    kMsgBarcodeCharactersNotAllowed = 5054,
    // Texts of our own, for failures the original program had no message for.
    kMsgLayoutFull = 5900,
    kMsgInvalidPlotFormat = 5901,  // the graphic writer's refusal of a faulty plot file
    kMsgUnknownBarcodeType = 5902,  // a bar code object names a type the program does not know
    kMsgPlotValueOutOfRange = 5903,  // a piece whose plot file holds a value no machine can take
    kMsgLayoutNotFound = 5904,      // the layout to be marked is no longer where it was opened from
};

// The text of a message number; an unknown number gives "Message <n>".
std::string messageText(int id);

enum class MessageIcon { Information, Warning, Error };

class Notifier {
public:
    virtual ~Notifier() = default;
    // `extra` is appended to the numbered text (file names, device answers).
    virtual void message(int id, const std::string& extra = {}, MessageIcon icon = MessageIcon::Information,
                         int caption = kMsgCaption) = 0;
};

// Writes "Corvanex: <text>" to stderr.
class StderrNotifier final : public Notifier {
public:
    void message(int id, const std::string& extra, MessageIcon icon, int caption) override;
};

// Keeps every message for inspection (tests, batch runs that report at the end).
class RecordingNotifier final : public Notifier {
public:
    struct Entry {
        int id;
        std::string extra;
        MessageIcon icon;
        int caption;
    };
    void message(int id, const std::string& extra, MessageIcon icon, int caption) override {
        entries.push_back({id, extra, icon, caption});
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& e : entries) out.push_back(e.id);
        return out;
    }
    std::vector<Entry> entries;
};

// The notifier used when a caller set none.
Notifier& stderrNotifier();

}  // namespace ferolin
