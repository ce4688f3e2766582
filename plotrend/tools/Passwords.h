#pragma once
// The password options both commands take for password-protected DWG drawings:
//   --password TEXT        one password; may be given several times, tried in that order
//   --password-file FILE   one password a line (kept out of the process list)
#include <string>
#include <vector>

namespace plotrend::tool {

constexpr const char* kPasswordHelp =
    "  --password TEXT       a password for a protected DWG drawing; may be repeated, tried in order\n"
    "  --password-file FILE  passwords one a line, tried in order (not shown in the process list)\n";

// True when `option` is one of the two; then `value` was taken and added to `passwords`, or
// `error` says why not.
bool takePasswordOption(const std::string& option, const std::string& value, std::vector<std::string>& passwords,
                        std::string& error);

// Hands the passwords to the library (nothing when there are none).
void applyPasswords(const std::vector<std::string>& passwords);

}  // namespace plotrend::tool
