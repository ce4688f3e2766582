/*
 * Converts a parsed DWG drawing into the Database model, and sends raw bytes or a file path to the
 * DWG or DXF reader. An Importer holds the parsed file and fills one Database in a fixed order.
 * The header comes first because it selects the code page that decodes all later text. Tables come
 * next and give each block record a unique name in blockNames_; block contents then convert their
 * entities and look those names up. Layouts are matched to the block records, and finish adds the
 * defaults and copies the parser's diagnostics. readDwg parses the bytes, asks the host for
 * passwords while the drawing stays locked, parses again with decryption, and then imports.
 */
#include "plotrend/db/DwgImport.h"

#include "plotrend/db/ProxyGraphics.h"

#include "plotrend/db/DwgPassword.h"
#include "plotrend/db/TextDecoding.h"
#include "support/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace plotrend::db {

namespace {

using namespace plotrend::dwg;

// Degrees per radian (180 divided by pi). DWG stores angles in radians and the Database keeps them
// in degrees, so every angle read below is multiplied by this.
constexpr double kRadiansToDegrees = 57.29577951308232;

Vec3 vec(const Point3& p) { return {p.x, p.y, p.z}; }
// A 2D point gets the z the caller passes, 0 by default. Text and dimension points pass the
// entity's elevation here.
Vec3 vec(const Point2& p, double z = 0) { return {p.x, p.y, z}; }

// Single-use converter: build one per file and call run once, since run moves the Database out.
// Its readers share the decoder, the block name map and the Database being built.
class Importer {
public:
    // Stores references to the file and options, so both must outlive the Importer. The report may
    // be null, in which case skips and diagnostics are not recorded.
    Importer(const DwgFile& file, const std::string& fileName, const ReadOptions& options, ReadReport* report)
        : file_(file), options_(options), report_(report)
    {
        db_.fileName = fileName;
    }

    Database run();

private:
    // Text flagged as UTF-8 only needs its escapes decoded. Any other text goes through the
    // code-page decoder, which readHeader selects, so text must not be decoded before readHeader
    // runs.
    std::string text(const DwgText& t) const { return t.utf8 ? decodeUnicodeEscapes(t.bytes) : decoder_.decode(t.bytes); }
    // Returns the object with this handle only if its payload is of type T. A zero handle, a
    // handle that is not found or a payload of another type all give null, so callers can chain
    // lookups without checking each step.
    template <class T> const T* as(uint64_t handle) const
    {
        const DwgObject* o = handle ? file_.find(handle) : nullptr;
        return o ? std::get_if<T>(&o->data) : nullptr;
    }
    // The entries of a table: in the order of its control object, then any other entry of the
    // same kind the control does not list (the two space blocks, entries of a damaged control).
    template <class T> std::vector<std::pair<uint64_t, const T*>> tableEntries(uint64_t control) const;
    // Works for any object type whose payload has an entry.name member, which is checked at
    // compile time. For handle 0, a missing object or a payload without that member, the result is
    // an empty string.
    std::string entryName(uint64_t handle) const;
    // An unresolved layer falls back to "0", the layer finish guarantees exists.
    std::string layerName(uint64_t handle) const;
    // An unresolved style handle falls back to "STANDARD".
    std::string styleName(uint64_t handle) const;
    // Looks only in blockNames_, which readTables fills. Before readTables runs, or for a handle
    // that is not a block record, the result is empty.
    std::string blockName(uint64_t handle) const;

    void readHeader();
    void readTables();
    void readBlocks();
    void readLayouts();
    void finish();
    // Every 4096th call checks the abort callback; the calls in between cost only an increment.
    void poll();

    std::optional<Entity> convert(const DwgObject& o);
    void common(const DwgObject& o, Entity& e) const;
    void skipped(const DwgObject& o);

