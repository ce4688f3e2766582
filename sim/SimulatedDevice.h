#pragma once
// A simulated machine on a pseudo-terminal. The program (or a test) opens devicePath() like a
// serial port; the device reads what it is told on its own thread, records it, answers as the
// real machine would and shows the faults it was asked to show.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/Fault.h"

namespace ferolin::sim {

struct SimOptions {
    bool baudPacing = false;    // pace bytes both ways at the line speed the program set
    Fault fault = Fault::None;
    int faultDelayMs = 100;     // the gap of Split, the delay of Slow
    int dropAfterAnswers = 0;   // DropLine: answers (or commands) before the line drops; Silence:
                                // answers before the device falls silent
    std::string linkPath;       // made a symbolic link to the device path when not empty
    std::string recordFile;     // rewritten (atomically) after everything the device is told
};

// Options for a device that shows `fault` (with `delayMs` as its gap or delay).
inline SimOptions withFault(Fault fault, int delayMs = 100) {
    SimOptions options;
    options.fault = fault;
    options.faultDelayMs = delayMs;
    return options;
}

class SimulatedDevice {
public:
    explicit SimulatedDevice(SimOptions options);
    // Every device class calls stop() in its own destructor: the device thread calls into it.
    virtual ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Opens the pseudo-terminal and starts answering. False (with a reason) when it cannot.
    bool start(std::string* error = nullptr);
    void stop();  // idempotent; also run by the destructor
    const std::string& devicePath() const { return devicePath_; }

    void setFault(Fault fault, int delayMs = -1);
    Fault fault() const;
    // The ready line (DSR) as the program's line port sees it.
    void setReady(bool ready);
    bool ready() const;
    // True once a DropLine fault has hung up the line.
    bool lineDropped() const;
    // Bytes written to the line so far (lets a test wait until a late answer is out).
    std::size_t bytesSent() const { return bytesSent_.load(); }

    // What the device was told, one line per command or telegram, in order.
    std::vector<std::string> record() const;
    // Writes record() (and what a device adds in recordText) to a file, atomically.
    bool writeRecord(const std::filesystem::path& file, std::string* error = nullptr) const;

protected:
    // Called on the device thread with mutex_ held, for every chunk of bytes that arrived.
    virtual void received(std::string_view bytes) = 0;
    // The whole record file; by default the record lines.
    virtual std::string recordText() const;
    // A device that must act on its own when nothing arrives (send again after a lost
    // acknowledgement) gives the longest wait between two ticks; tick() runs on the device thread
    // with mutex_ held, after that wait and after every received chunk.
    virtual int tickIntervalMs() const { return -1; }
    virtual void tick() {}

    // Queues an answer (mutex_ held). The faults that concern every device are applied here; each
    // answer counts toward the DropLine limit.
    void answer(std::string bytes);
    void log(std::string line);  // mutex_ held
    // Hangs up after the current chunk, as a dropped line (mutex_ held).
    void dropLineNow() { hangUpRequested_ = true; }
    // Counts a command for DropLine; true when the line has just been dropped.
    bool countTowardDrop();

    using SteadyClock = std::chrono::steady_clock;
    mutable std::recursive_mutex mutex_;
    SimOptions options_;

private:
    struct Chunk {
        int delayMs;
        std::string bytes;
    };
    void run();
    bool sleepInterruptible(int ms);
    // Sends `bytes`; paced, byte k is complete k + 1 byte times after `lineStart` (the moment the
    // frame it answers was complete on the line; now when not given), so a late wake-up of the
    // device thread costs no line time.
    void sendChunk(const std::string& bytes, SteadyClock::time_point lineStart = {});
    double byteTimeMs() const;
    void applyReady();

    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up between the program's operations
    int stopPipe_[2] = {-1, -1};
    std::string devicePath_;
    std::thread thread_;
    std::vector<Chunk> pending_;
    std::vector<std::string> record_;
    bool ready_ = true;
    bool hangUpRequested_ = false;
    bool dropped_ = false;
    int counted_ = 0;
    std::atomic<std::size_t> bytesSent_{0};
    SteadyClock::time_point rxLineFreeAt_{};
};

}  // namespace ferolin::sim
