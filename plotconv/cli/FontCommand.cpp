// `plotconv font FAMILY OUT.sgf [...]`: the stroke-font generator on the command line.
#include <cstdio>
#include <string>

#include "ferolin/output/StrokeFont.h"
#include "plotconv/cli/Commands.h"
#include "plotconv/core/FontGenerator.h"
#include "plotconv/core/FontSample.h"
#include "support/AtomicFile.h"
#include "support/Codepage.h"

namespace plotconv::cli {

// Parses the arguments, finds the font file, generates the font, writes it, reports counts, and
// optionally draws a sample picture. Bad arguments return through usageError, and every other
// failure prints to stderr and returns kExitFailed. Options and the two names may come in any
// order.
int runFont(const std::vector<std::string>& args) {
    constexpr const char* kCommand = "font";
    std::vector<std::string> names;
    std::string sample = "Halvard", picture;
    bool bold = true, sampleGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The ternary picks which string takes the next argument. sampleGiven records only an
        // explicit --sample, so it can be checked against -o below.
        if (arg == "--sample" || arg == "-o") {
            // Incrementing i consumes the value, so the loop never treats it as a name; an option
            // given as the last argument is a usage error.
            if (++i == args.size())
                return usageError(kCommand, arg + " needs a value");
            (arg == "-o" ? picture : sample) = args[i];
            sampleGiven |= arg == "--sample";
        } else if (arg == "--regular") {
            bold = false;
        } else if (arg == "--bold") {
            bold = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError(kCommand, "unknown option " + arg);
        } else {
            names.push_back(arg);
        }
    }
    // The family or font path comes first, the output file second; a third name is an error rather
    // than being ignored.
    if (names.size() != 2)
        return usageError(kCommand, "give a font family and the font file to write");
    // -o alone is accepted and draws the default sample text; --sample without -o would have no
    // picture to go to.
    if (sampleGiven && picture.empty())
        return usageError(kCommand, "--sample needs -o PICTURE");

    const std::string& family = names[0];
    // bold starts true, so the bold face is looked up unless --regular was given.
    const std::string fontFile = findFontFile(family, bold);
    if (fontFile.empty()) {
        std::fprintf(stderr,
                     "plotconv font: the font \"%s\" is not installed (fc-list lists the installed "
                     "families)\n",
                     family.c_str());
        return kExitFailed;
    }
    GeneratedFont font;
    std::string error;
    if (!generateStrokeFont(fontFile, font, error)) {
        std::fprintf(stderr, "plotconv font: %s\n", error.c_str());
        return kExitFailed;
    }
    for (const std::string& warning : font.warnings)
        std::fprintf(stderr, "plotconv font: %s\n", warning.c_str());
    // Writes only after generation succeeded, so a failed generation leaves an existing file
    // untouched.
    if (const auto written = ferolin::writeFileAtomically(names[1], font.bytes); !written) {
        std::fprintf(stderr, "plotconv font: %s\n", written.error.c_str());
        return kExitFailed;
    }
    std::printf(
        "%s %s (%s): %d glyphs with outlines, %d empty; capital height %d font units = 400 glyph "
        "units\n",
        font.family.c_str(), font.style.c_str(), fontFile.c_str(), font.outlineGlyphs,
        font.emptyGlyphs, font.capitalHeightFontUnits);
    if (!picture.empty()) {
        // Draws from the written bytes parsed back. The sample text is converted from UTF-8 to
        // Windows-1252, the codes the font's records are keyed by.
        const ferolin::StrokeFont parsed = ferolin::StrokeFont::parse(font.bytes);
        if (!writeFontSample(parsed, ferolin::utf8ToCp1252(sample), picture, error)) {
            std::fprintf(stderr, "plotconv font: %s\n", error.c_str());
            return kExitFailed;
        }
    }
    return kExitOk;
}

}  // namespace plotconv::cli
