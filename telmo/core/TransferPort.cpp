/*
 * Opens a numbered serial port through a port map with raw 8-bit, no-parity, one-stop-bit settings
 * and fixed DTR and RTS levels. It reads only what the driver already holds, waits for input with
 * poll and writes whole frames within a time limit. Reads, waits and writes that find a hangup or
 * fail set lineGone_; after that, waitReadable and writeFrame return false at once.
 */
#include "telmo/core/TransferPort.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace telmo {

using ferolin::machine::SerialDevice;

namespace {

speed_t termiosSpeed(int baud) {
    switch (baud) {
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        // Any rate not listed maps to B0, which openPort treats as unsupported.
        default: return B0;
    }
}

// A whole frame goes out in one write; a line that takes nothing for this long is given up.
constexpr int kWriteLimitMs = 2000;

}  // namespace

std::optional<TransferPort> TransferPort::openPort(int port, int baud, const ferolin::machine::PortMap* ports) {
    const speed_t speed = termiosSpeed(baud);
    if (speed == B0) return std::nullopt;
    // Without a map given, the shared map from portMap() is used.
    const auto& map = ports ? *ports : ferolin::machine::portMap();
    auto path = map.devicePath(port);
    if (!path) return std::nullopt;
    SerialDevice device = SerialDevice::openExclusive(*path);
    if (!device.isOpen()) return std::nullopt;
    termios tio{};
    if (::tcgetattr(device.fd(), &tio) != 0) return std::nullopt;
    ferolin::machine::makeRawLine(tio);
    // IGNPAR drops bytes that arrive with framing or parity errors.
    tio.c_iflag |= IGNPAR;
    // Clearing the size, parity and two-stop-bit flags before setting CS8 gives 8 data bits, no
    // parity and 1 stop bit.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return std::nullopt;
    if (::tcsetattr(device.fd(), TCSANOW, &tio) != 0) return std::nullopt;
    if (!ferolin::machine::setModemLine(device.fd(), TIOCM_DTR, true) ||
        !ferolin::machine::setModemLine(device.fd(), TIOCM_RTS, false))
        return std::nullopt;
    return TransferPort(std::move(device));
}

std::size_t TransferPort::readAvailable(std::uint8_t* buffer, std::size_t max) {
    if (!device_.isOpen() || max == 0) return 0;
    int waiting = 0;
    // FIONREAD reports how many bytes are waiting, so the following read is limited to those and
    // does not block.
    if (::ioctl(device_.fd(), FIONREAD, &waiting) != 0 || waiting <= 0) return 0;
    const std::size_t want = std::min(max, static_cast<std::size_t>(waiting));
    for (;;) {
        ssize_t n = ::read(device_.fd(), buffer, want);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return 0;
        // A read of 0 bytes or any other error means the device is gone.
        lineGone_ = true;
        return 0;
    }
}

bool TransferPort::waitReadable(int ms) {
    if (!device_.isOpen() || lineGone_) return false;
    pollfd p{device_.fd(), POLLIN, 0};
    for (;;) {
        // A negative ms is clamped to 0 because poll would otherwise wait without limit.
        int ready = ::poll(&p, 1, std::max(ms, 0));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        if (p.revents & POLLIN) return true;
        lineGone_ = true;  // POLLHUP or POLLERR without data
        return false;
    }
}

bool TransferPort::writeFrame(std::span<const std::uint8_t> frame) {
    if (lineGone_) return false;
    ferolin::machine::CommTimeouts timeouts;
    timeouts.writeConstant = kWriteLimitMs;
    if (device_.write(frame.data(), frame.size(), timeouts, kWriteLimitMs)) return true;
    lineGone_ = true;
    return false;
}

void TransferPort::discardInput() {
    std::uint8_t byte;
    // One byte at a time until nothing is waiting, so bytes arriving during the loop are dropped
    // too.
    while (readAvailable(&byte, 1) == 1) {
    }
}

}  // namespace telmo
