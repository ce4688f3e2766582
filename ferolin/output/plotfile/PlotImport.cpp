#include "ferolin/output/plotfile/PlotImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "ferolin/output/plotfile/PlotFile.h"
#include "support/AtomicFile.h"

namespace ferolin::plot {
namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isNumberChar(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

enum class Command { None, PA, PD, PU, PR, AA };

Command commandOf(char a, char b) {
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(a)));
    const char second = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
    if (first == 'P' && second == 'A') return Command::PA;
    if (first == 'P' && second == 'D') return Command::PD;
    if (first == 'P' && second == 'U') return Command::PU;
    if (first == 'P' && second == 'R') return Command::PR;
    if (first == 'A' && second == 'A') return Command::AA;
    return Command::None;
}

class ImportParser {
public:
    PlotImportResult run(std::string_view text) {
        result_.records.push_back(pu());
        size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (isLetter(c)) {
                Command command = i + 1 < text.size() ? commandOf(c, text[i + 1]) : Command::None;
                if (command == Command::None) {
                    ++i;  // an unknown letter
                    continue;
                }
                i += 2;
                execute(command, numbersFrom(text, i));
            } else {
                ++i;  // separators and numbers that follow no command
            }
        }
        return std::move(result_);
    }

private:
    // The numbers after a command, up to the next letter.
    std::vector<double> numbersFrom(std::string_view text, size_t& i) {
        std::vector<double> numbers;
        while (i < text.size() && !isLetter(text[i])) {
            if (!isNumberChar(text[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && isNumberChar(text[end])) ++end;
            std::string_view token = text.substr(i, end - i);
            if (token.size() >= 10) result_.faultyNumber = true;
            if (const std::optional<double> value = plotNumber(token)) {
                if (!withinPlotRange(*value)) refuse(token);
                numbers.push_back(*value);
            }
            i = end;
        }
        return numbers;
    }

    void refuse(std::string_view what) {
        result_.faultyNumber = true;
        if (result_.outOfRange.empty()) result_.outOfRange = outOfRangeMessage(what);
    }

    void moveTo(std::int32_t x, std::int32_t y) {
        x_ = x;
        y_ = y;
        result_.records.push_back(pa(x, y));
    }

    void execute(Command command, const std::vector<double>& n) {
        switch (command) {
            case Command::PD: result_.records.push_back(pd()); break;
            case Command::PU: result_.records.push_back(pu()); break;
            default: break;
        }
        switch (command) {
            case Command::PA:
            case Command::PD:
            case Command::PU:
                for (size_t k = 0; k + 1 < n.size(); k += 2) moveTo(truncatedInt32(n[k]), truncatedInt32(n[k + 1]));
                break;
            case Command::PR:
                for (size_t k = 0; k + 1 < n.size(); k += 2) {
                    const double x = static_cast<double>(x_) + n[k], y = static_cast<double>(y_) + n[k + 1];
                    if (!withinPlotRange(x) || !withinPlotRange(y)) refuse("PR" + std::to_string(n[k]) + "," + std::to_string(n[k + 1]));
                    moveTo(truncatedInt32(x), truncatedInt32(y));
                }
                break;
            case Command::AA:
                if (n.size() >= 3) arc(n[0], n[1], n[2]);
                break;
            case Command::None: break;
        }
    }

    void arc(double cx, double cy, double sweepDegrees) {
        const int sweep = static_cast<int>(std::clamp(sweepDegrees, -360.0, 360.0));
        const double dx = x_ - cx, dy = y_ - cy;
        const double radius = std::trunc(std::sqrt(dx * dx + dy * dy));
        // An arc whose circle leaves the coordinate range cannot be marked: the file is faulty.
        if (!withinPlotRange(cx - radius) || !withinPlotRange(cx + radius) || !withinPlotRange(cy - radius) ||
            !withinPlotRange(cy + radius)) {
            refuse("AA" + std::to_string(cx) + "," + std::to_string(cy) + "," + std::to_string(sweepDegrees));
            return;
        }
        const int pieces = (std::abs(sweep) - 1) / 45 + 1;
        const double pieceDegrees = static_cast<double>(sweep) / pieces;
        const int chordsPerPiece = std::max(1, static_cast<int>(std::ceil(std::abs(pieceDegrees) / kArcChordDegrees)));
        const double startRadians = std::atan2(dy, dx);
        const double stepRadians = pieceDegrees / chordsPerPiece * std::numbers::pi / 180.0;
        for (int k = 1; k <= pieces * chordsPerPiece; ++k) {
            const double a = startRadians + k * stepRadians;
            moveTo(truncatedInt32(std::round(cx + radius * std::cos(a))), truncatedInt32(std::round(cy + radius * std::sin(a))));
        }
    }

    PlotImportResult result_;
    std::int32_t x_ = 0, y_ = 0;
};

}  // namespace

PlotImportResult parsePlotFile(std::string_view text) { return ImportParser().run(text); }

bool parsePlotFile(const std::filesystem::path& path, PlotImportResult& result, std::string& error) {
    std::string text;
    if (!readWholeFile(path, text, &error)) return false;
    result = parsePlotFile(text);
    return true;
}

std::string writeHpglText(const PlotRecords& records) {
    std::string out;
    char buffer[48];
    for (const PlotRecord& r : records) {
        switch (r.tag) {
            case PlotTag::PA:
                std::snprintf(buffer, sizeof buffer, "PA%d,%d;", r.x, r.y);
                out += buffer;
                break;
            case PlotTag::AA:
                std::snprintf(buffer, sizeof buffer, "AA%d,%d;", r.x, r.y);
                out += buffer;
                break;
            case PlotTag::PD: out += "PD;"; break;
            case PlotTag::PU: out += "PU;"; break;
            default: break;
        }
    }
    return out;
}

bool writeHpglFile(const std::filesystem::path& path, const PlotRecords& records, std::string& error) {
    WriteResult written = writeFileAtomically(path, writeHpglText(records));
    if (!written) error = written.error;
    return written.ok;
}

}  // namespace ferolin::plot
