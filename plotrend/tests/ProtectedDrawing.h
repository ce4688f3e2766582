#pragma once
// Password-protected drawings for the tests, made from an unprotected 2004-format drawing the way
// the authoring program protects one: the data pages of every section but the summary and the
// preview are encrypted with the password's key, a security section with the check block is
// added, and the file header's security flag is set. The new section map and page map are
// appended at the end of the file; the old ones stay where they are, unused.
#include <string>

namespace plotrend::test {

// `drawing` is the whole file; `password` is used exactly as given (the authoring program
// passes it in capitals). Empty when the drawing is not of the 2004 page format or is broken.
std::string protectDrawing(const std::string& drawing, const std::string& password, int keyLengthBits = 40);

}  // namespace plotrend::test
