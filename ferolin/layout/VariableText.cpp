#include "ferolin/layout/VariableText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "support/Clock.h"
#include "support/Codepage.h"

namespace ferolin {
namespace {

std::tm localNow() {
    std::time_t now = clock().now();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string strftimeText(const std::string& format, const std::tm& localTime) {
    if (format.empty())
        return {};
    // 128 characters as the marking program always had; longer results get a larger buffer
    // rather than the undefined contents strftime leaves when it runs out of room.
    for (std::size_t size = 128; size <= 8192; size *= 2) {
        std::vector<char> buffer(size);
        std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &localTime);
        if (n > 0)
            return std::string(buffer.data(), n);
    }
    return {};
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 0 = Sunday … 6 = Saturday. The century values 6, 4, 2, 0 repeat every 400 years.
int weekdayOfFirstJanuary(int year) {
    const int previous = year - 1;
    const int yy = ((previous % 100) + 100) % 100;
    const int century = ((previous / 100 - 16) % 4 + 4) % 4;
    static constexpr int kCenturyValue[] = {6, 4, 2, 0};
    return (kCenturyValue[century] + yy / 4 + yy + 2) % 7;
}

int dayOfYear(int day, int month, int year) {
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int d = kDaysBefore[month - 1] + day;
    if (month > 2 && isLeapYear(year))
        ++d;
    return d;
}

// A line of at most `cap` characters without its "\n"; the rest of a longer line is skipped so that
// it is never taken for a line of its own. False at the end of the file.
bool readCappedLine(std::istream& in, std::string& line, std::size_t cap) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
            return any;
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < cap)
            line.push_back(static_cast<char>(c));
    }
}

void dropLineEnd(std::string& line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

int secondsOfTime(const std::string& time) {
    // Each part is read as a decimal number up to the next ":".
    int parts[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 3 && start <= time.size(); ++i) {
        std::size_t end = time.find(':', start);
        if (end == std::string::npos)
            end = time.size();
        const char* first = time.data() + start;
        std::from_chars(first, time.data() + end, parts[i]);
        start = end + 1;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

// ---- date and time ----

int calendarWeek(int year, int month, int day) {
    int w = weekdayOfFirstJanuary(year);
    // The first days of January before the first Monday-based week that holds a Thursday belong
    // to the last week of the year before.
    if (month == 1 && day <= 3 && (w == 5 || (w == 6 && day <= 2) || (w == 0 && day == 1))) {
        year -= 1;
        month = 12;
        day = 31;
        w = weekdayOfFirstJanuary(year);
    }
    const int d = dayOfYear(day, month, year);
    const int o = w - 1 < 4 ? w - 1 : w - 8;
    const int week = (d + o - 1) / 7 + 1;
    // Only a year that begins on a Thursday, or a leap year that begins on a Wednesday, has a 53rd
    // week; otherwise its last days are week 1 of the next year.
    if (week == 53 && o != 3 && !(o == 2 && isLeapYear(year)))
        return 1;
    return week;
}

int calendarWeek() {
    std::tm local = localNow();
    return calendarWeek(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string expandDateFormat(const std::string& format, const std::tm& localTime) {
    const int year = localTime.tm_year + 1900;
    std::string expanded;
    expanded.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            expanded += format[i];
            continue;
        }
        const char directive = format[++i];
        switch (directive) {
            case 'W': {
                int week = calendarWeek(year, localTime.tm_mon + 1, localTime.tm_mday);
                if (week < 10)
                    expanded += '0';
                expanded += std::to_string(week);
                break;
            }
            case 'U': {
                std::string sundayWeek = strftimeText("%U", localTime);
                int value = 0;
                std::from_chars(sundayWeek.data(), sundayWeek.data() + sundayWeek.size(), value);
                expanded += std::to_string(value);
                break;
            }
            case 'n':
                expanded += static_cast<char>(64 + localTime.tm_mon + 1);
                break;
            case 'l':
                expanded += static_cast<char>(80 + year % 100);
                break;
            case 'L':
                expanded += static_cast<char>((128 + year) % 256);
                break;
            default:  // "%%" and every strftime directive go on unchanged
                expanded += '%';
                expanded += directive;
                break;
        }
    }
    return strftimeText(expanded, localTime);
}

std::string expandDateFormat(const std::string& format) {
    return expandDateFormat(format, localNow());
}

// ---- counters ----

std::string counterText(const LayoutObject& object) {
    std::string text = std::to_string(object.counterValue);
    if (object.leadingZeros) {
        const std::size_t width = std::to_string(object.counterEnd).size();
        if (text.size() < width)
            text.insert(0, width - text.size(), '0');
    }
    return text;
}

std::string yearCounterText(std::uint32_t sequentialNumber) {
    std::string text = "0000" + std::to_string(sequentialNumber);
    return text.substr(text.size() - 4);
}

// ---- sequential number ----

SequentialNumber readSequentialNumber(const std::filesystem::path& dataDir) {
    const std::filesystem::path path = dataDir / kSequentialNumberFile;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec)
        return {};
    std::string bytes, error;
    if (!readWholeFile(path, bytes, &error))
        return {false, 0, error};
    std::size_t start = bytes.find_first_not_of(" \t");
    if (start == std::string::npos)
        start = bytes.size();
    std::uint32_t value = 0;
    auto result = std::from_chars(bytes.data() + start, bytes.data() + bytes.size(), value);
    if (result.ec != std::errc())
        return {false, 0, path.string() + ": the first line holds no sequential number"};
    return {true, value, {}};
}

WriteResult writeSequentialNumber(std::uint32_t n, const std::filesystem::path& dataDir) {
    return writeFileAtomically(dataDir / kSequentialNumberFile, std::to_string(n) + "\n", true);
}

WriteResult writeNextSequentialNumber(std::uint32_t n, const std::filesystem::path& dataDir) {
    if (n == std::numeric_limits<std::uint32_t>::max())
        return {false, "the sequential number " + std::to_string(n) + " cannot be counted further"};
    return writeSequentialNumber(n + 1, dataDir);
}

SequentialNumber issueNextSequentialNumber(const std::filesystem::path& dataDir) {
    // The lock lives in a file of its own: FNUMMER.DAT itself is replaced by every write.
    const std::filesystem::path lockPath = dataDir / "FNUMMER.DAT.lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return {false, 0, "cannot open " + lockPath.string() + ": " + std::strerror(errno)};
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    SequentialNumber result;
    if (locked != 0) {
        result = {false, 0, "cannot lock " + lockPath.string() + ": " + std::strerror(errno)};
    } else if (result = readSequentialNumber(dataDir); result) {
        if (WriteResult written = writeNextSequentialNumber(result.value, dataDir); written)
            result.value += 1;
        else
            result = {false, 0, written.error};
    }
    ::close(fd);  // releases the lock
    return result;
}

// ---- shift file ----

bool isValidShiftTime(const std::string& time) {
    return time.size() == 8 && time[2] == ':' && time[5] == ':';
}

bool readShiftFile(ShiftFile& shifts, const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / kShiftFile, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(kShiftFileLimit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));

    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; fields.size() < 9 && (end = bytes.find(';', start)) != std::string::npos;
         start = end + 1)
        fields.push_back(bytes.substr(start, end - start));
    fields.resize(9);  // a short file leaves the missing fields empty
    shifts = {{fields[0], fields[1], fields[2]},
              {fields[3], fields[4], fields[5]},
              {fields[6], fields[7], fields[8]}};
    return true;
}

