#pragma once
// Faults a simulated machine can show on request, so the program's handling of bad lines can be
// seen without a bad machine.
#include <optional>
#include <string>
#include <string_view>

namespace ferolin::sim {

enum class Fault {
    None,
    Silence,         // reads and records, answers nothing
    Garbage,         // answers bytes of the right length that mean nothing
    WrongFirstByte,  // the first byte of every answer is off by one
    Split,           // every answer in two pieces, the second after the fault delay
    Slow,            // every answer only after the fault delay
    DropLine,        // hangs up (the device disappears) after the given number of answers
    BadChecksum,     // telegram controller: wrong checksum byte in every answer
    MinusOne,        // telegram controller: every answer value is FF FF FF FF
    WrongValue,      // dot pen and laser: read-back values differ from what was set
    UnknownCommand,  // dot pen: answers "#05 123" instead of the read-back line
    NotReady,        // the machine's ready line (DSR) stays off
    CorruptByte,     // controller memory: one byte of a frame it sends is changed
    ExtraByte,       // controller memory: a frame it sends carries one byte too many
};

// The names of the command line ("silence", "garbage", "wrong-first-byte", "split", "slow",
// "drop-line", "bad-checksum", "minus-one", "wrong-value", "unknown-command", "not-ready",
// "corrupt-byte", "extra-byte").
std::optional<Fault> parseFault(std::string_view name);
const char* faultName(Fault fault);
std::string faultNames();  // all names, separated by ", "

}  // namespace ferolin::sim
