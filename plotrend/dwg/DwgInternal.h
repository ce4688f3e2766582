#pragma once
// Pieces shared by the parts of the reader; not part of the library's interface.
#include "plotrend/dwg/BitReader.h"
#include "plotrend/dwg/DwgFile.h"

#include <span>
#include <string>
#include <vector>

namespace plotrend::dwg::detail {

// Little-endian words of the containers' fixed-layout records (file headers, maps, sections).
inline uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
inline uint64_t le64(const uint8_t* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

struct Release {
    DwgVersion v;
    uint8_t maintenance = 0;
    bool r13_14() const { return v <= DwgVersion::R14; }
    bool upTo2000() const { return v <= DwgVersion::R2000; }
    bool r2000plus() const { return v >= DwgVersion::R2000; }
    bool r2004plus() const { return v >= DwgVersion::R2004; }
    bool r2007plus() const { return v >= DwgVersion::R2007; }
    bool r2010plus() const { return v >= DwgVersion::R2010; }
    bool r2013plus() const { return v >= DwgVersion::R2013; }
    bool r2018plus() const { return v >= DwgVersion::R2018; }
};

// The sections the reader works on, once the container (R13 locators, 2004 pages, 2007 pages) has
// been undone. For R13 to 2000 the object map gives file offsets, so `objects` is the whole file.
struct Sections {
    std::vector<uint8_t> header, classes, handles, objects;
    std::vector<uint8_t> security;  // only in password-protected drawings
    // The key for encrypted sections, set only when the caller has one; without it they are left
    // unread.
    const DwgPageDecryptor* decrypt = nullptr;
};

// From 2007 on, texts and handles of an object (and of the header variables) live in streams of
// their own; before that they are read from the main stream in place.
struct Streams {
    BitReader main;
    BitReader strings;
    BitReader handles;
    bool splitStrings = false;
    bool splitHandles = false;
    bool utf16 = false;

    BitReader& s() { return splitStrings ? strings : main; }
    BitReader& h() { return splitHandles ? handles : main; }
    DwgText text();
    bool ok() const { return main.ok() && (!splitStrings || strings.ok()) && (!splitHandles || handles.ok()); }
};

// Finds the string stream that 2007 and later put at the end of an object's data, before the
// handle stream starting at `endBit`. Returns false when the markers point outside the data.
bool locateStringStream(const BitReader& whole, size_t endBit, BitReader& out);

// Colour as stored in the header variables and table entries (CMC).
DwgColor readCmc(Streams& st, const Release& rel);

// Containers: fill `sections` or return an error text. Whether the sections the reader cannot do
// without are all there is checked afterwards (missingSection).
std::string readSectionsR13(std::span<const uint8_t> file, const Release& rel, Sections& sections,
                            std::vector<DwgDiagnostic>& diags);
std::string readSectionsR2004(std::span<const uint8_t> file, const Release& rel, Sections& sections,
                              std::vector<DwgDiagnostic>& diags);
std::string readSectionsR2007(std::span<const uint8_t> file, const Release& rel, Sections& sections,
                              std::vector<DwgDiagnostic>& diags);

// The section buffer a named section of the 2004 and 2007 containers goes to, or nullptr for the
// sections the reader does not use. An encrypted section is noted and not read unless
// `sections.decrypt` holds a key.
std::vector<uint8_t>* sectionFor(const std::string& name, bool encrypted, Sections& sections,
                                 std::vector<DwgDiagnostic>& diags);
// The error text when a section the reader cannot do without is missing, else empty.
std::string missingSection(const Sections& sections);

// The stored bytes of a page of an encrypted section, decrypted with `sections.decrypt`; false
// when the key cannot be applied.
bool decryptPage(const Sections& sections, std::span<const uint8_t> stored, std::vector<uint8_t>& plain);

// Reads the security section of a password-protected drawing; false when it is cut short or its
// sizes do not fit.
bool readSecuritySection(std::span<const uint8_t> section, DwgSecurity& security);

// Puts a decompressed page at `start` of a section whose declared size is `declared`, growing the
// section only as far as pages really fill it (a size claimed by a broken file is never allocated
// up front). False when the page starts beyond the declared size.
bool placePage(std::vector<uint8_t>& section, uint64_t declared, uint64_t start,
               const std::vector<uint8_t>& page);

// The 2004 compression (also used by 2010 and later). Appends to `out`; false when the data is
// broken or would grow past `maxSize`.
bool decompressR2004(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t maxSize);

void readHeaderVars(std::span<const uint8_t> section, const Release& rel, DwgFile& file);
void readClasses(std::span<const uint8_t> section, const Release& rel, DwgFile& file);
void readObjectMap(std::span<const uint8_t> section, DwgFile& file);
void readObjects(std::span<const uint8_t> objects, const Release& rel, DwgFile& file);

}  // namespace plotrend::dwg::detail
