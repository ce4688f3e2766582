// The page-based container of 2004 and later (2010, 2013, 2018 keep it): an encrypted file header
// pointing at a page map (page number -> file address) and a section map (section name -> pages),
// system pages and data pages compressed with an LZ77 variant, data page headers encrypted with
// their own address.
#include "plotrend/dwg/DwgInternal.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace plotrend::dwg::detail {

namespace {

// Limits that keep a hostile file from making us allocate without bound: a section may not grow
// past this many bytes, nor a single page past its own maximum.
constexpr size_t kMaxSectionSize = size_t{512} << 20;
constexpr size_t kMaxPageSize = size_t{64} << 20;

struct ByteIn {
    std::span<const uint8_t> in;
    size_t pos = 0;
    bool bad = false;
    uint8_t next()
    {
        if (pos >= in.size()) {
            bad = true;
            return 0;
        }
        return in[pos++];
    }
};

size_t literalLength(ByteIn& in, uint8_t opcode)
{
    if (opcode != 0) return size_t{opcode} + 3;
    size_t total = 0x0F;
    uint8_t b = in.next();
    while (b == 0 && !in.bad) {
        total += 0xFF;
        b = in.next();
    }
    return total + b + 3;
}

size_t longCount(ByteIn& in)
{
    size_t total = 0;
    uint8_t b = in.next();
    while (b == 0 && !in.bad) {
        total += 0xFF;
        b = in.next();
    }
    return total + b;
}

bool copyLiteral(ByteIn& in, size_t count, std::vector<uint8_t>& out, size_t maxSize)
{
    if (count > in.in.size() - in.pos || out.size() + count > maxSize) return false;
    out.insert(out.end(), in.in.begin() + static_cast<std::ptrdiff_t>(in.pos),
               in.in.begin() + static_cast<std::ptrdiff_t>(in.pos + count));
    in.pos += count;
    return true;
}

}  // namespace

bool decompressR2004(std::span<const uint8_t> data, std::vector<uint8_t>& out, size_t maxSize)
{
    ByteIn in{data};
    size_t base = out.size();
    uint8_t opcode = in.next();
    if (in.bad) return false;
    if ((opcode & 0xF0) == 0) {
        if (!copyLiteral(in, literalLength(in, opcode), out, maxSize)) return false;
        opcode = in.next();
    }
    while (!in.bad) {
        if (opcode == 0x11) return true;
        size_t count = 0, offset = 0, literal = 0;
        if ((opcode >= 0x12 && opcode <= 0x1F) || opcode == 0x10) {
            count = opcode & 7;
            count = count == 0 ? longCount(in) + 9 : count + 2;
            uint8_t b1 = in.next(), b2 = in.next();
            offset = ((b1 >> 2) | (size_t{b2} << 6)) + ((size_t{opcode} & 8) << 11) + 0x3FFF;
            literal = b1 & 3;
        } else if (opcode >= 0x20 && opcode <= 0x3F) {
            count = opcode & 0x1F;
            count = count == 0 ? longCount(in) + 0x21 : count + 2;
            uint8_t b1 = in.next(), b2 = in.next();
            offset = (b1 >> 2) | (size_t{b2} << 6);
            literal = b1 & 3;
        } else if (opcode >= 0x40) {
            count = ((opcode & 0xF0) >> 4) - 1;
            uint8_t b2 = in.next();
            offset = (size_t{b2} << 2) | ((opcode & 0x0C) >> 2);
            literal = opcode & 3;
        } else {
            return false;
        }
        if (in.bad) return false;
        // Back-references stay inside what this page produced.
        size_t produced = out.size() - base;
        if (offset + 1 > produced || out.size() + count > maxSize) return false;
        size_t from = out.size() - offset - 1;
        for (size_t i = 0; i < count; ++i) out.push_back(out[from + i]);
        if (literal == 0) {
            opcode = in.next();
            if (in.bad) return false;
            if ((opcode & 0xF0) == 0) {
                if (!copyLiteral(in, literalLength(in, opcode), out, maxSize)) return false;
                opcode = in.next();
            }
        } else {
            if (!copyLiteral(in, literal, out, maxSize)) return false;
            opcode = in.next();
        }
    }
    return false;
}

