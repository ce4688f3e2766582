#include "plotrend/dwg/DwgFile.h"
#include "plotrend/dwg/DwgInternal.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace plotrend::dwg {

namespace {

struct VersionRow {
    DwgVersion v;
    const char* magic;
    const char* name;
};

constexpr VersionRow kVersions[] = {
    {DwgVersion::R13, "AC1012", "R13"},   {DwgVersion::R14, "AC1014", "R14"},
    {DwgVersion::R2000, "AC1015", "2000"}, {DwgVersion::R2004, "AC1018", "2004"},
    {DwgVersion::R2007, "AC1021", "2007"}, {DwgVersion::R2010, "AC1024", "2010"},
    {DwgVersion::R2013, "AC1027", "2013"}, {DwgVersion::R2018, "AC1032", "2018"},
};

}  // namespace

std::optional<DwgVersion> versionFromMagic(std::string_view magic)
{
    for (const auto& row : kVersions)
        if (magic == row.magic) return row.v;
    return std::nullopt;
}

const char* versionMagic(DwgVersion v)
{
    for (const auto& row : kVersions)
        if (row.v == v) return row.magic;
    return "";
}

const char* versionName(DwgVersion v)
{
    for (const auto& row : kVersions)
        if (row.v == v) return row.name;
    return "";
}

