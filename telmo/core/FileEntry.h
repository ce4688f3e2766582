#pragma once
// The two kinds of file rows: a file of the PC waiting to be sent, and a file the controller holds.
#include <array>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace telmo {

// Longest texts the controller keeps (and the sender accepts): name, time, date, size.
inline constexpr std::size_t kMaxNameLength = 13;
inline constexpr std::size_t kMaxTimeLength = 9;
inline constexpr std::size_t kMaxDateLength = 11;
inline constexpr std::size_t kMaxSizeLength = 11;
// The name given when the user empties the name of a file whose own name is too long.
inline constexpr const char* kUnknownName = "Unbekannt";

// One row of the list of files to send.
struct FileEntry {
    std::string path;  // full path
    std::string name;  // name on the controller, at most 13 characters
    std::string spare; // kept empty
    std::string size;  // bytes, "%d"
    std::string date;  // creation date, "DD.MM.YYYY", local time
    std::string time;  // creation time, "hh:mm:ss", local time
};

// One row of the controller's list, each field as the controller sent it.
struct ControllerFileEntry {
    std::string name;
    std::string time;
    std::string date;
    std::string size;
    bool operator==(const ControllerFileEntry&) const = default;
};

std::string formatDate(const std::tm& local);  // "05.03.2004"
std::string formatTime(const std::tm& local);  // "08:07:06"

// The name part of a path (after the last "/" or "\").
std::string fileNameOf(std::string_view path);
// The name a file gets from the answer of the "name too long" question: an empty answer becomes
// "Unbekannt".
std::string nameFromAnswer(std::string_view answer);

// The row of an existing file: its name, size, and creation date and time in local time (the
// modification time where the file system keeps no creation time). Nothing when it cannot be read.
std::optional<FileEntry> fileEntryOf(const std::filesystem::path& path, std::string* error = nullptr);
// The same row for known size and time (tests, and files whose time is given).
FileEntry fileEntryOf(const std::filesystem::path& path, std::uintmax_t size, std::time_t created);

// The file types of the type list, in its sorted order: 0 layouts, 1 plot files, 2 text files.
struct FileType {
    const char* entry;   // "*.pdr": the list entry; its first 4 characters go to the controller
    const char* filter;  // the file dialog's filter
    const char* word;    // "pdr": the command line's name of it
    const char* label;   // "Layouts": the filter's label
};
inline constexpr std::array<FileType, 3> kFileTypes = {{
    {"*.pdr", "Layouts(*.pdr)|*.pdr|AlleFiles(*.*)|*.*|", "pdr", "Layouts"},
    {"*.plt", "PlotFiles(*.plt)|*.plt|AlleFiles(*.*)|*.*|", "plt", "PlotFiles"},
    {"*.txt", "TextFiles(*.txt)|*.txt|AlleFiles(*.*)|*.*|", "txt", "TextFiles"},
}};
std::optional<std::size_t> fileTypeOfWord(std::string_view word);
// The pattern the controller filters its directory with: the first 4 characters of the entry.
std::string directoryPattern(const FileType& type);

}  // namespace telmo
