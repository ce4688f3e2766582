// plotrend convert DRAWING OUT [options]: one layout of a drawing into one output file, through
// the library's own interface, with a progress bar on a terminal.
#include "Passwords.h"
#include "plotrend/plotrend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kHelp =
    "usage: plotrend convert DRAWING OUT [--format hpgl|pdf|svg|eps|png|jpeg|tiff|bmp|emf|wmf|dwf]\n"
    "                        [--layout N] [--width W --height H --units px|mm|cm|in] [--dpi D]\n"
    "                        [--margins L,T,R,B] [--rotation 0|1|2|3] [--zoom extents|limits|saved]\n"
    "                        [--fit-orientation] [--auto-size] [--colormode rgb|grey|bilevel]\n"
    "                        [--background R,G,B] [--widths none|table|lineweights|ctb]\n"
    "                        [--ctb FILE] [--fonts DIRS] [--xrefs DIRS] [--default-font NAME]\n"
    "                        [--password TEXT]... [--password-file FILE]\n"
    "                        [--depth 1|4|8|24|32] [--compression none|rle|g3|g4|jpeg|packbits]\n"
    "                        [--quality 1-100] [--transparent] [--linecaps square|round]\n"
    "                        [--title TEXT] [--artist TEXT] [--copyright TEXT] [--description TEXT]\n"
    "\n"
    "Converts layout N of DRAWING (-1, the default, the current layout; 0 model space; then the\n"
    "paper layouts that hold something) into OUT. The options fill the conversion parameters;\n"
    "--auto-size takes the page from the layout's paper or the measured drawing. The format\n"
    "defaults to OUT's extension (.plt/.hgl/.hpgl HPGL). A progress bar goes to stderr when it is\n"
    "a terminal; warnings and errors go to stderr.\n"
    "\n"
    "Images (png, jpeg, tiff, bmp): --depth bits per pixel (bilevel is always 1 bit, grey 4 or 8),\n"
    "--compression of a TIFF (CCITT rle, g3 and g4 store bilevel pages), --quality of JPEG\n"
    "compression, --transparent makes a PNG's background transparent; the four texts are stored\n"
    "in the image's own tags.\n"
    "\n"
    "Exit status: 0 converted, 1 the drawing could not be opened or converted, 2 wrong usage.\n";

bool failed = false;
bool terminal = false;
int lastPercent = -1;

void onError(int code, const char* text1, const char* text2, const char*)
{
    if (terminal && lastPercent >= 0)
        std::fputc('\n', stderr);
    const bool warning = code == ERR_UNABLE_TO_OPEN_FONT_FILE || code == ERR_UNABLE_TO_OPEN_XREF_FILE || code == 200 || (code >= 1000 && code < 2000);
    if (!warning)
        failed = true;
    std::fprintf(stderr, "plotrend: %s %d: %s%s%s\n", warning ? "warning" : "error", code, text1 ? text1 : "",
                 text2 && *text2 ? " " : "", text2 ? text2 : "");
}

void onProgress(int percent)
{
    lastPercent = percent;
    if (!terminal)
        return;
    const int filled = percent * 40 / 100;
    std::fprintf(stderr, "\r[%-40.*s] %3d%%", filled, "########################################", percent);
    std::fflush(stderr);
}

int formatFor(const std::string& name)
{
    static const struct { const char* name; int code; } kFormats[] = {
        {"hpgl", FORMAT_HPGL}, {"plt", FORMAT_HPGL}, {"hgl", FORMAT_HPGL}, {"pdf", FORMAT_PDF}, {"svg", FORMAT_SVG},
        {"eps", FORMAT_EPS}, {"png", FORMAT_PNG}, {"jpeg", FORMAT_JPEG}, {"jpg", FORMAT_JPEG}, {"tiff", FORMAT_TIFF},
        {"tif", FORMAT_TIFF}, {"bmp", FORMAT_DIB}, {"emf", FORMAT_EMF}, {"wmf", FORMAT_WMF}, {"dwf", FORMAT_DWF}};
    for (const auto& f : kFormats)
        if (name == f.name)
            return f.code;
    return -2;
}

