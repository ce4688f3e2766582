/*
 * Unit tests, with no serial line, for the 32-byte transfer block and its STX/ETX framing, the
 * byte-wise frame reader, file entry and type helpers, and the two receivers that assemble a
 * directory listing and a fetched file. The helpers answer, fetchBlock and fetchData build blocks
 * that are fed one at a time to take(). Each test then checks only the state gathered once the
 * whole sequence has been fed, so the order of blocks is the input under test.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "telmo/core/Directory.h"
#include "telmo/core/Fetch.h"
#include "telmo/core/FileEntry.h"
#include "telmo/core/SendFile.h"
#include "telmo/core/StoreDataError.h"
#include "telmo/core/TransferBlock.h"

namespace telmo {
namespace {

TEST(TransferBlock, DataPacketLayout) {
    const std::uint8_t data[2] = {0xAB, 0xCD};
    const TransferBlock block = dataPacket(24, data);
    const auto frame = block.frame();
    // A frame is STX, the 32 block bytes and ETX, so 1 + 32 + 1 = 34.
    ASSERT_EQ(frame.size(), 34u);
    EXPECT_EQ(frame[0], 0x02);
    EXPECT_EQ(frame[33], 0x03);
    // Offset 24 most significant byte first, group 31, code "7", a zero, the count, the data.
    const std::vector<std::uint8_t> head(frame.begin() + 1, frame.begin() + 11);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x18, 31, '7', 0, 2, 0xAB, 0xCD}));
    // The block is padded with zeros after the two data bytes, from frame index 11 up to the ETX.
    for (std::size_t i = 11; i < 33; ++i) EXPECT_EQ(frame[i], 0) << i;
    EXPECT_EQ(block.offset(), 24u);
    // bytes() is the block without framing, and it stores the offset most significant byte first:
    // 0x01020304 gives byte 0 = 0x01 and byte 3 = 0x04.
    EXPECT_EQ(dataPacket(0x01020304, {}).bytes()[0], 0x01);
    EXPECT_EQ(dataPacket(0x01020304, {}).bytes()[3], 0x04);
}

// With the 8 header bytes, 24 data bytes fill the 32-byte block exactly, so 25 bytes must throw.
TEST(TransferBlock, PacketOfMoreThan24BytesIsRefused) {
    const std::vector<std::uint8_t> data(25, 1);
    try {
        dataPacket(0, data);
        FAIL();
    } catch (const CStoreDataError& e) {
        EXPECT_STREQ(e.what(), "Dateipaket hat mehr als 24 Byte !");
    }
}

TEST(TransferBlock, EntryNumbers) {
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        int number;
    };
    // The entry number is read as ASCII digits from the first four bytes. Leading spaces are
    // skipped, zero bytes end it, and all zeros or a non-digit give -1.
    for (const Case& c : {Case{{'0', '0', '0', '7'}, 7}, Case{{' ', ' ', '1', '2'}, 12}, Case{{'3', 0, 0, 0}, 3},
                          Case{{'9', '9', '9', '9'}, 9999}, Case{{0, 0, 0, 0}, -1}, Case{{'1', 'x', 0, 0}, -1}}) {
        std::array<std::uint8_t, kBlockSize> raw{};
        std::copy(c.bytes.begin(), c.bytes.end(), raw.begin());
        EXPECT_EQ(TransferBlock::fromBytes(raw).entryNumber(), c.number);
    }
    TransferBlock block(Group::Directory, code::Name);
    // 42 is written as four zero-padded digits, "0042", so byte 0 is '0' and byte 3 is '2'.
    block.setEntryNumber(42);
    EXPECT_EQ(block.bytes()[0], '0');
    EXPECT_EQ(block.bytes()[3], '2');
    EXPECT_EQ(block.entryNumber(), 42);
}

TEST(FrameReader, SkipsToStxTakesThirtyTwoBytesAndWantsEtx) {
    TransferBlock block(Group::Send, code::Data);
    // The reader counts 32 bytes rather than looking for ETX, so STX and ETX values inside the
    // data must not end or restart the frame.
    block.setData(std::vector<std::uint8_t>{kStx, kEtx, kStx});  // framing bytes inside the data
    const auto frame = block.frame();
    FrameReader reader;
    // Bytes before an STX are dropped.
    EXPECT_EQ(reader.feed(0x55), FrameReader::Step::Skipped);
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) EXPECT_EQ(reader.feed(frame[i]), FrameReader::Step::InFrame);
    EXPECT_EQ(reader.feed(kEtx), FrameReader::Step::Complete);
    EXPECT_EQ(reader.block(), block);

    // A 33rd byte that is not ETX breaks the frame; an STX there begins the next one.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) reader.feed(frame[i]);
    // Here the ETX slot holds STX, so the frame is Broken, but the reader is already inside the
    // next frame.
    EXPECT_EQ(reader.feed(kStx), FrameReader::Step::Broken);
    EXPECT_TRUE(reader.inFrame());
    // The loop starts at index 1 because that STX already opened the frame.
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) reader.feed(frame[i]);
    EXPECT_EQ(reader.feed(kEtx), FrameReader::Step::Complete);
}

TEST(FileEntry, DateAndTimeInLocalTime) {
    std::tm local{};
    local.tm_year = 2004 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    // A value of -1 lets mktime decide on daylight saving time, so the test depends only on the
    // local wall-clock values.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const FileEntry entry = fileEntryOf("/data/Schilder/TYPENSCHILD.pdr", 50, when);
    // tm_mon is zero-based, so 2 is March, and the date is written as DD.MM.YYYY.
    EXPECT_EQ(entry.date, "05.03.2004");
    EXPECT_EQ(entry.time, "07:08:09");
    EXPECT_EQ(entry.name, "TYPENSCHILD.pdr");
    EXPECT_EQ(entry.size, "50");
    EXPECT_EQ(entry.spare, "");
    // A backslash also separates path parts.
    EXPECT_EQ(fileNameOf("C:\\Daten\\A.txt"), "A.txt");
    EXPECT_EQ(nameFromAnswer(""), "Unbekannt");
    EXPECT_EQ(nameFromAnswer("KURZ.txt"), "KURZ.txt");
}

TEST(FileEntry, FileTypesAndPatterns) {
    // The index of the type is returned, and no value for an unknown word such as "dxf".
    ASSERT_EQ(fileTypeOfWord("plt"), 1u);
    // The pattern keeps two letters of the extension, for example "*.pd" for type 0.
    EXPECT_EQ(directoryPattern(kFileTypes[0]), "*.pd");
    EXPECT_EQ(directoryPattern(kFileTypes[2]), "*.tx");
    EXPECT_FALSE(fileTypeOfWord("dxf"));
}

TransferBlock answer(char c, int entry, std::string_view text = "") {
    TransferBlock block(Group::Directory, c);
    block.setEntryNumber(entry);
    block.setText(text);
    return block;
}

TEST(DirectoryListing, EveryEntryOnceAndTheEndAfterTheLast) {
    DirectoryListing listing;
    const std::vector<TransferBlock> blocks = {
        answer('3', 1, "A.pdr"), answer('4', 1, "10:00:00"), answer('5', 1, "01.02.2003"), answer('6', 1, "17"),
        answer('9', 1),
        answer('9', 1),                          // sent again: its echo was lost
        answer('3', 1, "X.pdr"),                 // a late copy of an entry already closed
        answer('3', 3, "C.pdr"),                 // out of turn
        TransferBlock(Group::Fetch, '3'),        // another group
        answer('2', 2),                          // a code outside "3".."9"
        answer('3', 2, "B.pdr"), answer('3', 2, "B.pdr"), answer('6', 2, "0"), answer('9', 2),
        answer('8', 3),
        answer('3', 4, "D.pdr"),                 // after the end
    };
    // take() ignores other groups, codes outside '3'..'9', entries out of turn and repeats of a
    // closed entry. '9' closes an entry and '8' ends the listing, after which nothing more is
    // taken. Entry 2 lacks time and date, so they stay empty.
    for (const TransferBlock& b : blocks) listing.take(b);
    ASSERT_TRUE(listing.ended());
    ASSERT_EQ(listing.entries().size(), 2u);
    EXPECT_EQ(listing.entries()[0], (ControllerFileEntry{"A.pdr", "10:00:00", "01.02.2003", "17"}));
    EXPECT_EQ(listing.entries()[1], (ControllerFileEntry{"B.pdr", "", "", "0"}));
}

TransferBlock fetchBlock(char c, std::string_view text) {
    TransferBlock block(Group::Fetch, c);
    block.setText(text);
    return block;
}

TransferBlock fetchData(std::uint32_t offset, std::string_view bytes) {
    TransferBlock block(Group::Fetch, code::FileData);
    block.setOffset(offset);
    // The string's bytes are passed as a pointer and length, without a terminator.
    block.setData({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return block;
}

// Code '6' announces the size as decimal text, '7' carries data at an offset and '8' ends the
// file. Data is taken only at the next offset, or again at the last one, which replaces it, and
// never past the size. An end before that size is Broken. An end with no size means
// NotOnController, and a size that is not a number breaks the transfer at once.
TEST(FetchReceiver, TakesTheFileInOrderAndChecksItsSize) {
    const std::string first(24, 'a');
    const std::string second = "bcd";
    struct Case {
        const char* what;
        std::vector<TransferBlock> blocks;
        FetchReceiver::State state;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"in order", {fetchBlock('6', "27"), fetchData(0, first), fetchData(24, second), fetchBlock('8', "F")},
         FetchReceiver::State::Complete, first + second},
        {"a block sent again replaces the last one",
         {fetchBlock('6', "27"), fetchData(0, first), fetchData(24, "xyz"), fetchData(24, second), fetchBlock('8', "F")},
         FetchReceiver::State::Complete, first + second},
        {"a block out of place is not taken",
         {fetchBlock('6', "27"), fetchData(24, second), fetchData(0, first), fetchData(48, "q"), fetchData(24, second),
          fetchBlock('8', "F")},
         FetchReceiver::State::Complete, first + second},
        {"data beyond the announced size is not taken",
         {fetchBlock('6', "24"), fetchData(0, first), fetchData(24, second), fetchBlock('8', "F")},
         FetchReceiver::State::Complete, first},
        {"the end before all data", {fetchBlock('6', "27"), fetchData(0, first), fetchBlock('8', "F")},
         FetchReceiver::State::Broken, first},
        {"data before the size", {fetchData(0, "x"), fetchBlock('6', "0"), fetchBlock('8', "F")},
         FetchReceiver::State::Complete, ""},
        {"no size: not on the controller", {fetchBlock('8', "F")}, FetchReceiver::State::NotOnController, ""},
        {"a size that is no number", {fetchBlock('6', "12a")}, FetchReceiver::State::Broken, ""},
    };
    for (const Case& c : cases) {
        // A new receiver for each case keeps state from leaking between cases.
        FetchReceiver receiver;
        for (const TransferBlock& b : c.blocks) receiver.take(b);
        EXPECT_EQ(receiver.state(), c.state) << c.what;
        EXPECT_EQ(receiver.bytes(), c.bytes) << c.what;
    }
}

TEST(FetchReceiver, NamesThatCannotBecomeFiles) {
    for (const char* name : {"", ".", "..", "a/b", "..\\x", "/etc"}) EXPECT_FALSE(isSafeFileName(name)) << name;
    EXPECT_TRUE(isSafeFileName("PLATTE.plt"));
    // The length 3 is given explicitly so that the embedded zero byte reaches the check instead of
    // ending the string.
    EXPECT_FALSE(isSafeFileName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace telmo
