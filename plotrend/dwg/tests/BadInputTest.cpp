// A broken, cut or hostile file gives a clear error or a diagnostic, never a crash, a hang or an
// unbounded allocation (run under the asan preset to see the "never").
#include "plotrend/dwg/DwgFile.h"
#include "plotrend/dwg/DwgInternal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace plotrend::dwg;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = DWG_SAMPLES_DIR;

std::vector<uint8_t> load(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* kFiles[] = {"example_r13.dwg", "example_r14.dwg", "example_2000.dwg", "example_2004.dwg",
                        "example_2010.dwg", "example_2013.dwg", "example_2018.dwg", "example_2007.dwg"};

}  // namespace

TEST(DwgBadInput, NotADrawing)
{
    struct Case {
        std::string bytes;
        std::string error;
    };
    std::vector<Case> cases = {
        {"", "too short"},
        {"AC1015", "too short"},
        {std::string(300, 'x'), "not a DWG"},
        {"AC1009" + std::string(300, '\0'), "unsupported DWG release AC1009"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data(c.bytes.begin(), c.bytes.end());
        DwgReadResult r = readDwg(data);
        EXPECT_FALSE(r.file);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    DwgReadResult missing = readDwgFile("/nonexistent/drawing.dwg");
    EXPECT_FALSE(missing.file);
    EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
}

TEST(DwgBadInput, TruncatedFilesFailCleanly)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    for (const char* name : kFiles) {
        std::vector<uint8_t> whole = load(kSamples / name);
        ASSERT_FALSE(whole.empty()) << name;
        for (double part : {0.05, 0.3, 0.5, 0.9}) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(whole.size()) * part));
            DwgReadResult r = readDwg(cut);
            // Either the structure is gone (an error) or what lies beyond the cut is reported.
            if (r.file)
                EXPECT_FALSE(r.file->diagnostics.empty()) << name << " cut at " << part;
            else
                EXPECT_FALSE(r.error.empty()) << name << " cut at " << part;
        }
    }
}

TEST(DwgBadInput, CorruptedBytesNeverCrash)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    std::mt19937 rng(20260101);
    for (const char* name : kFiles) {
        std::vector<uint8_t> whole = load(kSamples / name);
        for (int round = 0; round < 12; ++round) {
            std::vector<uint8_t> bad = whole;
            std::uniform_int_distribution<size_t> where(0, bad.size() - 1);
            int flips = round < 6 ? 1 + round : 64;
            for (int i = 0; i < flips; ++i) bad[where(rng)] ^= static_cast<uint8_t>(1u << (rng() % 8));
            DwgReadResult r = readDwg(bad);
            EXPECT_TRUE(r.file || !r.error.empty()) << name;
        }
    }
}

TEST(DwgBadInput, ManyMapEntriesOnOneLargeRecordAreCheckedOnce)
{
    // One record spanning a megabyte of object data and 20,000 map entries that all point at it,
    // as a fuzzed drawing had: checking the record for every entry would cost 20 GB of checking.
    std::vector<uint8_t> objects(1 << 20, 0);
    const uint32_t size = static_cast<uint32_t>(objects.size() - 4 - 2);  // size field, check value
    objects[0] = static_cast<uint8_t>(size & 0xFF);
    objects[1] = static_cast<uint8_t>(((size >> 8) & 0x7F) | 0x80);
    objects[2] = static_cast<uint8_t>((size >> 15) & 0xFF);
    objects[3] = static_cast<uint8_t>((size >> 23) & 0x7F);
    DwgFile file;
    for (uint64_t handle = 1; handle <= 20000; ++handle) file.objectMap[handle] = 0;
    detail::readObjects(objects, detail::Release{DwgVersion::R2000}, file);
    size_t checked = 0;
    for (const DwgDiagnostic& d : file.diagnostics)
        if (d.message == "object check value does not match") ++checked;
    EXPECT_GE(checked, 1u);
    EXPECT_LE(checked, 3u);
}

TEST(DwgBadInput, HostileSizesAreRefused)
{
    if (!fs::exists(kSamples)) GTEST_SKIP() << "sample drawings not found at " << kSamples;
    // An R2000 section list claiming a section far beyond the file.
    std::vector<uint8_t> r2000 = load(kSamples / "example_2000.dwg");
    for (size_t i = 0; i < 4; ++i) r2000[0x19 + 5 + i] = 0xFF;  // size of the first section
    DwgReadResult a = readDwg(r2000);
    EXPECT_FALSE(a.file);
    EXPECT_NE(a.error.find("header variables"), std::string::npos) << a.error;

    // A drawing marked as password-protected is refused with that reason, not misread.
    for (const char* name : {"example_2004.dwg", "example_2007.dwg", "example_2018.dwg"}) {
        std::vector<uint8_t> locked = load(kSamples / name);
        locked[0x18] |= 1;
        DwgReadResult r = readDwg(locked);
        EXPECT_FALSE(r.file) << name;
        EXPECT_TRUE(r.passwordRequired) << name;
    }

    // A 2004 file whose encrypted header is damaged.
    std::vector<uint8_t> r2004 = load(kSamples / "example_2004.dwg");
    r2004[0x80] ^= 0x55;
    DwgReadResult b = readDwg(r2004);
    EXPECT_FALSE(b.file);
    EXPECT_NE(b.error.find("damaged"), std::string::npos) << b.error;
}
