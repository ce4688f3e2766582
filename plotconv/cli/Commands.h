#pragma once
// plotconv's command line: `plotconv convert …` and `plotconv font …`. Exit codes: 0 success,
// 1 the operation failed, 2 wrong usage.
#include <string>
#include <vector>

namespace plotconv::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// When the arguments start with a command word (or --help, --version), runs it and returns its
// exit code; otherwise returns −1 and the program opens its window.
int runCommandLine(int argc, char** argv);

int runConvert(const std::vector<std::string>& args);
int runFont(const std::vector<std::string>& args);

// Reports wrong usage of `command` on stderr; returns kExitUsage.
int usageError(const char* command, const std::string& problem);

}  // namespace plotconv::cli