    const DwgFile& file_;
    const ReadOptions& options_;
    ReadReport* report_;
    Database db_;
    TextDecoder decoder_;
    // Filled only by readTables. After it runs, every block record returned by tableEntries has
    // exactly one name here, and no two names are equal when compared in upper case.
    std::unordered_map<uint64_t, std::string> blockNames_;  // block record handle -> unique name
    // Counts poll calls, so the abort callback is consulted only on multiples of 4096.
    std::size_t polls_ = 0;
};

template <class T>
std::vector<std::pair<uint64_t, const T*>> Importer::tableEntries(uint64_t control) const
{
    // The control's list may name the same handle twice, or name objects of another kind. Those
    // are dropped, so each entry appears once and only entries of type T are returned.
    std::vector<std::pair<uint64_t, const T*>> out;
    // Holds the handles already emitted, so the scan of all objects after it adds only entries the
    // control did not list.
    std::unordered_set<uint64_t> taken;
    if (const auto* c = as<DwgControl>(control))
        for (uint64_t h : c->entries)
            if (const T* entry = as<T>(h); entry && taken.insert(h).second)
                out.emplace_back(h, entry);
    // Entries the control did not list come after the listed ones, in the iteration order of the
    // file's object container.
    for (const auto& [h, o] : file_.objects)
        if (const T* entry = std::get_if<T>(&o.data); entry && !taken.count(h))
            out.emplace_back(h, entry);
    return out;
}

std::string Importer::entryName(uint64_t handle) const
{
    const DwgObject* o = handle ? file_.find(handle) : nullptr;
    if (!o)
        return {};
    // std::visit over the payload variant lets one lambda serve every kind of table entry without
    // naming each type.
    return std::visit(
        [this](const auto& d) -> std::string {
            if constexpr (requires { d.entry.name; })
                return text(d.entry.name);
            else
                return std::string();
        },
        o->data);
}

std::string Importer::layerName(uint64_t handle) const
{
    std::string name = entryName(handle);
    return name.empty() ? "0" : name;
}

std::string Importer::styleName(uint64_t handle) const
{
    std::string name = entryName(handle);
    return name.empty() ? "STANDARD" : name;
}

std::string Importer::blockName(uint64_t handle) const
{
    auto it = blockNames_.find(handle);
    return it != blockNames_.end() ? it->second : std::string();
}

void Importer::poll()
{
    // The first abort check happens on the 4096th call, the second on the 8192nd, and so on. A
    // null abort callback is never called.
    if (++polls_ % 4096 == 0 && options_.abort && options_.abort())
        throw AbortedError();
}

// The order of these steps matters. readHeader selects the text decoder, readTables fills
// blockNames_ and blockRecords, readBlocks and readLayouts read both, and finish adds defaults
// only where those steps left gaps.
Database Importer::run()
{
    readHeader();
    readTables();
    readBlocks();
    readLayouts();
    finish();
    // Moving the Database out leaves the Importer empty, so run is meant to be called once.
    return std::move(db_);
}

void Importer::readHeader()
{
    const DwgHeaderVars& v = file_.header;
    Header& h = db_.header;
    h.acadVersion = versionMagic(file_.version);
    h.codePage = dwgCodePageName(file_.codePage);
    // From here on, text() decodes non-UTF-8 strings with this code page.
    decoder_.select(file_.textIsUtf8(), h.codePage);
    h.limMin = vec(v.limMin);
    h.limMax = vec(v.limMax);
    h.extMin = vec(v.extMin);
    h.extMax = vec(v.extMax);
    h.pLimMin = vec(v.pLimMin);
    h.pLimMax = vec(v.pLimMax);
    h.pExtMin = vec(v.pExtMin);
    h.pExtMax = vec(v.pExtMax);
    // Stored as 1 or 0 whatever nonzero value the file holds.
    h.tileMode = v.tileMode ? 1 : 0;
    h.insUnits = v.insUnits;
    // These optional header values are copied only when the file has them; otherwise the Header
    // keeps its defaults.
    if (v.measurement)
        h.measurement = *v.measurement;
    h.ltScale = v.ltScale;
    h.textSize = v.textSize;
    h.lunits = v.lunits;
    h.pdMode = v.pdMode;
    h.pdSize = v.pdSize;
    if (v.lwDisplay)
        h.lwDisplay = *v.lwDisplay ? 1 : 0;
    h.dimScale = v.dimScale;
    h.dimArrowSize = v.dimArrowSize;
    // The current text style is a handle; its name is stored only if it resolves to a style entry.
    if (const auto* style = as<DwgStyle>(v.textStyle))
        h.textStyle = text(style->entry.name);
}

void Importer::readTables()
{
    for (const auto& [handle, l] : tableEntries<DwgLayer>(file_.header.layerControl)) {
        Layer layer;
        layer.name = text(l->entry.name);
        layer.handle = handle;
        layer.frozen = l->frozen;
        // A negative color index also marks the layer as off. The stored color is its absolute
        // value: index -7 gives off = true and color 7.
        layer.off = l->off || l->color.index < 0;
        layer.locked = l->locked;
        layer.plottable = l->plottable;
        layer.color = std::abs(static_cast<int>(l->color.index));
        // Only the low 24 bits of the true color are kept, the RGB part.
        if (l->color.rgb)
            layer.trueColor = static_cast<std::int32_t>(*l->color.rgb & 0xFFFFFF);
        // An unresolved linetype handle leaves the Layer's default linetype in place.
        if (std::string lt = entryName(l->linetype); !lt.empty())
            layer.linetype = lt;
        layer.lineWeight = l->lineweight;
        // CAD programs never plot the layer of dimension definition points.
        if (upperCase(layer.name) == "DEFPOINTS")
            layer.plottable = false;
        db_.layers.push_back(std::move(layer));
    }
    for (const auto& [handle, l] : tableEntries<DwgLinetype>(file_.header.linetypeControl)) {
        Linetype lt;
        lt.name = text(l->entry.name);
        lt.handle = handle;
        lt.description = text(l->description);
        lt.patternLength = l->patternLength;
        // Each stored dash length becomes one element carrying only its length.
        for (double dash : l->dashes) {
            LinetypeElement element;
            element.length = dash;
            lt.elements.push_back(element);
        }
        db_.linetypes.push_back(std::move(lt));
    }
    for (const auto& [handle, s] : tableEntries<DwgStyle>(file_.header.styleControl)) {
        TextStyle style;
        style.name = text(s->entry.name);
        style.handle = handle;
        // Bit 1 marks a shape file and bit 4 vertical text; no other bits are set here.
        style.flags = (s->shapeFile ? 1 : 0) | (s->vertical ? 4 : 0);
        style.fixedHeight = s->fixedHeight;
        style.widthFactor = s->widthFactor;
        style.obliqueAngle = s->oblique * kRadiansToDegrees;
        style.generation = s->generation;
        style.fontFile = text(s->fontName);
        style.bigFontFile = text(s->bigFontName);
        // The TrueType family and its bold and italic flags, in the "ACAD" extended data.
        if (const DwgObject* object = file_.find(handle)) {
            // Only xdata runs whose application entry resolves and is named "ACAD" are read; runs
            // of other applications are ignored.
            for (const DwgXdata& run : object->xdata) {
                const auto* application = as<DwgNamedEntry>(run.application);
                if (!application || text(application->entry.name) != "ACAD")
                    continue;
                for (const DwgXdataItem& item : decodeXdata(run, file_.textIsUtf8())) {
                    // The first code-1000 string becomes the typeface and later ones are ignored.
                    // Each code-1071 integer overwrites the italic and bold flags from its bits,
                    // so the last one wins.
                    if (item.code == 1000 && style.typeface.empty()) {
                        style.typeface = text(item.text);
                    } else if (item.code == 1071) {
                        style.italic = (item.integer & 0x1000000) != 0;
                        style.bold = (item.integer & 0x2000000) != 0;
                    }
                }
            }
        }
        db_.textStyles.push_back(std::move(style));
    }
    // Every image definition in the file is recorded, whatever its owner, so images can later look
    // up their file by handle.
    for (const auto& [handle, o] : file_.objects)
        if (const auto* def = std::get_if<DwgImageDef>(&o.data))
            db_.imageFiles[handle] = text(def->filePath);
    for (const auto& [handle, v] : tableEntries<DwgVport>(file_.header.vportControl)) {
        ViewportRecord vp;
        vp.name = text(v->entry.name);
        vp.handle = handle;
        vp.viewCenter = vec(v->viewCenter);
        vp.viewHeight = v->viewHeight;
        // The drawing stores the view's width (aspect ratio times height) in this field.
        vp.aspectRatio = v->viewHeight != 0 ? v->aspectRatio / v->viewHeight : 1;
        vp.viewDirection = vec(v->viewDirection);
        vp.viewTarget = vec(v->viewTarget);
        vp.twist = v->twist * kRadiansToDegrees;
        db_.viewports.push_back(std::move(vp));
    }
    // Block records: the two spaces under their usual names. Other paper-space blocks and the
    // anonymous blocks are stored as "*Paper_Space", "*D", "*U"... and numbered here, as a DXF
    // writer numbers them, so that each name stays unique: the database keys blocks by name.
    std::set<std::string> used;
    // Block records are gathered once and walked three times: first to name the spaces, then to
    // keep unique names, then to number the rest. The spaces are named first so that no other
    // record can take their names.
    std::vector<std::pair<uint64_t, const DwgBlockHeader*>> records = tableEntries<DwgBlockHeader>(file_.header.blockControl);
    for (const auto& [handle, b] : records) {
        if (handle == file_.header.modelSpaceBlock)
            blockNames_[handle] = Database::kModelSpace;
        else if (handle == file_.header.paperSpaceBlock)
            blockNames_[handle] = Database::kPaperSpace;
        else
            continue;
        // Recorded in upper case, so later names clash regardless of case.
        used.insert(upperCase(blockNames_[handle]));
    }
    std::vector<uint64_t> unnamed;
    for (const auto& [handle, b] : records) {
        if (blockNames_.count(handle))
            continue;
        std::string name = text(b->entry.name);
        // Empty names, names of at most two characters starting with '*', and the paper-space name
        // itself are always numbered. A name already used, in any case, is numbered as well.
        const bool numbered = name.empty() || (name[0] == '*' && name.size() <= 2) ||
                              upperCase(name) == upperCase(Database::kPaperSpace);
        // The first record keeps a plain name; a later record with the same name, in any case,
        // goes to unnamed and gets a suffix.
        if (!numbered && used.insert(upperCase(name)).second)
            blockNames_[handle] = name;
        else
            unnamed.push_back(handle);
    }
    // Keyed by the upper-cased prefix, so "*u" and "*U" share one counter.
    std::map<std::string, int> numbers;  // next number per prefix
    for (uint64_t handle : unnamed) {
        // The prefix is the record's raw name, or "*U" when it has none. A record named "ABC" that
        // clashed therefore becomes "ABC1", or "ABC2" if "ABC1" is already taken.
        std::string prefix = entryName(handle);
        if (prefix.empty())
            prefix = "*U";
        const bool paper = upperCase(prefix) == upperCase(Database::kPaperSpace);
        // Paper-space names count from 0 and all others from 1. Two anonymous "*U" records thus
        // become "*U1" and "*U2", and the first extra paper space gets the paper-space name with 0
        // appended.
        int& number = numbers.try_emplace(upperCase(prefix), paper ? 0 : 1).first->second;
        std::string candidate;
        do
            candidate = prefix + std::to_string(number++);
        while (!used.insert(upperCase(candidate)).second);
        blockNames_[handle] = candidate;
    }
    for (const auto& [handle, b] : records) {
        BlockRecord record;
        // Every record has a name by now, so this lookup adds nothing to the map.
        record.name = blockNames_[handle];
        record.handle = handle;
        record.layoutHandle = b->layout;
        db_.blockRecords.push_back(std::move(record));
    }
}

void Importer::readBlocks()
{
    // Which block each top-level entity lies in: the space its mode names, else its owner.
    // Vertices, attributes and sequence ends belong to their polyline or insert and are taken there.
    std::unordered_map<uint64_t, std::vector<uint64_t>> byBlock;
    for (const auto& [handle, o] : file_.objects) {
        if (!o.isEntity)
            continue;
        // An entity mode of 1 or 2 places the entity in the paper-space or model-space block
        // regardless of its owner. Any other mode uses the owner handle.
        uint64_t container = o.entMode == 1 ? file_.header.paperSpaceBlock
                           : o.entMode == 2 ? file_.header.modelSpaceBlock
                                            : o.owner;
        // Entities whose container is not a named block record are dropped here, which covers
        // vertices, attributes and sequence ends owned by their parent entity.
        if (blockNames_.count(container))
            byBlock[container].push_back(handle);
    }
    for (const BlockRecord& record : db_.blockRecords) {
        // A record that is no longer a block header gets no block and no entities.
        const auto* header = as<DwgBlockHeader>(record.handle);
        if (!header)
            continue;
        Block& block = db_.blockFor(record.name);
        block.recordHandle = record.handle;
        block.basePoint = vec(header->basePoint);
        block.flags = (header->anonymous ? 1 : 0) | (header->hasAttribs ? 2 : 0) | (header->isXref ? 4 : 0) |
                      (header->isOverlaid ? 8 : 0);
        block.xrefPath = text(header->xrefPath);
        // Model space is never paper space. Paper space is the active paper block or any other
        // block linked to a layout.
        const bool paper = record.handle != file_.header.modelSpaceBlock &&
                           (record.handle == file_.header.paperSpaceBlock || header->layout != 0);
        std::vector<uint64_t> members;
        std::unordered_set<uint64_t> taken;
        // Creates an empty list for a block that has no entities, so the sets below can be built
        // from it.
        auto& mine = byBlock[record.handle];
        std::unordered_set<uint64_t> inThisBlock(mine.begin(), mine.end());
        // The block's own list gives the drawing order; entities it leaves out follow by handle.
        for (uint64_t h : header->entities)
            if (inThisBlock.count(h) && taken.insert(h).second)
                members.push_back(h);
        for (uint64_t h : mine)
            if (taken.insert(h).second)
                members.push_back(h);
        int viewportId = 0;
        for (uint64_t h : members) {
            // Checked once per entity, so a long import can be stopped between entities but not
            // inside one.
            poll();
            const DwgObject* o = file_.find(h);
            if (!o)
                continue;
            std::optional<Entity> e = convert(*o);
            // Kinds that cannot be converted and have no usable graphics produce nothing and leave
            // the block.
            if (!e)
                continue;
            e->owner = record.handle;
            e->paperSpace = paper;
            if (auto* vp = std::get_if<ViewportData>(&e->data); vp && record.handle == file_.header.paperSpaceBlock) {
                // The drawing keeps no viewport numbers. As in a DXF file, the viewports of the
                // active paper layout are numbered (the first is the sheet itself) and those of
                // the other layouts stay 0, off until their layout is made current.
                vp->id = ++viewportId;
                // When bit 0x20000 of the viewport flags is set the status is 0; otherwise it
                // equals the viewport's id.
                vp->status = (vp->flags & 0x20000) ? 0 : vp->id;
            }
            block.entities.push_back(std::move(*e));
        }
    }
}

void Importer::readLayouts()
{
    std::vector<uint64_t> order;
    std::unordered_set<uint64_t> taken;
    std::unordered_map<uint64_t, std::string> entryNames;  // a layout without a name of its own takes its entry's
    // Layouts listed in the layout dictionary come first, in the dictionary's order, and remember
    // the key they are listed under.
    if (const auto* dictionary = as<DwgDictionary>(file_.header.layoutDictionary))
        for (const auto& [name, h] : dictionary->items)
            if (as<DwgLayout>(h) && taken.insert(h).second) {
                order.push_back(h);
                entryNames[h] = text(name);
            }
    // Layouts the dictionary does not list follow with no dictionary key, so their name falls back
    // to empty if they have none of their own.
    for (const auto& [h, o] : file_.objects)
        if (std::holds_alternative<DwgLayout>(o.data) && taken.insert(h).second)
            order.push_back(h);
    for (uint64_t h : order) {
        // Safe to dereference, because order holds only handles whose payload was checked to be a
        // DwgLayout.
        const DwgLayout& l = *as<DwgLayout>(h);
        Layout layout;
        layout.name = text(l.name);
        // An empty layout name falls back to the dictionary key, or to an empty string for a
        // layout the dictionary does not list.
        if (layout.name.empty())
            layout.name = entryNames[h];
        layout.handle = h;
        PlotSettings& p = layout.plot;
        p.pageSetupName = text(l.plot.pageSetupName);
        p.plotConfiguration = text(l.plot.printerName);
        p.paperSizeName = text(l.plot.paperSize);
        p.plotViewName = text(l.plot.plotViewName);
        p.leftMargin = l.plot.leftMargin;
        p.bottomMargin = l.plot.bottomMargin;
        p.rightMargin = l.plot.rightMargin;
        p.topMargin = l.plot.topMargin;
        p.paperWidth = l.plot.paperWidth;
        p.paperHeight = l.plot.paperHeight;
        p.originX = l.plot.plotOrigin.x;
        p.originY = l.plot.plotOrigin.y;
        p.windowMinX = l.plot.windowMin.x;
        p.windowMinY = l.plot.windowMin.y;
        p.windowMaxX = l.plot.windowMax.x;
        p.windowMaxY = l.plot.windowMax.y;
        p.flags = l.plot.layoutFlags;
        p.paperUnits = l.plot.paperUnits;
        // Keeps only the low two bits, so rotation is 0 to 3.
        p.rotation = l.plot.plotRotation & 3;
        p.plotType = l.plot.plotType;
        layout.layoutFlags = l.flags;
        layout.tabOrder = l.tabOrder;
        layout.limMin = vec(l.limMin);
        layout.limMax = vec(l.limMax);
        layout.extMin = vec(l.extMin);
        layout.extMax = vec(l.extMax);
        layout.blockRecordHandle = l.blockRecord;
        layout.blockName = blockName(l.blockRecord);
        // When the layout's own block handle does not resolve, the name is taken from a block
        // record that points back to this layout. The loop does not stop at a match, so the last
        // matching record wins.
        if (layout.blockName.empty())
            for (const BlockRecord& r : db_.blockRecords)
                if (r.layoutHandle != 0 && r.layoutHandle == h)
                    layout.blockName = r.name;
        // As a last resort, a layout the Database considers the model layout is tied to model
        // space by name.
        if (layout.blockName.empty() && db_.isModelLayout(layout))
            layout.blockName = Database::kModelSpace;
        db_.layouts.push_back(std::move(layout));
    }
}

void Importer::finish()
{
    // R13 and R14 have no layouts: there is model space and one paper space.
    db_.addDefaultLayouts();
    // Both space blocks are requested by name even if readBlocks met neither record, so the
    // Database keeps both.
    db_.blockFor(Database::kModelSpace);
    db_.blockFor(Database::kPaperSpace);
    // Layer 0 is added only when missing and is put first, ahead of the layers read from the file.
    if (!db_.findLayer("0")) {
        Layer zero;
        zero.name = "0";
        db_.layers.insert(db_.layers.begin(), zero);
    }
    if (report_)
        for (const DwgDiagnostic& d : file_.diagnostics) {
            char handle[32];
            // Prints the handle in upper-case hexadecimal, so handle 0x1F appears as "1F".
            std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(d.handle));
            // A diagnostic with handle 0 is not tied to an object and keeps its bare message.
            report_->diagnostics.push_back(d.handle ? "object " + std::string(handle) + ": " + d.message : d.message);
        }
}

