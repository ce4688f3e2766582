#include "serial/SerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace ferolin::machine {
namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

void makeRawLine(termios& tio) {
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                          IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

bool setModemLine(int fd, int line, bool on) {
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

SerialDevice& SerialDevice::operator=(SerialDevice&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SerialDevice SerialDevice::openExclusive(const std::string& path, int* error) {
    // O_NONBLOCK: neither the open nor a read may wait for a carrier; poll() does all waiting.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return {};
    }
    // The advisory lock keeps two users apart even where TIOCEXCL does not (the superuser may
    // open an exclusive terminal again). Only the holder sets and later clears TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        if (error) *error = e;
        return {};
    }
    // A terminal another program made exclusive is busy, also for the superuser, whom the kernel
    // would let in; and only the holder may clear the flag again on close.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        ::close(fd);
        if (error) *error = EBUSY;
        return {};
    }
    ::ioctl(fd, TIOCEXCL);  // not a terminal: the settings step of the caller reports it
    if (error) *error = 0;
    return SerialDevice(fd);
}

void SerialDevice::close() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);  // the exclusive flag stays on the terminal otherwise
    ::close(fd_);
    fd_ = -1;
}

std::size_t SerialDevice::read(std::uint8_t* buffer, std::size_t count, const CommTimeouts& timeouts,
                               bool* hungUp) {
    if (hungUp) *hungUp = false;
    if (fd_ < 0 || count == 0) return 0;
    const long long totalMs =
        static_cast<long long>(timeouts.readMultiplier) * static_cast<long long>(count) + timeouts.readConstant;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(totalMs);
    std::size_t got = 0;
    while (got < count) {
        int waitMs;
        if (totalMs > 0) {
            waitMs = msUntil(deadline);
            if (waitMs == 0) break;
            if (got > 0 && timeouts.readInterval > 0) waitMs = std::min(waitMs, timeouts.readInterval);
        } else {
            // Without a total limit only the interval bounds the wait, also before the first byte,
            // so no read can wait for ever.
            waitMs = timeouts.readInterval;
        }
        pollfd p{fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            if (hungUp) *hungUp = true;
            break;
        }
        if (ready == 0) break;  // interval or total time-out
        if (!(p.revents & POLLIN)) {
            if (hungUp) *hungUp = true;  // POLLHUP / POLLERR / POLLNVAL without data
            break;
        }
        ssize_t n = ::read(fd_, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            if (hungUp) *hungUp = true;  // end of file or EIO: the far end is gone
            break;
        }
    }
    return got;
}

bool SerialDevice::readAvailable(std::string& out) {
    if (fd_ < 0) return false;
    char chunk[512];
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            out.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        return false;
    }
}

bool SerialDevice::write(const std::uint8_t* bytes, std::size_t count, const CommTimeouts& timeouts,
                         int limitWithoutTimeout) {
    if (fd_ < 0) return false;
    long long totalMs =
        static_cast<long long>(timeouts.writeMultiplier) * static_cast<long long>(count) + timeouts.writeConstant;
    if (totalMs <= 0) totalMs = limitWithoutTimeout;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            int waitMs = msUntil(deadline);
            if (waitMs == 0) return false;
            pollfd p{fd_, POLLOUT, 0};
            int ready = ::poll(&p, 1, waitMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || !(p.revents & POLLOUT)) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace ferolin::machine
