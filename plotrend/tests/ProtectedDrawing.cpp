/*
 * Turns an unprotected drawing in the paged format into a password-protected copy in memory.
 * protectDrawing unscrambles the file header and reads the page map and the section map through
 * readSystemPage. It encrypts the chosen sections' data pages in place, then appends a security
 * data page, a rebuilt section map and a rebuilt page map made with systemPage and
 * compressLiterally. Finally it points the header at the new maps, renews its CRC and scrambles it
 * again. One Crypt object, initialised once, encrypts both the page bodies and the check block in
 * the security section.
 */
#include "ProtectedDrawing.h"

#include "plotrend/db/Crypt.h"
#include "plotrend/dwg/DwgInternal.h"

#include <cstring>
#include <vector>

namespace plotrend::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Type words that open a page map, a section map and a data page; reads compare against them and
// new pages are written with them.
constexpr std::uint32_t kPageMapType = 0x41630E3B;
constexpr std::uint32_t kSectionMapType = 0x4163003B;
constexpr std::uint32_t kDataPageType = 0x4163043B;
// Number of header bytes that sit at offset 0x80 and are scrambled on disk.
constexpr std::size_t kHeaderSize = 0x6C;

using dwg::detail::le32;
using dwg::detail::le64;
// Stores v little-endian, low byte first; p needs four writable bytes.
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v)
{
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
void append32(Bytes& out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    put32(out.data() + out.size() - 4, v);
}
void append64(Bytes& out, std::uint64_t v)
{
    out.resize(out.size() + 8);
    put64(out.data() + out.size() - 8, v);
}
// Rounds up to a multiple of 32: 33 gives 64, and 64 stays 64.
std::uint64_t roundUp32(std::uint64_t n) { return (n + 31) & ~std::uint64_t{31}; }

// The second part of the file header is XORed with a fixed pseudo-random sequence; the same
// operation undoes and redoes it.
void scrambleHeader(std::uint8_t* header)
{
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
        // A linear congruential step; bits 16 to 23 of each new seed mask one byte, and restarting
        // from seed 1 gives the same sequence on every call.
        seed = seed * 0x343FD + 0x269EC3;
        header[i] ^= static_cast<std::uint8_t>(seed >> 16);
    }
}

// The page compression written as one run of literals, which the reader's decompressor takes
// like any other stream.
Bytes compressLiterally(const Bytes& data)
{
    Bytes out;
    const std::size_t n = data.size();
    // Up to 18 bytes the length byte is n - 3, so 10 bytes give 7. Longer runs write 0, then one 0
    // for each 255 beyond 18, then the remainder: 300 bytes give 0, 0, 27.
    if (n <= 18) {
        out.push_back(static_cast<std::uint8_t>(n - 3));
    } else {
        out.push_back(0);
        std::size_t rest = n - 18;
        for (; rest > 255; rest -= 255) out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(rest));
    }
    // The packed size depends only on n and never on the byte values.
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x11);
    return out;
}

bool readSystemPage(const Bytes& file, std::uint64_t address, std::uint32_t type, Bytes& out)
{
    // A system page is a 20-byte header (type, decompressed size, stored size, two more words)
    // followed by the stored bytes. It fails on a wrong type, a header or body past the end of the
    // file, a failed decompression or a size mismatch.
    if (address + 20 > file.size() || le32(&file[address]) != type) return false;
    const std::uint32_t size = le32(&file[address + 4]);
    const std::uint32_t stored = le32(&file[address + 8]);
    if (address + 20 + stored > file.size()) return false;
    out.clear();
    return dwg::detail::decompressR2004(std::span(file).subspan(address + 20, stored), out, size) && out.size() == size;
}

Bytes systemPage(std::uint32_t type, const Bytes& data)
{
    const Bytes packed = compressLiterally(data);
    Bytes page;
    append32(page, type);
    append32(page, static_cast<std::uint32_t>(data.size()));
    append32(page, static_cast<std::uint32_t>(packed.size()));
    // Writes the same header layout that readSystemPage reads, then pads with zeros to a multiple
    // of 32. Ten data bytes pack to 12 and give a 32-byte page.
    append32(page, 2);
    append32(page, 0);
    page.insert(page.end(), packed.begin(), packed.end());
    page.resize(roundUp32(page.size()), 0);
    return page;
}

