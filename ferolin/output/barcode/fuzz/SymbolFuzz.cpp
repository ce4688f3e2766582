// Fuzz target for what the barcode writers read: any bytes as the content of every symbology (the
// component must refuse or encode it, and an encoded symbol must come back as well-formed rows),
// as a print ratio, and as the rows of a symbol given straight to the DataMatrix and bar code
// writers (a working text from a layout file or a damaged component is never trusted).
//
// With clang and -DFEROLIN_FUZZ=ON this is a libFuzzer target:
//   symbol_fuzz ferolin/output/barcode/fuzz/corpus
// Otherwise the project's driver runs it over the seed corpus and mutations of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ferolin/output/barcode/BarcodeTypes.h"
#include "ferolin/output/barcode/Symbol.h"
#include "ferolin/output/barcode/SymbolWriters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ferolin;
    using namespace ferolin::barcode;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks the symbology, the rest is the text (kept short: the encoder's time
    // grows with the text, not its findings).
    if (bytes.empty()) return 0;
    const auto types = barcodeTypes();
    const BarcodeType& type = types[static_cast<unsigned char>(bytes[0]) % types.size()];
    const std::string text(bytes.substr(1, 200));

    const SymbolResult symbol = type.number == kTypeDataMatrix ? encodeDataMatrix(text, bytes.size() % 2 == 0)
                                                               : encodeBarcode(text, type.number);
    if (!symbol.refused()) {
        // A DataMatrix symbol is a rectangle of modules; a bar code is one row.
        const auto rows = symbolRows(symbol.rows);
        if (rows.empty() || rows.front().empty()) __builtin_trap();
        if (type.number != kTypeDataMatrix && rows.size() != 1) __builtin_trap();
        for (std::string_view row : rows)
            if (row.size() != rows.front().size()) __builtin_trap();
    }

    (void)barWidthTable(bytes);
    LayoutObject object;
    object.barcodeModuleWidth = 0.3;
    object.barcodeHeight = 2;
    object.sizeFactor = 25;
    std::string plot;
    DataMatrixOptions options;
    options.squares = bytes.size() % 3 == 0;
    options.vertical = bytes.size() % 5 == 0;
    options.rotate180 = bytes.size() % 7 == 0;
    options.bidirectional = bytes.size() % 2 == 0;
    options.interruptedFinder = bytes.size() % 11 == 0;
    const std::string_view rows = bytes.substr(0, 4000);
    appendDataMatrix(plot, object, rows, options, false);
    object.barcodeVertical = options.vertical ? 1 : 0;
    appendBarcode(plot, object, rows, barWidthTable("1:1:2:2:3:3:4:4"), false);
    return 0;
}
