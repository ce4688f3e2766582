#pragma once
// The barcode component: encodes a text in one of the symbologies of BarcodeTypes.h and hands the
// symbol over row by row. FerolinPro drives it through these calls only, in a fixed order:
//
//   BCAlloc, BCSetFuncDrawRow, [BCSet_DM_Rectangular,] BCSetBCType, [BCSetPrintText,] BCSetText,
//   BCCheck, BCCalcCD, BCCreate, BCDraw, BCFree
//
// Every call returns 0 on success and a BCResult code otherwise; BCErrorText names the code.
// Rows are texts of one letter per element:
//   - DataMatrix: one letter per module, "A" dark and "a" light, one row per module row, top first;
//   - linear symbols: one row; a bar is an upper-case letter and a gap a lower-case one, "A"/"a"
//     for the narrowest width class, "B"/"b" the next, up to "J"/"j"; the width of each class in
//     modules is the type's print ratio (BCGetRatioString).
// Human-readable text is never part of the rows: marking machines mark the bars alone.
#include <string>
#include <string_view>

namespace ferolin::barcode {

struct BCComponent;
using BCHandle = BCComponent*;

// One row as BCDraw reports it. `text` is valid during the call only.
struct BCRow {
    int index;     // 0 = first (top) row
    int rowCount;  // rows of the symbol
    std::string_view text;
};
using BCDrawRowFunc = void (*)(const BCRow& row, void* context);

enum BCResult : int {
    BC_OK = 0,
    BC_ERR_MEMORY = 1,       // no handle could be made
    BC_ERR_HANDLE,           // a null handle
    BC_ERR_TYPE,             // a type number the table does not know
    BC_ERR_NO_TEXT,          // empty text
    BC_ERR_CHARACTERS,       // a character the symbology cannot carry
    BC_ERR_LENGTH,           // too short or too long for the symbology (or for the symbol form)
    BC_ERR_CHECK_DIGIT,      // the text holds a check digit and it is wrong
    BC_ERR_ORDER,            // a call before the one it needs (BCCreate before BCCheck, ...)
    BC_ERR_ENCODER,          // the encoder refused the text for another reason
    BC_ERR_NO_CALLBACK,      // BCDraw without a row callback
    BC_ERR_NO_SUCH_RATIO,    // BCGetRatioString: the type offers fewer print ratios
};
const char* BCErrorText(int result);

int BCAlloc(BCHandle* handle);
int BCFree(BCHandle handle);
int BCSetFuncDrawRow(BCHandle handle, BCDrawRowFunc drawRow, void* context);
int BCSetBCType(BCHandle handle, unsigned type);
// DataMatrix: the rectangular symbol forms (8x18 up to 16x48) instead of the square ones.
int BCSet_DM_Rectangular(BCHandle handle, int rectangular);
int BCSetPrintText(BCHandle handle, int printText);
// The text as bytes (Windows-1252), not NUL-terminated.
int BCSetText(BCHandle handle, std::string_view text);
// Whether the type can carry the text: characters, length, a check digit that is present.
int BCCheck(BCHandle handle);
// Completes the text as the symbology requires (check digit, start/stop characters, digit pairs).
int BCCalcCD(BCHandle handle);
// Encodes the symbol.
int BCCreate(BCHandle handle);
// Reports every row of the symbol to the row callback, first row first.
int BCDraw(BCHandle handle);
// The text as it is encoded after BCCalcCD (what a reader of the symbol decodes).
int BCGetEncodedText(BCHandle handle, std::string& text);

// Print ratio number `choice` (0 = first) of a type, and the help text of the type's ratios.
int BCGetRatioString(unsigned type, unsigned choice, std::string& ratio);
int BCGetRatioHint(unsigned type, std::string& hint);

}  // namespace ferolin::barcode