WriteResult writeShiftFile(const ShiftFile& shifts, const std::filesystem::path& dataDir) {
    std::string bytes;
    for (const ShiftFile::Shift* shift : {&shifts.morning, &shifts.noon, &shifts.night}) {
        if (!isValidShiftTime(shift->start))
            return {false, messageText(kMsgWrongDataFormat)};
        for (const std::string* field : {&shift->start, &shift->spare, &shift->symbol}) {
            if (field->find(';') != std::string::npos)
                return {false, messageText(kMsgWrongDataFormat) + ": \";\" inside a field"};
            bytes += *field + ";";
        }
    }
    if (bytes.size() > kShiftFileLimit)
        return {false, "the shift settings take " + std::to_string(bytes.size()) +
                           " bytes; the shift file holds at most 100"};
    return writeFileAtomically(dataDir / kShiftFile, bytes);
}

std::string currentShiftSymbol(const ShiftFile& shifts, const std::tm& localTime) {
    const int now = localTime.tm_hour * 3600 + localTime.tm_min * 60 + localTime.tm_sec;
    const int t1 = secondsOfTime(shifts.morning.start);
    const int t2 = secondsOfTime(shifts.noon.start);
    const int t3 = secondsOfTime(shifts.night.start);
    if (t1 <= now && now < t3)
        return now >= t2 ? shifts.noon.symbol : shifts.morning.symbol;
    return shifts.night.symbol;
}

std::string currentShiftSymbol(const std::filesystem::path& dataDir) {
    std::tm local = localNow();
    ShiftFile shifts;
    if (!readShiftFile(shifts, dataDir))
        return {};
    return currentShiftSymbol(shifts, local);
}

// ---- text files ----

std::string readTextFileLine(const std::string& path, std::uint32_t lineCount, std::int32_t column,
                             Notifier& notifier) {
    std::ifstream in(pathFromCp1252(path), std::ios::binary);
    if (!in) {
        notifier.message(kMsgTextFileCannotOpen);
        return "TEXT ???";
    }
    std::string result, line;
    for (std::uint32_t read = 0; read < lineCount && readCappedLine(in, line, 2000); ++read)
        result = line;
    dropLineEnd(result);
    if (column <= 0)
        return result;

    std::int32_t cell = 1;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = result.find('\t', start);
        if (cell == column) {
            std::string text =
                result.substr(start, end == std::string::npos ? std::string::npos : end - start);
            return text.empty() ? " " : text;
        }
        if (end == std::string::npos)
            return {};
        start = end + 1;
        ++cell;
    }
}

bool readFixedLine(LayoutObject& object) {
    std::ifstream in(pathFromCp1252(object.sourceFile), std::ios::binary);
    if (!in)
        return false;
    std::string line;
    for (std::uint32_t number = 1; readCappedLine(in, line, 1000); ++number) {
        if (number != object.lineFirst)
            continue;
        std::erase(line, '\r');
        const std::size_t limit =
            object.charLimit > 1 ? static_cast<std::size_t>(object.charLimit - 1) : 0;
        object.text = line.substr(0, limit);
        return true;
    }
    return false;
}

}  // namespace ferolin
