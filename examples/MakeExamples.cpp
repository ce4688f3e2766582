// Writes the sample layouts of examples/ (those an exchange file cannot describe, such as the year
// counter). usage: make-examples FOLDER. A test rebuilds them and compares them with the ones
// checked in, so the samples always match what the program writes.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/LayoutFile.h"

using namespace ferolin;

namespace {

LayoutObject& text(CTAMBRIXDoc& doc, std::uint8_t kind, const std::string& content, double xMm, double yMm,
                   double heightMm) {
    LayoutObject& o = *doc.createObject(kind);
    o.text = content;
    o.x = o.centreX = xMm * 10;
    o.y = o.centreY = yMm * 10;
    o.charHeight = heightMm * 10;
    o.charWidth = heightMm * 10 * 0.7;
    o.charSpacing = heightMm * 10 * 0.2;
    return o;
}

// A serial-number plate: fixed text, date, counter with leading zeros, year counter, shift code.
void serialPlate(CTAMBRIXDoc& doc) {
    doc.infoText = "Typenschild 80 x 50 mm einlegen";
    text(doc, kKindFixedText, "FEROLIN Maschinenbau", 5, 40, 5);
    text(doc, kKindDateTime, "Datum %d.%m.%Y", 5, 30, 3.5);
    LayoutObject& counter = text(doc, kKindCounter, "", 5, 20, 4);
    counter.counterValue = 41;
    counter.counterEnd = 9999;
    counter.leadingZeros = 1;
    text(doc, kKindYearCounter, "", 45, 20, 4);
    text(doc, kKindShift, "", 70, 20, 4);
    text(doc, kKindFixedText, "Gepr\xFC" "ft", 5, 8, 3);
}

// A circular inscription around a centre text.
void circular(CTAMBRIXDoc& doc) {
    LayoutObject& arc = text(doc, kKindFixedText, "QUALIT\xC4T GEPR\xDC" "FT", 40, 18, 3.5);
    arc.direction = kDirectionCircular;
    arc.radius = 220;
    arc.startAngle = 10;  // from the left over the top to the right
    arc.endAngle = 170;
    text(doc, kKindFixedText, "OK", 36, 16, 5);
}

// A graphic from a plot file beside the layout, with a caption.
void graphic(CTAMBRIXDoc& doc) {
    LayoutObject& logo = *doc.createObject(kKindGraphic);
    logo.graphicFile = "logo.plt";
    logo.x = logo.centreX = 100;
    logo.y = logo.centreY = 150;
    logo.sizeFactor = 100;
    logo.baseWidth = 300;
    logo.baseHeight = 200;
    logo.charHeight = 200;
    logo.extentWidth = 300;
    text(doc, kKindFixedText, "Logo", 45, 20, 5);
}

// A milling machine that cuts in passes ("Milling machine (layout)").
void milling(CTAMBRIXDoc& doc) {
    doc.machineKind = 5;
    doc.zSafetyPosition = 50;     // 5 mm
    doc.millingDepthPerStep = 2;  // 0.2 mm per pass
    LayoutObject& o = text(doc, kKindFixedText, "MILL 5", 10, 20, 8);
    o.millingDepth = 5;  // 0.5 mm deep
}

// A nameplate with a DataMatrix code made of the serial number and the date, and a Code 128 made
// of the same objects: both carry what is marked as text on the same piece.
void codes(CTAMBRIXDoc& doc) {
    doc.infoText = "Typenschild 80 x 50 mm einlegen";
    text(doc, kKindFixedText, "FEROLIN Maschinenbau", 5, 43, 4);
    text(doc, kKindFixedText, "Serien-Nr.", 5, 35, 3);
    LayoutObject& serial = text(doc, kKindCounter, "", 30, 35, 3);
    serial.counterValue = 42;
    serial.counterEnd = 99999;
    serial.leadingZeros = 1;
    serial.insertIntoDataMatrix = 1;
    LayoutObject& separator = text(doc, kKindFixedText, "/", 0, 0, 3);  // inside the codes only
    separator.insertIntoDataMatrix = 1;
    separator.doNotMark = 1;
    text(doc, kKindFixedText, "Datum", 5, 29, 3);
    text(doc, kKindDateTime, "%d.%m.%Y", 30, 29, 3).insertIntoDataMatrix = 1;

    LayoutObject& matrix = *doc.createObject(kKindDataMatrix);
    matrix.dataMatrixFromObjects = 1;
    matrix.x = matrix.centreX = 640;
    matrix.y = matrix.centreY = 280;
    matrix.baseWidth = matrix.baseHeight = 320;  // 16 x 16 modules of 2 mm at 100 %
    applySizeFactor(matrix, 22);                  // 0.44 mm per module: dots of a 0.5 mm pin overlap a little
    LayoutObject& bars = *doc.createObject(kKindBarcode);
    bars.dataMatrixFromObjects = 1;
    bars.barcodeType = 20;  // Code 128
    bars.barcodeModuleWidth = 0.3;
    bars.barcodeHeight = 10;
    bars.x = bars.centreX = 50;
    bars.y = bars.centreY = 60;
    bars.charHeight = 100;
    bars.extentWidth = 600;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-examples FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::pair<const char*, std::function<void(CTAMBRIXDoc&)>> examples[] = {
        {"serial-plate.mkt", serialPlate}, {"circular.mkt", circular}, {"graphic.mkt", graphic}, {"milling.mkt", milling},
        {"codes.mkt", codes}};
    for (const auto& [name, build] : examples) {
        CTAMBRIXDoc doc;
        build(doc);
        LayoutFileResult saved = saveLayout(doc, folder / name);
        if (!saved) {
            std::fprintf(stderr, "make-examples: %s\n", saved.error.c_str());
            return 1;
        }
    }
    return 0;
}
