// Sending, listing and fetching against the simulated controller memory on a pseudo-terminal.
#include <sys/stat.h>

#include <atomic>

#include "telmo/core/Directory.h"
#include "telmo/core/Fetch.h"
#include "telmo/core/SendFile.h"
#include "telmo/core/StoreDataError.h"
#include "telmo/tests/MemoryFixture.h"

namespace telmo::testing {
namespace {

using ferolin::sim::Fault;
using ferolin::sim::SimOptions;

// Returns the text of a thrown CStoreDataError, or an empty string when the operation succeeds.
// Any other exception passes through.
std::string errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const CStoreDataError& e) {
        return e.what();
    }
    return {};
}

FileEntry entryOf(const std::filesystem::path& path) {
    auto entry = fileEntryOf(path);
    // A missing entry fails the test, and an empty FileEntry lets the test go on.
    EXPECT_TRUE(entry);
    return entry.value_or(FileEntry{});
}

// Builds simulator options that apply the fault after the given number of answers, with the given
// delay.
SimOptions faulty(Fault fault, int after, int delayMs = 100) {
    SimOptions options;
    options.fault = fault;
    options.dropAfterAnswers = after;
    options.faultDelayMs = delayMs;
    return options;
}

using MemoryTransfer = MemoryTest;

TEST_F(MemoryTransfer, FiftyBytesGoAsPacketsAtZeroTwentyFourAndFortyEight) {
    sendFile(1, entryOf(file("PLATTE.plt", std::string(50, 'x'))), settings);
    // Each block is written as "group code offset count": the commands '8', '3' to '6', then the
    // data packets 24 + 24 + 2 = 50, then '8' again.
    EXPECT_EQ(receivedBlocks(), (std::vector<std::string>{"31 '8' 0 0", "31 '3' 0 0", "31 '4' 0 0", "31 '5' 0 0",
                                                          "31 '6' 0 0", "31 '7' 0 24", "31 '7' 24 24", "31 '7' 48 2",
                                                          "31 '8' 0 0"}));
    ASSERT_EQ(memory->files().count("PLATTE.plt"), 1u);
    EXPECT_EQ(memory->files().at("PLATTE.plt").bytes, std::string(50, 'x'));
}

TEST_F(MemoryTransfer, AnEmptyFileSendsTheCommandsWithoutDataPackets) {
    const FileEntry entry = entryOf(file("LEER.txt", ""));
    sendFile(1, entry, settings);
    // Zero bytes means no '7' packets; the commands still carry the name, time and date.
    EXPECT_EQ(receivedBlocks(), (std::vector<std::string>{"31 '8' 0 0", "31 '3' 0 0", "31 '4' 0 0", "31 '5' 0 0",
                                                          "31 '6' 0 0", "31 '8' 0 0"}));
    const auto files = memory->files();
    ASSERT_EQ(files.count("LEER.txt"), 1u);
    EXPECT_EQ(files.at("LEER.txt").bytes, "");
    EXPECT_EQ(files.at("LEER.txt").date, entry.date);
    EXPECT_EQ(files.at("LEER.txt").time, entry.time);
}

TEST_F(MemoryTransfer, APacketWhoseEchoDiffersIsSentAgainFromTheSameOffset) {
    // The memory's seventh frame is the echo of the packet at offset 24 (five command echoes, then
    // the packet at 0); one of its bytes comes back changed.
    startMemory(faulty(Fault::CorruptByte, 6));
    sendFile(1, entryOf(file("PLATTE.plt", std::string(50, 'y'))), settings);
    const auto blocks = receivedBlocks();
    // One extra block is expected, because the corrupted packet was sent once more.
    ASSERT_EQ(blocks.size(), 10u);
    EXPECT_EQ(blocks[5], "31 '7' 0 24");
    EXPECT_EQ(blocks[6], "31 '7' 24 24");
    // The repeat uses offset 24 again and does not move on to 48, so the memory ends up with the
    // file unchanged.
    EXPECT_EQ(blocks[7], "31 '7' 24 24");
    EXPECT_EQ(blocks[8], "31 '7' 48 2");
    EXPECT_EQ(memory->files().at("PLATTE.plt").bytes, std::string(50, 'y'));
}

