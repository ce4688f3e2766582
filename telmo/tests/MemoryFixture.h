/*
 * Provides a test fixture that runs a simulated controller memory behind a device path mapped as
 * port 1, in its own temporary folder. SetUp creates the folder, points the settings at a private
 * port map and sets short echo and command limits that match the memory's timing. startMemory can
 * be called again with other options; it releases the old memory first and remaps port 1 to the
 * new device. The file, read and record helpers give tests their inputs and let them compare what
 * arrived.
 */
#pragma once
// A simulated controller memory on a pseudo-terminal as port 1, short time limits on both sides,
// and a temporary folder for the files of a test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "serial/PortMap.h"
#include "sim/ControllerMemory.h"
#include "telmo/core/FrameExchange.h"

namespace telmo::testing {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every byte value, STX and ETX among them, a few times over.
inline std::string everyByteValue(int rounds = 3) {
    std::string out;
    for (int r = 0; r < rounds; ++r)
        for (int b = 0; b < 256; ++b) out.push_back(static_cast<char>((b + r * 7) & 0xFF));
    return out;
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/telmo-test-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ports.setUseEnvironment(false);
        ports.setDefaultPattern("");
        // The settings carry this map, so openPort uses it instead of the shared one.
        settings.ports = &ports;
        settings.timing.echoLimitMs = 250;
        settings.timing.commandLimitMs = 1200;
        startMemory({});
    }
    void TearDown() override {
        // The memory is stopped before its folder is removed.
        memory.reset();
        std::filesystem::remove_all(dir);
    }
    void startMemory(ferolin::sim::SimOptions options, std::optional<std::filesystem::path> store = {}) {
        // The old memory is released before the new one is created.
        memory.reset();
        memory = std::make_unique<ferolin::sim::SimulatedControllerMemory>(std::move(options), std::move(store));
        // The memory's limits match the 250 ms echo limit and the 1200 ms command limit of the
        // settings.
        memory->setTiming({250, 1200});
        ASSERT_TRUE(memory->start());
        ports.setEntry(1, memory->devicePath());
    }
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        auto path = dir / name;
        writeFile(path, bytes);
        return path;
    }
    // The blocks the memory received, as "group code offset count" lines ("31 '7' 24 24").
    std::vector<std::string> receivedBlocks() const {
        std::vector<std::string> out;
        for (const std::string& line : memory->record()) {
            // Only record lines beginning with "< " count; "< 31 '7' offset=24 count=24 data=..."
            // becomes "31 '7' 24 24".
            if (line.rfind("< ", 0) != 0) continue;
            unsigned offset = 0, count = 0;
            const auto at = line.find(" offset=");
            std::sscanf(line.c_str() + at, " offset=%u count=%u", &offset, &count);
            out.push_back(line.substr(2, at - 2) + " " + std::to_string(offset) + " " + std::to_string(count));
        }
        return out;
    }

    std::filesystem::path dir;
    ferolin::machine::PortMap ports;
    TransferSettings settings;
    std::unique_ptr<ferolin::sim::SimulatedControllerMemory> memory;
};

}  // namespace telmo::testing
