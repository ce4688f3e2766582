#pragma once
// Helpers shared by the commands that open, print and save layouts.
#include <string>

#include "ferolin/layout/CTAMBRIXDoc.h"

namespace ferolin::cli {

// Opens a layout (".cvx" with its companion exchange file); prints the reason on stderr and
// returns false when it cannot. Companion warnings go to stderr too.
bool openLayoutOrReport(const char* command, CTAMBRIXDoc& doc, const std::string& path);

// A number as the files write it: shortest form, "." as decimal point.
std::string formatNumber(double value);

// The name of an object kind for people ("fixed text", "counter", ...).
const char* kindName(int kind);

// The marking pen's dot diameter of `--pen MM` (0.05 to 10 mm); false for anything else.
bool parsePenDiameter(const std::string& text, double& millimetres);
// The white margin of `--margin MM` around a picture (0 to 1000 mm).
bool parsePictureMargin(const std::string& text, double& millimetres);

}  // namespace ferolin::cli
