/*
 * Maps operator port numbers to device paths. load parses the [ports] section of an INI file into
 * per-port entries and an optional default pattern. devicePath then consults the environment,
 * those entries, the pattern and the /dev/ttyS fallback, in that order. portMap builds one map
 * from the file on first use, unless setPortMap has installed a replacement, which wins while it
 * is set.
 */
#include "serial/PortMap.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "support/AtomicFile.h"
#include "support/DataDirectory.h"

namespace ferolin::machine {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "3" or "COM3" (any case) → 3; anything else, or a number outside 1..256, → nothing.
std::optional<int> portNumberKey(std::string_view key) {
    // The prefix is stripped only when something follows it, so "COM" alone fails to parse while
    // "com7" gives 7. Trailing text such as "3a" leaves `end` short, and the key is rejected.
    if (key.size() > 3 && equalsIgnoringCase(key.substr(0, 3), "com")) key.remove_prefix(3);
    int port = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), port);
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    if (port < kFirstPortNumber || port > kLastPortNumber) return std::nullopt;
    return port;
}

std::string expandPattern(std::string pattern, int port) {
    auto replaceAll = [&](std::string_view what, const std::string& with) {
        // The search resumes after the inserted text, so a replacement is never rescanned:
        // "/dev/ttyUSB{n-1}" for port 3 becomes "/dev/ttyUSB2".
        for (std::size_t at = pattern.find(what); at != std::string::npos; at = pattern.find(what, at + with.size()))
            pattern.replace(at, what.size(), with);
    };
    replaceAll("{n-1}", std::to_string(port - 1));
    replaceAll("{n}", std::to_string(port));
    return pattern;
}

// Not owned here: a map passed to setPortMap must outlive every call to portMap while it is
// installed.
const PortMap* gReplacement = nullptr;

}  // namespace

bool PortMap::load(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    // A failing existence check counts as a missing file and leaves the map unchanged.
    if (!std::filesystem::exists(file, ec)) return true;
    std::string text;
    if (!readWholeFile(file, text, error)) return false;
    bool inPorts = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Trimming also removes a trailing '\r', so files with CRLF line ends parse the same way.
        std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other section header, or a malformed one, ends the ports section until the next
            // "[ports]".
            inPorts = line.back() == ']' && equalsIgnoringCase(trim(line.substr(1, line.size() - 2)), "ports");
            continue;
        }
        if (!inPorts) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq));
        std::string value(trim(line.substr(eq + 1)));
        // "default" is kept even when empty, which later maps unlisted ports to no device.
        // Numbered entries need a value, and a repeated number keeps the last one.
        if (equalsIgnoringCase(key, "default")) {
            defaultPattern_ = value;
        } else if (auto port = portNumberKey(key); port && !value.empty()) {
            entries_[*port] = value;
        }
    }
    return true;
}

std::optional<std::string> PortMap::devicePath(int port) const {
    if (port < kFirstPortNumber || port > kLastPortNumber) return std::nullopt;
    if (useEnvironment_) {
        std::string name = "FEROLIN_COM" + std::to_string(port);
        if (const char* value = std::getenv(name.c_str()); value && *value) return std::string(value);
    }
    if (auto it = entries_.find(port); it != entries_.end()) return it->second;
    if (defaultPattern_) {
        if (defaultPattern_->empty()) return std::nullopt;
        return expandPattern(*defaultPattern_, port);
    }
    // The fallback counts from zero, so port 1 becomes /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::filesystem::path portMapFile() { return dataDirectory() / "ferolin.ini"; }

const PortMap& portMap() {
    if (gReplacement) return *gReplacement;
    // Built once, on the first call made without a replacement; later changes to the file are not
    // seen.
    static const PortMap fromFile = [] {
        PortMap map;
        map.load(portMapFile());  // an unreadable file leaves the built-in defaults
        return map;
    }();
    return fromFile;
}

void setPortMap(const PortMap* replacement) { gReplacement = replacement; }

}  // namespace ferolin::machine
