/*
 * Reads a DXF drawing, in text or binary form, into a Database. A Reader keeps one group of
 * lookahead from DxfGroupReader, gathers each 0-group and the groups after it into a Record, and
 * hands each SECTION record, by its name, to the HEADER, TABLES, BLOCKS, ENTITIES or OBJECTS
 * reader; any other section is skipped. Structural damage is repaired where it is found and
 * reported as a line of text in the ReadReport when one is given; other malformed input throws
 * DatabaseError. Such damage includes a missing ENDSEC or EOF, a stray ENDSEC, or a file cut off
 * inside its last group. ENTITIES-section entities, layout objects and dictionaries are held in
 * the Reader until finish(), which orders the layouts, ties them to block records, files entities
 * into model or paper space and attaches image file names. readDxf runs a Reader over bytes in
 * memory, readDxfFile loads a path first, and looksLikeDxf checks only the first bytes.
 */
#include "plotrend/db/DxfReader.h"

#include "plotrend/db/ProxyGraphics.h"

#include "plotrend/db/TextDecoding.h"
#include "support/AtomicFile.h"

#include <cmath>
#include <unordered_map>
#include <utility>

namespace plotrend::db {

namespace {

// Multiplying radians by this gives degrees; MTEXT gives its group 50 rotation in radians and the
// reader stores degrees, and the reverse conversion divides by it.
constexpr double kRadiansToDegrees = 57.29577951308232;

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Strips blanks and tabs at both ends and a carriage return at the end, so padded values and files
// with CRLF line ends compare equal to the plain name, e.g. SECTION followed by a carriage return
// gives SECTION.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Coordinates come as separate groups (10, 20, 30); these set one axis of a point by the code.
void setAxis(Vec3& point, int code, int base, double value)
{
    // The tens step of the code above the base picks the axis: code 20 with base 10 gives
    // (20-10)/10 = 1, the y axis; code 37 with base 17 gives 2, z. Any other result, including a
    // negative one, sets nothing.
    const int axis = (code - base) / 10;
    if (axis == 0) point.x = value;
    else if (axis == 1) point.y = value;
    else if (axis == 2) point.z = value;
}

// True only for the base code and the codes 10 and 20 above it, e.g. 10, 20 and 30 for base 10,
// but not 11 or 40.
bool isAxisOf(int code, int base) { return code == base || code == base + 10 || code == base + 20; }

// Declared ahead because parseEntity uses them before their definitions further down.
void applyR12ViewportXdata(const std::vector<const Group*>& xdata, ViewportData& vp);
std::size_t parseHatch(const std::vector<Group>& gs, std::size_t i, HatchData& h, Vec3& extrusion);

// One DXF record: the trimmed text of its 0-group as type, and every group up to the next 0-group
// in file order. Loops below reuse one Record, so its contents hold only until the next nextRecord
// call on it.
struct Record {
    std::string type;
    std::vector<Group> groups;
};

// Single-use reader: construct it, then call run() once; run consumes groups_ from the start and
// moves db_ out at the end.
class Reader {
public:
    // options_ is kept by reference, so the ReadOptions passed in must outlive the Reader; readDxf
    // keeps both within one call.
    Reader(std::string_view bytes, const std::string& fileName, const ReadOptions& options, ReadReport* report)
        : groups_(bytes), options_(options), report_(report)
    {
        db_.fileName = fileName;
    }

    Database run();

private:
    // ---- record stream ----
    bool fetch()
    {
        // Every fetch is counted, but the abort and progress callbacks are consulted only on the
        // 4096th, 8192nd and later multiples, keeping the per-group cost low. A true abort throws
        // AbortedError out of run().
        if (++polls_ % 4096 == 0) {
            if (options_.abort && options_.abort())
                throw AbortedError();
            if (options_.progress)
                options_.progress(groups_.fraction());
        }
        // have_ false means the data is exhausted; every use of lookahead_ in this class is
        // guarded by have_.
        try {
            have_ = groups_.next(lookahead_);
        } catch (const DatabaseError& e) {
            // A file that breaks off inside its last group keeps what came before it; a
            // malformed group anywhere else cannot be read past.
            if (!groups_.cutShort())
                throw;
            // Clearing have_ makes every section loop see the end of the data, so the partial
            // drawing is still finished and returned.
            warn(std::string(e.what()) + "; the rest of the file is missing");
            have_ = false;
        }
        return have_;
    }
    // A repair of a damaged file: the reading goes on, the caller is told.
    void warn(const std::string& text)
    {
        // With no report the diagnostic is dropped; warnings never stop the reading.
        if (report_)
            report_->diagnostics.push_back(text);
    }
    // The end of the current section: its ENDSEC, or where a section without one is followed by
    // the next section, the EOF record or the end of the data.
    bool atSectionEnd() const { return !have_ || peekType("ENDSEC") || peekType("SECTION") || peekType("EOF"); }
    // Reads the record that starts at the lookahead 0-group; false at the end of the data.
    bool nextRecord(Record& record)
    {
        if (!have_)
            return false;
        // Every record must begin at a 0-group. Since nextRecord always stops on a 0-group or at
        // the end, this can only fail for the very first group of the data.
        if (lookahead_.code != 0)
            throw DatabaseError("DXF read error at " + groups_.position() + ": record expected, found group code " +
                                std::to_string(lookahead_.code));
        record.type = std::string(trimmed(lookahead_.text));
        record.groups.clear();
        // Groups up to the next 0-group belong to this record; that 0-group stays in lookahead_ as
        // the start of the next record, so peekType can inspect it before anything consumes it.
        while (fetch() && lookahead_.code != 0)
            record.groups.push_back(lookahead_);
        return true;
    }
    // Looks at the pending record type without consuming it; blanks around the type are ignored.
    bool peekType(std::string_view type) const { return have_ && lookahead_.code == 0 && trimmed(lookahead_.text) == type; }

    // Text values go through decoder_, so strings read before readHeader selects the encoding are
    // decoded with whatever setting decoder_ had then.
    std::string text(const Group& g) const { return decoder_.decode(g.text); }

    // ---- sections ----
    void readHeader(const Record& section);
    void readTables();
    void readBlocks();
    void readEntities();
    void readObjects();
    // The records of a section after its SECTION record, up to where it ends.
    void readSectionBody(const std::string& name);
    void skipSection();
    void finish();

    // ---- entities ----
    // Reads an entity record and, for POLYLINE and INSERT, the records that follow it.
    bool readEntityInto(Record& record, std::vector<Entity>* target);
    bool parseCommon(const Group& g, Entity& e);
    std::optional<Entity> parseEntity(const Record& record);
    // An entity of a kind not read here that carries its graphics (a multileader, a proxy
    // entity): drawn by them. Nothing when it has none, or none that draw anything.
    std::optional<Entity> graphicsEntity(const Record& record);