TEST_F(MemoryTransfer, EntryChecksBeforeAnythingIsSent) {
    const auto path = file("A.txt", "abc");
    struct Case {
        std::string name, time, date;
        const char* error;  // nullptr: sent
    };
    const std::vector<Case> cases = {
        {"ABCDEFGHI.txt", "12:00:00", "01.01.2020", nullptr},
        {"ABCDEFGHIJ.txt", "12:00:00", "01.01.2020", "Falscher Dateiname !"},
        {"A.txt", "12:00:00:0", "01.01.2020", "Falsche Zeitangabe !"},
        {"A.txt", "12:00:00", "01.01.20200", nullptr},
        {"A.txt", "12:00:00", "01.01.202000", "Falsche Datumangabe !"},
    };
    for (const Case& c : cases) {
        FileEntry entry = entryOf(path);
        entry.name = c.name;
        entry.time = c.time;
        entry.date = c.date;
        EXPECT_EQ(errorOf([&] { sendFile(1, entry, settings); }), c.error ? c.error : "") << c.name;
    }
    // The refused name never reaches the memory, because the checks throw before anything is sent.
    EXPECT_EQ(memory->files().count("ABCDEFGHI.txt"), 1u);
    EXPECT_EQ(memory->files().count("ABCDEFGHIJ.txt"), 0u);
}

TEST_F(MemoryTransfer, FailuresBeforeTheLine) {
    FileEntry missing = entryOf(file("DA.txt", "x"));
    missing.path = (dir / "nicht-da.txt").string();
    // Opening the local file is checked before any line is used.
    EXPECT_EQ(errorOf([&] { sendFile(1, missing, settings); }), "Datei konnte nicht geöffnet werden !");
    // Port 2 gives "Kein Verbindung !" for sending, listing and fetching alike.
    EXPECT_EQ(errorOf([&] { sendFile(2, entryOf(dir / "DA.txt"), settings); }), "Kein Verbindung !");
    EXPECT_EQ(errorOf([&] { readDirectory(2, kFileTypes[0], settings); }), "Kein Verbindung !");
    EXPECT_EQ(errorOf([&] { fetchFile(2, "DA.txt", dir, settings); }), "Kein Verbindung !");
}

TEST_F(MemoryTransfer, TheNextFileGoesOnAfterAFailedOne) {
    FileEntry bad = entryOf(file("B.txt", "b"));
    bad.name = "VIEL-ZU-LANG.txt";
    const std::vector<FileEntry> entries = {entryOf(file("A.txt", "a")), bad, entryOf(file("C.txt", "c"))};
    // sendFiles returns one outcome per entry, in order, and a failure does not stop the entries
    // after it.
    const auto outcomes = sendFiles(1, entries, settings);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].error, "");
    EXPECT_EQ(outcomes[1].error, "Falscher Dateiname !");
    EXPECT_EQ(outcomes[2].error, "");
    // Only the two good files reach the memory.
    EXPECT_EQ(memory->files().size(), 2u);
}

