/*
 * Builds the rows shown for files. fileEntryOf reads a local file's size and creation time with
 * statx, using the modification time where no creation time is kept, and formats them as
 * controller-style texts. The helpers map command-line type words to indices of kFileTypes and
 * derive the controller's directory pattern from a type.
 */
#include "telmo/core/FileEntry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace telmo {

std::string formatDate(const std::tm& local) {
    char text[32];
    // %.2d pads to two digits and tm counts years from 1900 and months from 0: tm_year 104 and
    // tm_mon 2 on day 5 give "05.03.2004".
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

std::string formatTime(const std::tm& local) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string fileNameOf(std::string_view path) {
    // Both separators are looked for, so "a/b\c.pdr" gives "c.pdr". A path that ends in a
    // separator gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string nameFromAnswer(std::string_view answer) {
    return answer.empty() ? std::string(kUnknownName) : std::string(answer);
}

FileEntry fileEntryOf(const std::filesystem::path& path, std::uintmax_t size, std::time_t created) {
    std::tm local{};
    ::localtime_r(&created, &local);
    FileEntry entry;
    entry.path = path.string();
    entry.name = fileNameOf(entry.path);
    entry.size = std::to_string(size);
    entry.date = formatDate(local);
    entry.time = formatTime(local);
    return entry;
}

std::optional<FileEntry> fileEntryOf(const std::filesystem::path& path, std::string* error) {
    struct statx info{};
    // With flags 0, statx follows a final symbolic link, so a link to a regular file is accepted.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE | STATX_TYPE, &info) != 0) {
        if (error) *error = path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.stx_mode)) {
        if (error) *error = path.string() + ": not a file";
        return std::nullopt;
    }
    // The creation time is used only when the file system reports it in stx_mask.
    const bool hasBirth = (info.stx_mask & STATX_BTIME) != 0;
    const std::time_t created = static_cast<std::time_t>(hasBirth ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec);
    return fileEntryOf(path, info.stx_size, created);
}

std::optional<std::size_t> fileTypeOfWord(std::string_view word) {
    for (std::size_t i = 0; i < kFileTypes.size(); ++i)
        if (word == kFileTypes[i].word) return i;
    return std::nullopt;
}

// "*.pdr" gives "*.pd"; an entry shorter than 4 characters is kept whole.
std::string directoryPattern(const FileType& type) { return std::string(type.entry).substr(0, 4); }

}  // namespace telmo
