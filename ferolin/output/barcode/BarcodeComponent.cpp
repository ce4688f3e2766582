#include "ferolin/output/barcode/BarcodeComponent.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "ferolin/output/barcode/BarcodeTypes.h"

namespace ferolin::barcode {

struct BCComponent {
    unsigned type = 0;
    const BarcodeType* table = nullptr;
    bool rectangular = false;
    bool printText = false;
    std::string text;     // as set
    std::string encoded;  // after BCCalcCD
    bool checked = false, completed = false;
    std::vector<std::string> rows;  // after BCCreate
    BCDrawRowFunc drawRow = nullptr;
    void* context = nullptr;
};

namespace {

// The encoder's symbology for each of our type numbers.
struct EncoderType {
    unsigned type;
    int symbology;
};
constexpr std::array<EncoderType, 11> kEncoderTypes{{
    {20, BARCODE_CODE128}, {16, BARCODE_GS1_128}, {8, BARCODE_CODE39}, {25, BARCODE_CODE93},
    {3, BARCODE_C25INTER}, {13, BARCODE_EANX_CHK}, {10, BARCODE_EANX_CHK}, {34, BARCODE_UPCA_CHK},
    {18, BARCODE_CODABAR}, {9, BARCODE_EXCODE39}, {kTypeDataMatrix, BARCODE_DATAMATRIX},
}};

int encoderSymbology(unsigned type) {
    for (const EncoderType& e : kEncoderTypes)
        if (e.type == type) return e.symbology;
    return 0;
}

// Rectangular DataMatrix sizes of the encoder (8x18, 8x32, 12x26, 12x36, 16x36, 16x48), smallest
// capacity first.
constexpr int kFirstRectangularSize = 25, kLastRectangularSize = 30;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool allowed(const BarcodeType& t, unsigned char c) {
    switch (t.characterSet) {
        case CharacterSet::Digits: return isDigit(c);
        case CharacterSet::Listed: return isDigit(c) || t.characters.find(static_cast<char>(c)) != std::string_view::npos;
        case CharacterSet::Ascii: return c >= 32 && c <= 126;
        case CharacterSet::Latin: return (c >= 32 && c <= 126) || c >= 160;
        case CharacterSet::Bytes: return c != 0;
    }
    return false;
}

// EAN / UPC check digit of the digits before it: weights 3, 1, 3, ... from the right.
char modulo10CheckDigit(std::string_view digits) {
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool isCodabarStartStop(char c) { return c >= 'A' && c <= 'D'; }

// The text as the symbology encodes it; BC_OK or the reason it cannot be.
int completeText(const BarcodeType& t, const std::string& text, std::string& out) {
    out = text;
    switch (t.checkDigit) {
        case CheckDigitRule::None: break;
        case CheckDigitRule::Modulo10:
            if (static_cast<int>(text.size()) == t.exactLengthWithCheck) {
                if (modulo10CheckDigit(std::string_view(text).substr(0, text.size() - 1)) != text.back())
                    return BC_ERR_CHECK_DIGIT;
            } else {
                out += modulo10CheckDigit(text);
            }
            break;
        case CheckDigitRule::EvenDigits:
            if (text.size() % 2 != 0) out = "0" + text;
            break;
        case CheckDigitRule::StartStopAtoD: {
            const bool starts = isCodabarStartStop(text.front()), stops = text.size() > 1 && isCodabarStartStop(text.back());
            if (starts != stops) return BC_ERR_CHARACTERS;  // one end alone
            if (!starts) out = "A" + text + "A";
            break;
        }
    }
    return BC_OK;
}

int checkText(const BarcodeType& t, const std::string& text) {
    if (text.empty()) return BC_ERR_NO_TEXT;
    for (unsigned char c : text)
        if (!allowed(t, c)) return BC_ERR_CHARACTERS;
    if (static_cast<int>(text.size()) < t.minLength || static_cast<int>(text.size()) > t.maxLength) return BC_ERR_LENGTH;
    if (t.checkDigit == CheckDigitRule::StartStopAtoD) {
        // Start and stop characters stand at the ends only.
        const std::string_view inner = std::string_view(text).substr(1, text.size() >= 2 ? text.size() - 2 : 0);
        if (std::any_of(inner.begin(), inner.end(), isCodabarStartStop)) return BC_ERR_CHARACTERS;
    }
    return BC_OK;
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int encoderResult(int zintResult) {
    if (zintResult < ZINT_ERROR) return BC_OK;  // warnings still give a symbol
    if (zintResult == ZINT_ERROR_TOO_LONG) return BC_ERR_LENGTH;
    if (zintResult == ZINT_ERROR_INVALID_DATA) return BC_ERR_CHARACTERS;
    if (zintResult == ZINT_ERROR_INVALID_CHECK) return BC_ERR_CHECK_DIGIT;
    if (zintResult == ZINT_ERROR_MEMORY) return BC_ERR_MEMORY;
    return BC_ERR_ENCODER;
}

// Encodes `text`; with `rectangular` the DataMatrix forms from the smallest up are tried until
// one holds the text.
int encode(const BCComponent& c, const std::string& text, Symbol& symbol) {
    const int symbology = encoderSymbology(c.type);
    if (symbology == 0) return BC_ERR_TYPE;
    const bool dataMatrix = c.type == kTypeDataMatrix;
    const int firstSize = dataMatrix && c.rectangular ? kFirstRectangularSize : 0;
    const int lastSize = dataMatrix && c.rectangular ? kLastRectangularSize : 0;
    int result = BC_ERR_ENCODER;
    for (int size = firstSize; size <= lastSize; ++size) {
        symbol.reset(ZBarcode_Create());
        if (!symbol) return BC_ERR_MEMORY;
        symbol->symbology = symbology;
        symbol->input_mode = symbology == BARCODE_GS1_128 ? GS1_MODE : DATA_MODE;
        symbol->show_hrt = 0;
        if (dataMatrix) {
            symbol->option_2 = size;
            symbol->option_3 = c.rectangular ? 0 : DM_SQUARE;
        }
        result = encoderResult(ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                               static_cast<int>(text.size())));
        if (result != BC_ERR_LENGTH) break;  // a larger form only helps a text that was too long
    }
    if (result != BC_OK) symbol.reset();
    return result;
}

bool module(const zint_symbol& s, int row, int column) {
    return ((s.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

// Width classes of a type's first print ratio: "1:1:2:2" has two.
int widthClasses(const BarcodeType& t) {
    if (t.ratios.empty()) return 0;
    return static_cast<int>(std::count(t.ratios.front().begin(), t.ratios.front().end(), ':') + 1) / 2;
}

// One linear row: a letter per bar and gap by its width class.
int linearRow(const zint_symbol& s, int row, int classes, std::string& out) {
    out.clear();
    int column = 0;
    while (column < s.width) {
        const bool bar = module(s, row, column);
        int run = 1;
        while (column + run < s.width && module(s, row, column + run) == bar) ++run;
        // Two-width symbologies: narrow or wide, whatever ratio the encoder drew them in.
        const int widthClass = classes == 2 ? (run > 1 ? 1 : 0) : run - 1;
        if (widthClass >= classes || widthClass >= 10) return BC_ERR_ENCODER;
        out += static_cast<char>((bar ? 'A' : 'a') + widthClass);
        column += run;
    }
    // A symbol ends with a bar; a trailing gap would only be quiet zone.
    if (!out.empty() && out.back() >= 'a') out.pop_back();
    return BC_OK;
}

}  // namespace

const char* BCErrorText(int result) {
    switch (result) {
        case BC_OK: return "no error";
        case BC_ERR_MEMORY: return "out of memory";
        case BC_ERR_HANDLE: return "no barcode handle";
        case BC_ERR_TYPE: return "unknown barcode type";
        case BC_ERR_NO_TEXT: return "no text to encode";
        case BC_ERR_CHARACTERS: return "characters not allowed for the barcode type";
        case BC_ERR_LENGTH: return "text too short or too long for the barcode type";
        case BC_ERR_CHECK_DIGIT: return "wrong check digit";
        case BC_ERR_ORDER: return "barcode calls out of order";
        case BC_ERR_ENCODER: return "the text cannot be encoded";
        case BC_ERR_NO_CALLBACK: return "no row callback";
        case BC_ERR_NO_SUCH_RATIO: return "no such print ratio";
        default: return "unknown error";
    }
}

int BCAlloc(BCHandle* handle) {
    if (!handle) return BC_ERR_HANDLE;
    *handle = new (std::nothrow) BCComponent;
    return *handle ? BC_OK : BC_ERR_MEMORY;
}

int BCFree(BCHandle handle) {
    if (!handle) return BC_ERR_HANDLE;
    delete handle;
    return BC_OK;
}

int BCSetFuncDrawRow(BCHandle handle, BCDrawRowFunc drawRow, void* context) {
    if (!handle) return BC_ERR_HANDLE;
    handle->drawRow = drawRow;
    handle->context = context;
    return BC_OK;
}

int BCSetBCType(BCHandle handle, unsigned type) {
    if (!handle) return BC_ERR_HANDLE;
    const BarcodeType* table = findBarcodeType(type);
    if (!table) return BC_ERR_TYPE;
    handle->type = type;
    handle->table = table;
    handle->checked = handle->completed = false;
    handle->rows.clear();
    return BC_OK;
}

int BCSet_DM_Rectangular(BCHandle handle, int rectangular) {
    if (!handle) return BC_ERR_HANDLE;
    handle->rectangular = rectangular != 0;
    return BC_OK;
}

int BCSetPrintText(BCHandle handle, int printText) {
    if (!handle) return BC_ERR_HANDLE;
    handle->printText = printText != 0;
    return BC_OK;
}

int BCSetText(BCHandle handle, std::string_view text) {
    if (!handle) return BC_ERR_HANDLE;
    handle->text.assign(text);
    handle->checked = handle->completed = false;
    handle->rows.clear();
    return BC_OK;
}

int BCCheck(BCHandle handle) {
    if (!handle) return BC_ERR_HANDLE;
    if (!handle->table) return BC_ERR_TYPE;
    if (int r = checkText(*handle->table, handle->text)) return r;
    std::string complete;
    if (int r = completeText(*handle->table, handle->text, complete)) return r;
    // What the symbology's own rules refuse beyond characters and length (a DataMatrix too large
    // for its form, GS1 data without application identifiers) shows here, not at BCCreate.
    Symbol trial;
    if (int r = encode(*handle, complete, trial)) return r;
    handle->checked = true;
    return BC_OK;
}

int BCCalcCD(BCHandle handle) {
    if (!handle) return BC_ERR_HANDLE;
    if (!handle->checked) return BC_ERR_ORDER;
    if (int r = completeText(*handle->table, handle->text, handle->encoded)) return r;
    handle->completed = true;
    return BC_OK;
}

int BCCreate(BCHandle handle) {
    if (!handle) return BC_ERR_HANDLE;
    if (!handle->completed) return BC_ERR_ORDER;
    Symbol symbol;
    if (int r = encode(*handle, handle->encoded, symbol)) return r;
    std::vector<std::string> rows;
    if (handle->type == kTypeDataMatrix) {
        for (int r = 0; r < symbol->rows; ++r) {
            std::string row(static_cast<std::size_t>(symbol->width), 'a');
            for (int c = 0; c < symbol->width; ++c)
                if (module(*symbol, r, c)) row[static_cast<std::size_t>(c)] = 'A';
            rows.push_back(std::move(row));
        }
    } else {
        // Linear symbols repeat one row of bars; the first is the symbol.
        std::string row;
        if (int r = linearRow(*symbol, 0, widthClasses(*handle->table), row)) return r;
        rows.push_back(std::move(row));
    }
    handle->rows = std::move(rows);
    return BC_OK;
}

int BCDraw(BCHandle handle) {
    if (!handle) return BC_ERR_HANDLE;
    if (handle->rows.empty()) return BC_ERR_ORDER;
    if (!handle->drawRow) return BC_ERR_NO_CALLBACK;
    const int count = static_cast<int>(handle->rows.size());
    for (int r = 0; r < count; ++r) handle->drawRow(BCRow{r, count, handle->rows[static_cast<std::size_t>(r)]}, handle->context);
    return BC_OK;
}

int BCGetEncodedText(BCHandle handle, std::string& text) {
    if (!handle) return BC_ERR_HANDLE;
    if (!handle->completed) return BC_ERR_ORDER;
    text = handle->encoded;
    return BC_OK;
}

int BCGetRatioString(unsigned type, unsigned choice, std::string& ratio) {
    const BarcodeType* t = findBarcodeType(type);
    if (!t) return BC_ERR_TYPE;
    if (choice >= t->ratios.size()) return BC_ERR_NO_SUCH_RATIO;
    ratio.assign(t->ratios[choice]);
    return BC_OK;
}

int BCGetRatioHint(unsigned type, std::string& hint) {
    const BarcodeType* t = findBarcodeType(type);
    if (!t) return BC_ERR_TYPE;
    hint.assign(t->ratioHint);
    return BC_OK;
}

}  // namespace ferolin::barcode