    // Source of the groups; also supplies position text for messages, the fraction read for
    // progress, whether the data is binary, and whether it ended inside a group.
    DxfGroupReader groups_;
    TextDecoder decoder_;
    Database db_;
    const ReadOptions& options_;
    ReadReport* report_;
    // The one group read ahead; meaningful only while have_ is true.
    Group lookahead_;
    bool have_ = false;
    // Number of fetch calls, used to space out abort and progress checks.
    std::size_t polls_ = 0;
    // Set once a HEADER section has been read; finish consults it.
    bool sawHeader_ = false;
    // Every DICTIONARY object by handle, with its name-to-handle entries in file order; finish
    // walks the root one to reach the layout dictionary.
    std::unordered_map<Handle, std::vector<std::pair<std::string, Handle>>> dictionaries_;
    // Handle of the first DICTIONARY in the OBJECTS section, taken as the root; 0 until one is
    // seen.
    Handle rootDictionary_ = 0;
    // LAYOUT objects in file order, before finish orders them into db_.layouts.
    std::vector<Layout> layoutObjects_;
    // Entities of the ENTITIES section; finish moves them into model or paper space once block
    // records are known.
    std::vector<Entity> entitiesSection_;
};

Database Reader::run()
{
    // Primes the lookahead; every later read goes through nextRecord.
    fetch();
    if (!have_)
        throw DatabaseError("DXF read error: the file is empty");
    Record record;
    bool sawEof = false;
    bool sawSection = false;
    bool brokeOff = false;  // the end of the data came inside a section
    while (nextRecord(record)) {
        if (record.type == "EOF") {
            sawEof = true;
            break;
        }
        if (record.type != "SECTION") {
            // An ENDSEC too many, or records outside any section: left out, as other readers do.
            warn("DXF repaired at " + groups_.position() + ": '" + record.type.substr(0, 40) +
                 "' outside a section is skipped");
            continue;
        }
        sawSection = true;
        // The section name is the first 2-group of the SECTION record. A section without one gets
        // an empty name and is skipped by readSectionBody.
        std::string name;
        for (const Group& g : record.groups)
            if (g.code == 2) {
                name = std::string(trimmed(g.text));
                break;
            }
        // The header has no records of its own. Its 9-groups and their values contain no 0-group,
        // so nextRecord has already gathered them into the SECTION record, and readHeader reads
        // them from there.
        if (name == "HEADER")
            readHeader(record);
        else
            readSectionBody(name);
        // A stray ENDSEC inside a section: what follows it up to the next section still belongs
        // to the section (header variables come as groups of the ENDSEC record itself).
        while (peekType("ENDSEC")) {
            nextRecord(record);
            // After an ENDSEC in the header, further groups inside that ENDSEC record can only be
            // more header variables.
            const bool headerGoesOn = name == "HEADER" && !record.groups.empty();
            // A real ENDSEC is followed by the next SECTION, by EOF or by the end of the data.
            // Anything else means this ENDSEC was stray and the section's records go on.
            if (!headerGoesOn && (!have_ || peekType("SECTION") || peekType("EOF")))
                break;
            warn("DXF repaired at " + groups_.position() + ": an ENDSEC inside section " + name + " is skipped");
            if (headerGoesOn)
                readHeader(record);
            else
                readSectionBody(name);
        }
        // record.type is ENDSEC only if the loop above consumed one; otherwise it still holds
        // SECTION, because the section readers use their own Record. Example: data ending after a
        // LINE in ENTITIES leaves have_ false and the type SECTION, so brokeOff is set.
        if (!have_ && record.type != "ENDSEC") {
            warn("DXF repaired: the file ends inside section " + name);
            brokeOff = true;
        } else if (record.type != "ENDSEC") {
            warn("DXF repaired at " + groups_.position() + ": section " + name + " has no ENDSEC");
        }
    }
    // Without a single SECTION record the data is rejected rather than returned as an empty
    // drawing.
    if (!sawSection)
        throw DatabaseError("DXF read error: no section found, the file is not a DXF drawing");
    // A file that broke off inside a section already has its warning, so a missing EOF is reported
    // only for a file that ended after a complete section.
    if (!sawEof && !brokeOff)
        warn("DXF repaired: the file has no EOF record");
    // finish runs only after all sections, so the links it makes do not depend on the order in
    // which the sections appeared.
    finish();
    return std::move(db_);
}

void Reader::readSectionBody(const std::string& name)
{
    // Dispatches on the exact section name; any other name, such as CLASSES, or an empty one goes
    // to skipSection.
    if (name == "TABLES")
        readTables();
    else if (name == "BLOCKS")
        readBlocks();
    else if (name == "ENTITIES")
        readEntities();
    else if (name == "OBJECTS")
        readObjects();
    else
        skipSection();
}

void Reader::skipSection()
{
    Record record;
    // Consumes whole records until the section's end; the ENDSEC itself is left for run() to
    // consume.
    while (!atSectionEnd())
        nextRecord(record);
}

void Reader::readHeader(const Record& section)
{
    Header& h = db_.header;
    std::string variable;
    // Points at the Header field that receives the coordinate groups of the current variable. It
    // is null for non-point variables, so their 10/20/30 groups set nothing.
    Vec3* point = nullptr;
    for (const Group& g : section.groups) {
        // A 9-group names the next variable; the groups up to the next 9-group are its values.
        if (g.code == 9) {
            variable = std::string(trimmed(g.text));
            point = nullptr;
            if (variable == "$LIMMIN") point = &h.limMin;
            else if (variable == "$LIMMAX") point = &h.limMax;
            else if (variable == "$EXTMIN") point = &h.extMin;
            else if (variable == "$EXTMAX") point = &h.extMax;
            else if (variable == "$PLIMMIN") point = &h.pLimMin;
            else if (variable == "$PLIMMAX") point = &h.pLimMax;
            else if (variable == "$PEXTMIN") point = &h.pExtMin;
            else if (variable == "$PEXTMAX") point = &h.pExtMax;
            continue;
        }
        // Example: $EXTMIN followed by 10=1, 20=2, 30=0 sets extMin to (1,2,0).
        if (point && isAxisOf(g.code, 10)) {
            setAxis(*point, g.code, 10, g.number);
            continue;
        }
        // Each scalar variable is taken only from the group code it is expected in; a value under
        // another code is ignored, and a repeated variable overwrites the earlier value.
        if (variable == "$ACADVER" && g.code == 1) h.acadVersion = std::string(trimmed(g.text));
        else if (variable == "$DWGCODEPAGE" && g.code == 3) h.codePage = std::string(trimmed(g.text));
        else if (variable == "$TILEMODE" && g.code == 70) h.tileMode = g.asInt();
        else if (variable == "$INSUNITS" && g.code == 70) h.insUnits = g.asInt();
        else if (variable == "$MEASUREMENT" && g.code == 70) h.measurement = g.asInt();
        else if (variable == "$LUNITS" && g.code == 70) h.lunits = g.asInt();
        else if (variable == "$TEXTSIZE" && g.code == 40) h.textSize = g.number;
        else if (variable == "$LTSCALE" && g.code == 40) h.ltScale = g.number;
        else if (variable == "$PDMODE" && g.code == 70) h.pdMode = g.asInt();
        else if (variable == "$PDSIZE" && g.code == 40) h.pdSize = g.number;
        else if (variable == "$LWDISPLAY" && g.code == 290) h.lwDisplay = g.asInt();
        else if (variable == "$DIMASZ" && g.code == 40) h.dimArrowSize = g.number;
        else if (variable == "$DIMSCALE" && g.code == 40) h.dimScale = g.number;
        else if (variable == "$TEXTSTYLE" && g.code == 7) h.textStyle = text(g);
    }
    // Version strings compare as text, so AC1024 gives true and AC1018 false; an empty version, as
    // when $ACADVER is absent, gives false.
    decoder_.select(h.acadVersion >= "AC1021", h.codePage);
    sawHeader_ = true;
}

void Reader::readTables()
{
    Record record;
    // Records are read one after another; the record type decides which fields are taken, and
    // records of other types are consumed and dropped.
    while (!atSectionEnd()) {
        nextRecord(record);
        const std::string& type = record.type;
        // Reset for every record: once a 1001 group starts extended data, the rest of that
        // record's groups are xdata.
        bool inXdata = false;
        std::string xdataApp;
        if (type == "LAYER") {
            Layer layer;
            for (const Group& g : record.groups) {
                if (g.code == 1001) { inXdata = true; continue; }
                if (inXdata) continue;
                switch (g.code) {
                case 2: layer.name = text(g); break;
                case 5: layer.handle = parseHandle(g.text); break;
                // Bit 1 of the flags means frozen and bit 4 means locked; other bits are ignored.
                case 70: layer.frozen = (g.integer & 1) != 0; layer.locked = (g.integer & 4) != 0; break;
                // A negative colour number marks the layer off, and the colour is stored as its
                // magnitude: -7 gives an off layer with colour 7.
                case 62: layer.off = g.integer < 0; layer.color = static_cast<int>(g.integer < 0 ? -g.integer : g.integer); break;
                // Only the low 24 bits of the value are kept as the true colour.
                case 420: layer.trueColor = static_cast<std::int32_t>(g.integer & 0xFFFFFF); break;
                case 6: layer.linetype = text(g); break;
                case 290: layer.plottable = g.integer != 0; break;
                case 370: layer.lineWeight = g.asInt(); break;
                default: break;
                }
            }
            // CAD programs never plot the layer of dimension definition points.
            if (upperCase(layer.name) == "DEFPOINTS")
                layer.plottable = false;
            db_.layers.push_back(std::move(layer));
        } else if (type == "LTYPE") {
            Linetype lt;
            for (const Group& g : record.groups) {
                if (g.code == 1001) { inXdata = true; continue; }
                if (inXdata) continue;
                // Computed before the switch, so a 49 group starts a new element, while 74, 75,
                // 340, 46, 50, 44, 45 and 9 fill in the element of the latest 49. Such groups
                // before the first 49 have no element and are dropped.
                LinetypeElement* last = lt.elements.empty() ? nullptr : &lt.elements.back();
                switch (g.code) {
                case 2: lt.name = text(g); break;
                case 5: lt.handle = parseHandle(g.text); break;
                case 3: lt.description = text(g); break;
                case 40: lt.patternLength = g.number; break;
                case 49: lt.elements.push_back({}); lt.elements.back().length = g.number; break;
                case 74: if (last) last->complexType = g.asInt(); break;
                case 75: if (last) last->shapeNumber = g.asInt(); break;
                case 340: if (last) last->styleHandle = parseHandle(g.text); break;
                case 46: if (last) last->scale = g.number; break;
                case 50: if (last) last->rotation = g.number; break;
                case 44: if (last) last->offsetX = g.number; break;
                case 45: if (last) last->offsetY = g.number; break;
                case 9: if (last) last->text = text(g); break;
                default: break;
                }
            }
            db_.linetypes.push_back(std::move(lt));
        } else if (type == "STYLE") {
            TextStyle style;
            for (const Group& g : record.groups) {
                // STYLE keeps the xdata app name, because its typeface and style bits are read
                // from ACAD xdata.
                if (g.code == 1001) { inXdata = true; xdataApp = std::string(trimmed(g.text)); continue; }
                if (inXdata) {
                    // Only the first 1000 string of the ACAD xdata becomes the typeface.
                    if (xdataApp == "ACAD" && g.code == 1000 && style.typeface.empty()) style.typeface = text(g);
                    else if (xdataApp == "ACAD" && g.code == 1071) {
                        // Italic and bold are single bits of the 1071 value; its other bits are
                        // ignored.
                        style.italic = (g.integer & 0x1000000) != 0;
                        style.bold = (g.integer & 0x2000000) != 0;
                    }
                    continue;
                }
                switch (g.code) {
                case 2: style.name = text(g); break;
                case 5: style.handle = parseHandle(g.text); break;
                case 70: style.flags = g.asInt(); break;
                case 40: style.fixedHeight = g.number; break;
                case 41: style.widthFactor = g.number; break;
                case 50: style.obliqueAngle = g.number; break;
                case 71: style.generation = g.asInt(); break;
                case 3: style.fontFile = text(g); break;
                case 4: style.bigFontFile = text(g); break;
                default: break;
                }
            }
            db_.textStyles.push_back(std::move(style));
        } else if (type == "VPORT") {
            ViewportRecord vp;
            for (const Group& g : record.groups) {
                // VPORT, like BLOCK_RECORD below, stops at extended data, since nothing after 1001
                // is read from it.
                if (g.code == 1001) break;
                switch (g.code) {
                case 2: vp.name = text(g); break;
                case 5: vp.handle = parseHandle(g.text); break;
                case 10: vp.lowerLeftX = g.number; break;
                case 20: vp.lowerLeftY = g.number; break;
                case 11: vp.upperRightX = g.number; break;
                case 21: vp.upperRightY = g.number; break;
                // Only x and y of the view centre are read; with base 12, the codes 12 and 22 map
                // to axes 0 and 1.
                case 12: case 22: setAxis(vp.viewCenter, g.code, 12, g.number); break;
                case 16: case 26: case 36: setAxis(vp.viewDirection, g.code, 16, g.number); break;
                case 17: case 27: case 37: setAxis(vp.viewTarget, g.code, 17, g.number); break;
                case 40: vp.viewHeight = g.number; break;
                case 41: vp.aspectRatio = g.number; break;
                case 51: vp.twist = g.number; break;
                default: break;
                }
            }
            db_.viewports.push_back(std::move(vp));
        } else if (type == "BLOCK_RECORD") {
            BlockRecord br;
            for (const Group& g : record.groups) {
                if (g.code == 1001) break;
                if (g.code == 2) br.name = text(g);
                else if (g.code == 5) br.handle = parseHandle(g.text);
                else if (g.code == 340) br.layoutHandle = parseHandle(g.text);
            }
            db_.blockRecords.push_back(std::move(br));
        }
        // TABLE, ENDTAB and the other tables (APPID, DIMSTYLE, UCS, VIEW) are not needed.
    }
}

void Reader::readBlocks()
{
    Record record;
    while (!atSectionEnd()) {
        nextRecord(record);
        if (record.type != "BLOCK")
            continue;  // stray records between blocks are ignored
        Block header;
        for (const Group& g : record.groups) {
            if (g.code == 1001) break;
            switch (g.code) {
            case 2: header.name = text(g); break;
            case 70: header.flags = g.asInt(); break;
            case 10: case 20: case 30: setAxis(header.basePoint, g.code, 10, g.number); break;
            case 1: header.xrefPath = text(g); break;
            case 330: header.recordHandle = parseHandle(g.text); break;
            default: break;
            }
        }
        // An unnamed block gets a name built from the current block count, e.g. *U3 when three
        // blocks exist.
        if (header.name.empty())
            header.name = "*U" + std::to_string(db_.blocks.size());
        // The fields read are copied onto the Block that blockFor gives for this name.
        // recordHandle keeps its earlier value when the BLOCK record had no 330 group.
        Block& block = db_.blockFor(header.name);
        block.flags = header.flags;
        block.basePoint = header.basePoint;
        block.xrefPath = header.xrefPath;
        if (header.recordHandle)
            block.recordHandle = header.recordHandle;
        // A block's entities run up to its ENDBLK. A block without ENDBLK ends at the next BLOCK
        // or at the section's end, so its entities are not attached to the following block.
        while (!atSectionEnd() && !peekType("ENDBLK") && !peekType("BLOCK")) {
            Record entity;
            nextRecord(entity);
            readEntityInto(entity, &block.entities);
        }
        // The ENDBLK record is consumed only when present; its groups are not read.
        if (peekType("ENDBLK"))
            nextRecord(record);
    }
}

void Reader::readEntities()
{
    Record record;
    while (!atSectionEnd()) {
        nextRecord(record);
        // Every entity of the section, together with its POLYLINE or INSERT followers, goes to
        // entitiesSection_; which space it belongs to is decided in finish.
        readEntityInto(record, &entitiesSection_);
    }
}

bool Reader::readEntityInto(Record& record, std::vector<Entity>* target)
{
    // Parsed before its followers; the optional is empty for types that are not kept, but the
    // followers are still consumed below.
    std::optional<Entity> entity = parseEntity(record);
    if (record.type == "POLYLINE") {
        // Vertices follow as their own records up to SEQEND.
        Record vertex;
        // When poly is null, the VERTEX records are still consumed, so they never reach the entity
        // loops as records of their own.
        PolylineData* poly = entity ? std::get_if<PolylineData>(&entity->data) : nullptr;
        while (have_ && peekType("VERTEX")) {
            nextRecord(vertex);
            if (!poly)
                continue;
            PolylineVertex v;
            // flags and face belong to this vertex only: flags decides whether the record is a
            // mesh face or a drawn vertex.
            int flags = 0;
            std::array<int, 4> face{0, 0, 0, 0};
            // Records whether the vertex gave its own widths, so only missing widths take the
            // polyline's constant width.
            bool widthsGiven[2] = {false, false};
            for (const Group& g : vertex.groups) {
                if (g.code == 1001) break;
                switch (g.code) {
                case 10: case 20: case 30: setAxis(v.position, g.code, 10, g.number); break;
                case 40: v.startWidth = g.number; widthsGiven[0] = true; break;
                case 41: v.endWidth = g.number; widthsGiven[1] = true; break;
                case 42: v.bulge = g.number; break;
                case 70: flags = g.asInt(); break;
                // Codes 71 to 74 fill face slots 0 to 3, e.g. 73 goes to face[2].
                case 71: case 72: case 73: case 74: face[static_cast<std::size_t>(g.code - 71)] = g.asInt(); break;
                default: break;
                }
            }
            // In a polyface mesh, a vertex with flag 128 and without flag 64 carries only the
            // indices of a face and is stored as a face, not as a drawn vertex.
            if (poly->shape == PolylineData::Shape::PolyfaceMesh && (flags & 128) && !(flags & 64)) {
                poly->faces.push_back(face);
                continue;
            }
            if (flags & 16)
                continue;  // the frame of a spline-fit polyline is not drawn
            if (!widthsGiven[0]) v.startWidth = poly->constantWidth;
            if (!widthsGiven[1]) v.endWidth = poly->constantWidth;
            // A 2D polyline's vertices take their height from the elevation given in the POLYLINE
            // record's 30 group.
            if (poly->shape == PolylineData::Shape::Polyline2d)
                v.position.z = poly->elevation;
            poly->vertices.push_back(v);
        }
        // SEQEND closes the vertex run and is consumed when present; when it is missing, the next
        // record is left untouched.
        if (peekType("SEQEND"))
            nextRecord(vertex);
        if (poly) {
            // Second pass: a 2D vertex whose widths are both zero, even when given explicitly,
            // takes the constant width. Example: constantWidth 0.5 and a vertex with 40=0 and 41=0
            // ends with both widths 0.5.
            for (PolylineVertex& v : poly->vertices)
                if (poly->shape == PolylineData::Shape::Polyline2d && v.startWidth == 0 && v.endWidth == 0 && poly->constantWidth != 0)
                    v.startWidth = v.endWidth = poly->constantWidth;
        }
    } else if (record.type == "INSERT" && have_ && peekType("ATTRIB")) {
        // ATTRIB records after an INSERT belong to it; each is parsed like any entity and stored
        // on the insert in file order.
        InsertData* insert = entity ? std::get_if<InsertData>(&entity->data) : nullptr;
        Record attrib;
        while (have_ && peekType("ATTRIB")) {
            nextRecord(attrib);
            std::optional<Entity> a = parseEntity(attrib);
            if (insert && a)
                insert->attributes.push_back(std::move(*a));
        }
        if (peekType("SEQEND"))
            nextRecord(attrib);
    }
    // Unknown or dropped types give nothing to store; their followers have been consumed either
    // way.
    if (!entity)
        return false;
    target->push_back(std::move(*entity));
    return true;
}

// Handles the groups that every entity kind shares and reports whether it used g. Callers first
// try their own kind, so only the groups that kind left reach this point.
bool Reader::parseCommon(const Group& g, Entity& e)
{
    switch (g.code) {
    case 5: e.handle = parseHandle(g.text); return true;
    // Only the first 330 group becomes the owner; later 330 groups do not replace it.
    case 330: if (e.owner == 0) e.owner = parseHandle(g.text); return true;
    case 8: e.layer = text(g); return true;
    case 6: e.linetype = text(g); return true;
    case 48: e.linetypeScale = g.number; return true;
    case 62: e.color = g.asInt(); return true;
    case 420: e.trueColor = static_cast<std::int32_t>(g.integer & 0xFFFFFF); return true;
    case 370: e.lineWeight = g.asInt(); return true;
    case 39: e.thickness = g.number; return true;
    case 60: e.invisible = g.integer != 0; return true;
    case 67: e.paperSpace = g.integer != 0; return true;
    // The extrusion vector is spread over 210, 220 and 230 and is set one axis at a time.
    case 210: case 220: case 230: setAxis(e.extrusion, g.code, 210, g.number); return true;
    default: return false;
    }
}

std::optional<Entity> Reader::parseEntity(const Record& record)
{
    const std::string& type = record.type;
    Entity e;
    e.typeName = type;
    if (type == "LINE") { e.kind = EntityKind::Line; e.data = LineData{}; }
    else if (type == "POINT") { e.kind = EntityKind::Point; e.data = PointData{}; }
    else if (type == "CIRCLE") { e.kind = EntityKind::Circle; e.data = CircleData{}; }
    else if (type == "ARC") { e.kind = EntityKind::Arc; e.data = ArcData{}; }
    else if (type == "ELLIPSE") { e.kind = EntityKind::Ellipse; e.data = EllipseData{}; }
    else if (type == "LWPOLYLINE" || type == "POLYLINE") { e.kind = EntityKind::Polyline; e.data = PolylineData{}; }
    else if (type == "SPLINE") { e.kind = EntityKind::Spline; e.data = SplineData{}; }
    else if (type == "TEXT") { e.kind = EntityKind::Text; e.data = TextData{}; }
    else if (type == "ATTRIB") { e.kind = EntityKind::Attrib; e.data = TextData{}; }
    else if (type == "ATTDEF") { e.kind = EntityKind::AttDef; e.data = TextData{}; }
    else if (type == "MTEXT") { e.kind = EntityKind::MText; e.data = MTextData{}; }
    else if (type == "INSERT" || type == "MINSERT") { e.kind = EntityKind::Insert; e.data = InsertData{}; }
    // a table is a block reference to the anonymous block that holds its picture
    else if (type == "ACAD_TABLE") { e.kind = EntityKind::Insert; e.data = InsertData{}; }
    else if (type == "DIMENSION" || type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") { e.kind = EntityKind::Dimension; e.data = DimensionData{}; }
    else if (type == "LEADER") { e.kind = EntityKind::Leader; e.data = LeaderData{}; }
    else if (type == "HATCH") { e.kind = EntityKind::Hatch; e.data = HatchData{}; }
    else if (type == "SOLID") { e.kind = EntityKind::Solid; e.data = QuadData{}; }
    else if (type == "TRACE") { e.kind = EntityKind::Trace; e.data = QuadData{}; }
    else if (type == "3DFACE") { e.kind = EntityKind::Face3d; e.data = QuadData{}; }
    else if (type == "VIEWPORT") { e.kind = EntityKind::Viewport; e.data = ViewportData{}; }
    else if (type == "IMAGE" || type == "WIPEOUT") { e.kind = EntityKind::Image; e.data = ImageData{}; }
    else if (type == "RAY") { e.kind = EntityKind::Ray; e.data = RayData{}; }
    else if (type == "XLINE") { e.kind = EntityKind::XLine; e.data = RayData{}; }
    else {
        // Follower records found outside their sequence are dropped quietly, without being counted
        // as skipped.
        if (type == "SEQEND" || type == "VERTEX" || type == "ENDBLK")
            return std::nullopt;
        // Any other type is kept only if it carries decodable graphics; otherwise its type name is
        // counted in the report.
        std::optional<Entity> drawn = graphicsEntity(record);
        if (!drawn && report_)
            ++report_->skippedEntities[type];
        return drawn;
    }

    const std::vector<Group>& gs = record.groups;
    std::string subclass;
    // Set when the MTEXT gave a rotation (50) or a direction vector (11). After the loop they
    // decide which of the two is derived from the other.
    bool hasMTextRotation = false, hasMTextDirection = false;
    // Extended data (after 1001) of R12 viewports carries their view; other xdata is not used.
    std::string xdataApp;
    // Pointers into record.groups, valid because the record outlives this call.
    std::vector<const Group*> xdata;
    for (std::size_t i = 0; i < gs.size(); ++i) {
        const Group& g = gs[i];
        // A 102 group whose text opens with { starts an application group, and everything up to
        // the closing 102 } is skipped. Example: 102 {ACAD_REACTORS, 330, 102 }, 8 leaves i on the
        // closing 102, and the loop's ++i moves on to the 8 group.
        if (g.code == 102 && startsWith(trimmed(g.text), "{")) {
            while (i + 1 < gs.size() && !(gs[i + 1].code == 102 && trimmed(gs[i + 1].text) == "}"))
                ++i;
            ++i;
            continue;
        }
        // Once extended data starts, every later group is xdata; only groups under the ACAD app
        // are kept, for R12 viewports.
        if (g.code == 1001) {
            xdataApp = std::string(trimmed(g.text));
            continue;
        }
        if (!xdataApp.empty()) {
            if (xdataApp == "ACAD")
                xdata.push_back(&g);
            continue;
        }
        if (g.code == 101)
            break;  // an embedded object (MTEXT inside an attribute) ends what we read
        // The subclass is tracked because InsertData ignores groups of the AcDbTable subclass, and
        // hatch data starts after AcDbHatch.
        if (g.code == 100) {
            subclass = std::string(trimmed(g.text));
            continue;
        }
        const int c = g.code;
        const double v = g.number;
        // std::visit runs the branch for the alternative chosen above. Each branch returns true
        // when it took the group; false sends the group on to hatch parsing or parseCommon.
        bool used = std::visit(
            [&](auto& d) -> bool {
                using T = std::decay_t<decltype(d)>;
                if constexpr (std::is_same_v<T, LineData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.start, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.end, c, 11, v); return true; }
                } else if constexpr (std::is_same_v<T, PointData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.position, c, 10, v); return true; }
                } else if constexpr (std::is_same_v<T, CircleData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.center, c, 10, v); return true; }
                    if (c == 40) { d.radius = v; return true; }
                } else if constexpr (std::is_same_v<T, ArcData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.center, c, 10, v); return true; }
                    if (c == 40) { d.radius = v; return true; }
                    if (c == 50) { d.startAngle = v; return true; }
                    if (c == 51) { d.endAngle = v; return true; }
                } else if constexpr (std::is_same_v<T, EllipseData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.center, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.majorAxis, c, 11, v); return true; }
                    if (c == 40) { d.ratio = v; return true; }
                    if (c == 41) { d.startParam = v; return true; }
                    if (c == 42) { d.endParam = v; return true; }
                } else if constexpr (std::is_same_v<T, RayData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.start, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.direction, c, 11, v); return true; }
                } else if constexpr (std::is_same_v<T, PolylineData>) {
                    // LWPOLYLINE lists its vertices inline: each 10 group starts a vertex, and the
                    // 20, 40, 41 and 42 groups after it fill that vertex.
                    if (type == "LWPOLYLINE") {
                        if (c == 70) { d.closed = (g.integer & 1) != 0; return true; }
                        if (c == 43) { d.constantWidth = v; return true; }
                        if (c == 38) { d.elevation = v; return true; }
                        // A new vertex takes the constant width read so far, so a 43 group that
                        // comes after a vertex has no effect on vertices already started.
                        if (c == 10) { d.vertices.push_back({}); d.vertices.back().position = {v, 0, 0};
                                       d.vertices.back().startWidth = d.vertices.back().endWidth = d.constantWidth; return true; }
                        // Groups before the first vertex that no case above handles fall through
                        // to the common groups.
                        if (d.vertices.empty()) return false;
                        PolylineVertex& last = d.vertices.back();
                        if (c == 20) { last.position.y = v; return true; }
                        if (c == 40) { last.startWidth = v; return true; }
                        if (c == 41) { last.endWidth = v; return true; }
                        if (c == 42) { last.bulge = v; return true; }
                    } else {
                        if (c == 30) { d.elevation = v; return true; }
                        if (c == 40) { d.constantWidth = v; return true; }
                        // POLYLINE flag bits: 1 is closed and 32 is mesh closed in N. Of 64, 16
                        // and 8, the first one set in that order decides the shape; none of them
                        // leaves the shape unchanged.
                        if (c == 70) {
                            d.closed = (g.integer & 1) != 0;
                            d.meshClosedN = (g.integer & 32) != 0;
                            if (g.integer & 64) d.shape = PolylineData::Shape::PolyfaceMesh;
                            else if (g.integer & 16) d.shape = PolylineData::Shape::Mesh;
                            else if (g.integer & 8) d.shape = PolylineData::Shape::Polyline3d;
                            return true;
                        }
                        if (c == 71) { d.meshM = g.asInt(); return true; }
                        if (c == 72) { d.meshN = g.asInt(); return true; }
                    }
                } else if constexpr (std::is_same_v<T, SplineData>) {
                    if (c == 70) { d.flags = g.asInt(); return true; }
                    if (c == 71) { d.degree = g.asInt(); return true; }
                    if (c == 40) { d.knots.push_back(v); return true; }
                    if (c == 41) { d.weights.push_back(v); return true; }
                    // A 10 group starts a control point and 20 or 30 fill it; 11 with 21 and 31 do
                    // the same for fit points. Knots and weights are collected in order of
                    // appearance.
                    if (c == 10) { d.controlPoints.push_back({v, 0, 0}); return true; }
                    if ((c == 20 || c == 30) && !d.controlPoints.empty()) { setAxis(d.controlPoints.back(), c, 10, v); return true; }
                    if (c == 11) { d.fitPoints.push_back({v, 0, 0}); return true; }
                    if ((c == 21 || c == 31) && !d.fitPoints.empty()) { setAxis(d.fitPoints.back(), c, 11, v); return true; }
                } else if constexpr (std::is_same_v<T, TextData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.insertion, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.alignment, c, 11, v); d.hasAlignment = true; return true; }
                    if (c == 40) { d.height = v; return true; }
                    if (c == 1) { d.value = text(g); return true; }
                    if (c == 50) { d.rotation = v; return true; }
                    if (c == 41) { d.widthFactor = v; return true; }
                    if (c == 51) { d.obliqueAngle = v; return true; }
                    if (c == 7) { d.style = text(g); return true; }
                    if (c == 71) { d.generation = g.asInt(); return true; }
                    if (c == 72) { d.hAlign = g.asInt(); return true; }
                    if (c == 2) { d.tag = text(g); return true; }
                    if (c == 3) { d.prompt = text(g); return true; }
                    if (c == 70) { d.attributeFlags = g.asInt(); return true; }
                    // TEXT keeps its vertical alignment in 73; attributes use 73 for the field
                    // length and 74 for the alignment.
                    if (c == 73 && e.kind == EntityKind::Text) { d.vAlign = g.asInt(); return true; }
                    if (c == 74 && e.kind != EntityKind::Text) { d.vAlign = g.asInt(); return true; }
                } else if constexpr (std::is_same_v<T, MTextData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.insertion, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.direction, c, 11, v); hasMTextDirection = true; return true; }
                    if (c == 40) { d.height = v; return true; }
                    if (c == 41) { d.referenceWidth = v; return true; }
                    if (c == 71) { d.attachment = g.asInt(); return true; }
                    // The text arrives as 3 groups and a 1 group; both are appended in file order,
                    // so the pieces join into one string.
                    if (c == 3) { d.value += text(g); return true; }
                    if (c == 1) { d.value += text(g); return true; }
                    if (c == 7) { d.style = text(g); return true; }
                    // Stored in degrees: a value of 0.5236 gives about 30.
                    if (c == 50) { d.rotation = v * kRadiansToDegrees; hasMTextRotation = true; return true; }
                    if (c == 44) { d.lineSpacing = v; return true; }
                } else if constexpr (std::is_same_v<T, InsertData>) {
                    if (subclass == "AcDbTable")
                        return false;  // the table's own data, not its reference
                    if (c == 2) { d.blockName = text(g); return true; }
                    if (isAxisOf(c, 10)) { setAxis(d.insertion, c, 10, v); return true; }
                    if (c == 41) { d.scale.x = v; return true; }
                    if (c == 42) { d.scale.y = v; return true; }
                    if (c == 43) { d.scale.z = v; return true; }
                    if (c == 50) { d.rotation = v; return true; }
                    if (c == 70) { d.columns = g.asInt(); return true; }
                    if (c == 71) { d.rows = g.asInt(); return true; }
                    if (c == 44) { d.columnSpacing = v; return true; }
                    if (c == 45) { d.rowSpacing = v; return true; }
                } else if constexpr (std::is_same_v<T, DimensionData>) {
                    if (c == 2) { d.blockName = text(g); return true; }
                    if (isAxisOf(c, 10)) { setAxis(d.definitionPoint, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.textMidpoint, c, 11, v); return true; }
                    if (isAxisOf(c, 12)) { setAxis(d.insertion, c, 12, v); return true; }
                    if (c == 70) { d.dimType = g.asInt(); return true; }
                    if (c == 1) { d.text = text(g); return true; }
                    if (c == 3) { d.style = text(g); return true; }
                } else if constexpr (std::is_same_v<T, LeaderData>) {
                    if (c == 71) { d.arrowhead = g.integer != 0; return true; }
                    if (c == 72) { d.splinePath = g.integer != 0; return true; }
                    if (c == 10) { d.vertices.push_back({v, 0, 0}); return true; }
                    if ((c == 20 || c == 30) && !d.vertices.empty()) { setAxis(d.vertices.back(), c, 10, v); return true; }
                } else if constexpr (std::is_same_v<T, QuadData>) {
                    // Corners use codes 10..13, 20..23 and 30..33: the last digit picks the corner
                    // and the tens digit the axis. Example: 22 gives c%10 = 2 and code 20, so
                    // corners[2].y is set.
                    if (c >= 10 && c <= 33 && (c % 10) <= 3) {
                        setAxis(d.corners[static_cast<std::size_t>(c % 10)], c - (c % 10) + 0, 10, v);
                        return true;
                    }
                    if (c == 70) { d.invisibleEdges = g.asInt(); return true; }
                } else if constexpr (std::is_same_v<T, ViewportData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.center, c, 10, v); return true; }
                    if (c == 40) { d.width = v; return true; }
                    if (c == 41) { d.height = v; return true; }
                    if (c == 68) { d.status = g.asInt(); return true; }
                    if (c == 69) { d.id = g.asInt(); return true; }
                    // The view centre is two-dimensional, so only 12 and 22 are read.
                    if (c == 12 || c == 22) { setAxis(d.viewCenter, c, 12, v); return true; }
                    if (isAxisOf(c, 16)) { setAxis(d.viewDirection, c, 16, v); return true; }
                    if (isAxisOf(c, 17)) { setAxis(d.viewTarget, c, 17, v); return true; }
                    if (c == 45) { d.viewHeight = v; return true; }
                    if (c == 51) { d.twist = v; return true; }
                    if (c == 90) { d.flags = g.asInt(); return true; }
                    if (c == 340) { d.clipBoundary = parseHandle(g.text); return true; }
                    // Each 341 group adds one frozen-layer handle, in file order.
                    if (c == 341) { d.frozenLayers.push_back(parseHandle(g.text)); return true; }
                } else if constexpr (std::is_same_v<T, ImageData>) {
                    if (isAxisOf(c, 10)) { setAxis(d.insertion, c, 10, v); return true; }
                    if (isAxisOf(c, 11)) { setAxis(d.uVector, c, 11, v); return true; }
                    if (isAxisOf(c, 12)) { setAxis(d.vVector, c, 12, v); return true; }
                    if (c == 13) { d.pixelsU = v; return true; }
                    if (c == 23) { d.pixelsV = v; return true; }
                    if (c == 340) { d.imageDefHandle = parseHandle(g.text); return true; }
                    // Clip boundary vertices come as 14/24 pairs; a 24 before any 14 is not taken
                    // here.
                    if (c == 14) { d.clipBoundary.push_back({v, 0, 0}); return true; }
                    if (c == 24 && !d.clipBoundary.empty()) { d.clipBoundary.back().y = v; return true; }
                }
                return false;
            },
            e.data);
        if (used)
            continue;
        // Groups after the AcDbHatch marker that no earlier branch took go to parseHatch. It reads
        // the structured body in one go and returns the index of its last group, so the loop's ++i
        // resumes just after it.
        if (auto* hatch = std::get_if<HatchData>(&e.data); hatch && subclass == "AcDbHatch" && c != 100) {
            // The hatch body is ordered: header, boundary loops, pattern definition, seeds.
            i = parseHatch(gs, i, *hatch, e.extrusion);
            continue;
        }
        // Whatever is left is tried as a common group; groups that nothing takes are ignored.
        parseCommon(g, e);
    }
    // A direction vector wins over a rotation angle: direction (0,1) sets rotation to atan2(1,0) =
    // 90 degrees. Only without a usable direction does the rotation give one, e.g. 30 degrees
    // gives (0.866, 0.5, 0). With neither, both keep their defaults.
    if (auto* mtext = std::get_if<MTextData>(&e.data)) {
        if (hasMTextDirection && (mtext->direction.x != 0 || mtext->direction.y != 0))
            mtext->rotation = std::atan2(mtext->direction.y, mtext->direction.x) * kRadiansToDegrees;
        else if (hasMTextRotation)
            mtext->direction = {std::cos(mtext->rotation / kRadiansToDegrees), std::sin(mtext->rotation / kRadiansToDegrees), 0};
    }
    // A viewport whose view height is still 0 after its groups takes its view from the ACAD xdata
    // instead.
    if (auto* vp = std::get_if<ViewportData>(&e.data); vp && vp->viewHeight == 0)
        applyR12ViewportXdata(xdata, *vp);
    return e;
}