void Importer::skipped(const DwgObject& o)
{
    if (!report_)
        return;
    // Skips are counted per type name. Unknown and proxy objects use their class's DXF name, or
    // "ACAD_PROXY_ENTITY" when no class matches their type number.
    std::string name = kindName(o.kind);
    if (o.kind == DwgKind::Other || o.kind == DwgKind::Proxy) {
        const DwgClass* c = file_.classForType(o.type);
        name = c ? c->dxfName.bytes : "ACAD_PROXY_ENTITY";
    }
    // operator[] starts a name's count at zero, so the first skip of a type records 1.
    ++report_->skippedEntities[name];
}

void Importer::common(const DwgObject& o, Entity& e) const
{
    e.handle = o.handle;
    e.layer = layerName(o.layer);
    // Flags 0, 1 and 2 name a fixed linetype without a handle. Any other value reads the name from
    // the linetype handle and falls back to BYLAYER when that does not resolve.
    switch (o.linetypeFlags) {
    case 0: e.linetype = "BYLAYER"; break;
    case 1: e.linetype = "BYBLOCK"; break;
    case 2: e.linetype = "CONTINUOUS"; break;
    default: {
        std::string name = entryName(o.linetype);
        e.linetype = name.empty() ? "BYLAYER" : name;
        break;
    }
    }
    e.linetypeScale = o.linetypeScale;
    // Unlike a layer's color, the entity's color index is copied with its sign. Only the low 24
    // bits of any true color are kept.
    e.color = o.color.index;
    if (o.color.rgb)
        e.trueColor = static_cast<std::int32_t>(*o.color.rgb & 0xFFFFFF);
    e.lineWeight = o.lineweight;
    e.invisible = o.invisible;
}

