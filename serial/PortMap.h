#pragma once
// Serial ports are known to the operator by number (COM1..COM256). The port map turns a number into
// the device path of this machine:
//   1. the environment variable FEROLIN_COM<n>, when set and not empty;
//   2. the entry "<n>" or "COM<n>" of the [ports] section of the port map file
//      (ferolin.ini in the data directory);
//   3. the [ports] entry "default", a path pattern in which "{n}" stands for the port number and
//      "{n-1}" for the number less one; an empty "default=" means unlisted ports have no device;
//   4. otherwise /dev/ttyS<n-1>.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ferolin::machine {

inline constexpr int kFirstPortNumber = 1;
inline constexpr int kLastPortNumber = 256;

class PortMap {
public:
    PortMap() = default;

    // Reads the [ports] section of an INI/key-value file. A missing file is an empty map; lines
    // that are not "key=value" are skipped. Returns false (with a reason) when the file exists but
    // cannot be read.
    bool load(const std::filesystem::path& file, std::string* error = nullptr);

    void setEntry(int port, std::string devicePath) { entries_[port] = std::move(devicePath); }
    // Pattern for ports without an entry ("{n}", "{n-1}" replaced); an empty pattern maps them to
    // no device.
    void setDefaultPattern(std::string pattern) { defaultPattern_ = std::move(pattern); }
    // Whether FEROLIN_COM<n> is looked at (on by default; tests switch it off to stay hermetic).
    void setUseEnvironment(bool use) { useEnvironment_ = use; }

    // The device path of port n, or nothing for numbers outside 1..256 and unmapped ports.
    std::optional<std::string> devicePath(int port) const;

private:
    std::map<int, std::string> entries_;
    std::optional<std::string> defaultPattern_;
    bool useEnvironment_ = true;
};

// The port map file: ferolin.ini in the data directory.
std::filesystem::path portMapFile();

// The map every serial operation uses: built from portMapFile() on first use, unless replaced.
const PortMap& portMap();
void setPortMap(const PortMap* replacement);  // nullptr: back to the file-based map

}  // namespace ferolin::machine
