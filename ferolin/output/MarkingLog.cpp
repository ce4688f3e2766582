#include "ferolin/output/MarkingLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/Codepage.h"

namespace ferolin::output {
namespace {
const std::string kRule(39, '-');

std::string formatTime(std::time_t now, const char* format) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}
}  // namespace

std::filesystem::path markingLogPath(const std::string& layoutPath) {
    const std::string stem = layoutPath.size() >= 4 ? layoutPath.substr(0, layoutPath.size() - 4) : layoutPath;
    return stem + ".txt";
}

std::string formatMarkingLogEntry(const std::string& layoutPath, std::time_t now,
                                  const std::vector<LoggedObject>& objects) {
    std::string entry = kRule + "\n";
    entry += "Dateiname: " + layoutPath + "\n";
    entry += "Datum: " + formatTime(now, "%d.%m.%y") + "\n";
    entry += "Uhrzeit: " + formatTime(now, "%H:%M:%S") + "\n";
    entry += kRule + "\n";
    for (const LoggedObject& object : objects)
        entry += cp1252ToUtf8(object.text) + "\t\t(Objekttyp: " + std::to_string(object.kind) + ")\n";
    return entry;
}

bool appendMarkingLog(const std::filesystem::path& logPath, const std::string& entry, std::string& error) {
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open the marking log " + logPath.string() + ": " + std::strerror(errno);
        return false;
    }
    // One write per entry, so an entry is never interleaved with another writer's.
    size_t written = 0;
    while (written < entry.size()) {
        ssize_t n = ::write(fd, entry.data() + written, entry.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write the marking log " + logPath.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
}

}  // namespace ferolin::output