bool parseInt(const std::string& text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < -1000000000L || v > 1000000000L)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool parseList(const std::string& text, int* values, int count)
{
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',', at);
        if ((comma == std::string::npos) != (i == count - 1))
            return false;
        if (!parseInt(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), values[i]))
            return false;
        at = comma + 1;
    }
    return true;
}

// A TIFF compression by name (the numeric code of the parameters is taken too, so that the
// library's own check of unsupported codes can be reached).
bool compressionFor(const std::string& name, int& code)
{
    static const struct { const char* name; int code; } kCompressions[] = {
        {"none", TIFF_COMPRESSION_NONE}, {"rle", TIFF_COMPRESSION_CCITTRLE}, {"g3", TIFF_COMPRESSION_CCITTFAX3},
        {"g4", TIFF_COMPRESSION_CCITTFAX4}, {"lzw", TIFF_COMPRESSION_LZW}, {"jpeg", TIFF_COMPRESSION_JPEG},
        {"packbits", TIFF_COMPRESSION_PACKBITS}};
    for (const auto& c : kCompressions)
        if (name == c.name) {
            code = c.code;
            return true;
        }
    return parseInt(name, code);
}

int tagFor(const std::string& option)
{
    static const char* kTags[] = {"--title", "--artist", "--copyright", "--description"};
    for (int i = 0; i < 4; ++i)
        if (option == kTags[i])
            return i;
    return -1;
}

int usage(const std::string& message)
{
    std::fprintf(stderr, "plotrend convert: %s\n\n%s", message.c_str(), kHelp);
    return 2;
}

}  // namespace

