#pragma once
// Reading the controller's directory of one file type. The controller answers, for each entry k
// (1, 2, ...), the blocks "3" name, "4" time, "5" date, "6" size carrying k in their entry number,
// then "9" with k, which closes the entry; after the last entry it sends "8" with the number of the
// entry that would come next, which ends the listing. Every answer is echoed; the controller sends
// a block again until its echo comes back unchanged, so a block may arrive twice: only blocks whose
// entry number is one more than that of the last closed entry are taken.
#include <vector>

#include "telmo/core/FileEntry.h"
#include "telmo/core/FrameExchange.h"

namespace telmo {

class DirectoryListing {
public:
    // Takes one received block; true once the listing has ended.
    bool take(const TransferBlock& block);
    bool ended() const { return ended_; }
    const std::vector<ControllerFileEntry>& entries() const { return entries_; }

private:
    std::vector<ControllerFileEntry> entries_;
    ControllerFileEntry collecting_;
    int lastEntry_ = 0;
    bool ended_ = false;
};

// Throws CStoreDataError ("Kein Verbindung !", "Fehler bei der Datenübertragung!").
std::vector<ControllerFileEntry> readDirectory(int port, const FileType& type, const TransferSettings& settings);

}  // namespace telmo
