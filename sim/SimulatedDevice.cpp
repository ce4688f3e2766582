#include "sim/SimulatedDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/SimulatedModemLines.h"
#include "support/AtomicFile.h"

namespace ferolin::sim {
namespace {

int baudOf(speed_t speed) {
    switch (speed) {
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        default: return 9600;
    }
}

// The wake-up of a sleeping thread comes late by up to a millisecond on a busy machine, more than
// ten byte times at 115200 baud. Only the last byte of an answer decides when the far end can go
// on, so the last millisecond before it is waited out awake (at most a millisecond per answer).
void waitUntil(std::chrono::steady_clock::time_point due, std::chrono::steady_clock::time_point lastDue) {
    constexpr auto kAwake = std::chrono::microseconds(1000);
    const auto sleepUntil = std::min(due, lastDue - kAwake);
    if (std::chrono::steady_clock::now() < sleepUntil) std::this_thread::sleep_until(sleepUntil);
    while (std::chrono::steady_clock::now() < due) {
    }
}

}  // namespace

SimulatedDevice::SimulatedDevice(SimOptions options) : options_(std::move(options)) {
    ready_ = options_.fault != Fault::NotReady;
}

SimulatedDevice::~SimulatedDevice() { stop(); }

bool SimulatedDevice::start(std::string* error) {
    if (master_ >= 0) return true;
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B9600);
    ::cfsetospeed(&raw, B9600);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        if (error) *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    devicePath_ = name;
    applyReady();
    if (!options_.linkPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(options_.linkPath, ec);
        std::filesystem::create_symlink(devicePath_, options_.linkPath, ec);
        if (ec) {
            if (error) *error = options_.linkPath + ": " + ec.message();
            stop();
            return false;
        }
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void SimulatedDevice::stop() {
    if (stopPipe_[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&master_, &slave_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!options_.linkPath.empty()) {
        std::error_code ec;
        if (std::filesystem::is_symlink(options_.linkPath, ec)) std::filesystem::remove(options_.linkPath, ec);
    }
}

void SimulatedDevice::setFault(Fault fault, int delayMs) {
    std::lock_guard lock(mutex_);
    options_.fault = fault;
    if (delayMs >= 0) options_.faultDelayMs = delayMs;
    ready_ = fault != Fault::NotReady;
    applyReady();
}

Fault SimulatedDevice::fault() const {
    std::lock_guard lock(mutex_);
    return options_.fault;
}

void SimulatedDevice::setReady(bool ready) {
    std::lock_guard lock(mutex_);
    ready_ = ready;
    applyReady();
}

bool SimulatedDevice::ready() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

bool SimulatedDevice::lineDropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void SimulatedDevice::applyReady() {
    if (master_ < 0) return;
    winsize size{};
    size.ws_xpixel = machine::kSimulatedModemMarker;
    size.ws_ypixel = ready_ ? machine::kSimulatedDsrOn : 0;
    ::ioctl(master_, TIOCSWINSZ, &size);
}

std::vector<std::string> SimulatedDevice::record() const {
    std::lock_guard lock(mutex_);
    return record_;
}

std::string SimulatedDevice::recordText() const {
    std::string text;
    for (const std::string& line : record_) text += line + "\n";
    return text;
}

bool SimulatedDevice::writeRecord(const std::filesystem::path& file, std::string* error) const {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = recordText();
    }
    WriteResult result = writeFileAtomically(file, text);
    if (!result && error) *error = result.error;
    return result.ok;
}

void SimulatedDevice::log(std::string line) { record_.push_back(std::move(line)); }

bool SimulatedDevice::countTowardDrop() {
    if (options_.fault != Fault::DropLine) return false;
    if (counted_++ >= options_.dropAfterAnswers) {
        hangUpRequested_ = true;
        return true;
    }
    return false;
}

void SimulatedDevice::answer(std::string bytes) {
    if (bytes.empty() || hangUpRequested_) return;
    switch (options_.fault) {
        case Fault::Silence:
            if (counted_ < options_.dropAfterAnswers) {
                ++counted_;
                break;
            }
            return;
        case Fault::Garbage:
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(i % 2 ? 0x5A : 0xA5);
            break;
        case Fault::WrongFirstByte:
            bytes[0] = static_cast<char>(bytes[0] + 1);
            break;
        case Fault::Split:
            if (bytes.size() > 1) {
                std::size_t half = bytes.size() / 2;
                pending_.push_back({0, bytes.substr(0, half)});
                pending_.push_back({options_.faultDelayMs, bytes.substr(half)});
                return;
            }
            break;
        case Fault::Slow:
            pending_.push_back({options_.faultDelayMs, std::move(bytes)});
            return;
        case Fault::DropLine:
            if (countTowardDrop()) return;
            break;
        default:
            break;
    }
    pending_.push_back({0, std::move(bytes)});
}

double SimulatedDevice::byteTimeMs() const {
    termios tio{};
    int baud = ::tcgetattr(slave_, &tio) == 0 ? baudOf(::cfgetospeed(&tio)) : 9600;
    return 10.0 * 1000.0 / baud;  // start bit, 8 data bits, stop bit
}

bool SimulatedDevice::sleepInterruptible(int ms) {
    if (ms <= 0) return true;
    pollfd p{stopPipe_[0], POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
}

void SimulatedDevice::sendChunk(const std::string& bytes, SteadyClock::time_point lineStart) {
    const bool pace = options_.baudPacing;
    // Byte k is complete at the far end k + 1 byte times after the start; the bytes whose time has
    // come go out together, so a late wake-up costs no line time and each byte no system call.
    const auto byteTime = std::chrono::nanoseconds(pace ? static_cast<long long>(byteTimeMs() * 1e6) : 0);
    const auto start = lineStart == SteadyClock::time_point{} ? SteadyClock::now() : lineStart;
    auto arrived = [&] {
        return std::min<std::size_t>(bytes.size(), static_cast<std::size_t>((SteadyClock::now() - start) / byteTime));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t count = bytes.size() - done;
        if (pace) {
            std::size_t ready = arrived();
            if (ready <= done) {
                waitUntil(start + byteTime * static_cast<long long>(done + 1),
                          start + byteTime * static_cast<long long>(bytes.size()));
                ready = std::max(arrived(), done + 1);
            }
            count = ready - done;
        }
        ssize_t n = ::write(master_, bytes.data() + done, count);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            bytesSent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The program does not read: wait for room, but never past a stop request.
            pollfd p[2] = {{master_, POLLOUT, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(p, 2, 100) > 0 && (p[1].revents & POLLIN)) return;
            continue;
        }
        return;
    }
}

void SimulatedDevice::run() {
    std::string chunk(4096, '\0');
    for (;;) {
        pollfd p[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        int ready = ::poll(p, 2, tickIntervalMs());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p[1].revents & POLLIN)) return;
        if (ready == 0) {
            std::vector<Chunk> toSend;
            {
                std::lock_guard lock(mutex_);
                tick();
                toSend.swap(pending_);
            }
            for (const Chunk& c : toSend) {
                if (!sleepInterruptible(c.delayMs)) return;
                sendChunk(c.bytes);
            }
            continue;
        }
        if (!(p[0].revents & POLLIN)) {
            // No reader on the program's side yet shows as a hang-up on some kernels; wait a little.
            if (!sleepInterruptible(10)) return;
            continue;
        }
        ssize_t n = ::read(master_, chunk.data(), chunk.size());
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (!sleepInterruptible(10)) return;
            continue;
        }
        if (options_.baudPacing) {
            // The bytes were on the wire one after the other: they are complete only after their
            // line time, counted from when the line became free.
            const auto byteTime = std::chrono::microseconds(static_cast<long long>(byteTimeMs() * 1000.0));
            auto now = SteadyClock::now();
            if (rxLineFreeAt_ < now) rxLineFreeAt_ = now;
            rxLineFreeAt_ += byteTime * n;
            std::this_thread::sleep_until(rxLineFreeAt_);
        }
        std::vector<Chunk> toSend;
        bool hangUp = false;
        std::string recordNow;
        {
            std::lock_guard lock(mutex_);
            received(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
            if (tickIntervalMs() >= 0) tick();
            toSend.swap(pending_);
            hangUp = hangUpRequested_;
            if (!options_.recordFile.empty()) recordNow = recordText();
        }
        if (!options_.recordFile.empty()) writeFileAtomically(options_.recordFile, recordNow);
        // The answer leaves as soon as the frame it answers was complete on the line; a chunk after
        // a delay, or after another answer, leaves when its time comes.
        SteadyClock::time_point lineStart = options_.baudPacing ? rxLineFreeAt_ : SteadyClock::time_point{};
        for (const Chunk& c : toSend) {
            if (c.delayMs > 0) lineStart = {};
            if (!sleepInterruptible(c.delayMs)) return;
            sendChunk(c.bytes, lineStart);
            lineStart = {};
        }
        if (hangUp) {
            std::lock_guard lock(mutex_);
            // Closing both ends makes the line vanish: the program's reads and writes fail and
            // the device path can no longer be opened.
            ::close(slave_);
            ::close(master_);
            slave_ = master_ = -1;
            dropped_ = true;
            log("line dropped");
            return;
        }
    }
}

}  // namespace ferolin::sim