namespace {

// A system page (page map or section map): 20-byte header, then compressed data.
bool readSystemPage(std::span<const uint8_t> file, uint64_t address, uint32_t expectedType,
                    std::vector<uint8_t>& out, std::string& err)
{
    if (address > file.size() || file.size() - address < 20) {
        err = "a system page lies outside the file";
        return false;
    }
    const uint8_t* p = file.data() + address;
    uint32_t type = le32(p);
    uint32_t decompSize = le32(p + 4);
    uint32_t compSize = le32(p + 8);
    uint32_t compression = le32(p + 12);
    if (type != expectedType) {
        err = "a system page has the wrong type";
        return false;
    }
    if (compSize > file.size() - address - 20 || decompSize > kMaxPageSize) {
        err = "a system page is larger than the file";
        return false;
    }
    auto body = file.subspan(address + 20, compSize);
    out.clear();
    if (compression == 2) {
        out.reserve(std::min<size_t>(decompSize, body.size() * size_t{16}));  // grows if it must
        if (!decompressR2004(body, out, decompSize) || out.size() != decompSize) {
            err = "a system page does not decompress";
            return false;
        }
    } else {
        out.assign(body.begin(), body.end());
    }
    return true;
}

}  // namespace

std::string readSectionsR2004(std::span<const uint8_t> file, const Release& rel, Sections& sections,
                              std::vector<DwgDiagnostic>& diags)
{
    (void)rel;
    if (file.size() < 0x100) return "the file is too short for its file header";
    // The second part of the file header is scrambled with a fixed pseudo-random sequence.
    uint8_t hdr[0x6C];
    uint32_t seed = 1;
    for (size_t i = 0; i < sizeof hdr; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        hdr[i] = static_cast<uint8_t>(file[0x80 + i] ^ (seed >> 16));
    }
    if (std::memcmp(hdr, "AcFssFcAJMB", 11) != 0) return "the file header is damaged (wrong signature)";
    {
        // The check value is computed with its own field zeroed.
        uint8_t copy[0x6C];
        std::memcpy(copy, hdr, sizeof copy);
        std::memset(copy + 0x68, 0, 4);
        if (crc32(0, copy) != le32(hdr + 0x68)) diags.push_back({0, "the file header check value does not match"});
    }
    uint32_t sectionMapId = le32(hdr + 0x5C);
    uint64_t pageMapAddress = le64(hdr + 0x54) + 0x100;

    std::vector<uint8_t> pageMapData;
    std::string err;
    if (!readSystemPage(file, pageMapAddress, 0x41630E3B, pageMapData, err)) return err;

    // Page number -> (address, size); addresses run on from 0x100 in map order.
    std::map<int32_t, std::pair<uint64_t, uint32_t>> pages;
    uint64_t address = 0x100;
    for (size_t pos = 0; pos + 8 <= pageMapData.size();) {
        int32_t number = static_cast<int32_t>(le32(&pageMapData[pos]));
        uint32_t size = le32(&pageMapData[pos + 4]);
        pos += 8;
        if (number >= 0) {
            pages[number] = {address, size};
        } else {
            pos += 16;  // a gap: parent, left, right, zero
        }
        address += size;
    }
    auto sectionMapPage = pages.find(static_cast<int32_t>(sectionMapId));
    if (sectionMapPage == pages.end()) return "the section map is missing from the page map";
    std::vector<uint8_t> map;
    if (!readSystemPage(file, sectionMapPage->second.first, 0x4163003B, map, err)) return err;
    if (map.size() < 20) return "the section map is cut short";

    uint32_t numDescriptions = le32(&map[0]);
    size_t pos = 20;
    for (uint32_t d = 0; d < numDescriptions; ++d) {
        if (map.size() - pos < 32 + 64) return "the section map is cut short";
        uint64_t sectionSize = le64(&map[pos]);
        uint32_t pageCount = le32(&map[pos + 8]);
        uint32_t maxPageSize = le32(&map[pos + 12]);
        uint32_t compressed = le32(&map[pos + 20]);
        uint32_t encrypted = le32(&map[pos + 28]);
        std::string name(reinterpret_cast<const char*>(&map[pos + 32]), 64);
        name = name.substr(0, name.find('\0'));
        pos += 32 + 64;
        if (pageCount > (map.size() - pos) / 16) return "the section map is cut short";
        std::vector<uint8_t>* target = sectionFor(name, encrypted == 1, sections, diags);
        if (target && (sectionSize > kMaxSectionSize || maxPageSize > kMaxPageSize))
            return "section " + name + " is larger than any drawing can be";
        if (target) target->clear();
        for (uint32_t pg = 0; pg < pageCount; ++pg) {
            int32_t pageNumber = static_cast<int32_t>(le32(&map[pos]));
            uint32_t dataSize = le32(&map[pos + 4]);
            uint64_t startOffset = le64(&map[pos + 8]);
            pos += 16;
            if (!target) continue;
            auto it = pages.find(pageNumber);
            if (it == pages.end()) return "section " + name + " names a page that does not exist";
            uint64_t pageAddress = it->second.first;
            if (pageAddress > file.size() || file.size() - pageAddress < 32)
                return "a page of " + name + " lies outside the file";
            // The page header is scrambled with its own address.
            uint32_t fields[8];
            uint32_t mask = 0x4164536B ^ static_cast<uint32_t>(pageAddress);
            for (int i = 0; i < 8; ++i) fields[i] = le32(file.data() + pageAddress + 4 * i) ^ mask;
            uint32_t compSize = fields[2];
            // Every page decompresses to at most the section's page size.
            uint32_t pageSize = maxPageSize;
            (void)dataSize;
            if (fields[0] != 0x4163043B) return "a page of " + name + " has a damaged header";
            if (compSize > file.size() - pageAddress - 32 || pageSize > kMaxPageSize)
                return "a page of " + name + " runs past the end of the file";
            auto body = file.subspan(pageAddress + 32, compSize);
            std::vector<uint8_t> plain;
            if (encrypted == 1) {
                if (!decryptPage(sections, body, plain)) return "a page of " + name + " cannot be decrypted";
                body = plain;
            }
            std::vector<uint8_t> page;
            if (compressed == 2) {
                page.reserve(std::min<size_t>(pageSize, body.size() * size_t{16}));
                if (!decompressR2004(body, page, pageSize))
                    return  "a page of " + name + " does not decompress";
            } else {
                page.assign(body.begin(), body.end());
            }
            if (!placePage(*target, sectionSize, startOffset, page))
                return "a page of " + name + " lies outside its section";
        }
    }
    return {};
}

