#pragma once
// The memory of a machine controller as the file-transfer program sees it: it takes files sent in
// 34-byte frames (acknowledging each by echoing it), keeps them with name, time, date and size,
// answers the directory of a file type and serves files back. As a sender it waits for the echo of
// each of its blocks and sends the block again when the echo differs or does not come.
//
// Faults: silence (after --fault-after answers), slow answers, a dropped line, and on the frames
// it sends a changed byte (corrupt-byte) or one byte too many (extra-byte), on every frame after
// --fault-after good ones.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimulatedDevice.h"
#include "telmo/core/TransferBlock.h"

namespace ferolin::sim {

struct StoredFile {
    std::string time;   // as the sender gave it
    std::string date;
    std::string bytes;
};

struct MemoryTiming {
    int echoLimitMs = 3000;  // send a block again when its echo has not come after this long
    int giveUpMs = 11000;    // stop sending a block (and the rest of the answer) after this long
};

class SimulatedControllerMemory final : public SimulatedDevice {
public:
    // With a store folder the memory starts with the files in it (times from their modification
    // time) and writes every file it is sent into it.
    explicit SimulatedControllerMemory(SimOptions options, std::optional<std::filesystem::path> storeDir = {});
    ~SimulatedControllerMemory() override;

    void setTiming(MemoryTiming timing);
    void putFile(const std::string& name, StoredFile file);
    std::map<std::string, StoredFile> files() const;
    // Whether a name matches a directory pattern such as "*.pd" ("*" any run, "?" one character,
    // letters in any case; the pattern matches the start of the name).
    static bool matchesPattern(std::string_view name, std::string_view pattern);

protected:
    void received(std::string_view bytes) override;
    int tickIntervalMs() const override;
    void tick() override;

private:
    struct Upload {
        bool active = false;
        std::string name, time, date;
        std::optional<std::uint64_t> size;
        std::string bytes;
    };
    void handle(const telmo::TransferBlock& block);
    void command(const telmo::TransferBlock& block);
    void echo(const telmo::TransferBlock& block) { send(block); }
    void send(const telmo::TransferBlock& block);
    void startAnswers(std::vector<telmo::TransferBlock> blocks);
    void sendCurrentAnswer();
    std::vector<telmo::TransferBlock> directoryAnswers() const;
    std::vector<telmo::TransferBlock> fetchAnswers() const;
    void store(const Upload& upload);
    std::int64_t nowMs() const;

    std::optional<std::filesystem::path> storeDir_;
    MemoryTiming timing_;
    std::map<std::string, StoredFile> files_;
    telmo::FrameReader reader_;
    std::int64_t lastByteAtMs_ = 0;
    Upload upload_;
    std::string lastStored_;
    std::string pattern_;
    std::string fetchName_;
    std::vector<telmo::TransferBlock> answers_;
    std::size_t nextAnswer_ = 0;
    std::int64_t answerSentAtMs_ = 0;
    std::int64_t answerFirstSentAtMs_ = 0;
    std::size_t sentAnswer_ = static_cast<std::size_t>(-1);  // the answer sent last
    std::uint64_t framesSent_ = 0;
};

}  // namespace ferolin::sim
