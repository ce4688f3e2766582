#include "ferolin/output/plotfile/PlotFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "support/AtomicFile.h"

namespace ferolin::plot {
namespace {

// The numbers of one command (up to its ";"), as written by our writers: integers, possibly signed.
std::vector<double> commandNumbers(std::string_view args) {
    std::vector<double> numbers;
    size_t i = 0;
    while (i < args.size()) {
        char c = args[i];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            size_t end = i + 1;
            while (end < args.size() && (std::isdigit(static_cast<unsigned char>(args[end])) || args[end] == '.'))
                ++end;
            std::string_view token = args.substr(i, end - i);
            if (token.front() == '+') token.remove_prefix(1);
            if (const std::optional<double> value = plotNumber(token)) numbers.push_back(*value);
            i = end;
        } else {
            ++i;
        }
    }
    return numbers;
}

// The commands whose numbers become coordinates or depths; the numbers of a pen command mean nothing.
bool refusesNumbers(std::string_view name) { return name == "PA" || name == "PW" || name == "PZ" || name == "TI"; }

}  // namespace

std::optional<double> plotNumber(std::string_view token) {
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec == std::errc()) return value;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // Too large for a double, or so small that it rounds to 0: which of the two, the digits before
    // the point tell.
    const std::string_view whole = token.substr(0, token.find('.'));
    if (whole.find_first_of("123456789") == std::string_view::npos) return 0.0;
    const double huge = std::numeric_limits<double>::infinity();
    return token.front() == '-' ? -huge : huge;
}

std::string outOfRangeMessage(std::string_view command) {
    constexpr std::size_t kShown = 40;
    std::string shown(command.substr(0, kShown));
    if (command.size() > kShown) shown += "...";
    return "coordinate or depth outside " + std::to_string(-kPlotValueLimit) + " to " + std::to_string(kPlotValueLimit) +
           " plot units, more than any machine can take: \"" + shown + "\"";
}

std::string_view tagName(PlotTag tag) {
    switch (tag) {
        case PlotTag::PA: return "PA";
        case PlotTag::PD: return "PD;";
        case PlotTag::PU: return "PU;";
        case PlotTag::PR: return "PR";
        case PlotTag::AA: return "AA";
        case PlotTag::PZ: return "PZ";
        case PlotTag::PW: return "PW";
        case PlotTag::TI: return "TI";
    }
    return "";
}

PlotReadResult readPlotText(std::string_view text) {
    PlotReadResult result;
    size_t i = 0;
    while (i < text.size()) {
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = text.find(';', i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view command = text.substr(i, end - i);
        i = end + 1;
        if (command.size() < 2) {
            result.skipped.emplace_back(command);
            continue;
        }
        std::string name = {static_cast<char>(std::toupper(static_cast<unsigned char>(command[0]))),
                            static_cast<char>(std::toupper(static_cast<unsigned char>(command[1])))};
        std::vector<double> n = commandNumbers(command.substr(2));
        if (refusesNumbers(name) && !std::all_of(n.begin(), n.end(), withinPlotRange)) {
            result.records.clear();
            result.error = outOfRangeMessage(command);
            return result;
        }
        auto arg = [&](size_t k) { return k < n.size() ? truncatedInt32(n[k]) : 0; };
        if (name == "PU") {
            result.records.push_back(pu());
        } else if (name == "PD") {
            result.records.push_back(pd());
        } else if (name == "PA" && n.size() >= 2) {
            for (size_t k = 0; k + 1 < n.size(); k += 2) result.records.push_back(pa(arg(k), arg(k + 1)));
        } else if (name == "PW" && n.size() >= 2) {
            result.records.push_back(pw(arg(0), arg(1)));
        } else if (name == "PZ" && !n.empty()) {
            result.records.push_back(pz(arg(0)));
        } else if (name == "TI" && !n.empty()) {
            result.records.push_back(ti(arg(0)));
        } else {
            result.skipped.emplace_back(command);
        }
    }
    return result;
}

std::string writePlotText(const PlotRecords& records) {
    std::string out;
    out.reserve(records.size() * 12);
    bool havePosition = false;
    std::int32_t lastX = 0, lastY = 0;
    enum class Pen { Unknown, Up, Down } pen = Pen::Unknown;
    char buffer[48];
    for (const PlotRecord& r : records) {
        switch (r.tag) {
            case PlotTag::PA:
                if (havePosition && r.x == lastX && r.y == lastY) break;
                std::snprintf(buffer, sizeof buffer, "PA%d,%d;", r.x, r.y);
                out += buffer;
                havePosition = true;
                lastX = r.x;
                lastY = r.y;
                break;
            case PlotTag::PD:
                if (pen != Pen::Down) out += "PD;";
                pen = Pen::Down;
                break;
            case PlotTag::PU:
                if (pen != Pen::Up) out += "PU;";
                pen = Pen::Up;
                break;
            case PlotTag::PZ:
                std::snprintf(buffer, sizeof buffer, "PZ%d;", r.x);
                out += buffer;
                break;
            case PlotTag::PW:
                std::snprintf(buffer, sizeof buffer, "PW%d,%d;", r.x, r.y);
                out += buffer;
                break;
            case PlotTag::PR:
            case PlotTag::AA:
            case PlotTag::TI:
                break;
        }
    }
    return out;
}

bool readPlotFile(const std::filesystem::path& path, PlotRecords& records, std::string& error) {
    std::string text;
    if (!readWholeFile(path, text, &error)) return false;
    PlotReadResult read = readPlotText(text);
    if (!read.error.empty()) {
        error = path.string() + ": " + read.error;
        return false;
    }
    records = std::move(read.records);
    return true;
}

bool writePlotFile(const std::filesystem::path& path, const PlotRecords& records, std::string& error) {
    WriteResult written = writeFileAtomically(path, writePlotText(records));
    if (!written) error = written.error;
    return written.ok;
}

}  // namespace ferolin::plot
