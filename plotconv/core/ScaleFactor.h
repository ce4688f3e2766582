#pragma once
// plotconv's scale factor: plot units per millimetre, kept in the program's settings under the
// company "Halvard", section "Settings", value "ScaleFactor" (default "40"). The graphical program
// keeps its settings with QSettings in INI form; this reads and writes the same file without Qt.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plotconv {

// The stored value is 0, not a number, or below 0: no rebuild can take place with it.
class ScaleFactorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kDefaultScaleFactor = 40;

// The value as the program reads it: leading blanks, an optional sign and the digits that follow
// (so "40" and "40 " give 40). 0, a text without leading digits ("abc") and a negative value throw
// ScaleFactorError.
int scaleFactorFromText(std::string_view text);

// $XDG_CONFIG_HOME/Halvard/plotconv.ini (else ~/.config/...): where QSettings keeps the settings of
// the organisation "Halvard" and the application "plotconv" in INI form.
std::filesystem::path settingsFile();

// One value of an INI file ("[Section]" then "Key=Value"); nothing when the file, the section or
// the key is missing. Values QSettings wrote in double quotes lose them.
std::optional<std::string> readIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key);

// The scale factor from the settings file: the default when the file or the value is missing,
// ScaleFactorError when the value is unusable.
int readScaleFactor(const std::filesystem::path& file = settingsFile());

}  // namespace plotconv