const DwgObject* DwgFile::find(uint64_t handle) const
{
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

const DwgClass* DwgFile::classForType(uint32_t type) const
{
    for (const auto& c : classes)
        if (c.number == type) return &c;
    return nullptr;
}

namespace detail {

DwgText Streams::text()
{
    DwgText t;
    if (utf16) {
        t.bytes = s().TU();
        t.utf8 = true;
    } else {
        t.bytes = s().T8();
    }
    return t;
}

bool locateStringStream(const BitReader& whole, size_t endBit, BitReader& out)
{
    // The last bit before the handle stream says whether there are texts; before it, a 16-bit
    // size (extended by a second word when its top bit is set) counts the bits of the texts.
    out = whole;
    if (endBit == 0 || endBit > whole.endBit()) return false;
    size_t pos = endBit - 1;
    out.seekBit(pos);
    if (out.B() == 0) {
        out.seekBit(pos);
        out.limitTo(pos);
        return out.ok();
    }
    if (pos < 16) return false;
    pos -= 16;
    out.seekBit(pos);
    uint64_t size = out.RS();
    if (size & 0x8000) {
        if (pos < 16) return false;
        pos -= 16;
        out.seekBit(pos);
        uint64_t hi = out.RS();
        size = (size & 0x7FFF) | (hi << 15);
    }
    if (!out.ok() || size > pos) return false;
    out.seekBit(pos - size);
    out.limitTo(pos);
    return out.ok();
}

DwgColor readCmc(Streams& st, const Release& rel)
{
    DwgColor c;
    BitReader& r = st.main;
    c.index = static_cast<int16_t>(r.BS());
    if (rel.r2004plus()) {
        uint32_t rgb = r.BL();
        uint8_t flags = r.RC();
        // The top byte says how the colour is given: 0xC2 a true colour, 0xC3 an index colour.
        if ((rgb >> 24) == 0xC2) c.rgb = rgb & 0xFFFFFF;
        if ((rgb >> 24) == 0xC3) c.index = static_cast<int16_t>(rgb & 0xFF);
        if (flags & 1) st.text();
        if (flags & 2) st.text();
    }
    return c;
}

std::string readSectionsR13(std::span<const uint8_t> file, const Release& rel, Sections& sections,
                            std::vector<DwgDiagnostic>& diags)
{
    (void)rel;
    BitReader r(file);
    r.seekBit(0x15 * 8);
    uint32_t count = r.RL();
    if (!r.ok() || count > 16 || !r.canHold(count, 72)) return "the section list of the file header is broken";
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t number = r.RC();
        uint32_t seeker = r.RL();
        uint32_t size = r.RL();
        if (!r.ok()) return "the file header is cut short";
        if (uint64_t{seeker} + size > file.size()) {
            diags.push_back({0, "section " + std::to_string(number) + " lies outside the file"});
            continue;
        }
        auto slice = file.subspan(seeker, size);
        std::vector<uint8_t> bytes(slice.begin(), slice.end());
        switch (number) {
        case 0: sections.header = std::move(bytes); break;
        case 1: sections.classes = std::move(bytes); break;
        case 2: sections.handles = std::move(bytes); break;
        default: break;
        }
    }
    // The check value over the header up to here, seeded with zero.
    size_t crcPos = r.bitPos() / 8;
    uint16_t stored = r.RS();
    // The check value is XORed with a constant that depends on how many sections are listed.
    uint16_t mix = 0;
    switch (count) {
    case 3: mix = 0xA598; break;
    case 4: mix = 0x8101; break;
    case 5: mix = 0x3CC4; break;
    case 6: mix = 0x8461; break;
    default: break;
    }
    if (r.ok() && (crc16(0, file.first(crcPos)) ^ mix) != stored) {
        // Some writers seed differently; a mismatch is noted, not fatal, since every section
        // read later is checked on its own.
        diags.push_back({0, "the file header check value does not match"});
    }
    if (sections.header.empty()) return "the file has no header variables section";
    if (sections.handles.empty()) return "the file has no object map";
    sections.objects.assign(file.begin(), file.end());
    return {};
}

namespace {

// Reads the sizes in front of a header-variables or classes section and sets up the streams.
// Returns false when the section is too short for what it says it holds.
bool openSectionStreams(std::span<const uint8_t> section, const Release& rel, Streams& st,
                        bool withHandles)
{
    BitReader r(section);
    r.skipBits(16 * 8);  // the start marker
    uint32_t size = r.RL();
    if (rel.r2013plus() || (rel.r2010plus() && rel.maintenance > 3)) r.RL();  // high part of size
    if (!r.ok()) return false;
    size_t dataStart = r.bitPos();
    if (uint64_t{size} > section.size() - dataStart / 8) return false;
    st.utf16 = rel.r2007plus();
    if (!rel.r2007plus()) {
        st.main = BitReader(section);
        st.main.seekBit(dataStart);
        st.main.limitTo(dataStart + size * size_t{8});
        return st.main.ok();
    }
    // The end of the main data (where the texts end and the handles begin) counts from the field
    // that gives it.
    size_t base = r.bitPos();
    uint32_t bitSize = r.RL();
    if (!r.ok()) return false;
    size_t endBit = base + bitSize;
    BitReader whole(section);
    whole.limitTo(dataStart + size * size_t{8});
    if (endBit > whole.endBit()) return false;
    st.main = whole;
    st.main.seekBit(r.bitPos());
    st.splitStrings = true;
    if (!locateStringStream(whole, endBit, st.strings)) return false;
    st.main.limitTo(st.strings.bitPos());
    if (withHandles) {
        st.splitHandles = true;
        st.handles = whole;
        st.handles.seekBit(endBit);
    }
    return st.ok();
}

}  // namespace

void readHeaderVars(std::span<const uint8_t> section, const Release& rel, DwgFile& file)
{
    Streams st;
    if (!openSectionStreams(section, rel, st, true)) {
        file.diagnostics.push_back({0, "the header variables section is broken; defaults are used"});
        return;
    }
    BitReader& m = st.main;
    auto H = [&st]() { return st.h().H().value; };
    auto T = [&st]() { return st.text(); };
    auto Bn = [&m](int n) { for (int i = 0; i < n; ++i) m.B(); };
    auto BSn = [&m](int n) { for (int i = 0; i < n; ++i) m.BS(); };
    auto BDn = [&m](int n) { for (int i = 0; i < n; ++i) m.BD(); };
    auto BLn = [&m](int n) { for (int i = 0; i < n; ++i) m.BL(); };
    auto P3n = [&m](int n) { for (int i = 0; i < n; ++i) m.BD3(); };
    DwgHeaderVars& hv = file.header;

    if (rel.r2013plus()) m.BLL();
    BDn(4);
    for (int i = 0; i < 4; ++i) T();
    BLn(2);
    if (rel.r13_14()) m.BS();
    if (rel.upTo2000()) H();  // current viewport entity header
    Bn(2);                    // DIMASO, DIMSHO
    if (rel.r13_14()) Bn(1);  // DIMSAV
    Bn(7);                    // PLINEGEN .. LIMCHECK
    if (rel.r13_14()) Bn(1);  // BLIPMODE
    if (rel.r2004plus()) Bn(1);
    Bn(4);                    // USRTIMER, SKPOLY, ANGDIR, SPLFRAME
    if (rel.r13_14()) Bn(2);  // ATTREQ, ATTDIA
    Bn(2);                    // MIRRTEXT, WORLDVIEW
    if (rel.r13_14()) Bn(1);  // WIREFRAME
    hv.tileMode = m.B() != 0;
    Bn(2);                    // PLIMCHECK, VISRETAIN
    if (rel.r13_14()) Bn(1);  // DELOBJ
    Bn(2);                    // DISPSILH, PELLIPSE
    BSn(1);                   // PROXYGRAPHICS
    if (rel.r13_14()) BSn(1); // DRAGMODE
    BSn(1);                   // TREEDEPTH
    hv.lunits = static_cast<int16_t>(m.BS());
    BSn(3);                   // LUPREC, AUNITS, AUPREC
    if (rel.r13_14()) BSn(1); // OSMODE
    BSn(1);                   // ATTMODE
    if (rel.r13_14()) BSn(1); // COORDS
    hv.pdMode = static_cast<int16_t>(m.BS());
    if (rel.r13_14()) BSn(1); // PICKSTYLE
    if (rel.r2004plus()) BLn(3);
    BSn(19);                  // USERI1..5, SPLINESEGS .. TEXTQLTY
    hv.ltScale = m.BD();
    hv.textSize = m.BD();
    BDn(5);                   // TRACEWID, SKETCHINC, FILLETRAD, THICKNESS, ANGBASE
    hv.pdSize = m.BD();
    BDn(13);                  // PLINEWID .. CELTSCALE
    if (!rel.r2007plus()) T(); // MENUNAME
    BLn(4);                   // TDCREATE, TDUPDATE
    if (rel.r2004plus()) BLn(3);
    BLn(4);                   // TDINDWG, TDUSRTIMER
    readCmc(st, rel);         // CECOLOR
    hv.handSeed = m.H().value;  // kept in the main stream in every release
    hv.currentLayer = H();
    hv.textStyle = H();
    H();                      // CELTYPE
    if (rel.r2007plus()) H(); // CMATERIAL
    H();                      // DIMSTYLE
    H();                      // CMLSTYLE
    if (rel.r2000plus()) m.BD();  // PSVPSCALE
    hv.pInsBase = m.BD3();
    hv.pExtMin = m.BD3();
    hv.pExtMax = m.BD3();
    hv.pLimMin = m.RD2();
    hv.pLimMax = m.RD2();
    m.BD();                   // PELEVATION
    P3n(3);                   // PUCSORG, PUCSXDIR, PUCSYDIR
    H();                      // PUCSNAME
    if (rel.r2000plus()) {
        H();
        m.BS();
        H();
        P3n(6);
    }
    hv.insBase = m.BD3();
    hv.extMin = m.BD3();
    hv.extMax = m.BD3();
    hv.limMin = m.RD2();
    hv.limMax = m.RD2();
    m.BD();                   // ELEVATION
    P3n(3);
    H();                      // UCSNAME
    if (rel.r2000plus()) {
        H();
        m.BS();
        H();
        P3n(6);
        T();                  // DIMPOST
        T();                  // DIMAPOST
    }
    if (rel.r13_14()) {
        Bn(11);
        m.RC();               // DIMALTD
        m.RC();               // DIMZIN
        Bn(2);
        m.RC();
        m.RC();
        m.RC();
        Bn(1);
        m.RC();
        m.RC();
        m.RC();
        m.RC();
        BSn(6);
        H();                  // DIMTXSTY
    }
    hv.dimScale = m.BD();
    hv.dimArrowSize = m.BD();
    BDn(7);                   // DIMEXO .. DIMTM
    if (rel.r2007plus()) {
        BDn(2);
        BSn(1);
        readCmc(st, rel);
    }
    if (rel.r2000plus()) {
        Bn(6);
        BSn(3);
    }
    if (rel.r2007plus()) BSn(1);
    BDn(8);                   // DIMTXT .. DIMGAP
    if (rel.r13_14()) for (int i = 0; i < 5; ++i) T();
    if (rel.r2000plus()) {
        m.BD();
        Bn(1);
        BSn(1);
        Bn(4);
    }
    for (int i = 0; i < 3; ++i) readCmc(st, rel);  // DIMCLRD, DIMCLRE, DIMCLRT
    if (rel.r2000plus()) {
        BSn(11);
        Bn(2);
        BSn(4);
        Bn(1);
        BSn(1);
    }
    if (rel.r2007plus()) Bn(1);
    if (rel.r2010plus()) {
        Bn(1);
        m.BD();
        T();
        m.BD();
        T();
    }
    if (rel.r2000plus()) for (int i = 0; i < 5; ++i) H();
    if (rel.r2007plus()) for (int i = 0; i < 3; ++i) H();
    if (rel.r2000plus()) BSn(2);  // DIMLWD, DIMLWE
    hv.blockControl = H();
    hv.layerControl = H();
    hv.styleControl = H();
    hv.linetypeControl = H();
    hv.viewControl = H();
    hv.ucsControl = H();
    hv.vportControl = H();
    hv.appIdControl = H();
    hv.dimStyleControl = H();
    if (rel.upTo2000()) H();  // viewport entity header control
    hv.groupDictionary = H();
    hv.mlineStyleDictionary = H();
    hv.namedObjectsDictionary = H();
    if (rel.r2000plus()) {
        BSn(2);               // TSTACKALIGN, TSTACKSIZE
        T();                  // HYPERLINKBASE
        T();                  // STYLESHEET
        hv.layoutDictionary = H();
        hv.plotSettingsDictionary = H();
        hv.plotStyleDictionary = H();
    }
    if (rel.r2004plus()) {
        H();
        H();
    }
    if (rel.r2007plus()) H();
    if (rel.r2013plus()) H();
    if (rel.r2000plus()) {
        // CELWEIGHT, ENDCAPS, JOINSTYLE, LWDISPLAY (set when bit 0x200 is clear), ... packed
        hv.lwDisplay = (m.BL() & 0x200) == 0;
        hv.insUnits = static_cast<int16_t>(m.BS());
        uint16_t cepsnType = m.BS();
        if (cepsnType == 3) H();
        T();                  // FINGERPRINTGUID
        T();                  // VERSIONGUID
    }
    if (rel.r2004plus()) {
        for (int i = 0; i < 6; ++i) m.RC();
        BSn(2);
        m.RC();
        m.RC();
        T();                  // PROJECTNAME
    }
    hv.paperSpaceBlock = H();
    hv.modelSpaceBlock = H();
    hv.byLayerLinetype = H();
    hv.byBlockLinetype = H();
    hv.continuousLinetype = H();
    hv.complete = st.ok();
    if (!hv.complete)
        file.diagnostics.push_back({0, "the header variables end early; later values are defaults"});
}

void readClasses(std::span<const uint8_t> section, const Release& rel, DwgFile& file)
{
    if (section.empty()) return;
    Streams st;
    if (!openSectionStreams(section, rel, st, false)) {
        file.diagnostics.push_back({0, "the classes section is broken"});
        return;
    }
    BitReader& m = st.main;
    uint32_t maxClass = 0xFFFF;
    if (rel.r2004plus()) {
        maxClass = m.BS();
        m.RC();
        m.RC();
        m.B();
    }
    while (m.ok() && m.bitsLeft() > 16) {
        DwgClass c;
        c.number = m.BS();
        c.proxyFlags = m.BS();
        c.appName = st.text();
        c.cppName = st.text();
        c.dxfName = st.text();
        c.wasZombie = m.B() != 0;
        c.itemClassId = m.BS();
        if (rel.r2004plus()) {
            m.BL();  // instance count
            m.BS();  // release
            // The maintenance release is a long: drawings of newer programs give values above
            // 255, which as a short would put every later class out of step.
            m.BL();
            m.BL();
            m.BL();
        }
        if (!st.ok()) break;
        file.classes.push_back(std::move(c));
        if (rel.r2004plus() && file.classes.back().number >= maxClass) break;
        if (file.classes.size() > 65535) break;
    }
    if (!st.ok()) file.diagnostics.push_back({0, "the classes section ends inside a class"});
}

void readObjectMap(std::span<const uint8_t> section, DwgFile& file)
{
    // Runs of (handle offset, location offset) pairs; each run starts with its size (big-endian,
    // including the size itself) and ends with a check value. A run of size 2 ends the map.
    size_t pos = 0;
    while (pos + 2 <= section.size()) {
        size_t size = (size_t{section[pos]} << 8) | section[pos + 1];
        if (size <= 2) break;
        if (pos + size + 2 > section.size()) {
            file.diagnostics.push_back({0, "the object map is cut short"});
            break;
        }
        BitReader r(section.subspan(pos + 2, size - 2));
        uint64_t handle = 0;
        int64_t location = 0;
        while (r.ok() && r.bitsLeft() >= 16) {
            uint64_t dh = r.UMC();
            int64_t dl = r.MC();
            if (!r.ok()) break;
            handle += dh;
            location += dl;
            if (location < 0) {
                file.diagnostics.push_back({handle, "object map entry with a negative location"});
                continue;
            }
            file.objectMap[handle] = static_cast<uint64_t>(location);
        }
        pos += size + 2;
    }
}

}  // namespace detail

