#include "ferolin/layout/Messages.h"

#include <cstdio>
#include <map>

#include "support/Codepage.h"

namespace ferolin {
namespace {

const std::map<int, const char*>& messageTable() {
    static const std::map<int, const char*> table = {
        {kMsgCaption, "Corvanex"},
        {kMsgSystemNotReady, "System not ready."},
        {kMsgAttention, "Attention!"},
        {kMsgActivateHomeSwitch, "Activate definition of Home with referenz switch ( Basic adjustments)"},
        {kMsgChooseCircularFirst, "first choose 'circularly'"},
        {kMsgNoObjects, "There are no objects available."},
        {kMsgHandlingAborted, "Handling was aborted."},
        {kMsgCounterAtEnd, "One counter reached his final value."},
        {kMsgCannotOpenFont, "Corvanex cannot open character font file."},
        {kMsgNoAccessToPlotFile, "No access to HPGL-file "},
        {kMsgCannotEditGraphic, "It's not possible to edit the HPGL-"},
        {kMsgCannotEditStopPoint, "Critical point/position editing not possible."},
        {kMsgObjectProtected, "This object is save."},
        {kMsgNoSizeForStopPoint, "No size for Stop point/position"},
        {kMsgPasswordNotValid, "Password not valid"},
        {kMsgTextFileCannotOpen, "The textfile cannot be opened"},
        {kMsgChooseStandardFont, "Please choose standard character font file"},
        {kMsgXYMode, "XY Mode"},
        {kMsgRotator, "Rotator"},
        {kMsgFreeHome, "free HOME"},
        {kMsgReferenceSwitch, "reference switch"},
        {kMsgPlaceInfoText, "Place infotext here"},
        {kMsgMovementBy, "Movement by "},
        {kMsgMillimetres, "mm"},
        {kMsgWrongDataFormat, "Wrong data format"},
        {kMsgHexagonalActive, "Hexagonal active"},
        {kMsgLaserError, "Enabling laser / error"},
        {kMsgLaserReady, "Laser ready."},
        {kMsgBarcodeCharactersNotAllowed, "Entered characters not allowed for selected barcody type!"},
        {kMsgLayoutFull, "The layout already holds 200 objects; no further object can be added."},
        {kMsgInvalidPlotFormat, "HPGL-Format ung\xFCltig ... Import wurde abgebrochen"},
        {kMsgUnknownBarcodeType, "Unknown bar code type; the bar code is not marked."},
        {kMsgPlotValueOutOfRange, "The piece is not marked: its plot file holds a "},
        {kMsgLayoutNotFound, "Beschriftungslayout nicht gefunden!"},
    };
    return table;
}

}  // namespace

std::string messageText(int id) {
    const auto& table = messageTable();
    auto it = table.find(id);
    if (it == table.end()) return "Message " + std::to_string(id);
    return it->second;
}

void StderrNotifier::message(int id, const std::string& extra, MessageIcon, int caption) {
    std::string line = messageText(caption) + ": " + messageText(id) + cp1252ToUtf8(extra) + "\n";
    std::fputs(line.c_str(), stderr);
}

Notifier& stderrNotifier() {
    static StderrNotifier notifier;
    return notifier;
}

}  // namespace ferolin
