#pragma once
// One open serial device on termios: opened exclusively (TIOCEXCL plus an advisory lock, so a
// second program, or a second operation of this one, finds it busy), read and written with the
// time-out record of the port reproduced with poll(). Move-only; the destructor closes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/SerialTiming.h"

struct termios;

namespace ferolin::machine {

// Raw bytes both ways: no XON/XOFF, no CR/NL translation, no stripping or error characters, no
// echo, no hardware flow control, receiver on, modem status ignored; reads return at once (poll()
// does the waiting). Character size, parity, stop bits and speed are left to the caller.
void makeRawLine(termios& tio);

// Sets or clears one modem line (TIOCM_DTR, TIOCM_RTS). A device without modem lines (a
// pseudo-terminal, some adapters) refuses the request; that is no reason to refuse the port, so
// only other failures give false.
bool setModemLine(int fd, int line, bool on);

class SerialDevice {
public:
    SerialDevice() = default;
    ~SerialDevice() { close(); }
    SerialDevice(SerialDevice&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    SerialDevice& operator=(SerialDevice&& other) noexcept;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an existing device for reading and writing, not shared. On failure the result is not
    // open and `error` holds the errno (EBUSY when another user holds the device).
    static SerialDevice openExclusive(const std::string& path, int* error = nullptr);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Reads up to `count` bytes under `timeouts` and returns how many came. `hungUp` is set when the
    // line is gone (the far end closed, the adapter was pulled); the read then ends at once.
    std::size_t read(std::uint8_t* buffer, std::size_t count, const CommTimeouts& timeouts,
                     bool* hungUp = nullptr);
    // Reads whatever has arrived, without waiting. Returns false when the line is gone.
    bool readAvailable(std::string& out);
    // Writes all bytes within the write total of `timeouts`; with no write time-out set, within
    // `limitWithoutTimeout` ms. False on an error, a hang-up or when the time ran out.
    bool write(const std::uint8_t* bytes, std::size_t count, const CommTimeouts& timeouts,
               int limitWithoutTimeout);

private:
    explicit SerialDevice(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace ferolin::machine