std::optional<Entity> Importer::convert(const DwgObject& o)
{
    Entity e;
    e.typeName = kindName(o.kind);
    // an entity of a class read as one of the known kinds keeps its own name
    if (o.type >= 500)
        if (const DwgClass* c = file_.classForType(o.type); c && !c->dxfName.bytes.empty())
            e.typeName = c->dxfName.bytes;
    common(o, e);
    // Shared by TEXT, ATTRIB and ATTDEF. The elevation becomes the z of both points, and angles
    // are converted to degrees.
    auto textData = [this](const DwgTextData& t) {
        TextData d;
        d.insertion = vec(t.insertion, t.elevation);
        d.alignment = vec(t.alignment, t.elevation);
        // The alignment point counts only when either alignment is nonzero; with both at zero only
        // the insertion point applies.
        d.hasAlignment = t.hAlign != 0 || t.vAlign != 0;
        d.height = t.height;
        d.rotation = t.rotation * kRadiansToDegrees;
        d.widthFactor = t.widthFactor;
        d.obliqueAngle = t.oblique * kRadiansToDegrees;
        d.generation = t.generation;
        d.hAlign = t.hAlign;
        d.vAlign = t.vAlign;
        d.style = styleName(t.style);
        d.value = text(t.value);
        return d;
    };
    // The lambda returns false for payload types not listed here. The graphics fallback and the
    // skip count below then decide what happens to the object.
    bool known = std::visit(
        [&](const auto& d) -> bool {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, DwgLine>) {
                e.kind = EntityKind::Line;
                e.data = LineData{vec(d.start), vec(d.end)};
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
            } else if constexpr (std::is_same_v<T, DwgPoint>) {
                e.kind = EntityKind::Point;
                e.data = PointData{vec(d.position)};
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
            } else if constexpr (std::is_same_v<T, DwgCircle>) {
                e.kind = EntityKind::Circle;
                e.data = CircleData{vec(d.center), d.radius};
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
            } else if constexpr (std::is_same_v<T, DwgArc>) {
                e.kind = EntityKind::Arc;
                e.data = ArcData{vec(d.center), d.radius, d.startAngle * kRadiansToDegrees, d.endAngle * kRadiansToDegrees};
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
            } else if constexpr (std::is_same_v<T, DwgEllipse>) {
                e.kind = EntityKind::Ellipse;
                e.data = EllipseData{vec(d.center), vec(d.majorAxis), d.axisRatio, d.startParam, d.endParam};
                e.extrusion = vec(d.extrusion);
            } else if constexpr (std::is_same_v<T, DwgRay>) {
                // Rays and construction lines share one payload type, so the object's kind tells
                // them apart.
                e.kind = o.kind == DwgKind::XLine ? EntityKind::XLine : EntityKind::Ray;
                e.data = RayData{vec(d.point), vec(d.direction)};
            } else if constexpr (std::is_same_v<T, DwgLwPolyline>) {
                e.kind = EntityKind::Polyline;
                PolylineData p;
                p.closed = d.closed();
                p.constantWidth = d.constWidth;
                p.elevation = d.elevation;
                // When bit 32 of the flags is clear, every vertex takes the polyline's constant
                // width for both ends.
                const bool ownWidths = (d.flags & 32) != 0;
                for (const DwgLwVertex& v : d.vertices) {
                    PolylineVertex vertex;
                    vertex.position = vec(v.point);
                    vertex.bulge = v.bulge;
                    vertex.startWidth = ownWidths ? v.startWidth : d.constWidth;
                    vertex.endWidth = ownWidths ? v.endWidth : d.constWidth;
                    p.vertices.push_back(vertex);
                }
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
                e.data = std::move(p);
            } else if constexpr (std::is_same_v<T, DwgPolyline>) {
                e.kind = EntityKind::Polyline;
                PolylineData p;
                p.closed = (d.flags & 1) != 0;
                p.meshClosedN = (d.flags & 32) != 0;
                // The bits are tested from 64 down to 8 and the first one set decides the shape.
                // With none set, the shape keeps PolylineData's default.
                if (d.flags & 64) p.shape = PolylineData::Shape::PolyfaceMesh;
                else if (d.flags & 16) p.shape = PolylineData::Shape::Mesh;
                else if (d.flags & 8) p.shape = PolylineData::Shape::Polyline3d;
                p.meshM = d.meshM;
                p.meshN = d.meshN;
                p.constantWidth = d.startWidth;
                p.elevation = d.elevation;
                // Vertex handles that do not resolve to vertex objects are skipped without a
                // diagnostic.
                for (uint64_t vh : d.vertexHandles) {
                    const DwgObject* vo = file_.find(vh);
                    const auto* v = vo ? std::get_if<DwgVertex>(&vo->data) : nullptr;
                    if (!v)
                        continue;
                    // Polyface face records carry four vertex indices and no position, so they go
                    // to faces rather than vertices.
                    if (vo->kind == DwgKind::VertexPfaceFace) {
                        p.faces.push_back({v->faceIndex[0], v->faceIndex[1], v->faceIndex[2], v->faceIndex[3]});
                        continue;
                    }
                    if (v->flags & 16)
                        continue;  // the frame of a spline-fit polyline is not drawn
                    PolylineVertex vertex;
                    vertex.position = vec(v->point);
                    // 2D polyline vertices take the polyline's elevation as their z, whatever z
                    // they store.
                    if (p.shape == PolylineData::Shape::Polyline2d)
                        vertex.position.z = p.elevation;
                    vertex.bulge = v->bulge;
                    vertex.startWidth = v->startWidth;
                    vertex.endWidth = v->endWidth;
                    // A 2D vertex with both widths zero inherits a nonzero constant width. A
                    // vertex with any width of its own keeps it.
                    if (vertex.startWidth == 0 && vertex.endWidth == 0 && p.constantWidth != 0 &&
                        p.shape == PolylineData::Shape::Polyline2d)
                        vertex.startWidth = vertex.endWidth = p.constantWidth;
                    p.vertices.push_back(vertex);
                }
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
                e.data = std::move(p);
            } else if constexpr (std::is_same_v<T, DwgSpline>) {
                e.kind = EntityKind::Spline;
                SplineData s;
                s.degree = static_cast<int>(d.degree);
                // Closed sets bit 1, periodic bit 2 and rational bit 4.
                s.flags = (d.closed ? 1 : 0) | (d.periodic ? 2 : 0) | (d.rational ? 4 : 0);
                s.knots = d.knots;
                for (const Point3& c : d.controlPoints) s.controlPoints.push_back(vec(c));
                s.weights = d.weights;
                for (const Point3& f : d.fitPoints) s.fitPoints.push_back(vec(f));
                e.data = std::move(s);
            } else if constexpr (std::is_same_v<T, DwgTextData>) {
                e.kind = EntityKind::Text;
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
                e.data = textData(d);
            } else if constexpr (std::is_same_v<T, DwgAttrib>) {
                e.kind = o.kind == DwgKind::AttDef ? EntityKind::AttDef : EntityKind::Attrib;
                TextData t = textData(d.text);
                t.tag = text(d.tag);
                t.prompt = text(d.prompt);
                t.attributeFlags = d.flags;
                e.thickness = d.text.thickness;
                e.extrusion = vec(d.text.extrusion);
                e.data = std::move(t);
            } else if constexpr (std::is_same_v<T, DwgMText>) {
                e.kind = EntityKind::MText;
                MTextData m;
                m.insertion = vec(d.insertion);
                m.direction = vec(d.xAxis);
                // The rotation is the angle of the x axis in the plane, so an axis of (0, 1) gives
                // 90. A zero-length axis keeps the default rotation and takes +X as its direction.
                if (d.xAxis.x != 0 || d.xAxis.y != 0)
                    m.rotation = std::atan2(d.xAxis.y, d.xAxis.x) * kRadiansToDegrees;
                else
                    m.direction = {1, 0, 0};
                m.height = d.textHeight;
                m.referenceWidth = d.rectWidth;
                m.attachment = d.attachment;
                m.lineSpacing = d.lineSpacingFactor;
                m.style = styleName(d.style);
                m.value = text(d.value);
                e.extrusion = vec(d.extrusion);
                e.data = std::move(m);
            } else if constexpr (std::is_same_v<T, DwgInsert>) {
                e.kind = EntityKind::Insert;
                InsertData i;
                // Empty when the block handle does not name a record, because names come only from
                // blockNames_.
                i.blockName = blockName(d.block);
                i.insertion = vec(d.insertion);
                i.scale = vec(d.scale);
                i.rotation = d.rotation * kRadiansToDegrees;
                i.columns = d.columns;
                i.rows = d.rows;
                i.columnSpacing = d.columnSpacing;
                i.rowSpacing = d.rowSpacing;
                i.onlyInViewport = d.viewport;
                // Each attached attribute is converted with this same function and owned by the
                // insert. Handles that do not resolve to an ATTRIB, such as the sequence end, are
                // skipped.
                for (uint64_t ah : d.attribs) {
                    const DwgObject* ao = file_.find(ah);
                    if (!ao || ao->kind != DwgKind::Attrib)
                        continue;
                    if (std::optional<Entity> a = convert(*ao)) {
                        a->owner = o.handle;
                        i.attributes.push_back(std::move(*a));
                    }
                }
                e.extrusion = vec(d.extrusion);
                e.data = std::move(i);
            } else if constexpr (std::is_same_v<T, DwgDimension>) {
                e.kind = EntityKind::Dimension;
                DimensionData dim;
                dim.blockName = blockName(d.block);
                dim.definitionPoint = vec(d.defPoint);
                dim.textMidpoint = vec(d.textMidpoint, d.elevation);
                dim.insertion = vec(d.clonePoint, d.elevation);
                int type = 0;
                switch (o.kind) {
                case DwgKind::DimAligned: type = 1; break;
                case DwgKind::DimAngular2Line: type = 2; break;
                case DwgKind::DimDiameter: type = 3; break;
                case DwgKind::DimRadius: type = 4; break;
                case DwgKind::DimAngular3Pt: type = 5; break;
                case DwgKind::DimOrdinate: type = 6 | ((d.flags & 2) ? 64 : 0); break;
                case DwgKind::DimArc: type = 5; break;
                case DwgKind::DimLargeRadial: type = 9; break;
                default: break;
                }
                // Bit 32 is always added to the kind code. A radius dimension gives 4 | 32 = 36,
                // and an ordinate dimension with flag 2 set gives 6 | 64 | 32 = 102. Kinds not
                // listed keep 0 and give 32.
                dim.dimType = type | 32;
                dim.text = text(d.userText);
                dim.style = entryName(d.dimStyle);
                e.extrusion = vec(d.extrusion);
                e.data = std::move(dim);
            } else if constexpr (std::is_same_v<T, DwgLeader>) {
                e.kind = EntityKind::Leader;
                LeaderData l;
                for (const Point3& p : d.points) l.vertices.push_back(vec(p));
                // Path type 1 marks a spline path; any other value gives a straight one.
                l.splinePath = d.pathType == 1;
                e.extrusion = vec(d.extrusion);
                e.data = std::move(l);
            } else if constexpr (std::is_same_v<T, DwgHatch>) {
                e.kind = EntityKind::Hatch;
                HatchData h;
                h.patternName = text(d.patternName);
                h.solid = d.solid;
                h.style = d.style;
                h.patternAngle = d.patternAngle * kRadiansToDegrees;
                h.patternScale = d.patternScale;
                h.elevation = d.elevation;
                for (const DwgHatchLine& line : d.patternLines) {
                    HatchPatternLine family;
                    family.angle = line.angle * kRadiansToDegrees;
                    family.base = vec(line.base);
                    family.offset = vec(line.offset);
                    family.dashes = line.dashes;
                    h.patternLines.push_back(std::move(family));
                }
                for (const DwgHatchPath& path : d.paths) {
                    HatchLoop loop;
                    loop.flags = static_cast<int>(path.flags);
                    loop.isPolyline = path.isPolyline();
                    if (loop.isPolyline) {
                        loop.closed = path.closed;
                        for (std::size_t k = 0; k < path.polyPoints.size(); ++k) {
                            PolylineVertex v;
                            v.position = vec(path.polyPoints[k]);
                            // Points beyond the end of the bulge list get bulge 0, so a loop
                            // stored without bulges is all straight segments.
                            v.bulge = k < path.bulges.size() ? path.bulges[k] : 0;
                            loop.vertices.push_back(v);
                        }
                    }
                    for (const DwgHatchEdge& edge : path.edges) {
                        HatchEdge out;
                        switch (edge.type) {
                        case 1:
                            out.type = HatchEdge::Type::Line;
                            out.start = vec(edge.p1);
                            out.end = vec(edge.p2);
                            break;
                        case 2:
                        case 3:
                            // Arcs and elliptical arcs share the center, radius, angles and
                            // direction. Only ellipses also take the major axis and the ratio.
                            out.type = edge.type == 2 ? HatchEdge::Type::Arc : HatchEdge::Type::Ellipse;
                            out.center = vec(edge.p1);
                            out.radius = edge.radius;
                            if (edge.type == 3) {
                                out.majorAxis = vec(edge.p2);
                                out.ratio = edge.ratio;
                            }
                            out.startAngle = edge.startAngle * kRadiansToDegrees;
                            out.endAngle = edge.endAngle * kRadiansToDegrees;
                            out.counterClockwise = edge.ccw;
                            break;
                        case 4:
                            out.type = HatchEdge::Type::Spline;
                            out.spline.degree = static_cast<int>(edge.degree);
                            out.spline.knots = edge.knots;
                            for (const Point2& c : edge.controlPoints) out.spline.controlPoints.push_back(vec(c));
                            break;
                        default:
                            // continue applies to the edge loop, so the push below is skipped for
                            // this edge and the loop keeps its remaining edges.
                            continue;  // an edge type of no known shape is left out
                        }
                        loop.edges.push_back(std::move(out));
                    }
                    h.loops.push_back(std::move(loop));
                }
                e.extrusion = vec(d.extrusion);
                e.data = std::move(h);
            } else if constexpr (std::is_same_v<T, DwgFace>) {
                // Trace, 3D face and solid share one payload type. Any other kind with that
                // payload becomes a Solid.
                e.kind = o.kind == DwgKind::Trace ? EntityKind::Trace
                       : o.kind == DwgKind::Face3d ? EntityKind::Face3d
                                                   : EntityKind::Solid;
                QuadData q;
                for (std::size_t k = 0; k < 4; ++k) q.corners[k] = vec(d.corners[k]);
                q.invisibleEdges = d.invisibleEdges;
                e.thickness = d.thickness;
                e.extrusion = vec(d.extrusion);
                e.data = q;
            } else if constexpr (std::is_same_v<T, DwgImage>) {
                e.kind = EntityKind::Image;
                ImageData image;
                image.insertion = vec(d.insertion);
                image.uVector = vec(d.uVector);
                image.vVector = vec(d.vVector);
                // The pixel counts are copied straight from the stored image size.
                image.pixelsU = d.size.x;
                image.pixelsV = d.size.y;
                image.imageDefHandle = d.imageDef;
                // The file name is filled only when the image's definition resolves; readTables
                // keeps the same paths in imageFiles by handle.
                if (const auto* def = as<DwgImageDef>(d.imageDef))
                    image.fileName = text(def->filePath);
                for (const Point2& p : d.clipBoundary) image.clipBoundary.push_back(vec(p));
                e.data = std::move(image);
            } else if constexpr (std::is_same_v<T, DwgViewport>) {
                e.kind = EntityKind::Viewport;
                ViewportData v;
                v.center = vec(d.center);
                v.width = d.width;
                v.height = d.height;
                v.viewCenter = vec(d.viewCenter);
                v.viewHeight = d.viewHeight;
                v.viewDirection = vec(d.viewDirection);
                v.viewTarget = vec(d.viewTarget);
                v.twist = d.twist * kRadiansToDegrees;
                v.flags = static_cast<int>(d.statusFlags);
                v.frozenLayers.assign(d.frozenLayers.begin(), d.frozenLayers.end());
                e.data = std::move(v);
            } else {
                return false;
            }
            return true;
        },
        o.data);
    // Graphics are decoded only for kinds not converted above. A decode problem is reported even
    // when some primitives come through.
    if (!known && !o.graphics.empty()) {
        // a kind not read here that carries its picture (a multileader, a proxy) is drawn by it
        GraphicsDecodeResult decoded = decodeProxyGraphics(o.graphics, e, db_);
        if (!decoded.problem.empty() && report_)
            report_->diagnostics.push_back("object " + handleText(o.handle) + ": the graphics of " + e.typeName + ": " +
                                           decoded.problem);
        // An object whose graphics give no primitives is treated like any other unknown kind
        // below.
        if (!decoded.primitives.empty()) {
            e.kind = EntityKind::Graphics;
            e.data = GraphicsData{std::move(decoded.primitives)};
            return e;
        }
    }
    if (!known) {
        // Block and sequence markers carry nothing of their own; everything else is counted.
        if (o.kind != DwgKind::Block && o.kind != DwgKind::EndBlk && o.kind != DwgKind::SeqEnd)
            skipped(o);
        return std::nullopt;
    }
    return e;
}

}  // namespace

