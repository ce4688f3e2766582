#include "ferolin/machine/TelegramPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

namespace ferolin::machine {
namespace {

speed_t termiosSpeed(int baud) {
    switch (baud) {
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        default: return B0;
    }
}

}  // namespace

TelegramPort::TelegramPort(const SerialTiming& timing, const PortMap* ports)
    : timing_(timing), ports_(ports), readRetries_(timing.readRetries) {}

int TelegramPort::openTelegramPort(int port, int baud) {
    if (port < kFirstPortNumber || port > kLastPortNumber) return kOpenBadPortNumber;
    const PortMap& map = ports_ ? *ports_ : portMap();
    auto path = map.devicePath(port);
    if (!path) return kOpenFailed;
    device_ = SerialDevice::openExclusive(*path);
    if (!device_.isOpen()) return kOpenFailed;
    openFlag_ = 1;
    const int fd = device_.fd();

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return kOpenSettingsUnreadable;

    const BaudRateEntry* rate = nullptr;
    for (const BaudRateEntry& entry : kTelegramBaudRates)
        if (entry.baud == baud) rate = &entry;
    if (!rate) return kOpenBaudUnsupported;
    readTimeMultiplier_ = rate->readTimeMultiplier;

    // 8 data bits, no parity, 1 stop bit, raw bytes, no flow control of either kind.
    makeRawLine(tio);
    tio.c_iflag |= IGNPAR;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8;
    const speed_t speed = termiosSpeed(baud);
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return kOpenSettingsRejected;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return kOpenSettingsRejected;
    if (!setModemLine(fd, TIOCM_DTR, false) || !setModemLine(fd, TIOCM_RTS, true)) return kOpenSettingsRejected;

    // Time-outs are kept here and applied by poll(); the descriptor must never block by itself.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return kOpenTimeoutsUnreadable;
    if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return kOpenTimeoutsRejected;
    timeouts_ = CommTimeouts{timing_.openReadInterval, readTimeMultiplier_, timing_.openReadConstant,
                             readTimeMultiplier_, timing_.openWriteConstant};
    return kOpenOk;
}

int TelegramPort::openForTelegramUse(int port) {
    int result = openTelegramPort(port, kTelegramBaud);
    if (isOpen()) {
        timeouts_ = CommTimeouts{timing_.telegramReadInterval, timing_.telegramReadMultiplier, 0, 0, 0};
        readRetries_ = timing_.readRetries;
    }
    return result;
}

int TelegramPort::closeTelegramPort() {
    device_.close();
    openFlag_ = 0;
    return 0;
}

bool TelegramPort::writeTelegram(const Telegram& telegram) {
    return device_.write(telegram.data(), telegram.size(), timeouts_, timing_.writeSafetyLimit);
}

void TelegramPort::useAnswerTimeouts() {
    timeouts_ = CommTimeouts{timing_.answerReadInterval, timing_.answerReadMultiplier, 0, 0, 0};
}

bool TelegramPort::readAnswerByte(std::uint8_t& byte) {
    int idle = 0;
    while (idle < readRetries_) {
        bool hungUp = false;
        if (device_.read(&byte, 1, timeouts_, &hungUp) == 1) return true;
        if (hungUp) return false;  // a dropped line answers nothing, however long we ask
        ++idle;
    }
    return false;
}

std::int32_t TelegramPort::sendTelegram(std::uint8_t command, std::uint8_t type, std::uint8_t motor,
                                        std::int32_t operand) {
    answer_.fill(0);
    if (!isOpen()) return -1;
    const Telegram telegram = buildTelegram(moduleAddress_, command, type, motor, operand);

    // Whatever a previous exchange left on the line (a late answer) must not pass for this answer.
    std::uint8_t stale[kTelegramSize];
    device_.read(stale, sizeof stale, timeouts_);

    if (!writeTelegram(telegram)) return -1;
    useAnswerTimeouts();

    std::uint8_t byte = 0;
    if (!readAnswerByte(byte)) return -1;
    if (byte != replyAddress_) return -1;  // not our answer: give up without reading the rest
    answer_[0] = byte;
    for (std::size_t i = 1; i < kTelegramSize; ++i) {
        if (!readAnswerByte(byte)) return -1;
        answer_[i] = byte;
    }
    // The status bytes and the checksum are not checked: the controller's answers are taken as
    // they come, as the machines in the field expect.
    return getBigEndian32(answer_.data() + 4);
}

int TelegramPort::sendPlotTelegram(std::uint8_t command, std::uint8_t type, std::uint8_t motor,
                                   std::int32_t first, std::int32_t second) {
    answer_.fill(0);
    if (!isOpen()) return -1;
    if (!writeTelegram(buildPlotTelegram(moduleAddress_, command, type, motor, first, second))) return -1;
    if (type != kQueueQuery) return -1;
    useAnswerTimeouts();
    std::uint8_t byte = 0;
    if (!readAnswerByte(byte)) return -1;
    answer_[0] = byte;
    return byte;
}

}  // namespace ferolin::machine