std::optional<Entity> Reader::graphicsEntity(const Record& record)
{
    Entity e;
    e.typeName = record.type;
    // The entity is of kind Graphics whatever its type; typeName keeps the record type for
    // messages and counts.
    e.kind = EntityKind::Graphics;
    std::vector<std::uint8_t> bytes;
    std::string subclass;
    const std::vector<Group>& gs = record.groups;
    for (std::size_t i = 0; i < gs.size(); ++i) {
        const Group& g = gs[i];
        if (g.code == 100) {
            subclass = std::string(trimmed(g.text));
            continue;
        }
        if (g.code == 1001)
            break;  // extended data
        // Common groups are parsed only before any subclass marker or inside AcDbEntity, so codes
        // reused by the object's own subclasses do not overwrite layer, colour and the like.
        const bool entityPart = subclass.empty() || subclass == "AcDbEntity";
        if (entityPart)
            parseCommon(g, e);
        // The graphics follow their size: 92 (160 from 2010 on) in the entity's common part, or
        // 92 in a proxy entity's own part, where a second run of 310 (after 93) is its data.
        const bool sizeGroup = (g.code == 160 || g.code == 92) && (entityPart || subclass == "AcDbProxyEntity");
        // Collecting starts only at a size group directly followed by 310 chunks, and only while
        // nothing has been collected yet, so only the first such run is taken.
        if (!sizeGroup || !bytes.empty() || i + 1 >= gs.size() || gs[i + 1].code != 310)
            continue;
        // Consumes the whole run of 310 groups and leaves i on the last chunk, so the outer ++i
        // continues after it.
        for (; i + 1 < gs.size() && gs[i + 1].code == 310; ++i) {
            const std::string_view chunk = gs[i + 1].text;
            // In binary data a 310 chunk holds raw bytes; in text data it holds hex, and a single
            // bad chunk drops the whole entity.
            if (groups_.isBinary())
                bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            else if (!appendHexBytes(chunk, bytes)) {
                warn("the graphics of " + record.type + " " + handleText(e.handle) + " are not hex text; not drawn");
                return std::nullopt;
            }
        }
        // The chunks can carry more bytes than the declared size; they are cut to that size.
        // Example: a size of 100 with 128 bytes collected keeps 100. A size of 0 or less, or one
        // not below the byte count, leaves the bytes as they are.
        if (g.integer > 0 && static_cast<std::size_t>(g.integer) < bytes.size())
            bytes.resize(static_cast<std::size_t>(g.integer));
    }
    if (bytes.empty())
        return std::nullopt;
    // A problem text is reported, but whatever primitives were decoded are still used.
    GraphicsDecodeResult decoded = decodeProxyGraphics(bytes, e, db_);
    if (!decoded.problem.empty())
        warn("the graphics of " + record.type + " " + handleText(e.handle) + ": " + decoded.problem);
    // Nothing drawable means no entity; parseEntity then counts the type as skipped.
    if (decoded.primitives.empty())
        return std::nullopt;
    e.data = GraphicsData{std::move(decoded.primitives)};
    return e;
}