// Only the first four bytes are compared; input shorter than four bytes cannot match.
bool looksLikeDwg(std::string_view bytes) { return bytes.substr(0, 4) == "AC10"; }

std::string dwgCodePageName(unsigned number)
{
    // The numbering of DWGCODEPAGE in the file header.
    static const char* const kNames[] = {
        "ANSI_1252", "US_ASCII", "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-6",
        "ISO8859-7", "ISO8859-8", "ISO8859-9", "DOS437", "DOS850", "DOS852", "DOS855", "DOS857", "DOS860",
        "DOS861", "DOS863", "DOS864", "DOS865", "DOS869", "DOS932", "MACINTOSH", "BIG5", "KSC5601", "JOHAB",
        "DOS866", "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312", "ANSI_1253", "ANSI_1254", "ANSI_1255",
        "ANSI_1256", "ANSI_1257", "ANSI_874", "ANSI_932", "ANSI_936", "ANSI_949", "ANSI_950", "ANSI_1361",
        "ANSI_1200", "ANSI_1258"};
    // Numbers outside the table fall back to "ANSI_1252".
    return number < std::size(kNames) ? kNames[number] : "ANSI_1252";
}

// The entry point that takes an already parsed file; it builds one Importer and runs it once.
Database importDwg(const dwg::DwgFile& file, const std::string& fileName, const ReadOptions& options, ReadReport* report)
{
    Importer importer(file, fileName, options, report);
    return importer.run();
}