DwgReadResult readDwg(std::span<const uint8_t> bytes, const DwgPageDecryptor& decrypt)
{
    DwgReadResult result;
    if (bytes.size() < 0x100) {
        result.error = "the file is too short to be a DWG drawing";
        return result;
    }
    std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 6);
    auto version = versionFromMagic(magic);
    if (!version) {
        bool looksLikeDwg = magic.substr(0, 2) == "AC";
        result.error = looksLikeDwg ? "unsupported DWG release " + std::string(magic)
                                    : "the file is not a DWG drawing";
        return result;
    }
    DwgFile file;
    file.version = *version;
    file.maintenanceVersion = bytes[0x0B];
    file.codePage = static_cast<uint16_t>(bytes[0x13] | (bytes[0x14] << 8));
    detail::Release rel{*version, file.maintenanceVersion};
    // Security flags of the file header (2004 and later): bit 0 says the data sections are
    // encrypted with a password, bit 1 only the summary and preview, which are not read.
    uint32_t security = 0;
    if (rel.r2004plus())
        security = detail::le32(&bytes[0x18]);
    const bool encryptedData = (security & 1) != 0;
    detail::Sections sections;
    if (encryptedData && decrypt) sections.decrypt = &decrypt;
    std::string err;
    if (rel.v <= DwgVersion::R2000)
        err = detail::readSectionsR13(bytes, rel, sections, file.diagnostics);
    else if (rel.v == DwgVersion::R2007)
        err = detail::readSectionsR2007(bytes, rel, sections, file.diagnostics);
    else
        err = detail::readSectionsR2004(bytes, rel, sections, file.diagnostics);
    if (encryptedData && !sections.decrypt) {
        // Only the unencrypted sections were read: enough to check a password against.
        result.passwordRequired = true;
        DwgSecurity found;
        found.flags = security;
        if (err.empty() && detail::readSecuritySection(sections.security, found)) {
            result.security = std::move(found);
            result.error = "the drawing is protected by a password";
        } else {
            result.error = err.empty() ? "the drawing is protected by a password, but its security section is missing or damaged" : err;
        }
        return result;
    }
    if (err.empty()) err = detail::missingSection(sections);
    if (!err.empty()) {
        result.error = err;
        return result;
    }
    detail::readHeaderVars(sections.header, rel, file);
    detail::readClasses(sections.classes, rel, file);
    detail::readObjectMap(sections.handles, file);
    if (file.objectMap.empty()) {
        result.error = "the object map is empty or broken";
        return result;
    }
    detail::readObjects(sections.objects, rel, file);
    result.file = std::move(file);
    return result;
}

DwgReadResult readDwgFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DwgReadResult r;
        r.error = "cannot open " + path;
        return r;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readDwg(bytes);
}

}  // namespace plotrend::dwg
