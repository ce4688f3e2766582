#pragma once
// Barcode and DataMatrix symbols into the plot file of a piece, and the geometry the layout view
// draws from: where each DataMatrix module is marked, where each bar stands.
#include <string>
#include <string_view>
#include <vector>

#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/LayoutObject.h"
#include "ferolin/output/barcode/Symbol.h"

namespace ferolin::barcode {

// Plot units (0.025 mm).
struct ModuleCentre {
    double x = 0, y = 0;
    bool operator==(const ModuleCentre&) const = default;
};

// Half side of a module marked as a square ("mark squares instead of dots"), plot units.
inline constexpr double kModuleSquareHalfSide = 9;

// Module pitch of a DataMatrix object: `sizeFactor` x 0.8 plot units (100 % = 2 mm per module).
double dataMatrixPitch(const LayoutObject& object);

// The centres of the dark modules ("A") of `rows`, in marking order. Row r, column c of R rows and
// C columns, origin (x0, y0) and pitch p, by orientation:
//   0: (x0 + c p, y0 + (R-1) p - r p)   1: (x0 + r p, y0 + c p)   2: (x0 + (C-1) p - c p, y0 + r p)
// With `bidirectional` odd rows are taken from their last column to their first.
//
// "interrupted finder pattern": the solid edges of the finder pattern (first column and last row)
// are not marked module after module with the rows. A dot-peen pin striking right beside the dot
// it has just made deforms it, and a laser or scribing tool running along a solid edge heats and
// grooves it in one go; so the edges are taken out of the rows and marked last, interrupted: first
// every second module (even distance from their common corner), then the modules in between. The
// same modules are marked as without the option, so the symbol reads the same.
std::vector<ModuleCentre> dataMatrixModuleCentres(std::string_view rows, double x0, double y0, double pitch,
                                                  const DataMatrixOptions& options);

// Appends the DataMatrix object's symbol: per dark module "PU;", the move to the centre less
// (d, d), "PD;" ("PU;" with `headNotReady`); in square mode (d = 9) on round the square; in dot
// mode (d = 0) the pen-down at the centre is the mark. Ends with "PU;".
void appendDataMatrix(std::string& plot, const LayoutObject& object, std::string_view rows,
                      const DataMatrixOptions& options, bool headNotReady);

// One bar: its rectangle in millimetres (left, bottom, width along X, height along Y).
struct Bar {
    double left = 0, bottom = 0, width = 0, height = 0;
};
// The bars of a bar code object's symbol in millimetres, at the object's origin, the module width
// and height of the object; bars run along Y, or along X with the object's "vertical" orientation.
// All bar letters are full-height bars: the three letter groups ("A", "D", "G", "J" / "B", "E", "H"
// / "C", "F", "I") are width classes of the same kind of bar, because no symbology of this system
// has bars of several heights.
std::vector<Bar> barcodeBars(const LayoutObject& object, std::string_view rows, const BarWidthTable& widths);

// The parallel strokes that fill a bar of `width` mm with the stroke spacing `spacing` mm, as
// offsets from the bar's near edge: trunc(width / spacing) strokes, and one more on the far edge
// when the rest is at least 0.0001 mm.
std::vector<double> barStrokeOffsets(double width, double spacing);

// Stroke spacing of a bar code object ("line factor"), millimetres: `reservedValue1`, the field
// that carries it, or 0.1 mm when it is not set.
double barcodeLineWidth(const LayoutObject& object);
inline constexpr double kDefaultBarcodeLineWidth = 0.1;

// Appends the bar code object's symbol: "PU;", then each bar filled by strokes running alternately
// up and down ("PD;" once per bar, "PU;" after it), coordinates millimetres x 40; ends with "PU;".
void appendBarcode(std::string& plot, const LayoutObject& object, std::string_view rows, const BarWidthTable& widths,
                   bool headNotReady);

}  // namespace ferolin::barcode