// R12 keeps the view of a paper-space viewport in its "ACAD" extended data after "MVIEW":
// target, direction, twist, height, centre x, centre y, ...
void applyR12ViewportXdata(const std::vector<const Group*>& xdata, ViewportData& vp)
{
    // The view values follow the first 1000 group that reads MVIEW; without that group the
    // viewport is left unchanged.
    std::size_t i = 0;
    while (i < xdata.size() && !(xdata[i]->code == 1000 && trimmed(xdata[i]->text) == "MVIEW"))
        ++i;
    if (i == xdata.size())
        return;
    std::vector<double> reals;
    std::vector<Vec3> points;
    for (++i; i < xdata.size(); ++i) {
        const Group& g = *xdata[i];
        // A 1010 group starts a point, and 1020 and 1030 fill the y and z of the last point
        // through setAxis with base 1010. 1040 groups are gathered as reals in order.
        if (g.code == 1010) points.push_back({g.number, 0, 0});
        else if ((g.code == 1020 || g.code == 1030) && !points.empty()) setAxis(points.back(), g.code, 1010, g.number);
        else if (g.code == 1040) reals.push_back(g.number);
    }
    // Target and direction are set only when both points are present, and twist, height and centre
    // only when all four reals are.
    if (points.size() >= 2) {
        vp.viewTarget = points[0];
        vp.viewDirection = points[1];
    }
    if (reals.size() >= 4) {
        vp.twist = reals[0];
        vp.viewHeight = reals[1];
        vp.viewCenter = {reals[2], reals[3], 0};
    }
}

