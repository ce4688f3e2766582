#include "ferolin/output/MarkingLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/AtomicFile.h"

using namespace ferolin::output;
namespace fs = std::filesystem;

TEST(MarkingLog, PathBesideTheLayout) {
    EXPECT_EQ(markingLogPath("/plates/Typ4711.mkt"), fs::path("/plates/Typ4711.txt"));
    EXPECT_EQ(markingLogPath("/plates/Typ4711.pdr"), fs::path("/plates/Typ4711.txt"));
    EXPECT_EQ(markingLogPath("a.b"), fs::path("a.b.txt"));  // too short to have an extension
}

TEST(MarkingLog, TwoRunsGiveTwoConsecutiveEntries) {
    setenv("TZ", "UTC", 1);
    tzset();
    fs::path dir = fs::temp_directory_path() / ("ferolin-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path log = markingLogPath((dir / "plate.mkt").string());
    const std::time_t at = 1780000000;  // 2026-05-28 20:26:40 UTC
    const std::string entry = formatMarkingLogEntry("/x/plate.mkt", at, {{"7", 40}, {"TYPE A", 10}});
    EXPECT_EQ(entry,
              "---------------------------------------\n"
              "Dateiname: /x/plate.mkt\n"
              "Datum: 28.05.26\n"
              "Uhrzeit: 20:26:40\n"
              "---------------------------------------\n"
              "7\t\t(Objekttyp: 40)\n"
              "TYPE A\t\t(Objekttyp: 10)\n");
    std::string error;
    ASSERT_TRUE(appendMarkingLog(log, entry, error)) << error;
    ASSERT_TRUE(appendMarkingLog(log, entry, error)) << error;
    std::string bytes;
    ASSERT_TRUE(ferolin::readWholeFile(log, bytes));
    EXPECT_EQ(bytes, entry + entry);
    EXPECT_FALSE(appendMarkingLog(dir / "missing" / "x.txt", entry, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    fs::remove_all(dir);
}

TEST(MarkingLog, EntriesAreUtf8ForPeopleToRead) {
    // The texts come from the layout (Windows-1252), the layout's name from the file system.
    const std::string entry =
        formatMarkingLogEntry("/Pr\xC3\xBC" "fung/plate.mkt", 0, {{"Gepr\xFC" "ft \x80 5", 10}});
    EXPECT_NE(entry.find("Dateiname: /Pr\xC3\xBC" "fung/plate.mkt\n"), std::string::npos);
    EXPECT_NE(entry.find("Gepr\xC3\xBC" "ft \xE2\x82\xAC 5\t\t(Objekttyp: 10)\n"), std::string::npos);
}