Bytes securitySection(const db::Crypt& crypt, int keyLengthBits)
{
    Bytes out;
    append32(out, 0x0C);
    append32(out, 0);
    append32(out, 0xABCDABCD);
    append32(out, 1);
    const std::u16string provider = u"Microsoft Base Cryptographic Provider v1.0";
    // Byte length of the UTF-16 provider name, counting its two-byte terminator.
    append32(out, static_cast<std::uint32_t>(2 * (provider.size() + 1)));
    for (char16_t c : provider) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    append32(out, db::Crypt::kAlgorithmRc4);
    append32(out, static_cast<std::uint32_t>(keyLengthBits));
    // The check block is encrypted with the same Crypt that encrypts the pages.
    Bytes check(dwg::kPasswordCheck.begin(), dwg::kPasswordCheck.end());
    crypt.encrypt(check.data(), check.size());
    append32(out, static_cast<std::uint32_t>(check.size()));
    out.insert(out.end(), check.begin(), check.end());
    return out;
}

}  // namespace

std::string protectDrawing(const std::string& drawing, const std::string& password, int keyLengthBits)
{
    Bytes file(drawing.begin(), drawing.end());
    if (file.size() < 0x100 || drawing.compare(0, 6, "AC1021") == 0) return {};
    db::Crypt crypt;
    if (!crypt.initialize(dwg::utf8ToUtf16(password), "Microsoft Base Cryptographic Provider v1.0", 1,
                          db::Crypt::kAlgorithmRc4, keyLengthBits))
        return {};

    std::uint8_t header[kHeaderSize];
    // The header is unscrambled in a copy, and the signature check confirms its layout before any
    // offset in it is used.
    std::memcpy(header, &file[0x80], kHeaderSize);
    scrambleHeader(header);
    if (std::memcmp(header, "AcFssFcAJMB", 11) != 0) return {};

    // The page map: page number -> address; addresses run on from 0x100 in map order.
    Bytes pageMap;
    // The stored page-map address is relative to 0x100.
    if (!readSystemPage(file, le64(header + 0x54) + 0x100, kPageMapType, pageMap)) return {};
    std::vector<std::pair<std::int32_t, std::uint64_t>> pages;
    std::uint64_t end = 0x100;
    std::int32_t lastNumber = 0;
    // Each entry holds a number and a size, and a negative number marks a gap that takes 24 bytes.
    // Sizes accumulate: if the first page is 0x7400 bytes, the second starts at 0x7500, and end
    // finishes just past the last page.
    for (std::size_t pos = 0; pos + 8 <= pageMap.size();) {
        const auto number = static_cast<std::int32_t>(le32(&pageMap[pos]));
        pages.emplace_back(number, end);
        end += le32(&pageMap[pos + 4]);
        pos += number < 0 ? 24 : 8;
        lastNumber = std::max(lastNumber, number);
    }
    // An unknown page number gives 0, which the data-page loop rejects outright.
    auto addressOf = [&pages](std::int32_t number) -> std::uint64_t {
        for (const auto& [n, address] : pages)
            if (n == number) return address;
        return 0;
    };

    Bytes sectionMap;
    if (!readSystemPage(file, addressOf(static_cast<std::int32_t>(le32(header + 0x5C))), kSectionMapType, sectionMap) ||
        sectionMap.size() < 20)
        return {};

    // Every section but the summary and the preview is encrypted page by page.
    const std::uint32_t descriptions = le32(&sectionMap[0]);
    std::uint32_t lastSectionId = 0;
    std::size_t pos = 20;
    // Each description is 96 bytes: page count at +8, section id at +24, a flag word at +28 and
    // the name at +32. One 16-byte entry per page follows it, starting with the page number. After
    // the loop, pos sits just past the last entry.
    for (std::uint32_t d = 0; d < descriptions; ++d) {
        if (pos + 96 > sectionMap.size()) return {};
        const std::uint32_t pageCount = le32(&sectionMap[pos + 8]);
        lastSectionId = std::max(lastSectionId, le32(&sectionMap[pos + 24]));
        const std::string name(reinterpret_cast<const char*>(&sectionMap[pos + 32]));
        const bool encrypt = !name.empty() && name != "AcDb:SummaryInfo" && name != "AcDb:Preview";
        if (encrypt) put32(&sectionMap[pos + 28], 1);
        pos += 96;
        for (std::uint32_t p = 0; p < pageCount; ++p, pos += 16) {
            if (pos + 16 > sectionMap.size()) return {};
            if (!encrypt) continue;
            const std::uint64_t address = addressOf(static_cast<std::int32_t>(le32(&sectionMap[pos])));
            if (address == 0 || address + 32 > file.size()) return {};
            // Data-page headers are 32 bytes XORed with a mask built from the page's own address,
            // so type and stored size are unmasked first. Only the body is encrypted in place,
            // which leaves the header valid.
            const std::uint32_t mask = 0x4164536B ^ static_cast<std::uint32_t>(address);
            const std::uint32_t stored = le32(&file[address + 8]) ^ mask;
            if ((le32(&file[address]) ^ mask) != kDataPageType || address + 32 + stored > file.size()) return {};
            crypt.encrypt(&file[address + 32], stored);
        }
    }

    // New pages at the end of the file: the security section, the section map, the page map.
    if (file.size() < end) file.resize(end, 0);
    // The gap entry is 8 bytes plus 16 zero bytes, matching the 24-byte stride the reading loop
    // uses for negative numbers.
    if (file.size() > end) {
        // Whatever follows the last page (a copy of the file header) becomes a gap.
        append32(pageMap, static_cast<std::uint32_t>(-1));
        append32(pageMap, static_cast<std::uint32_t>(file.size() - end));
        pageMap.resize(pageMap.size() + 16, 0);
    }
    const auto securityPage = static_cast<std::uint32_t>(lastNumber + 1);
    const auto sectionMapPage = securityPage + 1;
    const auto pageMapPage = securityPage + 2;

    const Bytes security = securitySection(crypt, keyLengthBits);
    const Bytes packed = compressLiterally(security);
    // The security page lands at the current end of the file, and its mask depends on that
    // address; file does not grow again until the inserts below.
    const std::uint64_t securityAddress = file.size();
    Bytes dataPage(roundUp32(32 + packed.size()), 0);
    // The words are type, new section id, packed size and decompressed size, then zeros; all eight
    // get the same address mask as the pages read above.
    const std::uint32_t fields[8] = {kDataPageType, lastSectionId + 1, static_cast<std::uint32_t>(packed.size()),
                                     static_cast<std::uint32_t>(security.size()), 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) put32(&dataPage[4 * i], fields[i] ^ (0x4164536B ^ static_cast<std::uint32_t>(securityAddress)));
    std::copy(packed.begin(), packed.end(), dataPage.begin() + 32);

    // A new description laid out like those read above, with a single page entry holding page
    // number, packed size and a zero 64-bit word.
    Bytes description(96, 0);
    put64(&description[0], security.size());
    put32(&description[8], 1);
    put32(&description[12], 0x7400);
    put32(&description[20], 2);
    put32(&description[24], lastSectionId + 1);
    std::memcpy(&description[32], "AcDb:Security", 13);
    append32(description, securityPage);
    append32(description, static_cast<std::uint32_t>(packed.size()));
    append64(description, 0);
    // It is inserted after the last existing description and its page entries, and the count is
    // raised in both header words.
    sectionMap.insert(sectionMap.begin() + static_cast<std::ptrdiff_t>(pos), description.begin(), description.end());
    put32(&sectionMap[0], descriptions + 1);
    put32(&sectionMap[16], descriptions + 1);
    const Bytes newSectionMap = systemPage(kSectionMapType, sectionMap);

    // The page map lists itself, so its size is known before it is written: literal runs do not
    // depend on the values they carry.
    append32(pageMap, securityPage);
    append32(pageMap, static_cast<std::uint32_t>(dataPage.size()));
    append32(pageMap, sectionMapPage);
    append32(pageMap, static_cast<std::uint32_t>(newSectionMap.size()));
    append32(pageMap, pageMapPage);
    append32(pageMap, 0);
    // A first build with size 0 measures the page. Since the packed size depends only on length,
    // writing that size and building again keeps the same length.
    put32(&pageMap[pageMap.size() - 4], static_cast<std::uint32_t>(systemPage(kPageMapType, pageMap).size()));
    const Bytes newPageMap = systemPage(kPageMapType, pageMap);

    // Pages are appended in page-map order, so the addresses the reader sums from entry sizes
    // match where each page lands.
    file.insert(file.end(), dataPage.begin(), dataPage.end());
    file.insert(file.end(), newSectionMap.begin(), newSectionMap.end());
    const std::uint64_t pageMapAddress = file.size();
    file.insert(file.end(), newPageMap.begin(), newPageMap.end());

    put64(header + 0x54, pageMapAddress - 0x100);
    put32(header + 0x5C, sectionMapPage);
    // The CRC field is zeroed before the CRC is taken over the whole header, then filled in.
    put32(header + 0x68, 0);
    put32(header + 0x68, dwg::crc32(0, std::span<const std::uint8_t>(header, kHeaderSize)));
    scrambleHeader(header);
    std::memcpy(&file[0x80], header, kHeaderSize);
    // Sets bit 0 of the word at 0x18 and keeps its other bits.
    put32(&file[0x18], le32(&file[0x18]) | 1);
    return std::string(file.begin(), file.end());
}

}  // namespace plotrend::test