// Reads the hatch body from `i` (the first group after the AcDbHatch marker); returns the index
// of the last group it used. Counts in the file only bound loops; they never size an allocation.
std::size_t parseHatch(const std::vector<Group>& gs, std::size_t i, HatchData& h, Vec3& extrusion)
{
    const std::size_t n = gs.size();
    // The bounds check behind every read: a group is taken only if it exists and has the expected
    // code.
    auto at = [&](std::size_t k, int code) { return k < n && gs[k].code == code; };
    // Reads consecutive x, y and z groups starting at xCode and advances k only past those
    // present; missing axes keep Vec3's default.
    auto point2 = [&](std::size_t& k, int xCode) {
        Vec3 p;
        if (at(k, xCode)) p.x = gs[k++].number;
        if (at(k, xCode + 10)) p.y = gs[k++].number;
        if (at(k, xCode + 20)) p.z = gs[k++].number;
        return p;
    };
    std::size_t k = i;
    while (k < n) {
        const Group& g = gs[k];
        // A 1001 starts extended data and ends the hatch body; a 0-group cannot occur inside a
        // record.
        if (g.code == 1001 || g.code == 0)
            break;
        switch (g.code) {
        case 2: h.patternName = std::string(trimmed(g.text)); ++k; break;
        case 70: h.solid = g.integer != 0; ++k; break;
        case 30: h.elevation = g.number; ++k; break;
        case 210: case 220: case 230: setAxis(extrusion, g.code, 210, g.number); ++k; break;
        case 75: h.style = g.asInt(); ++k; break;
        case 52: h.patternAngle = g.number; ++k; break;
        case 41: h.patternScale = g.number; ++k; break;
        // 91 gives the loop count. Each loop must start with its 92 flags group, and reading stops
        // early at the first loop that does not.
        case 91: {
            const std::int64_t loops = g.integer;
            ++k;
            for (std::int64_t l = 0; l < loops && at(k, 92); ++l) {
                HatchLoop loop;
                loop.flags = gs[k++].asInt();
                // Bit 2 of the loop flags makes this a polyline loop with vertices; otherwise the
                // loop is a list of typed edges.
                loop.isPolyline = (loop.flags & 2) != 0;
                if (loop.isPolyline) {
                    bool hasBulge = false;
                    // 72 says whether each vertex carries a 42 bulge group after its coordinates.
                    if (at(k, 72)) hasBulge = gs[k++].integer != 0;
                    if (at(k, 73)) loop.closed = gs[k++].integer != 0;
                    std::int64_t count = at(k, 93) ? gs[k++].integer : 0;
                    // Vertices are read while the count lasts and a 10 group comes next; a count
                    // larger than the groups present just ends early.
                    for (std::int64_t v = 0; v < count && at(k, 10); ++v) {
                        PolylineVertex vertex;
                        vertex.position = point2(k, 10);
                        if (hasBulge && at(k, 42)) vertex.bulge = gs[k++].number;
                        loop.vertices.push_back(vertex);
                    }
                } else {
                    std::int64_t edges = at(k, 93) ? gs[k++].integer : 0;
                    for (std::int64_t ed = 0; ed < edges && at(k, 72); ++ed) {
                        HatchEdge edge;
                        // 72 gives the edge type, and the groups that follow depend on it.
                        edge.type = static_cast<HatchEdge::Type>(gs[k++].asInt());
                        switch (edge.type) {
                        case HatchEdge::Type::Line:
                            edge.start = point2(k, 10);
                            edge.end = point2(k, 11);
                            break;
                        case HatchEdge::Type::Arc:
                        case HatchEdge::Type::Ellipse:
                            edge.center = point2(k, 10);
                            if (edge.type == HatchEdge::Type::Ellipse) edge.majorAxis = point2(k, 11);
                            // The 40 group is the radius of an arc edge but the axis ratio of an
                            // ellipse edge.
                            if (at(k, 40)) {
                                if (edge.type == HatchEdge::Type::Arc) edge.radius = gs[k].number;
                                else edge.ratio = gs[k].number;
                                ++k;
                            }
                            if (at(k, 50)) edge.startAngle = gs[k++].number;
                            if (at(k, 51)) edge.endAngle = gs[k++].number;
                            if (at(k, 73)) edge.counterClockwise = gs[k++].integer != 0;
                            break;
                        case HatchEdge::Type::Spline: {
                            SplineData& s = edge.spline;
                            if (at(k, 94)) s.degree = gs[k++].asInt();
                            bool rational = false;
                            if (at(k, 73)) rational = gs[k++].integer != 0;
                            // A nonzero 74 adds flag 2 and a nonzero 73 adds flag 4 to the
                            // spline's flags.
                            if (at(k, 74)) s.flags |= gs[k++].integer != 0 ? 2 : 0;
                            if (rational) s.flags |= 4;
                            std::int64_t knots = at(k, 95) ? gs[k++].integer : 0;
                            std::int64_t controls = at(k, 96) ? gs[k++].integer : 0;
                            // Knots come first, then control points, each with an optional 42
                            // weight, then fit points. Each list is bounded by its count and by
                            // the expected code coming next.
                            for (std::int64_t q = 0; q < knots && at(k, 40); ++q) s.knots.push_back(gs[k++].number);
                            for (std::int64_t q = 0; q < controls && at(k, 10); ++q) {
                                s.controlPoints.push_back(point2(k, 10));
                                if (at(k, 42)) s.weights.push_back(gs[k++].number);
                            }
                            std::int64_t fits = at(k, 97) ? gs[k++].integer : 0;
                            for (std::int64_t q = 0; q < fits && at(k, 11); ++q) s.fitPoints.push_back(point2(k, 11));
                            // Start and end tangents are read past but not kept.
                            if (at(k, 12)) point2(k, 12);
                            if (at(k, 13)) point2(k, 13);
                            break;
                        }
                        default:
                            continue;  // an edge type of no known shape is left out
                        }
                        loop.edges.push_back(std::move(edge));
                    }
                }
                // After its boundary, each loop lists source-object handles; they are counted past
                // and not stored.
                std::int64_t sources = at(k, 97) ? gs[k++].integer : 0;
                for (std::int64_t s = 0; s < sources && at(k, 330); ++s) ++k;
                h.loops.push_back(std::move(loop));
            }
            break;
        }
        // 78 gives the number of pattern lines. Each line starts with a 53 angle, then optional
        // base 43/44, offset 45/46, and a 79 count of dashes given by 49 groups.
        case 78: {
            std::int64_t lines = g.integer;
            ++k;
            for (std::int64_t l = 0; l < lines && at(k, 53); ++l) {
                HatchPatternLine line;
                line.angle = gs[k++].number;
                if (at(k, 43)) line.base.x = gs[k++].number;
                if (at(k, 44)) line.base.y = gs[k++].number;
                if (at(k, 45)) line.offset.x = gs[k++].number;
                if (at(k, 46)) line.offset.y = gs[k++].number;
                std::int64_t dashes = at(k, 79) ? gs[k++].integer : 0;
                for (std::int64_t d = 0; d < dashes && at(k, 49); ++d) line.dashes.push_back(gs[k++].number);
                h.patternLines.push_back(std::move(line));
            }
            break;
        }
        // Any other group of the hatch body is passed over one group at a time.
        default:
            ++k;
            break;
        }
    }
    // Returns the last index used, so the caller's ++i lands on the next unread group: reading
    // from i=10 up to k=25 returns 24. When nothing was read, i is returned, so the caller still
    // moves past it.
    return k == i ? i : k - 1;
}