std::vector<uint8_t>* sectionFor(const std::string& name, bool encrypted, Sections& sections,
                                 std::vector<DwgDiagnostic>& diags)
{
    std::vector<uint8_t>* target = nullptr;
    if (name == "AcDb:Header") target = &sections.header;
    else if (name == "AcDb:Classes") target = &sections.classes;
    else if (name == "AcDb:Handles") target = &sections.handles;
    else if (name == "AcDb:AcDbObjects") target = &sections.objects;
    else if (name == "AcDb:Security") target = &sections.security;
    if (target && encrypted && !sections.decrypt) {
        diags.push_back({0, "section " + name + " is encrypted; a password is needed"});
        return nullptr;
    }
    return target;
}

bool decryptPage(const Sections& sections, std::span<const uint8_t> stored, std::vector<uint8_t>& plain)
{
    if (!sections.decrypt) return false;
    plain.assign(stored.begin(), stored.end());
    return (*sections.decrypt)(plain.data(), plain.size());
}

std::string missingSection(const Sections& sections)
{
    if (sections.header.empty()) return "the file has no header variables section";
    if (sections.handles.empty()) return "the file has no object map";
    if (sections.objects.empty()) return "the file has no objects section";
    return {};
}

bool placePage(std::vector<uint8_t>& section, uint64_t declared, uint64_t start,
               const std::vector<uint8_t>& page)
{
    if (start > declared) return false;
    uint64_t end = std::min<uint64_t>(declared, start + page.size());
    if (section.size() < end) section.resize(static_cast<size_t>(end), 0);
    std::copy_n(page.begin(), static_cast<size_t>(end - start), section.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

}  // namespace plotrend::dwg::detail
