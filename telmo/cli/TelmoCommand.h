#pragma once
// The command line of TELMO: `telmo send|list|fetch ...`, without a display.
namespace telmo::cli {

// Whether the program's first argument asks for the command line rather than the window.
bool isCommandWord(const char* argument);
// Runs the command; the exit code (0 done, 1 failed, 2 wrong usage).
int runCommand(int argc, char** argv);

}  // namespace telmo::cli