void Reader::readObjects()
{
    Record record;
    while (!atSectionEnd()) {
        nextRecord(record);
        Handle handle = 0;
        // A dictionary lists each entry as a 3 name followed by its 350 or 360 handle; a handle
        // with no pending name is ignored.
        if (record.type == "DICTIONARY") {
            std::vector<std::pair<std::string, Handle>> entries;
            std::string name;
            for (std::size_t i = 0; i < record.groups.size(); ++i) {
                const Group& g = record.groups[i];
                // Application groups in braces are skipped up to the next 102 group.
                if (g.code == 102 && startsWith(trimmed(g.text), "{")) {
                    while (i + 1 < record.groups.size() && record.groups[i + 1].code != 102) ++i;
                    ++i;
                    continue;
                }
                if (g.code == 5) handle = parseHandle(g.text);
                else if (g.code == 3) name = text(g);
                else if ((g.code == 350 || g.code == 360) && !name.empty()) {
                    entries.emplace_back(name, parseHandle(g.text));
                    name.clear();
                }
            }
            // The first dictionary of the section is taken as the root; later dictionaries do not
            // replace it.
            if (rootDictionary_ == 0)
                rootDictionary_ = handle;
            // A repeated handle replaces the earlier dictionary's entries.
            dictionaries_[handle] = std::move(entries);
        } else if (record.type == "LAYOUT") {
            Layout layout;
            std::string subclass;
            for (std::size_t i = 0; i < record.groups.size(); ++i) {
                const Group& g = record.groups[i];
                if (g.code == 102 && startsWith(trimmed(g.text), "{")) {
                    while (i + 1 < record.groups.size() && record.groups[i + 1].code != 102) ++i;
                    ++i;
                    continue;
                }
                if (g.code == 1001) break;
                if (g.code == 100) { subclass = std::string(trimmed(g.text)); continue; }
                if (g.code == 5) { layout.handle = parseHandle(g.text); continue; }
                // Plot fields and layout fields share group codes, so the current subclass decides
                // which one a group sets.
                PlotSettings& p = layout.plot;
                if (subclass == "AcDbPlotSettings") {
                    switch (g.code) {
                    case 1: p.pageSetupName = text(g); break;
                    case 2: p.plotConfiguration = text(g); break;
                    case 4: p.paperSizeName = text(g); break;
                    case 6: p.plotViewName = text(g); break;
                    case 40: p.leftMargin = g.number; break;
                    case 41: p.bottomMargin = g.number; break;
                    case 42: p.rightMargin = g.number; break;
                    case 43: p.topMargin = g.number; break;
                    case 44: p.paperWidth = g.number; break;
                    case 45: p.paperHeight = g.number; break;
                    case 46: p.originX = g.number; break;
                    case 47: p.originY = g.number; break;
                    case 48: p.windowMinX = g.number; break;
                    case 49: p.windowMinY = g.number; break;
                    case 140: p.windowMaxX = g.number; break;
                    case 141: p.windowMaxY = g.number; break;
                    case 70: p.flags = g.asInt(); break;
                    case 72: p.paperUnits = g.asInt(); break;
                    // Only the two low bits of the rotation are kept, giving 0 to 3.
                    case 73: p.rotation = g.asInt() & 3; break;
                    case 74: p.plotType = g.asInt(); break;
                    default: break;
                    }
                } else if (subclass == "AcDbLayout") {
                    switch (g.code) {
                    case 1: layout.name = text(g); break;
                    case 70: layout.layoutFlags = g.asInt(); break;
                    case 71: layout.tabOrder = g.asInt(); break;
                    // Limits use only x and y; extents use all three axes.
                    case 10: case 20: setAxis(layout.limMin, g.code, 10, g.number); break;
                    case 11: case 21: setAxis(layout.limMax, g.code, 11, g.number); break;
                    case 14: case 24: case 34: setAxis(layout.extMin, g.code, 14, g.number); break;
                    case 15: case 25: case 35: setAxis(layout.extMax, g.code, 15, g.number); break;
                    // Only a 330 group inside AcDbLayout is kept, as the layout's block record;
                    // 330 groups elsewhere in the record are not stored.
                    case 330: layout.blockRecordHandle = parseHandle(g.text); break;
                    default: break;
                    }
                }
            }
            layoutObjects_.push_back(std::move(layout));
        } else if (record.type == "IMAGEDEF") {
            std::string file;
            for (const Group& g : record.groups) {
                if (g.code == 5) handle = parseHandle(g.text);
                else if (g.code == 1) file = text(g);
            }
            // An image definition without a handle is dropped, since nothing could refer to it.
            if (handle)
                db_.imageFiles[handle] = file;
        }
    }
}

