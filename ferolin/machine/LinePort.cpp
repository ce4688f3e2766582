#include "ferolin/machine/LinePort.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "serial/SimulatedModemLines.h"

namespace ferolin::machine {
namespace {

struct LineSettings {
    speed_t speed = B9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};

struct SpeedEntry {
    int baud;
    speed_t speed;
};
constexpr std::array<SpeedEntry, 12> kLineSpeeds = {{
    {110, B110}, {300, B300}, {600, B600}, {1200, B1200}, {2400, B2400}, {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    {230400, B230400},
}};

bool parseNumber(std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "9600,N,8,1": rate, parity N/E/O, 5..8 data bits, 1 or 2 stop bits.
bool parseSettings(std::string_view text, LineSettings& out) {
    std::array<std::string_view, 4> parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::size_t comma = text.find(',');
        if ((comma == std::string_view::npos) != (i == parts.size() - 1)) return false;
        parts[i] = text.substr(0, comma);
        if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
    }
    int baud = 0;
    if (!parseNumber(parts[0], baud)) return false;
    bool known = false;
    for (const SpeedEntry& entry : kLineSpeeds)
        if (entry.baud == baud) {
            out.speed = entry.speed;
            known = true;
        }
    if (!known || parts[1].size() != 1) return false;
    char parity = parts[1][0];
    if (parity >= 'a' && parity <= 'z') parity = static_cast<char>(parity - 'a' + 'A');
    if (parity != 'N' && parity != 'E' && parity != 'O') return false;
    out.parity = parity;
    if (!parseNumber(parts[2], out.dataBits) || out.dataBits < 5 || out.dataBits > 8) return false;
    if (!parseNumber(parts[3], out.stopBits) || (out.stopBits != 1 && out.stopBits != 2)) return false;
    return true;
}

}  // namespace

LinePort::LinePort(const PortMap* ports) : ports_(ports) {}

bool LinePort::fail(std::string reason) {
    lastError_ = std::move(reason);
    return false;
}

bool LinePort::setCommPort(int port) {
    if (portOpen()) return fail("Port already open");
    if (port < kFirstPortNumber || port > kLastPortNumber) return fail("Invalid port number");
    commPort_ = port;
    lastError_.clear();
    return true;
}

bool LinePort::setSettings(std::string_view settings) {
    LineSettings parsed;
    if (!parseSettings(settings, parsed)) return fail("Invalid property value: " + std::string(settings));
    settings_ = std::string(settings);
    lastError_.clear();
    return portOpen() ? applySettings() : true;
}

bool LinePort::applySettings() {
    LineSettings s;
    parseSettings(settings_, s);  // validated when it was set
    termios tio{};
    if (::tcgetattr(device_.fd(), &tio) != 0) return fail("settings cannot be read: " + std::string(std::strerror(errno)));
    makeRawLine(tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    switch (s.dataBits) {
        case 5: tio.c_cflag |= CS5; break;
        case 6: tio.c_cflag |= CS6; break;
        case 7: tio.c_cflag |= CS7; break;
        default: tio.c_cflag |= CS8; break;
    }
    if (s.parity != 'N') tio.c_cflag |= PARENB;
    if (s.parity == 'O') tio.c_cflag |= PARODD;
    if (s.stopBits == 2) tio.c_cflag |= CSTOPB;
    ::cfsetispeed(&tio, s.speed);
    ::cfsetospeed(&tio, s.speed);
    if (::tcsetattr(device_.fd(), TCSANOW, &tio) != 0)
        return fail("settings cannot be applied: " + std::string(std::strerror(errno)));
    return true;
}

bool LinePort::setPortOpen(bool open) {
    lastError_.clear();
    if (!open) {
        device_.close();
        received_.clear();
        return true;
    }
    if (portOpen()) return fail("Port already open");
    const PortMap& map = ports_ ? *ports_ : portMap();
    auto path = map.devicePath(commPort_);
    if (!path) return fail("Invalid port number");
    int error = 0;
    device_ = SerialDevice::openExclusive(*path, &error);
    if (!device_.isOpen()) return fail(*path + ": " + std::strerror(error));
    received_.clear();
    if (!applySettings()) {
        device_.close();
        return false;
    }
    setDTREnable(dtrEnable_);
    return true;
}

bool LinePort::setOutput(std::string_view text) {
    if (!portOpen()) return fail("Operation valid only when the port is open");
    const CommTimeouts none{};
    if (!device_.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), none,
                       defaultSerialTiming().lineWriteLimit))
        return fail("write failed");
    return true;
}

std::string LinePort::input() {
    if (portOpen()) device_.readAvailable(received_);
    std::string out;
    out.swap(received_);
    return out;
}

void LinePort::setDTREnable(bool enable) {
    dtrEnable_ = enable;
    if (!portOpen()) return;
    int line = TIOCM_DTR;
    ::ioctl(device_.fd(), enable ? TIOCMBIS : TIOCMBIC, &line);  // no modem lines: nothing to do
}

bool LinePort::dsrHolding() {
    if (!portOpen()) return false;
    int lines = 0;
    if (::ioctl(device_.fd(), TIOCMGET, &lines) == 0) return (lines & TIOCM_DSR) != 0;
    winsize size{};
    if (::ioctl(device_.fd(), TIOCGWINSZ, &size) == 0 && size.ws_xpixel == kSimulatedModemMarker)
        return (size.ws_ypixel & kSimulatedDsrOn) != 0;
    return false;  // no line says the machine is there
}

void LinePort::setOutBufferSize(int size) {
    if (size > 0) outBufferSize_ = size;  // the kernel's queue is larger; kept for the record
}

bool LinePort::pollComm(int timeoutMs) {
    if (!portOpen()) return false;
    pollfd p{device_.fd(), POLLIN, 0};
    if (::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) > 0 && (p.revents & POLLIN)) device_.readAvailable(received_);
    if (rThreshold_ > 0 && received_.size() >= static_cast<std::size_t>(rThreshold_) && onComm_) {
        onComm_();
        return true;
    }
    return false;
}

bool openLinePort(LinePort& line, int port, const LineOpenOptions& options) {
    if (options.closeFirst && line.portOpen()) line.setPortOpen(false);
    if (options.outBufferSize > 0) line.setOutBufferSize(options.outBufferSize);
    if (!line.setCommPort(port)) return false;
    if (!line.setSettings(kLineSettings)) return false;
    if (!line.setPortOpen(true)) return false;
    line.setRThreshold(options.rThreshold);
    if (options.raiseDtr) line.setDTREnable(true);
    return true;
}

bool lineSystemReady(LinePort& line) { return line.dsrHolding(); }

bool lineSystemReady(LinePort& line, Notifier& notifier) {
    if (line.dsrHolding()) return true;
    notifier.message(kMsgSystemNotReady, {}, MessageIcon::Information, kMsgAttention);
    return false;
}

}  // namespace ferolin::machine
