// plotrend info DRAWING [--json] [--password TEXT]...: what the library sees in a drawing, through its own interface.
#include "Passwords.h"
#include "plotrend/api/Library.h"
#include "plotrend/db/Geometry.h"
#include "plotrend/plotrend.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The help text is split around the shared password lines: printHelp writes kHelp, then
// kPasswordHelp, then kHelpTail, so both commands describe those options in the same words.
constexpr const char* kHelp =
    "usage: plotrend info DRAWING [--json] [--password TEXT]... [--password-file FILE]\n"
    "\n"
    "Opens DRAWING (DWG or DXF, ASCII or binary) and lists its layouts with their paper settings,\n"
    "its layers with their flags, the measured extents of each layout and its entities by type.\n"
    "Warnings (missing fonts and external references, repairs of a damaged file, kinds of entity\n"
    "that are not drawn) and errors go to stderr.\n"
    "  --json                the same as one JSON object\n";

constexpr const char* kHelpTail =
    "\n"
    "Exit status: 0 listed, 1 the drawing could not be opened, 2 wrong usage.\n";

void printHelp(std::FILE* to)
{
    std::fputs(kHelp, to);
    std::fputs(plotrend::tool::kPasswordHelp, to);
    std::fputs(kHelpTail, to);
}

// Filled by onError while the library works and emptied by printMessages in runInfo, which writes
// each entry to stderr. It lives at namespace scope because onError receives no context to write
// into.
std::vector<std::string> messages;

void onError(int code, const char* text1, const char*, const char*)
{
    // Only the two missing-file codes and the library's own warning code count as warnings; every
    // other code is labelled an error. Only text1 is kept, and the other two texts are dropped.
    const bool warning = code == ERR_UNABLE_TO_OPEN_FONT_FILE || code == ERR_UNABLE_TO_OPEN_XREF_FILE ||
                         code == plotrend::api::kWarning;
    messages.push_back((warning ? "warning " : "error ") + std::to_string(code) + ": " + text1);
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); }
        else if (c < 0x20) { char buffer[8]; std::snprintf(buffer, sizeof buffer, "\\u%04x", c); out += buffer; }
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string number(double value)
{
    // The limit applies to every value passed through number, not only extents, so any value past
    // ±1e19 reads null.
    if (value > 1e19 || value < -1e19)
        return "null";  // extents never stored
    char buffer[32];
    // "%.6g" keeps six significant digits and drops trailing zeros: 210.0 prints "210", 297.5
    // prints "297.5" and 1234567.0 prints "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::map<std::string, int> entityCounts(int index)
{
    // Counts the entities of the block that holds the layout's contents, keyed by type name.
    // std::map keeps the keys sorted, so both output forms list types alphabetically. A missing
    // layout, drawing or block gives an empty map, which the text form prints as "none".
    std::map<std::string, int> counts;
    const auto* layout = plotrend::api::layoutAt(index);
    const auto& drawing = plotrend::api::state().drawing;
    if (!layout || !drawing)
        return counts;
    if (const auto* block = drawing->findBlock(layout->blockName))
        for (const auto& e : block->entities)
            ++counts[e.typeName];
    return counts;
}

}  // namespace