void Reader::finish()
{
    // Layouts in the order of the layout dictionary; layout objects it does not name follow.
    std::vector<bool> taken(layoutObjects_.size(), false);
    // With no root dictionary or no ACAD_LAYOUT entry, all layouts keep their file order through
    // the loop below.
    auto root = dictionaries_.find(rootDictionary_);
    if (root != dictionaries_.end()) {
        for (const auto& [name, handle] : root->second) {
            if (name != "ACAD_LAYOUT")
                continue;
            auto layoutDictionary = dictionaries_.find(handle);
            // If the named layout dictionary was never read, the search ends.
            if (layoutDictionary == dictionaries_.end())
                break;
            // Layouts follow the dictionary's entry order, and each object is taken at most once.
            // A layout object without a name takes the name of its dictionary entry.
            for (const auto& entry : layoutDictionary->second)
                for (std::size_t i = 0; i < layoutObjects_.size(); ++i)
                    if (!taken[i] && layoutObjects_[i].handle == entry.second) {
                        taken[i] = true;
                        db_.layouts.push_back(layoutObjects_[i]);
                        if (db_.layouts.back().name.empty())
                            db_.layouts.back().name = entry.first;
                    }
        }
    }
    for (std::size_t i = 0; i < layoutObjects_.size(); ++i)
        if (!taken[i])
            db_.layouts.push_back(layoutObjects_[i]);

    // A layout's block name comes from the block record found by the layout's record handle.
    // Otherwise it comes from a block record whose layout handle is this layout, the last such
    // record winning. Failing both, it is the model space name when Database treats the layout as
    // model.
    for (Layout& layout : db_.layouts) {
        const BlockRecord* record = db_.findBlockRecord(layout.blockRecordHandle);
        if (!record)
            for (const BlockRecord& r : db_.blockRecords)
                if (r.layoutHandle != 0 && r.layoutHandle == layout.handle)
                    record = &r;
        if (record)
            layout.blockName = record->name;
        else if (db_.isModelLayout(layout))
            layout.blockName = Database::kModelSpace;
    }

    // Before 2000 (and in files written without layouts) there is model space and one paper space.
    db_.addDefaultLayouts();

    // R12 names the two spaces "$MODEL_SPACE" and "$PAPER_SPACE"; keep one name for each.
    for (auto [old, current] : {std::pair{"$MODEL_SPACE", Database::kModelSpace}, std::pair{"$PAPER_SPACE", Database::kPaperSpace}}) {
        // A block is renamed only when the new name is not yet taken. Blocks are keyed by
        // upper-case name, so the old key is erased and the block is stored under the new key.
        Block* legacy = db_.findBlock(old);
        if (legacy && !db_.findBlock(current)) {
            Block moved = std::move(*legacy);
            db_.blocks.erase(upperCase(old));
            moved.name = current;
            db_.blocks[upperCase(current)] = std::move(moved);
        }
    }
    // Both spaces are requested through blockFor before entities are placed into them.
    db_.blockFor(Database::kModelSpace);
    db_.blockFor(Database::kPaperSpace);
    // Layer "0" exists in every drawing, even in files that leave out their layer table.
    if (!db_.findLayer("0")) {
        Layer zero;
        zero.name = "0";
        // Inserted at the front, so layer 0 comes ahead of the layers read from the table.
        db_.layers.insert(db_.layers.begin(), zero);
    }

    // Maps each block record's handle to the block of the same name and copies the handle onto
    // that block, so block records decide recordHandle over the BLOCK records' own 330 groups.
    std::unordered_map<Handle, Block*> byRecord;
    for (const BlockRecord& record : db_.blockRecords)
        if (Block* block = db_.findBlock(record.name)) {
            byRecord[record.handle] = block;
            block->recordHandle = record.handle;
        }
    Block& model = db_.modelSpace();
    Block& paper = db_.blockFor(Database::kPaperSpace);
    for (Entity& entity : entitiesSection_) {
        // The section holds only the two spaces; the paper-space flag decides between them (some
        // writers leave the model-space record unnamed, so the owner alone is not enough).
        Block* target = &model;
        if (entity.paperSpace) {
            auto it = byRecord.find(entity.owner);
            // A paper-space entity goes to the block its owner names, when that block is not model
            // space, so entities owned by another paper layout's block land there. Any other
            // owner, or none, sends the entity to the default paper space.
            target = it != byRecord.end() && it->second != &model ? it->second : &paper;
        }
        target->entities.push_back(std::move(entity));
    }
    // The moved-from entities are cleared, so none remain in the Reader.
    entitiesSection_.clear();

    // Image file names are attached last, after every block holds its entities and the OBJECTS
    // section has filled imageFiles, whatever order the sections came in.
    for (auto& [key, block] : db_.blocks)
        for (Entity& entity : block.entities)
            if (auto* image = std::get_if<ImageData>(&entity.data))
                if (auto it = db_.imageFiles.find(image->imageDefHandle); it != db_.imageFiles.end())
                    image->fileName = it->second;
    if (!sawHeader_)
        decoder_.select(false, "ANSI_1252");
}

}  // namespace