TEST_F(MemoryTransfer, RoundTripOfLayoutsPlotFilesAndTextFiles) {
    const std::map<std::string, std::string> sent = {
        {"SCHILD.pdr", "[Layout]\r\nName=Typenschild\r\nObjekte=3\r\n"},
        {"ZWEI.pdr", std::string(1000, 'L')},
        {"PLATTE.plt", "IN;PU;PA0,0;PD;PA400,0;PA400,400;PU;"},
        {"ALLE.txt", everyByteValue()},
        {"LEER.txt", ""},
        // Files nobody here wrote: a text from the system and a program.
        {"LIZENZ.txt", readFile("/usr/share/common-licenses/GPL-3")},
        {"PROGRAMM.plt", readFile("/bin/true")},
    };
    ASSERT_GT(sent.at("LIZENZ.txt").size(), 30000u);
    ASSERT_GT(sent.at("PROGRAMM.plt").size(), 10000u);
    std::vector<FileEntry> entries;
    for (const auto& [name, bytes] : sent) entries.push_back(entryOf(file(name, bytes)));
    // The memory gets every file, including one with all byte values, an empty one and large
    // binary ones.
    for (const FileOutcome& outcome : sendFiles(1, entries, settings)) EXPECT_EQ(outcome.error, "") << outcome.name;

    const auto layouts = readDirectory(1, kFileTypes[0], settings);
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].name, "SCHILD.pdr");
    EXPECT_EQ(layouts[1].name, "ZWEI.pdr");
    EXPECT_EQ(layouts[1].size, "1000");
    // std::map orders names by byte value, so ZWEI.pdr comes last among ALLE, LEER, LIZENZ,
    // PLATTE, PROGRAMM and SCHILD.
    const FileEntry& zwei = entries.back();  // the map's order: ZWEI.pdr last
    ASSERT_EQ(zwei.name, "ZWEI.pdr");
    EXPECT_EQ(layouts[1].date, zwei.date);
    EXPECT_EQ(layouts[1].time, zwei.time);
    // Two .plt and three .txt files were sent, so the listings match those counts.
    EXPECT_EQ(readDirectory(1, kFileTypes[1], settings).size(), 2u);
    EXPECT_EQ(readDirectory(1, kFileTypes[2], settings).size(), 3u);

    const auto back = dir / "zurueck";
    std::filesystem::create_directory(back);
    for (const auto& [name, bytes] : sent) {
        const ControllerFileEntry entry = fetchFile(1, name, back, settings);
        // fetchFile returns the memory's entry, with the size as decimal text.
        EXPECT_EQ(entry.size, std::to_string(bytes.size()));
        EXPECT_EQ(readFile(back / name), bytes) << name;
    }
    // Without debugCopyDir, no debug copy is written, neither in the test folder nor in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "Puffer.txt"));
    EXPECT_FALSE(std::filesystem::exists("Puffer.txt"));
}

TEST_F(MemoryTransfer, FetchRefusals) {
    memory->putFile("DA.txt", {"10:00:00", "01.01.2020", "da"});
    EXPECT_EQ(errorOf([&] { fetchFile(1, "FEHLT.txt", dir, settings); }), "Datei ist nicht im Speicher !");
    // A refused fetch leaves no local file.
    EXPECT_FALSE(std::filesystem::exists(dir / "FEHLT.txt"));
    EXPECT_EQ(errorOf([&] { fetchFile(1, "../DA.txt", dir, settings); }), "Falscher Dateiname !");
    EXPECT_EQ(errorOf([&] { fetchFile(1, "DA.txt", dir / "gibt-es-nicht", settings); }),
              "Datei konnte nicht erstellt werden!");
    // The file again over an older one of that name.
    writeFile(dir / "DA.txt", "alt und laenger");
    // The fetched file replaces the longer old one completely, so no old tail remains.
    fetchFile(1, "DA.txt", dir, settings);
    EXPECT_EQ(readFile(dir / "DA.txt"), "da");
}

TEST_F(MemoryTransfer, DebugCopiesOnlyWhenAsked) {
    settings.debugCopyDir = dir;
    sendFile(1, entryOf(file("P.txt", std::string(30, 'p'))), settings);
    // 30 bytes go as two packets, 24 and 6, and each debug frame takes 34 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "Puffer.txt"), 2u * 34u);
    const std::string data = readFile(dir / "Puffer2.txt");
    // The data copy holds each packet's 24-byte data field, so the second one is padded with 18
    // zero bytes.
    EXPECT_EQ(data, std::string(24, 'p') + std::string(6, 'p') + std::string(18, '\0'));
}

TEST_F(MemoryTransfer, CancelStopsTheTransferAndTheMemoryKeepsNoPart) {
    std::atomic<bool> stop = false;
    settings.progress = [&](std::uint64_t done, std::uint64_t) {
        // Progress sets the flag once 240 bytes are done; cancelled() reads it, and the flag is
        // atomic.
        if (done >= 240) stop = true;
    };
    settings.cancelled = [&] { return stop.load(); };
    EXPECT_EQ(errorOf([&] { sendFile(1, entryOf(file("GROSS.txt", std::string(2400, 'g'))), settings); }),
              "Übertragung abgebrochen !");
    // A cancelled send leaves no partial file in the memory.
    EXPECT_TRUE(memory->files().empty());
}

