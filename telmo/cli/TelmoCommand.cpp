/*
 * Turns the program's arguments into an Options value and runs one of three commands with it. send
 * and fetch go through forEachOperand, which handles each operand on its own with a fresh
 * ProgressLine and TransferSettings. list makes a single directory read. Options are parsed after
 * the command word, in any order, and may stand between operands; --help and --version end parsing
 * at once with exit 0. Core calls report problems as CStoreDataError, which is caught here,
 * printed to stderr and mapped to exit code 1, while a usage problem prints the usage text and
 * yields 2.
 */
#include "telmo/cli/TelmoCommand.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "telmo/core/Directory.h"
#include "telmo/core/Fetch.h"
#include "telmo/core/SendFile.h"
#include "telmo/core/StoreDataError.h"

namespace telmo::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: telmo send FILE... [--port N] [--debug-copies]\n"
    "       telmo list [--type pdr|plt|txt] [--port N]\n"
    "       telmo fetch NAME... --dest DIR [--port N]\n"
    "       telmo            (the window)\n"
    "\n"
    "Copies layouts (.pdr), plot files (.plt) and text files (.txt) into the memory of the\n"
    "machine controller on serial port N (default 1; FEROLIN_COM<n> or the port map give its\n"
    "device), lists the controller's files of one type (default pdr) and fetches files back into a\n"
    "folder. --debug-copies appends every data frame to Puffer.txt and its data to Puffer2.txt in\n"
    "the working folder. Exit codes: 0 done, 1 a file failed, 2 wrong usage.\n";

// Filled by runCommand. port stays 1 and type stays "pdr" unless given; dest is read only by
// fetch, and debugCopies only by send.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    int port = 1;
    std::string type = "pdr";
    std::string dest;
    bool debugCopies = false;
};

