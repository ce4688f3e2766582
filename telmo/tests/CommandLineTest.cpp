// The telmo program's command words against the simulated memory, as a shop-floor script runs them.
#include <sys/wait.h>

#include <cstdio>

#include "telmo/tests/MemoryFixture.h"

namespace telmo::testing {
namespace {

// The program's exit code (-1 when it did not exit normally or could not be started) and its
// output with stderr merged in.
struct ProgramRun {
    int exitCode;
    std::string out;
};

class CommandLine : public MemoryTest {
protected:
    // The program with port 1 on the simulated memory (and nothing from a port map file).
    ProgramRun telmo(const std::string& args) {
        // Running in dir makes relative file names and the Puffer files resolve in the test
        // folder; FEROLIN_COM1 points port 1 at the simulated memory, and 2>&1 brings the error
        // texts into out.
        const std::string command = "cd '" + dir.string() + "' && FEROLIN_HOME='" + dir.string() + "' FEROLIN_COM1='" +
                                    memory->devicePath() + "' " + TELMO_PATH + " " + args + " 2>&1";
        ProgramRun run{-1, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return run;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
        const int status = ::pclose(pipe);
        // A program ended by a signal counts as -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
};

TEST_F(CommandLine, SendListFetch) {
    file("SCHILD.pdr", "Layout");
    file("ALLE.txt", everyByteValue());
    ProgramRun sent = telmo("send SCHILD.pdr ALLE.txt");
    EXPECT_EQ(sent.exitCode, 0) << sent.out;
    EXPECT_NE(sent.out.find("ALLE.txt: Übertragung der Datei beendet !"), std::string::npos) << sent.out;
    // Without --debug-copies no debugging copies are written.
    EXPECT_FALSE(std::filesystem::exists(dir / "Puffer.txt"));

    ProgramRun listed = telmo("list --type txt");
    EXPECT_EQ(listed.exitCode, 0) << listed.out;
    EXPECT_NE(listed.out.find("ALLE.txt"), std::string::npos) << listed.out;
    // With --type txt the .pdr file is filtered out, while a plain list still shows it.
    EXPECT_EQ(listed.out.find("SCHILD.pdr"), std::string::npos) << listed.out;
    EXPECT_NE(telmo("list").out.find("SCHILD.pdr"), std::string::npos);

    std::filesystem::create_directory(dir / "zurueck");
    ProgramRun fetched = telmo("fetch ALLE.txt SCHILD.pdr --dest zurueck");
    EXPECT_EQ(fetched.exitCode, 0) << fetched.out;
    // Every byte value, STX and ETX included, survives the round trip unchanged.
    EXPECT_EQ(readFile(dir / "zurueck" / "ALLE.txt"), everyByteValue());
    EXPECT_EQ(readFile(dir / "zurueck" / "SCHILD.pdr"), "Layout");
}

TEST_F(CommandLine, FailuresAndUsage) {
    file("A.txt", "a");
    struct Case {
        std::string args;
        int exitCode;
        const char* text;
    };
    // Transfer failures exit with 1, usage errors with 2, and help and version with 0; port 2 has
    // no entry in the map, so it gives no connection.
    const std::vector<Case> cases = {
        {"send A.txt FEHLT.txt", 1, "FEHLT.txt: Datei konnte nicht geöffnet werden !"},
        {"send A.txt --port 2", 1, "Kein Verbindung !"},
        {"fetch NICHTDA.txt --dest .", 1, "Datei ist nicht im Speicher !"},
        {"fetch A.txt", 2, "--dest"},
        {"list --type dxf", 2, "pdr, plt or txt"},
        {"send A.txt --port 0", 2, "--port"},
        {"senden A.txt", 2, "unknown command"},
        {"send --help", 0, "usage: telmo send"},
        {"--version", 0, "telmo "},
    };
    for (const Case& c : cases) {
        ProgramRun run = telmo(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.text), std::string::npos) << c.args << "\n" << run.out;
    }
    EXPECT_EQ(memory->files().count("A.txt"), 1u);  // the good file went on after the failed one
}

TEST_F(CommandLine, DebugCopiesOnlyWithTheOption) {
    file("A.txt", std::string(25, 'a'));
    EXPECT_EQ(telmo("send A.txt --debug-copies").exitCode, 0);
    // 25 bytes make two packets (24 and 1): two 34-byte frames in Puffer.txt and two full 24-byte
    // data fields in Puffer2.txt, the second one padded with zeros.
    EXPECT_EQ(std::filesystem::file_size(dir / "Puffer.txt"), 2u * 34u);
    EXPECT_EQ(std::filesystem::file_size(dir / "Puffer2.txt"), 2u * 24u);
}

}  // namespace
}  // namespace telmo::testing