bool looksLikeDxf(std::string_view bytes)
{
    // A binary DXF starts with this fixed text and is accepted on that alone.
    if (bytes.substr(0, 18) == "AutoCAD Binary DXF")
        return true;
    // A UTF-8 byte order mark is skipped before the first line is checked.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // The first line is a group code: 0 (the first section) or 999 (a comment, as many writers
    // put their name first), with any blanks around it and either line end.
    const std::string_view firstLine = trimmed(bytes.substr(0, bytes.find('\n')));
    // Example: a first line of blank, 0, carriage return trims to 0 and is accepted, while a first
    // line of 10 is not. Data with no newline is checked as a single line.
    return firstLine == "0" || firstLine == "999";
}

Database readDxf(std::string_view bytes, const std::string& fileName, const ReadOptions& options, ReadReport* report)
{
    // The Reader lives only for this call, which keeps options alive for as long as the Reader
    // holds its reference.
    Reader reader(bytes, fileName, options, report);
    return reader.run();
}

Database readDxfFile(const std::string& path, const ReadOptions& options, ReadReport* report)
{
    std::string bytes;
    std::string error;
    // The whole file is loaded into memory; a read failure throws with the path and, when one is
    // given, the error text.
    if (!ferolin::readWholeFile(path, bytes, &error))
        throw DatabaseError("cannot read " + path + (error.empty() ? "" : ": " + error));
    // The path also becomes the drawing's file name.
    return readDxf(bytes, path, options, report);
}

}  // namespace plotrend::db
