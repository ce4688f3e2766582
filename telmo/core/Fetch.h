#pragma once
// Fetching a file from the controller's memory. The PC sends group 28 "8", group 26 "3" with the
// name and group 26 "2"; the controller answers with group 26 blocks: "3" name, "4" time, "5" date,
// "6" size (decimal text), then the file in "%" blocks (offset most significant byte first in bytes
// 0-3, byte count in byte 7, up to 24 bytes, one after the other from offset 0), and last "8" with
// the name. A file the controller does not hold is answered by "8" alone. Every block is echoed;
// the controller sends a block again until its echo comes back unchanged.
#include <filesystem>
#include <string>

#include "telmo/core/FileEntry.h"
#include "telmo/core/FrameExchange.h"

namespace telmo {

// The answers of one fetch, collected into the file's bytes.
class FetchReceiver {
public:
    enum class State { Receiving, Complete, NotOnController, Broken };
    // Takes one received block; returns the state after it. Blocks of other groups, unknown codes
    // and data blocks that do not continue the file are ignored (the controller sends them again).
    State take(const TransferBlock& block);
    State state() const { return state_; }
    const ControllerFileEntry& entry() const { return entry_; }
    const std::string& bytes() const { return bytes_; }
    // The announced size, once "6" came.
    std::optional<std::uint64_t> size() const { return size_; }

private:
    State state_ = State::Receiving;
    ControllerFileEntry entry_;
    std::optional<std::uint64_t> size_;
    std::string bytes_;
    std::uint32_t lastOffset_ = 0;  // offset of the last data block taken
    bool haveData_ = false;
};

// The name is checked (no folder parts), the file received whole and checked against the announced
// size, and only then written into `destDir` under its name (atomically: a failed fetch leaves no
// file and an older file of that name untouched). Throws CStoreDataError.
ControllerFileEntry fetchFile(int port, const std::string& name, const std::filesystem::path& destDir,
                              const TransferSettings& settings);

// A size text ("%d"); nothing when it is not a plain decimal number.
std::optional<std::uint64_t> parseSize(std::string_view text);

// Whether a controller name may become a file name in a folder: not empty, no "/", "\" or NUL, not
// "." or "..".
bool isSafeFileName(std::string_view name);

}  // namespace telmo
