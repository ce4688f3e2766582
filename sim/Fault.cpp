#include "sim/Fault.h"

#include <array>
#include <utility>

namespace ferolin::sim {
namespace {

constexpr std::array<std::pair<Fault, const char*>, 14> kFaultNames = {{
    {Fault::None, "none"},
    {Fault::Silence, "silence"},
    {Fault::Garbage, "garbage"},
    {Fault::WrongFirstByte, "wrong-first-byte"},
    {Fault::Split, "split"},
    {Fault::Slow, "slow"},
    {Fault::DropLine, "drop-line"},
    {Fault::BadChecksum, "bad-checksum"},
    {Fault::MinusOne, "minus-one"},
    {Fault::WrongValue, "wrong-value"},
    {Fault::UnknownCommand, "unknown-command"},
    {Fault::NotReady, "not-ready"},
    {Fault::CorruptByte, "corrupt-byte"},
    {Fault::ExtraByte, "extra-byte"},
}};

}  // namespace

std::optional<Fault> parseFault(std::string_view name) {
    for (const auto& [fault, text] : kFaultNames)
        if (name == text) return fault;
    return std::nullopt;
}

const char* faultName(Fault fault) {
    for (const auto& [f, text] : kFaultNames)
        if (f == fault) return text;
    return "none";
}

std::string faultNames() {
    std::string out;
    for (const auto& [fault, text] : kFaultNames) {
        if (!out.empty()) out += ", ";
        out += text;
    }
    return out;
}

}  // namespace ferolin::sim