int runInfo(const std::vector<std::string>& args)
{
    std::string file;
    bool json = false;
    std::vector<std::string> passwords;
    // Arguments are taken in order and the first problem ends the run. So --help returns 0 even
    // after other arguments, but only if no earlier argument has already failed. A lone "-" counts
    // as an unknown option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            printHelp(stdout);
            return 0;
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--password" || arg == "--password-file") {
            std::string error;
            if (i + 1 >= args.size())
                error = arg + " needs a value";
            else
                plotrend::tool::takePasswordOption(arg, args[++i], passwords, error);
            if (!error.empty()) {
                std::fprintf(stderr, "plotrend info: %s\n", error.c_str());
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "plotrend info: unknown option '%s'\n\n", arg.c_str());
            printHelp(stderr);
            return 2;
        } else if (file.empty()) {
            file = arg;
        } else {
            std::fprintf(stderr, "plotrend info: only one drawing\n\n");
            printHelp(stderr);
            return 2;
        }
    }
    if (file.empty()) {
        printHelp(stderr);
        return 2;
    }
    // Passwords, the error callback and plotrendInit are all set up before plotrendOpen, so
    // protected drawings can be tried and messages raised while opening reach `messages`.
    plotrend::tool::applyPasswords(passwords);
    plotrendSetErrorCallback(onError);
    plotrendInit();
    const int opened = plotrendOpen(file.c_str());
    auto printMessages = [] {
        for (const std::string& message : messages)
            std::fprintf(stderr, "plotrend info: %s\n", message.c_str());
        messages.clear();
    };
    // Messages are printed before the open result is checked, so a failed open still shows its
    // reasons before exit status 1.
    printMessages();
    if (!opened)
        return 1;

    const int layoutCount = plotrendGetLayoutCount();
    std::vector<PLOTREND_LAYOUT_INFO> layouts;
    for (int i = 0; i < layoutCount; ++i) {
        PLOTREND_LAYOUT_INFO info{};
        // paper settings as stored, then the measured size
        if (!plotrendGetLayoutInfo(&info, i, LAYOUT_CALC_FLAG_NONE_))
            continue;
        // Only the four measured sizes are copied from the second query; every other field of
        // `info` keeps the stored values from the first. A layout whose first query fails is left
        // out entirely.
        PLOTREND_LAYOUT_INFO measured{};
        plotrendGetLayoutInfo(&measured, i, LAYOUT_CALC_FLAG_EXTENTS_ | LAYOUT_CALC_FLAG_LAST_SAVED_);
        info.extentsWidth = measured.extentsWidth;
        info.extentsHeight = measured.extentsHeight;
        info.windowWidth = measured.windowWidth;
        info.windowHeight = measured.windowHeight;
        layouts.push_back(info);
    }
    PLOTREND_LAYOUT_INFO current{};
    plotrendGetLayoutInfo(&current, LAYOUT_CURRENT_, LAYOUT_CALC_FLAG_NONE_);
    std::vector<PLOTREND_LAYER_INFO> layers;
    // The layer count is asked again on every pass, and layers whose query fails are skipped.
    for (int i = 0; i < plotrendGetLayerCount(); ++i) {
        PLOTREND_LAYER_INFO info{};
        if (plotrendGetLayerInfo(&info, static_cast<unsigned>(i)))
            layers.push_back(info);
    }
    const auto& header = plotrend::api::state().drawing->header;
    // the entities the reader left out, in all layouts and blocks
    const auto& skipped = plotrend::api::state().readReport.skippedEntities;

    if (json) {
        std::printf("{\n  \"file\": %s,\n  \"version\": %s,\n  \"codePage\": %s,\n  \"currentLayout\": %s,\n  \"layouts\": [",
                    jsonString(file).c_str(), jsonString(header.acadVersion).c_str(), jsonString(header.codePage).c_str(),
                    jsonString(current.name).c_str());
        // Each element after the first is preceded by a comma, so the array stays valid JSON at
        // any length; with no layouts it prints an empty array.
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            const auto& l = layouts[i];
            // "type" is "model" only for LAYOUT_MODEL_SPACE_, and every other type reads "paper".
            // Paper units and rotation are written as the raw integers, unlike in the text form.
            std::printf("%s\n    {\"index\": %zu, \"name\": %s, \"type\": %s, \"validPlotSettings\": %s,"
                        " \"paper\": [%s, %s], \"margins\": {\"left\": %s, \"bottom\": %s, \"right\": %s, \"top\": %s},"
                        " \"paperUnits\": %d, \"rotation\": %d, \"limits\": [%s, %s, %s, %s],"
                        " \"storedExtents\": [%s, %s, %s, %s, %s, %s], \"window\": [%s, %s, %s, %s],"
                        " \"extents\": [%s, %s], \"lastSavedView\": [%s, %s], \"entities\": {",
                        i ? "," : "", i, jsonString(l.name).c_str(), l.type == LAYOUT_MODEL_SPACE_ ? "\"model\"" : "\"paper\"",
                        l.validPlotSettings ? "true" : "false", number(l.paperwidth).c_str(), number(l.paperheight).c_str(),
                        number(l.leftmargin).c_str(), number(l.bottommargin).c_str(), number(l.rightmargin).c_str(),
                        number(l.topmargin).c_str(), l.plotpaperunits, l.rotation, number(l.limmin[0]).c_str(),
                        number(l.limmin[1]).c_str(), number(l.limmax[0]).c_str(), number(l.limmax[1]).c_str(),
                        number(l.extmin[0]).c_str(), number(l.extmin[1]).c_str(), number(l.extmin[2]).c_str(),
                        number(l.extmax[0]).c_str(), number(l.extmax[1]).c_str(), number(l.extmax[2]).c_str(),
                        number(l.windowmin[0]).c_str(), number(l.windowmin[1]).c_str(), number(l.windowmax[0]).c_str(),
                        number(l.windowmax[1]).c_str(), number(l.extentsWidth).c_str(), number(l.extentsHeight).c_str(),
                        number(l.windowWidth).c_str(), number(l.windowHeight).c_str());
            bool first = true;
            for (const auto& [type, count] : entityCounts(static_cast<int>(i))) {
                std::printf("%s%s: %d", first ? "" : ", ", jsonString(type).c_str(), count);
                first = false;
            }
            std::printf("}}");
        }
        std::printf("\n  ],\n  \"notDrawn\": {");
        bool firstSkipped = true;
        for (const auto& [type, count] : skipped) {
            std::printf("%s%s: %d", firstSkipped ? "" : ", ", jsonString(type).c_str(), count);
            firstSkipped = false;
        }
        std::printf("},\n  \"layers\": [");
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const auto& l = layers[i];
            std::printf("%s\n    {\"name\": %s, \"frozen\": %s, \"off\": %s, \"locked\": %s, \"plottable\": %s}", i ? "," : "",
                        jsonString(l.name).c_str(), l.isFrozen ? "true" : "false", l.isOff ? "true" : "false",
                        l.isLocked ? "true" : "false", l.isPlottable ? "true" : "false");
        }
        std::printf("\n  ]\n}\n");
    } else {
        std::printf("drawing   %s\nversion   %s, code page %s\ncurrent   %s\n\nlayouts\n", file.c_str(), header.acadVersion.c_str(),
                    header.codePage.c_str(), current.name);
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            const auto& l = layouts[i];
            std::printf("  %zu  %-20s %s", i, l.name, l.type == LAYOUT_MODEL_SPACE_ ? "model" : "paper");
            // Paper size and margins are printed only when the plot settings are valid. Rotation
            // is multiplied by 90, so a stored 1 prints as 90.
            if (l.validPlotSettings)
                std::printf("  paper %g x %g mm, margins %g %g %g %g (left bottom right top), rotation %d", l.paperwidth,
                            l.paperheight, l.leftmargin, l.bottommargin, l.rightmargin, l.topmargin, l.rotation * 90);
            else
                std::printf("  no usable paper");
            std::printf("\n     extents %g x %g", l.extentsWidth, l.extentsHeight);
            // The saved view is shown only when its width is positive; otherwise the line gives
            // only the extents.
            if (l.windowWidth > 0)
                std::printf(", view as saved %g x %g", l.windowWidth, l.windowHeight);
            std::printf("\n     entities");
            const auto counts = entityCounts(static_cast<int>(i));
            if (counts.empty())
                std::printf(" none");
            for (const auto& [type, count] : counts)
                std::printf(" %s %d", type.c_str(), count);
            std::printf("\n");
        }
        if (!skipped.empty()) {
            std::printf("\nnot drawn");
            for (const auto& [type, count] : skipped)
                std::printf(" %s %d", type.c_str(), count);
            std::printf("\n");
        }
        std::printf("\nlayers    (F frozen, O off, L locked, - not plotted)\n");
        // One column per flag, with '.' when unset. The plot column is inverted, so '-' appears
        // only for layers that are not plotted: a frozen, locked, plotted layer prints "F.L."
        // before its name.
        for (const auto& l : layers)
            std::printf("  %c%c%c%c %s\n", l.isFrozen ? 'F' : '.', l.isOff ? 'O' : '.', l.isLocked ? 'L' : '.',
                        l.isPlottable ? '.' : '-', l.name);
    }
    printMessages();  // fonts missing while measuring
    // Comes after all output, because header, skipped and entityCounts read the open drawing's
    // state.
    plotrendClose();
    return 0;
}
