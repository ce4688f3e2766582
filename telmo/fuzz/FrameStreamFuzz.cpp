// Fuzz target of what the program reads from the line: any bytes split into frames, the frames
// taken as directory answers and as fetch answers. Nothing from the line may be trusted: the
// listing grows by at most one entry per frame, the fetched bytes never pass the announced size.
#include <cstdlib>

#include "support/fuzz/FuzzTarget.h"
#include "telmo/core/Directory.h"
#include "telmo/core/Fetch.h"

using namespace telmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FrameReader reader;
    DirectoryListing listing;
    FetchReceiver receiver;
    std::size_t frames = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (reader.feed(data[i]) != FrameReader::Step::Complete) continue;
        ++frames;
        const TransferBlock block = reader.block();
        listing.take(block);
        receiver.take(block);
        (void)describe(block);
    }
    if (listing.entries().size() > frames) std::abort();
    for (const ControllerFileEntry& e : listing.entries())
        if (e.name.size() > kMaxNameLength || e.time.size() > kMaxTimeLength || e.date.size() > kMaxDateLength ||
            e.size.size() > kMaxSizeLength)
            std::abort();
    if (receiver.size() && receiver.bytes().size() > *receiver.size()) std::abort();
    if (receiver.bytes().size() > frames * kPacketDataBytes) std::abort();
    return 0;
}

namespace {

std::string frameOf(TransferBlock block) {
    const auto frame = block.frame();
    return std::string(frame.begin(), frame.end());
}

TransferBlock text(Group group, char code, int entry, std::string_view value) {
    TransferBlock block(group, code);
    if (entry >= 0) block.setEntryNumber(entry);
    block.setText(value);
    return block;
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    std::string listing = frameOf(text(Group::Directory, '3', 1, "A.pdr")) +
                          frameOf(text(Group::Directory, '6', 1, "12")) + frameOf(text(Group::Directory, '9', 1, "")) +
                          frameOf(text(Group::Directory, '8', 2, ""));
    TransferBlock data(Group::Fetch, code::FileData);
    const std::uint8_t bytes[5] = {2, 3, 2, 3, 0};
    data.setData(bytes);
    std::string fetch = frameOf(text(Group::Fetch, '6', -1, "5")) + frameOf(data) + frameOf(text(Group::Fetch, '8', -1, "F"));
    return {listing, fetch};
}
