#pragma once
// The text line to the line controller, the electric dot pen and the laser: the operations the
// program uses of the serial communications control, on termios. Writes are fire-and-forget,
// reads poll the received text. Move-only; the destructor closes an open port.
#include <functional>
#include <string>
#include <string_view>

#include "ferolin/layout/Messages.h"
#include "serial/PortMap.h"
#include "serial/SerialDevice.h"

namespace ferolin::machine {

inline constexpr const char* kLineSettings = "9600,N,8,1";  // every text dialogue uses these
inline constexpr int kLineOutBufferSize = 1000;
inline constexpr int kDotPenRThreshold = 1;   // the dot pen dialogue reacts to every character
inline constexpr int kLineRThreshold = 10;    // everywhere else

class LinePort {
public:
    explicit LinePort(const PortMap* ports = nullptr);  // nullptr: the program-wide map
    LinePort(LinePort&&) noexcept = default;
    LinePort& operator=(LinePort&&) noexcept = default;
    LinePort(const LinePort&) = delete;
    LinePort& operator=(const LinePort&) = delete;
    ~LinePort() = default;

    // CommPort: refused while the port is open.
    bool setCommPort(int port);
    int commPort() const { return commPort_; }
    // Settings, "baud,parity,data bits,stop bits" ("9600,N,8,1"). Applied at once when open.
    bool setSettings(std::string_view settings);
    const std::string& settings() const { return settings_; }
    // PortOpen.
    bool setPortOpen(bool open);
    bool portOpen() const { return device_.isOpen(); }
    // Output: one command or line per call, exactly as given.
    bool setOutput(std::string_view text);
    // Input: all text received since the last read (may be empty); removes it.
    std::string input();
    // DTREnable and DSRHolding.
    void setDTREnable(bool enable);
    bool dtrEnable() const { return dtrEnable_; }
    bool dsrHolding();
    void setOutBufferSize(int size);
    int outBufferSize() const { return outBufferSize_; }
    void setRThreshold(int count) { rThreshold_ = count < 0 ? 0 : count; }
    int rThreshold() const { return rThreshold_; }

    // OnComm: the received-data notification. pollComm waits up to `timeoutMs` for text and
    // calls the handler when at least RThreshold characters wait (RThreshold 0: never). Returns
    // whether the handler ran. A GUI watches fd() and calls pollComm(0) when it is readable.
    void setOnComm(std::function<void()> handler) { onComm_ = std::move(handler); }
    bool pollComm(int timeoutMs);
    int fd() const { return device_.fd(); }

    // Why the last property change or write failed (empty when it did not).
    const std::string& lastError() const { return lastError_; }

private:
    bool applySettings();
    bool fail(std::string reason);

    const PortMap* ports_;
    SerialDevice device_;
    int commPort_ = 1;
    std::string settings_ = kLineSettings;
    bool dtrEnable_ = false;
    int outBufferSize_ = 512;
    int rThreshold_ = 0;
    std::string received_;
    std::function<void()> onComm_;
    std::string lastError_;
};

struct LineOpenOptions {
    bool closeFirst = false;      // the dot pen dialogue closes a port left open
    int outBufferSize = 0;        // 0: leave the control's value (jog, on/off, magazine)
    int rThreshold = kLineRThreshold;
    bool raiseDtr = false;        // jog, on/off and magazine commands
};

// The opening sequence of every text dialogue: CommPort, "9600,N,8,1", PortOpen, RThreshold.
bool openLinePort(LinePort& line, int port, const LineOpenOptions& options = {});

// The system-ready test before a machine command: the DSR line of the controller.
bool lineSystemReady(LinePort& line);
// The same, reporting 5002 "System not ready." under caption 5003 "Attention!" when not ready.
bool lineSystemReady(LinePort& line, Notifier& notifier);

}  // namespace ferolin::machine
