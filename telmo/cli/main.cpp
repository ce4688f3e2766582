// telmo without the Qt program (builds without a GUI): the command line only.
#include "telmo/cli/TelmoCommand.h"

int main(int argc, char** argv) { return telmo::cli::runCommand(argc, argv); }