Database readDwg(std::string_view bytes, const std::string& fileName, HostServices* host, bool isXref,
                 const ReadOptions& options, ReadReport* report)
{
    // Checked once before parsing. Inside the import, poll checks again only every 4096 entities.
    if (options.abort && options.abort())
        throw AbortedError();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    dwg::DwgReadResult result = dwg::readDwg(data);
    // A locked drawing with no host to ask fails at once with PasswordMissingError.
    if (result.passwordRequired) {
        if (!host)
            throw PasswordMissingError(fileName);
        // One password per request, from the host's cursor, until one opens the drawing. The host
        // reports 2000 (no passwords, for an xref; the drawing being opened raises
        // PasswordMissingError) or 2001 (all tried) itself and then answers with none.
        Crypt crypt;
        // Each pass asks for one more password and stops at the first that unlocks the drawing. A
        // host that has no more passwords ends the loop with PasswordRefusedError.
        for (bool unlocked = false; !unlocked;) {
            const std::optional<std::string> password = host->nextPassword(fileName, isXref);
            if (!password)
                throw PasswordRefusedError(fileName);
            // Without the security data no password can be tested, so parsing is reported as
            // failed with the parser's message.
            if (!result.security)
                throw DatabaseError("DWG read error: " + fileName + ": " + result.error);
            unlocked = unlockDrawing(*result.security, *password, crypt);
        }
        // The whole drawing is parsed again, and each page is passed through the Crypt that
        // accepted the password.
        result = dwg::readDwg(data, [&crypt](std::uint8_t* page, std::size_t size) { return crypt.decrypt(page, size); });
    }
    if (!result.file)
        throw DatabaseError("DWG read error: " + result.error);
    // Progress reaches 0.5 once parsing is done and 1.0 after the import; it does not move during
    // the import itself.
    if (options.progress)
        options.progress(0.5);
    Database db = importDwg(*result.file, fileName, options, report);
    if (options.progress)
        options.progress(1.0);
    return db;
}

Database readDrawing(std::string_view bytes, const std::string& fileName, HostServices* host, bool isXref,
                     const ReadOptions& options, ReadReport* report)
{
    // The DWG signature is tested before the DXF check, so bytes that pass the DWG test are never
    // read as DXF.
    if (looksLikeDwg(bytes))
        return readDwg(bytes, fileName, host, isXref, options, report);
    if (looksLikeDxf(bytes))
        return readDxf(bytes, fileName, options, report);
    throw DatabaseError("the file is neither a DXF nor a DWG drawing");
}

Database readDrawingFile(const std::string& path, HostServices* host, bool isXref, const ReadOptions& options,
                         ReadReport* report)
{
    std::string bytes;
    std::string error;
    // The reader's message is appended only when it is not empty. The path also serves as the file
    // name given to readDrawing.
    if (!ferolin::readWholeFile(path, bytes, &error))
        throw DatabaseError("cannot read " + path + (error.empty() ? "" : ": " + error));
    return readDrawing(bytes, path, host, isXref, options, report);
}

}  // namespace plotrend::db
