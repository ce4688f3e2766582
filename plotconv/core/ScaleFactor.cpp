/*
 * Turns the stored scale factor into a usable integer. settingsFile picks the INI path,
 * readIniValue finds one key in one section by scanning line by line, and readScaleFactor combines
 * the two. It falls back to the default only when the value is absent, and throws when the value
 * is present but unusable.
 */
#include "plotconv/core/ScaleFactor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace plotconv {
namespace {

std::string_view trimmed(std::string_view text) {
    // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values,
    // which is undefined.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

int scaleFactorFromText(std::string_view text) {
    const std::string_view value = trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    long long number = 0;
    bool digits = false;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        digits = true;
        // Capping at 1e9 on every step keeps the sum from overflowing and the result within int.
        // Anything after the digits is ignored: "12abc" gives 12, and "99999999999" gives
        // 1000000000.
        number = std::min<long long>(number * 10 + (value[i] - '0'), 1'000'000'000);
    }
    // The zero check runs before the sign check, so "-0" is reported as not a number rather than
    // as below 0.
    if (!digits || number == 0)
        throw ScaleFactorError("ScaleFactor \"" + std::string(value) +
                               "\" is not a number of plot units per millimetre");
    // a negative factor would mirror every length the user enters; nothing can be marked with it
    if (negative)
        throw ScaleFactorError("ScaleFactor \"" + std::string(value) + "\" is below 0");
    return static_cast<int>(number);
}

std::filesystem::path settingsFile() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = ".";
    return base / "Halvard" / "plotconv.ini";
}

std::optional<std::string> readIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // A header turns the section on only for an exact, case-sensitive match of the text
            // between the brackets. Every other header turns it off, so a section that appears
            // twice is searched in both parts.
            inSection = text.size() >= 2 && text.back() == ']' &&
                        text.substr(1, text.size() - 2) == section;
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inSection || equals == std::string_view::npos ||
            trimmed(text.substr(0, equals)) != key)
            continue;
        std::string_view value = trimmed(text.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The first matching key wins; later lines with the same key are never read.
        return std::string(value);
    }
    return std::nullopt;
}

int readScaleFactor(const std::filesystem::path& file) {
    const std::optional<std::string> value = readIniValue(file, "Settings", "ScaleFactor");
    return value ? scaleFactorFromText(*value) : kDefaultScaleFactor;
}

}  // namespace plotconv
