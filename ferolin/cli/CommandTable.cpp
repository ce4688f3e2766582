#include "ferolin/cli/Command.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace ferolin::cli {

// Add a command: declare its run function here and give it a row in the table below.
int runVersion(const std::vector<std::string>& args);
int runShow(const std::vector<std::string>& args);
int runExport(const std::vector<std::string>& args);
int runImport(const std::vector<std::string>& args);
int runDate(const std::vector<std::string>& args);
int runProbe(const std::vector<std::string>& args);
int runPlot(const std::vector<std::string>& args);
int runPreview(const std::vector<std::string>& args);
int runText(const std::vector<std::string>& args);
int runMark(const std::vector<std::string>& args);
int runHome(const std::vector<std::string>& args);
int runJog(const std::vector<std::string>& args);
int runTool(const std::vector<std::string>& args);

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        {"version", "version", "print the version of the suite", runVersion},
        {"show", "show LAYOUT", "print the layout's settings and its objects, one per line", runShow},
        {"export", "export LAYOUT OUT.pdr", "write the layout as a text exchange file", runExport},
        {"import", "import IN.pdr OUT.mkt|OUT.cvx [--base LAYOUT]",
         "read an exchange file into a new layout (or into a copy of LAYOUT) and save it as OUT", runImport},
        {"date", "date FORMAT [--at \"YYYY-MM-DD HH:MM:SS\"]",
         "the text of a date/time variable at now or at the given local time", runDate},
        {"plot",
         "plot LAYOUT [-o PLOTFILE] [--head-not-ready] [--outlines] [--center-vertical] [--rotate] [--log FILE] "
         "[--count]",
         "write the plot file of one piece (default PLOTFILE.DYN); with --count the piece counts: the year counter "
         "takes its number, counters advance and the layout is saved",
         runPlot},
        {"probe", "probe", "find the telegram controller's port and print its number", runProbe},
        {"mark", "mark LAYOUT [--pieces N] [--port N] [--log FILE] [--simulate [PICTURE_PREFIX]]"
                 " [--timeout SECONDS] [--no-save] [--plot-file FILE] [--head-not-ready] [--outlines] [--pen MM]"
                 " [--margin MM]",
         "the marking run, piece after piece; --simulate marks on a built-in simulated telegram controller"
         " and draws what it marked to PICTURE_PREFIX-N.png (--pen and --margin as for preview)",
         runMark},
        {"home", "home [--port N] [--layout LAYOUT]", "reference run of the layout's machine", runHome},
        {"jog", "jog X|Y|Z|A DISTANCE_MM [--port N] [--layout LAYOUT]", "move one axis by a signed distance",
         runJog},
        {"tool", "tool on|off [--port N] [--layout LAYOUT]", "switch the marking tool on or off", runTool},
        {"preview", "preview PLOTFILE -o OUT.png|OUT.svg [--travel] [--size PIXELS] [--pen MM] [--margin MM]",
         "draw a plot file; --travel also draws pen-up moves; --pen draws the marks as a pen of that"
         " diameter leaves them (without it: dots of 0.5 mm, thin strokes); --margin adds white around"
         " the drawing",
         runPreview},
        {"text", "text TEXT [-o PLOTFILE] [--append] [--font FONT] [--x MM --y MM] [--height MM]"
                 " [--width MM] [--spacing MM] [--direction 0|900|1800|2700|500|3000] [--angle DEG]"
                 " [--centre X_MM Y_MM --radius MM --start DEG --end DEG|--step DEG --inverted]"
                 " [--mirror] [--backwards] [--head-not-ready]",
         "vectorise one line of text through a stroke font into a plot file", runText},
    };
    return table;
}

void printCommandHelp(const Command& command) {
    std::printf("usage: ferolin %s\n\n%s\n", command.synopsis, command.summary);
}

int usageError(const Command& command, const std::string& problem) {
    std::fprintf(stderr, "ferolin %s: %s\nusage: ferolin %s\n", command.name, problem.c_str(),
                 command.synopsis);
    return kExitUsage;
}

const Command& findCommand(const char* name) {
    for (const Command& command : commandTable())
        if (std::string_view(command.name) == name) return command;
    throw std::logic_error(std::string("no such command: ") + name);
}

}  // namespace ferolin::cli
