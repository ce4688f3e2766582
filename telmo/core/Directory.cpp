/*
 * Collects the controller's directory answers into rows. DirectoryListing::take fills the entry
 * being built from name, time, date and size blocks and moves it into the list when the closing
 * block arrives. readDirectory sends the type's pattern through askController and feeds every
 * answer to a listing until the listing has ended.
 */
#include "telmo/core/Directory.h"

#include "telmo/core/StoreDataError.h"

namespace telmo {

bool DirectoryListing::take(const TransferBlock& block) {
    // Once the listing has ended, or for a block of another group, take returns ended_ and changes
    // nothing.
    if (ended_ || block.group() != static_cast<std::uint8_t>(Group::Directory)) return ended_;
    const char c = block.code();
    if (c < code::Name || c > code::EntryEnd) return false;
    // Before any entry has closed, k must be 1. A repeated "9" for entry 1 after it closed still
    // carries 1 while 2 is now expected, so it is dropped and no duplicate row is added.
    if (block.entryNumber() != lastEntry_ + 1) return false;
    switch (c) {
        case code::Name: collecting_.name = block.text(kMaxNameLength); break;
        case code::Time: collecting_.time = block.text(kMaxTimeLength); break;
        case code::Date: collecting_.date = block.text(kMaxDateLength); break;
        case code::Size: collecting_.size = block.text(kMaxSizeLength); break;
        case code::EntryEnd:
            entries_.push_back(std::move(collecting_));
            // Resetting the entry keeps fields of one entry from leaking into the next one.
            collecting_ = {};
            ++lastEntry_;
            break;
        case code::BeginEnd:
            ended_ = true;
            break;
        default:
            break;
    }
    return ended_;
}

std::vector<ControllerFileEntry> readDirectory(int portNumber, const FileType& type, const TransferSettings& settings) {
    TransferBlock pattern(Group::Directory, code::Pattern);
    pattern.setText(directoryPattern(type));
    DirectoryListing listing;
    askController(portNumber, settings, pattern, [&](FrameExchange& exchange, const TransferBlock& block) {
        listing.take(block);
        // Reports the number of rows read so far, with a total of 0.
        exchange.reportProgress(listing.entries().size(), 0);
        return listing.ended();
    });
    return listing.entries();
}

}  // namespace telmo
