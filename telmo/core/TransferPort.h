#pragma once
// The controller memory's serial port: 115200 baud (the only rate the memory speaks), 8 data bits,
// no parity, 1 stop bit, DTR on, RTS off, no flow control of any kind. Opened by port number through
// the port map (FEROLIN_COM<n>), exclusively; move-only, closed by the destructor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "serial/PortMap.h"
#include "serial/SerialDevice.h"

namespace telmo {

inline constexpr int kTransferBaud = 115200;

class TransferPort {
public:
    // Nothing when the number has no device, the device is busy or refuses the settings.
    static std::optional<TransferPort> openPort(int port, int baud = kTransferBaud,
                                                const ferolin::machine::PortMap* ports = nullptr);

    // Reads at most `max` of the bytes waiting in the driver; never waits; 0 when none are waiting.
    std::size_t readAvailable(std::uint8_t* buffer, std::size_t max);
    // Waits up to `ms` for bytes to arrive; false on time-out or when the line is gone.
    bool waitReadable(int ms);
    bool writeFrame(std::span<const std::uint8_t> frame);
    // Reads and drops whatever has arrived.
    void discardInput();
    // True once the line was found gone (the far end hung up, the adapter was pulled).
    bool lineGone() const { return lineGone_; }

private:
    explicit TransferPort(ferolin::machine::SerialDevice device) : device_(std::move(device)) {}
    ferolin::machine::SerialDevice device_;
    bool lineGone_ = false;
};

}  // namespace telmo