TEST_F(MemoryTransfer, StoreFolderKeepsTheFilesWithTheirTime) {
    const auto store = dir / "speicher";
    std::filesystem::create_directory(store);
    // With a store folder, the memory writes the files it receives into that folder.
    startMemory({}, store);
    const FileEntry entry = entryOf(file("S.txt", "gespeichert"));
    sendFile(1, entry, settings);
    EXPECT_EQ(readFile(store / "S.txt"), "gespeichert");
    // A memory started again on the folder lists the file as it was sent.
    startMemory({}, store);
    const auto listed = readDirectory(1, kFileTypes[2], settings);
    ASSERT_EQ(listed.size(), 1u);
    // "gespeichert" has 11 bytes, so the size is "11". The time and date survive the restart
    // unchanged.
    EXPECT_EQ(listed[0], (ControllerFileEntry{"S.txt", entry.time, entry.date, "11"}));
}

// Every fault either leaves the result as without it or ends with the transfer's error text; a fetch
// never leaves a file, whole or partial, unless it succeeded.
struct FaultCase {
    // Label printed in the summary line.
    const char* what;
    Fault fault;
    // Number of answers given before the fault starts.
    int after;
    // Delay for the fault in milliseconds.
    int delayMs;
};

class FaultRoundTrip : public MemoryTest, public ::testing::WithParamInterface<FaultCase> {};

// Sending, fetching and listing each run against a freshly started memory that has the same fault.
TEST_P(FaultRoundTrip, SameResultOrTheErrorText) {
    const FaultCase& c = GetParam();
    const std::string bytes = everyByteValue(1);
    startMemory(faulty(c.fault, c.after, c.delayMs));
    const std::string sendError = errorOf([&] { sendFile(1, entryOf(file("ALLE.txt", bytes)), settings); });
    if (sendError.empty()) {
        EXPECT_EQ(memory->files().at("ALLE.txt").bytes, bytes);
    } else {
        EXPECT_EQ(sendError, "Fehler bei der Datenübertragung!");
        // A failed send must leave nothing in the memory.
        EXPECT_EQ(memory->files().count("ALLE.txt"), 0u);
    }

    // Fetch from a memory with the same fault that holds the file.
    startMemory(faulty(c.fault, c.after, c.delayMs));
    memory->putFile("ALLE.txt", {"10:00:00", "01.01.2020", bytes});
    const auto back = dir / "zurueck";
    std::filesystem::create_directories(back);
    const std::string fetchError = errorOf([&] { fetchFile(1, "ALLE.txt", back, settings); });
    if (fetchError.empty()) {
        EXPECT_EQ(readFile(back / "ALLE.txt"), bytes);
    } else {
        EXPECT_EQ(fetchError, "Fehler bei der Datenübertragung!");
        // A failed fetch must leave the target folder empty.
        EXPECT_TRUE(std::filesystem::is_empty(back)) << "partial file left";
    }

    startMemory(faulty(c.fault, c.after, c.delayMs));
    memory->putFile("A.txt", {"10:00:00", "01.01.2020", "a"});
    memory->putFile("B.txt", {"11:00:00", "02.01.2020", "bb"});
    std::vector<ControllerFileEntry> listed;
    const std::string listError = errorOf([&] { listed = readDirectory(1, kFileTypes[2], settings); });
    if (listError.empty()) {
        EXPECT_EQ(listed, (std::vector<ControllerFileEntry>{{"A.txt", "10:00:00", "01.01.2020", "1"},
                                                            {"B.txt", "11:00:00", "02.01.2020", "2"}}));
    } else {
        EXPECT_EQ(listError, "Fehler bei der Datenübertragung!");
    }
    // Prints for each case whether each operation matched the result without the fault, or which
    // error it gave.
    std::printf("[ %s ] send: %s  fetch: %s  list: %s\n", c.what, sendError.empty() ? "same" : sendError.c_str(),
                fetchError.empty() ? "same" : fetchError.c_str(), listError.empty() ? "same" : listError.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultRoundTrip,
    ::testing::Values(FaultCase{"corrupt byte in every 5th frame", Fault::CorruptByte, 4, 0},
                      FaultCase{"corrupt byte in every frame", Fault::CorruptByte, 0, 0},
                      FaultCase{"extra byte in every 4th frame", Fault::ExtraByte, 3, 0},
                      FaultCase{"slow answers", Fault::Slow, 0, 20},
                      FaultCase{"silent after 12 answers", Fault::Silence, 12, 0},
                      FaultCase{"line dropped after 12 answers", Fault::DropLine, 12, 0}),
    [](const auto& param) { return std::to_string(param.index); });

}  // namespace
}  // namespace telmo::testing
