#pragma once
// Sending one file into the controller's memory: the begin command, name, time, date and size, the
// data in packets of 24 bytes (each packet's offset most significant byte first; a packet whose
// echo differs is sent again from the same offset), and the end command with the name.
#include <functional>
#include <string>
#include <vector>

#include "telmo/core/FileEntry.h"
#include "telmo/core/FrameExchange.h"

namespace telmo {

// Throws CStoreDataError with the text of the step that failed; the port is closed either way.
void sendFile(int port, const FileEntry& entry, const TransferSettings& settings);

struct FileOutcome {
    std::string name;
    std::string error;  // empty: sent
};
// Sends every entry in turn; a failed file does not stop the next one. `done` is told each outcome
// as it happens.
std::vector<FileOutcome> sendFiles(int port, const std::vector<FileEntry>& entries, const TransferSettings& settings,
                                   const std::function<void(const FileOutcome&)>& done = {});

// The data packet of `data` (at most 24 bytes) at `offset`.
TransferBlock dataPacket(std::uint32_t offset, std::span<const std::uint8_t> data);

}  // namespace telmo
