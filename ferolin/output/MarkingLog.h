#pragma once
// The marking log: with "Create text file" set, every run appends what it marked to a text file
// beside the layout ("Dateiname:", "Datum:", "Uhrzeit:", then one line per marked object). The log
// is for people and nothing reads it back, so it is written in UTF-8, as every editor of the
// machine's system shows it.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace ferolin::output {

struct LoggedObject {
    std::string text;  // the text the run marks (Windows-1252), or the graphic's plot file
    int kind;          // object kind code
};

// The log beside a layout: its path with the last four characters (the extension with its dot)
// replaced by ".txt".
std::filesystem::path markingLogPath(const std::string& layoutPath);

// One entry: the hyphen line, "Dateiname: ", "Datum: %d.%m.%y", "Uhrzeit: %H:%M:%S", the hyphen
// line, then "<text>\t\t(Objekttyp: <kind>)" per object; lines end with a single line feed.
// `layoutPath` is a file-system name (UTF-8); the objects' texts are converted from Windows-1252.
std::string formatMarkingLogEntry(const std::string& layoutPath, std::time_t now,
                                  const std::vector<LoggedObject>& objects);

// Appends an entry to the log; earlier entries are never touched. False with a reason when the
// file cannot be opened or written (the run goes on without its entry).
bool appendMarkingLog(const std::filesystem::path& logPath, const std::string& entry, std::string& error);

}  // namespace ferolin::output
