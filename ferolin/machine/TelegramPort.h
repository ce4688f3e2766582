#pragma once
// The telegram controller's serial port. One object per operation: open, exchange telegrams,
// close. Move-only; the destructor closes a port the caller left open.
#include <array>
#include <cstdint>

#include "serial/PortMap.h"
#include "serial/SerialDevice.h"
#include "serial/SerialTiming.h"
#include "ferolin/machine/TelegramProtocol.h"

namespace ferolin::machine {

// Results of openTelegramPort.
enum TelegramOpenResult : int {
    kOpenOk = 0,
    kOpenBadPortNumber = -1,     // outside 1..256 (nothing was opened)
    kOpenFailed = -2,            // missing, busy or unmapped device
    kOpenSettingsUnreadable = -3,
    kOpenBaudUnsupported = -4,
    kOpenSettingsRejected = -5,
    kOpenTimeoutsUnreadable = -6,
    kOpenTimeoutsRejected = -7,
};

inline constexpr int kTelegramBaud = 9600;  // the only rate any operation opens the port with

// Supported rates and the read-time multiplier of each (ms per byte). 38400 is never used by the
// program; 1 ms per byte is ample for its 0.26 ms of line time.
struct BaudRateEntry {
    int baud;
    int readTimeMultiplier;  // ms per byte
};
inline constexpr std::array<BaudRateEntry, 4> kTelegramBaudRates = {{
    {4800, 3}, {9600, 2}, {19200, 3}, {38400, 1},
}};

class TelegramPort {
public:
    explicit TelegramPort(const SerialTiming& timing = defaultSerialTiming(),
                          const PortMap* ports = nullptr);
    TelegramPort(TelegramPort&&) noexcept = default;
    TelegramPort& operator=(TelegramPort&&) noexcept = default;
    TelegramPort(const TelegramPort&) = delete;
    TelegramPort& operator=(const TelegramPort&) = delete;
    ~TelegramPort() = default;  // the device closes itself

    // Opens port n at the given rate, 8N1, DTR off, RTS on, no flow control. The open flag is set
    // as soon as the device is open, also when a later step fails: close in every case.
    int openTelegramPort(int port, int baud);
    // openTelegramPort(n, 9600), then the short telegram time-outs and the read retries.
    int openForTelegramUse(int port);
    int closeTelegramPort();

    // One telegram with a 32-bit operand; the signed answer value, or −1 (not open, write failed,
    // wrong first answer byte, no answer). A real answer of −1 cannot be told apart.
    std::int32_t sendTelegram(std::uint8_t command, std::uint8_t type, std::uint8_t motor, std::int32_t operand);
    // One telegram with two 16-bit operands. Type 3 answers the one answer byte 0..255; every
    // other type, and a missing answer, gives −1.
    int sendPlotTelegram(std::uint8_t command, std::uint8_t type, std::uint8_t motor, std::int32_t first,
                         std::int32_t second);

    bool isOpen() const { return openFlag_ != 0; }
    const Telegram& lastAnswer() const { return answer_; }
    const CommTimeouts& timeouts() const { return timeouts_; }
    int readTimeMultiplier() const { return readTimeMultiplier_; }
    int readRetries() const { return readRetries_; }

    std::int32_t firmwareVersion = -1;  // −1 (all ones) when none came
    // Words the controller initialisation sends; the owner of the port fills them first.
    std::int32_t positioningSpeedWord = 0;
    std::int32_t processingSpeedWord = 0;
    std::int32_t responseTimeWord = 0;

private:
    bool writeTelegram(const Telegram& telegram);
    void useAnswerTimeouts();
    // One-byte reads until a byte comes or `readRetries_` reads in a row stayed empty.
    bool readAnswerByte(std::uint8_t& byte);

    SerialTiming timing_;
    const PortMap* ports_;  // nullptr: the program-wide map
    SerialDevice device_;
    CommTimeouts timeouts_;
    int readTimeMultiplier_ = 0;
    std::uint8_t replyAddress_ = kReplyAddress;
    std::uint8_t moduleAddress_ = kModuleAddress;
    int readRetries_ = 0;
    Telegram answer_{};
    std::uint8_t openFlag_ = 0;
};

}  // namespace ferolin::machine