// Writes the problem and the whole usage text to stderr and returns 2, so every caller can return
// its result directly as the exit code.
int usage(const std::string& problem) {
    std::fprintf(stderr, "telmo: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

// Progress of the current file on one line of the terminal; nothing when stderr is not one.
class ProgressLine {
public:
    // Whether stderr is a terminal is decided once, here; when it is not, update and finish print
    // nothing, so redirected error output carries no carriage returns.
    explicit ProgressLine(std::string name) : name_(std::move(name)), onTerminal_(::isatty(STDERR_FILENO) != 0) {}
    void update(std::uint64_t done, std::uint64_t total) {
        if (!onTerminal_) return;
        // A total of 0, as listings report it, shows only the count. Otherwise the percentage is
        // added: 1200 done of 4800 shows 25 %. The leading "\r" rewrites the same terminal line
        // each time.
        if (total > 0)
            std::fprintf(stderr, "\r%s: %llu / %llu Byte (%llu %%)", name_.c_str(), static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(total), static_cast<unsigned long long>(done * 100 / total));
        else
            std::fprintf(stderr, "\r%s: %llu", name_.c_str(), static_cast<unsigned long long>(done));
        shown_ = true;
    }
    void finish() {
        // A carriage return followed by erase-to-end-of-line removes the progress text, so the
        // following done or error message starts on a clean line; nothing is written when update
        // never printed.
        if (shown_) std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    std::string name_;
    bool onTerminal_;
    bool shown_ = false;
};

// The progress callback captures the line by reference, so the returned settings may be used only
// while that ProgressLine lives. Debug copies go to the working folder as it is at this call.
TransferSettings settingsWith(ProgressLine& line, bool debugCopies) {
    TransferSettings settings;
    settings.progress = [&line](std::uint64_t done, std::uint64_t total) { line.update(done, total); };
    if (debugCopies) settings.debugCopyDir = std::filesystem::current_path();
    return settings;
}

// Runs `transfer` for every operand in turn with its progress line; a failed one does not stop
// the next. The exit code: 1 when any failed.
int forEachOperand(const Options& o, bool debugCopies,
                   const std::function<std::string(const std::string& operand)>& nameOf,
                   const std::function<void(const std::string& operand, const TransferSettings&)>& transfer) {
    int failed = 0;
    for (const std::string& operand : o.operands) {
        const std::string name = nameOf(operand);
        ProgressLine line(name);
        // Each operand gets its own line and settings, so one file's progress never runs into the
        // next.
        const TransferSettings settings = settingsWith(line, debugCopies);
        try {
            transfer(operand, settings);
            line.finish();
            std::printf("%s: %s\n", name.c_str(), text::kTransferDone);
        } catch (const CStoreDataError& e) {
            line.finish();
            std::fprintf(stderr, "telmo: %s: %s\n", operand.c_str(), e.what());
            ++failed;
        }
        // Flushing after each operand makes its stdout line appear as soon as that file is
        // finished, even when stdout is a pipe or a file.
        std::fflush(stdout);
    }
    return failed ? kExitFailed : kExitOk;
}

int runSend(const Options& o) {
    if (o.operands.empty()) return usage("send: which files?");
    return forEachOperand(
        o, o.debugCopies, [](const std::string& path) { return fileNameOf(path); },
        [&](const std::string& path, const TransferSettings& settings) {
            // fileEntryOf gives nothing for a missing path or a path that is not a regular file.
            // Turning that into a CStoreDataError counts it as one failed operand instead of
            // stopping the remaining ones.
            auto entry = fileEntryOf(path);
            if (!entry) throw CStoreDataError(text::kCannotOpen);
            sendFile(o.port, *entry, settings);
        });
}

int runList(const Options& o) {
    if (!o.operands.empty()) return usage("list takes no file names");
    auto type = fileTypeOfWord(o.type);
    if (!type) return usage("--type is pdr, plt or txt");
    // The progress line is labelled with the type's entry text, such as "*.pdr"; readDirectory
    // reports the number of entries read with a total of 0.
    ProgressLine line(kFileTypes[*type].entry);
    TransferSettings settings = settingsWith(line, false);
    try {
        const auto entries = readDirectory(o.port, kFileTypes[*type], settings);
        line.finish();
        // The column widths 13, 11 and 9 are the longest name, date and time the controller keeps.
        for (const ControllerFileEntry& e : entries)
            std::printf("%-13s  %-11s  %-9s  %s\n", e.name.c_str(), e.date.c_str(), e.time.c_str(), e.size.c_str());
    } catch (const CStoreDataError& e) {
        line.finish();
        std::fprintf(stderr, "telmo: %s\n", e.what());
        return kExitFailed;
    }
    return kExitOk;
}

int runFetch(const Options& o) {
    if (o.operands.empty()) return usage("fetch: which files?");
    if (o.dest.empty()) return usage("fetch needs --dest DIR");
    return forEachOperand(
        o, false, [](const std::string& name) { return name; },
        [&](const std::string& name, const TransferSettings& settings) { fetchFile(o.port, name, o.dest, settings); });
}

// from_chars must consume the whole text: "3x", " 3", "+3" and "" all fail. A number outside
// kFirstPortNumber..kLastPortNumber also fails.
bool parsePort(const std::string& text, int& port) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port >= ferolin::machine::kFirstPortNumber &&
           port <= ferolin::machine::kLastPortNumber;
}

}  // namespace

bool isCommandWord(const char* argument) {
    // A null argument is treated as empty and so is not a command word.
    const std::string_view a = argument ? argument : "";
    // Only the three command words and the help and version flags return true; any other first
    // argument, including an option such as --port, returns false.
    return a == "send" || a == "list" || a == "fetch" || a == "--help" || a == "-h" || a == "--version";
}

int runCommand(int argc, char** argv) {
    // argv[0] is the program name, so at least one more argument is needed to name a command.
    if (argc < 2) return usage("which command?");
    Options o;
    o.command = argv[1];
    // Checked before option parsing, so "telmo --help" works without any command word.
    if (o.command == "--help" || o.command == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (o.command == "--version") {
        std::printf("telmo %s\n", FEROLIN_VERSION);
        return kExitOk;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option as its value and moves i past it, so that value is
        // never read as an operand. It returns false when the option is last: "telmo list --type"
        // ends with a usage error.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        // Help anywhere on the line ends the run with exit 0, as long as no earlier argument
        // already returned a usage error.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("telmo %s\n", FEROLIN_VERSION);
            return kExitOk;
        } else if (arg == "--port") {
            // A later --port overwrites an earlier one, so the last valid value wins.
            if (!value(v) || !parsePort(v, o.port)) return usage("--port needs a number from 1 to 256");
        } else if (arg == "--type") {
            // The type word is not checked here. runList checks it, and only for list, so a --type
            // given to send or fetch has no effect.
            if (!value(o.type)) return usage("--type needs pdr, plt or txt");
        } else if (arg == "--dest") {
            if (!value(o.dest)) return usage("--dest needs a folder");
        } else if (arg == "--debug-copies") {
            o.debugCopies = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option '" + arg + "'");
        } else {
            o.operands.push_back(arg);
        }
    }
    // The command is checked only after all arguments are parsed, so an unknown command that also
    // has a bad option reports the option first.
    if (o.command == "send") return runSend(o);
    if (o.command == "list") return runList(o);
    if (o.command == "fetch") return runFetch(o);
    return usage("unknown command '" + o.command + "'");
}

}  // namespace telmo::cli