int runConvert(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    std::vector<std::string> files;
    PLOTREND_PARAMS params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    plotrendSetDefaultParams(&params);
    std::string formatName, ctb;
    std::vector<std::string> passwords;
    std::string tags[4];  // title, artist, copyright, description
    int layout = LAYOUT_CURRENT_;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            files.push_back(a);
            continue;
        }
        auto flag = [&](const char* name) { return a == name; };
        if (flag("--fit-orientation")) { params.autoFitOrientation = 1; continue; }
        if (flag("--auto-size")) { params.autoSizeDetectFromInputFile = 1; continue; }
        if (flag("--transparent")) { params.outputPngTransparency = 1; continue; }
        if (i + 1 >= args.size())
            return usage(a + " needs a value");
        const std::string v = args[++i];
        int n = 0;
        if (flag("--format")) formatName = v;
        else if (flag("--layout")) { if (!parseInt(v, layout)) return usage("bad layout '" + v + "'"); }
        else if (flag("--width")) { if (!parseInt(v, params.width) || params.width <= 0) return usage("bad width '" + v + "'"); }
        else if (flag("--height")) { if (!parseInt(v, params.height) || params.height <= 0) return usage("bad height '" + v + "'"); }
        else if (flag("--units")) {
            static const char* kUnits[] = {"px", "mm", "cm", "in"};
            params.units = -1;
            for (int u = 0; u < 4; ++u)
                if (v == kUnits[u]) params.units = u;
            if (params.units < 0) return usage("bad units '" + v + "'");
        }
        else if (flag("--dpi")) { params.dpiResolution = std::strtod(v.c_str(), nullptr); if (!(params.dpiResolution > 0 && params.dpiResolution < 100000)) return usage("bad dpi '" + v + "'"); }
        else if (flag("--margins")) { int m[4]; if (!parseList(v, m, 4)) return usage("margins are L,T,R,B"); params.marginLeft = m[0]; params.marginTop = m[1]; params.marginRight = m[2]; params.marginBottom = m[3]; }
        else if (flag("--rotation")) { if (!parseInt(v, n) || n < 0 || n > 3) return usage("rotation is 0 to 3"); params.rotation = n; }
        else if (flag("--zoom")) { if (v == "extents") params.zoommode = ZOOM_EXTENTS; else if (v == "limits") params.zoommode = ZOOM_LIMITS; else if (v == "saved") params.zoommode = ZOOM_LASTSAVED; else return usage("bad zoom '" + v + "'"); }
        else if (flag("--colormode")) { if (v == "rgb") params.colormode = COLORMODE_RGB; else if (v == "grey" || v == "gray") params.colormode = COLORMODE_GRAYSCALE; else if (v == "bilevel") params.colormode = COLORMODE_BILEVEL; else return usage("bad colour mode '" + v + "'"); }
        else if (flag("--background")) { int c[3]; if (!parseList(v, c, 3) || c[0] < 0 || c[0] > 255 || c[1] < 0 || c[1] > 255 || c[2] < 0 || c[2] > 255) return usage("background is R,G,B"); params.bgcolor = {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]), static_cast<unsigned char>(c[2])}; }
        else if (flag("--widths")) { if (v == "none") params.color2widthMode = 0; else if (v == "table") params.color2widthMode = 1; else if (v == "lineweights") params.color2widthMode = 2; else if (v == "ctb") params.color2widthMode = 3; else return usage("bad width mode '" + v + "'"); }
        else if (flag("--depth")) { if (!parseInt(v, params.colorDepth)) return usage("bad depth '" + v + "'"); }
        else if (flag("--compression")) { if (!compressionFor(v, params.outputCompression)) return usage("bad compression '" + v + "'"); }
        else if (flag("--quality")) { if (!parseInt(v, params.outputJpegQuality)) return usage("bad quality '" + v + "'"); }
        else if (flag("--linecaps")) { if (v == "square") params.linecaps = LINECAPS_SQUARE; else if (v == "round") params.linecaps = LINECAPS_ROUNDED; else return usage("bad line caps '" + v + "'"); }
        else if (int tag = tagFor(a); tag >= 0) tags[tag] = v;
        else if (flag("--ctb")) ctb = v;
        else if (flag("--fonts")) plotrendSetFontsPath(v.c_str());
        else if (flag("--xrefs")) plotrendSetXrefPath(v.c_str());
        else if (flag("--default-font")) plotrendSetDefaultFont(v.c_str());
        else if (std::string error; plotrend::tool::takePasswordOption(a, v, passwords, error)) { if (!error.empty()) return usage(error); }
        else return usage("unknown option " + a);
    }
    if (files.size() != 2)
        return usage("give one drawing and one output file");
    if (formatName.empty()) {
        const std::size_t dot = files[1].rfind('.');
        formatName = dot == std::string::npos ? "" : files[1].substr(dot + 1);
        for (char& c : formatName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (formatFor(formatName) == -2)
            return usage("cannot tell the format from '" + files[1] + "'; give --format");
    }
    params.outputFormat = formatFor(formatName);
    if (params.outputFormat == -2)
        return usage("unknown format '" + formatName + "'");
    if (!ctb.empty())
        params.plotStyleFilePath = ctb.c_str();

    terminal = isatty(STDERR_FILENO) != 0;
    plotrendSetErrorCallback(onError);
    plotrendSetProgressCallback(onProgress);
    plotrend::tool::applyPasswords(passwords);
    PLOTREND_IMAGE_INFO info{tags[0].c_str(), tags[1].c_str(), tags[2].c_str(), tags[3].c_str()};
    plotrendSetImageInfo(&info);
    plotrendInit();
    if (!plotrendOpen(files[0].c_str()))
        return 1;
    plotrendConvertLayout(files[1].c_str(), &params, layout, 1);
    plotrendClose();
    if (terminal && lastPercent >= 0 && !failed)
        std::fputc('\n', stderr);
    return failed ? 1 : 0;
}
