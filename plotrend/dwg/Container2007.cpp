// The container of 2007 (AC1021): a file header protected by a Reed-Solomon code, a pages map
// and a sections map as system pages, data pages compressed with the 2007 LZ77 variant. The
// error-correcting parity is not used: the data bytes are taken out of their interleaved blocks
// as they stand (a damaged byte then shows up as a failed decompression or a broken object).
#include "plotrend/dwg/DwgInternal.h"

#include <algorithm>
#include <map>

namespace plotrend::dwg::detail {

namespace {

constexpr size_t kMaxSectionSize = size_t{512} << 20;
constexpr size_t kMaxPageSize = size_t{64} << 20;
constexpr uint64_t kPagesStart = 0x480;

// Undoes the interleaving of `blocks` Reed-Solomon blocks of 255 bytes, each holding `dataBytes`
// data bytes: byte i of block k is stored at i * blocks + k.
bool deinterleave(std::span<const uint8_t> raw, size_t blocks, size_t dataBytes, std::vector<uint8_t>& out)
{
    // Rejects a zero block count and any raw span shorter than blocks * 255 bytes; the middle test
    // keeps blocks * 255 from overflowing. For example, 510 raw bytes allow 2 blocks, but 3 blocks
    // fail because 765 > 510.
    if (blocks == 0 || blocks > raw.size() / 255 + 1 || raw.size() < blocks * 255) return false;
    // The output holds only the data bytes of each block. Bytes dataBytes to 254 of every block
    // (the parity) are never read.
    out.assign(blocks * dataBytes, 0);
    for (size_t k = 0; k < blocks; ++k)
        for (size_t i = 0; i < dataBytes; ++i) out[k * dataBytes + i] = raw[i * blocks + k];
    return true;
}

// The order of a literal block shorter than 32 bytes: output byte i is input byte
// kShortOrder[length][i].
constexpr uint8_t kShortOrder[32][31] = {
    {},
    {0},
    {1, 0},
    {2, 1, 0},
    {0, 1, 2, 3},
    {4, 0, 1, 2, 3},
    {5, 1, 2, 3, 4, 0},
    {6, 5, 1, 2, 3, 4, 0},
    {0, 1, 2, 3, 4, 5, 6, 7},
    {8, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {10, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {12, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7},
    {13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {14, 13, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0},
    {18, 17, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {22, 21, 20, 16, 17, 18, 19, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {26, 25, 17, 18, 19, 20, 21, 22, 23, 24, 16, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {29, 28, 24, 25, 26, 27, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    {30, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24, 25, 10, 11, 12, 13, 14, 15, 16, 17, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0},
};

// Decodes one 2007 LZ77 stream from in_ by appending to out_, and never lets out_ grow past max_.
// Once the input runs out in the middle of an instruction, bad_ is set and the whole run fails.
class Decompressor {
public:
    Decompressor(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t maxSize)
        : in_(in), out_(out), max_(maxSize) {}

    bool run()
    {
        size_t length = 0;
        // A first opcode with high nibble 2 is a preamble: two bytes are skipped and the low three
        // bits of the next byte give the length of the first literal run.
        uint8_t opcode = next();
        if ((opcode & 0xF0) == 0x20) {
            pos_ += 2;
            length = next() & 7;
        }
        while (!bad_ && pos_ < in_.size()) {
            // A zero length means the opcode itself is a literal-length opcode (below 0x10), so
            // literalLength derives the run from it.
            if (length == 0) length = literalLength(opcode);
            if (!literal(length)) return false;
            // The stream may end right after a literal run, which is a normal end.
            if (pos_ >= in_.size()) break;
            opcode = next();
            size_t offset = 0;
            length = instruction(opcode, offset);
            while (!bad_) {
                if (!match(offset, length)) return false;
                // The last byte that instruction read replaced opcode, and its low three bits give
                // the number of literal bytes that follow the match. A non-zero count goes back to
                // the outer loop, which copies those bytes as a literal.
                length = opcode & 7;
                if (length != 0 || pos_ >= in_.size()) break;
                opcode = next();
                // A new opcode below 0x10 starts a literal run instead of another match. An opcode
                // with high nibble 0xF is masked down so that instruction decodes it as the long
                // form of case 0.
                if ((opcode >> 4) == 0) break;
                if ((opcode >> 4) == 0x0F) opcode &= 0x0F;
                length = instruction(opcode, offset);
            }
        }
        // Success only means the input was consumed without running short; decompress2007 checks
        // the output size.
        return !bad_;
    }

private:
    // On exhaustion it returns 0 and sets bad_, so callers can keep decoding and the loops in run
    // see bad_ afterwards.
    uint8_t next()
    {
        if (pos_ >= in_.size()) {
            bad_ = true;
            return 0;
        }
        return in_[pos_++];
    }

    // A literal-length opcode gives opcode + 8 bytes. Only opcode 0x0F (length 0x17) reads on: for
    // example, 0x0F followed by 0x05 gives 28. An extra byte of 0xFF adds little-endian 16-bit
    // words for as long as each word is 0xFFFF.
    size_t literalLength(uint8_t& opcode)
    {
        size_t length = size_t{opcode} + 8;
        if (length == 0x17) {
            size_t n = next();
            length += n;
            if (n == 0xFF) {
                do {
                    n = next();
                    n |= size_t{next()} << 8;
                    length += n;
                } while (n == 0xFFFF && !bad_);
            }
        }
        return length;
    }

    // Decodes a match by the opcode's high nibble into a length (returned) and a backward offset.
    // In every case the last byte read replaces opcode, for the literal count in run.
    size_t instruction(uint8_t& opcode, size_t& offset)
    {
        size_t length = 0;
        switch (opcode >> 4) {
        case 0:
            // For example, opcode 0x02 followed by 0x10 and 0x88 gives length 0x15 + 0x10 = 0x25
            // (bit 7 of 0x88 adds 0x10) and offset 0x10 + (0x08 << 5) + 1 = 0x111.
            length = (opcode & 0x0F) + 0x13;
            offset = next();
            opcode = next();
            length += (opcode >> 3) & 0x10;
            offset += ((size_t{opcode} & 0x78) << 5) + 1;
            break;
        case 1:
            length = (opcode & 0x0F) + 3;
            offset = next();
            opcode = next();
            offset += ((size_t{opcode} & 0xF8) << 5) + 1;
            break;
        case 2:
            // A 16-bit little-endian offset. Only the long form (bit 3 set) adds 1 to it and
            // builds the length from two more bytes plus 0x100.
            offset = next();
            offset |= (size_t{next()} << 8) & 0xFF00;
            length = opcode & 7;
            if ((opcode & 8) == 0) {
                opcode = next();
                length += opcode & 0xF8;
            } else {
                ++offset;
                length += size_t{next()} << 3;
                opcode = next();
                length += ((size_t{opcode} & 0xF8) << 8) + 0x100;
            }
            break;
        default:
            // High nibbles 3 to 15 are short matches. For example, opcode 0x45 followed by 0x18
            // gives length 4 and offset 5 + (0x18 << 1) + 1 = 0x36.
            length = opcode >> 4;
            offset = opcode & 0x0F;
            opcode = next();
            offset += ((size_t{opcode} & 0xF8) << 1) + 1;
            break;
        }
        return length;
    }

    // Literal runs come in blocks of 32 bytes, stored as four 8-byte pieces last piece first;
    // a shorter last block has an order of its own for every length (kShortOrder).
    bool literal(size_t length)
    {
        // pos_ never exceeds the input size, so the subtraction cannot wrap. A run longer than the
        // remaining input, or one that would push the output past max_, is rejected.
        if (bad_ || length > in_.size() - pos_ || out_.size() + length > max_) return false;
        const uint8_t* src = in_.data() + pos_;
        size_t left = length;
        while (left >= 32) {
            // Piece 3 is copied first, so output bytes 0 to 7 of each block come from input bytes
            // 24 to 31.
            for (size_t piece = 4; piece-- > 0;) out_.insert(out_.end(), src + 8 * piece, src + 8 * piece + 8);
            src += 32;
            left -= 32;
        }
        if (left > 0)
            for (size_t i = 0; i < left; ++i) out_.push_back(src[kShortOrder[left][i]]);
        pos_ += length;
        return true;
    }

    bool match(size_t offset, size_t length)
    {
        // The offset counts back from the end of the output, so 0 or anything beyond the output is
        // rejected. Copying byte by byte lets a match overlap its own output: offset 1 with length
        // 5 repeats the last byte five times.
        if (offset == 0 || offset > out_.size() || out_.size() + length > max_) return false;
        size_t from = out_.size() - offset;
        for (size_t i = 0; i < length; ++i) out_.push_back(out_[from + i]);
        return true;
    }

    std::span<const uint8_t> in_;
    std::vector<uint8_t>& out_;
    size_t max_;
    // Read position in in_, advanced only through next and literal.
    size_t pos_ = 0;
    bool bad_ = false;
};

// Replaces out with the decoded bytes and returns true only when they come to exactly `size`.
bool decompress2007(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t size)
{
    out.clear();
    // For example, 100 input bytes reserve at most 1600 bytes, whatever size is claimed.
    out.reserve(std::min<size_t>(size, in.size() * size_t{16}));  // what the data claims is not trusted
    Decompressor d(in, out, size);
    return d.run() && out.size() == size;
}

// A system page: Reed-Solomon blocks of 239 data bytes. The block count follows from the
// compressed size and the repetition factor of the file header; writers that pad differently are
// met by trying the other counts the page has room for, keeping the one that decompresses to
// exactly the size the header gives.
bool readSystemPage(std::span<const uint8_t> file, uint64_t offset, uint64_t compSize, uint64_t size,
                    uint64_t factor, std::vector<uint8_t>& out)
{
    // Both sizes are capped at kMaxPageSize, and an empty compressed page is refused.
    if (compSize > kMaxPageSize || size > kMaxPageSize || compSize == 0) return false;
    uint64_t address = kPagesStart + offset;
    if (address > file.size()) return false;
    // The number of whole 255-byte blocks left between the page and the end of the file.
    uint64_t room = (file.size() - address) / 255;
    // compSize is rounded up to a multiple of 8 and multiplied by the factor. For example,
    // compSize 100 with factor 3 gives 104 * 3 = 312 bytes, that is (312 + 238) / 239 = 2 blocks.
    // A factor outside 1 to 16 proposes no count.
    uint64_t expected = factor > 0 && factor <= 16 ? (((compSize + 7) & ~uint64_t{7}) * factor + 238) / 239 : 0;
    std::vector<uint64_t> candidates;
    if (expected > 0) candidates.push_back(expected);
    // A bounded search: at most 64 other counts, from the fewest blocks the data can fit in.
    uint64_t minimum = (compSize + 238) / 239;
    // For compSize 100 the minimum is 1 block, so counts 1 to 12 are tried as far as the file has
    // room, skipping the expected count already queued.
    for (uint64_t b = minimum; b <= std::min<uint64_t>(room, minimum * 4 + 8) && candidates.size() < 64; ++b)
        if (b != expected) candidates.push_back(b);
    for (uint64_t blocks : candidates) {
        // The expected count can exceed the room left in the file.
        if (blocks == 0 || blocks > room) continue;
        std::vector<uint8_t> data;
        if (!deinterleave(file.subspan(address, blocks * 255), blocks, 239, data) || data.size() < compSize) continue;
        if (compSize < size) {
            // A failed attempt leaves partial output, but decompress2007 clears it on the next
            // try. The loop ends at the first candidate that yields exactly `size` bytes.
            if (decompress2007(std::span<const uint8_t>(data).first(compSize), out, size)) return true;
        } else {
            // An uncompressed page is taken from the first candidate that holds enough data. Here
            // size <= compSize <= data.size(), so the copy stays in range.
            out.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
            return true;
        }
    }
    return false;
}

}  // namespace

// Reads the file header, then the pages map, then the sections map, and fills every section that
// sectionFor accepts from its pages. Returns an empty string on success, otherwise a message, and
// stops at the first broken part.
std::string readSectionsR2007(std::span<const uint8_t> file, const Release& rel, Sections& sections,
                              std::vector<DwgDiagnostic>& diags)
{
    (void)rel;
    if (file.size() < 0x480) return "the file is too short for its file header";
    std::vector<uint8_t> hdr;
    // The file header lies at 0x80 as three interleaved blocks, giving 717 data bytes.
    if (!deinterleave(file.subspan(0x80, 3 * 255), 3, 239, hdr)) return "the file header is damaged";
    // A negative length means the header data is stored uncompressed, with -comprLen bytes
    // starting at byte 32.
    int32_t comprLen = static_cast<int32_t>(le32(&hdr[24]));
    std::vector<uint8_t> fh;
    if (comprLen < 0) {
        size_t n = static_cast<size_t>(-static_cast<int64_t>(comprLen));
        if (n > hdr.size() - 32) return "the file header is damaged";
        fh.assign(hdr.begin() + 32, hdr.begin() + 32 + static_cast<std::ptrdiff_t>(n));
    } else {
        if (static_cast<size_t>(comprLen) > hdr.size() - 32 ||
            !decompress2007(std::span(hdr).subspan(32, static_cast<size_t>(comprLen)), fh, 0x110))
            return "the file header does not decompress";
    }
    // A header that decompressed must already be 0x110 bytes, so this only rejects a short
    // uncompressed one.
    if (fh.size() < 0x110) return "the file header is cut short";
    // Field i is the 64-bit little-endian value at byte i * 8. The highest index used (27) ends at
    // byte 224, inside the 0x110 bytes.
    auto field = [&fh](size_t index) { return le64(&fh[index * 8]); };
    uint64_t pagesMapCorrection = field(3);
    uint64_t pagesMapOffset = field(7);
    uint64_t pagesMapCompSize = field(10);
    uint64_t pagesMapSize = field(11);
    uint64_t sectionsMapCompSize = field(22);
    uint64_t sectionsMapId = field(24);
    uint64_t sectionsMapSize = field(25);
    uint64_t sectionsMapCorrection = field(27);

    std::vector<uint8_t> pagesMap;
    if (!readSystemPage(file, pagesMapOffset, pagesMapCompSize, pagesMapSize, pagesMapCorrection, pagesMap))
        return "the pages map is damaged";
    std::map<int64_t, std::pair<uint64_t, uint64_t>> pages;  // id -> offset, size
    uint64_t offset = 0;
    // Entries are 16 bytes each: a size, then a signed id. Pages lie back to back from
    // kPagesStart, so every entry, even one with a negative id, moves the offset on. For example,
    // sizes 0x400 (id 1), 0x200 (id -2) and 0x300 (id 3) put id 3 at 0x600.
    for (size_t pos = 0; pos + 16 <= pagesMap.size(); pos += 16) {
        uint64_t size = le64(&pagesMap[pos]);
        int64_t id = static_cast<int64_t>(le64(&pagesMap[pos + 8]));
        if (id >= 0) pages[id] = {offset, size};
        offset += size;
        // Stops a garbled map from accumulating offsets past the end of the file.
        if (offset > file.size()) break;
    }
    auto smPage = pages.find(static_cast<int64_t>(sectionsMapId));
    if (smPage == pages.end()) return "the sections map is missing from the pages map";
    std::vector<uint8_t> map;
    if (!readSystemPage(file, smPage->second.first, sectionsMapCompSize, sectionsMapSize, sectionsMapCorrection, map))
        return "the sections map is damaged";

    size_t pos = 0;
    // Each section has a 64-byte description, then its UTF-16LE name of nameLength bytes, then
    // pageCount page entries of 56 bytes each.
    while (map.size() - pos >= 64) {
        uint64_t dataSize = le64(&map[pos]);
        uint64_t encrypted = le64(&map[pos + 16]);
        uint64_t nameLength = le64(&map[pos + 32]);
        uint64_t encoding = le64(&map[pos + 48]);
        uint64_t pageCount = le64(&map[pos + 56]);
        pos += 64;
        if (nameLength > map.size() - pos) return "the sections map is cut short";
        std::u16string wide;
        // Characters are read in pairs up to nameLength and stop at the first zero; an odd last
        // byte is not read.
        for (size_t i = 0; i + 1 < nameLength; i += 2) {
            char16_t c = static_cast<char16_t>(map[pos + i] | (map[pos + i + 1] << 8));
            if (c == 0) break;
            wide.push_back(c);
        }
        std::string name = utf16ToUtf8(wide);
        pos += nameLength;
        // Every page entry is known to fit before any is read, so the loop below cannot run past
        // the map.
        if (pageCount > (map.size() - pos) / 56) return "the sections map is cut short";
        // A null target means the section is not kept. Its page entries are still stepped over,
        // because the loop increment advances pos even on continue.
        std::vector<uint8_t>* target = sectionFor(name, encrypted == 1, sections, diags);
        if (target) {
            if (dataSize > kMaxSectionSize) return "section " + name + " is larger than any drawing can be";
            target->clear();
        }
        for (uint64_t p = 0; p < pageCount; ++p, pos += 56) {
            if (!target) continue;
            uint64_t start = le64(&map[pos]);
            int64_t id = static_cast<int64_t>(le64(&map[pos + 16]));
            uint64_t size = le64(&map[pos + 24]);
            uint64_t compSize = le64(&map[pos + 32]);
            auto it = pages.find(id);
            if (it == pages.end()) return "section " + name + " names a page that does not exist";
            if (size > kMaxPageSize || compSize > kMaxPageSize) return "a page of " + name + " is too large";
            uint64_t address = kPagesStart + it->second.first;
            uint64_t rawSize = it->second.second;
            if (address > file.size() || rawSize > file.size() - address)
                return "a page of " + name + " lies outside the file";
            std::vector<uint8_t> data;
            auto raw = file.subspan(address, rawSize);
            if (encoding == 4) {
                // A page with encoding 4 is made of interleaved blocks of 251 data bytes. For
                // example, compSize 1000 gives (1000 + 250) / 251 = 4 blocks. Any other encoding
                // takes the stored bytes as they are.
                uint64_t blocks = (((compSize + 7) & ~uint64_t{7}) + 250) / 251;
                if (!deinterleave(raw, blocks, 251, data)) return "a page of " + name + " is damaged";
            } else {
                data.assign(raw.begin(), raw.end());
            }
            if (data.size() < compSize) return "a page of " + name + " is cut short";
            // Only the first compSize stored bytes are decrypted, and this happens before
            // decompression.
            if (encrypted == 1) {
                std::vector<uint8_t> plain;
                if (!decryptPage(sections, std::span(data).first(compSize), plain))
                    return "a page of " + name + " cannot be decrypted";
                data = std::move(plain);
            }
            std::vector<uint8_t> page;
            if (compSize < size) {
                if (!decompress2007(std::span(data).first(compSize), page, size))
                    return "a page of " + name + " does not decompress";
            } else {
                // A page stored uncompressed is cut to `size`, or to the bytes available when
                // there are fewer.
                page.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(size, data.size())));
            }
            // placePage writes the page at `start` inside a section of dataSize bytes and fails
            // when it does not fit.
            if (!placePage(*target, dataSize, start, page)) return "a page of " + name + " lies outside its section";
        }
    }
    return {};
}

}  // namespace plotrend::dwg::detail
