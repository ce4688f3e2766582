#include "plotrend/db/Database.h"

#include <cstdio>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace plotrend::db {

std::string upperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const char* entityKindName(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Line: return "LINE";
    case EntityKind::Point: return "POINT";
    case EntityKind::Circle: return "CIRCLE";
    case EntityKind::Arc: return "ARC";
    case EntityKind::Ellipse: return "ELLIPSE";
    case EntityKind::Polyline: return "POLYLINE";
    case EntityKind::Spline: return "SPLINE";
    case EntityKind::Text: return "TEXT";
    case EntityKind::Attrib: return "ATTRIB";
    case EntityKind::AttDef: return "ATTDEF";
    case EntityKind::MText: return "MTEXT";
    case EntityKind::Insert: return "INSERT";
    case EntityKind::Dimension: return "DIMENSION";
    case EntityKind::Leader: return "LEADER";
    case EntityKind::Hatch: return "HATCH";
    case EntityKind::Solid: return "SOLID";
    case EntityKind::Trace: return "TRACE";
    case EntityKind::Face3d: return "3DFACE";
    case EntityKind::Viewport: return "VIEWPORT";
    case EntityKind::Image: return "IMAGE";
    case EntityKind::Ray: return "RAY";
    case EntityKind::XLine: return "XLINE";
    case EntityKind::Graphics: return "GRAPHICS";
    }
    return "?";
}

std::string whyNotDrawn(const std::string& typeName)
{
    struct Reason {
        std::string_view types;  // space-separated DXF type names
        const char* reason;
    };
    static constexpr Reason kReasons[] = {
        {" 3DSOLID BODY REGION SURFACE PLANESURFACE EXTRUDEDSURFACE LOFTEDSURFACE REVOLVEDSURFACE SWEPTSURFACE"
         " NURBSURFACE MESH ",
         "a 3D solid or surface kept only as modeler data, with nothing drawable"},
        {" OLE2FRAME OLEFRAME ", "an object embedded from another program"},
        {" ACAD_PROXY_ENTITY ", "a proxy entity without graphics of its own"},
        {" MULTILEADER ", "a multileader without the graphics it is drawn by"},
    };
    const std::string key = " " + typeName + " ";
    for (const Reason& r : kReasons)
        if (r.types.find(key) != std::string_view::npos)
            return r.reason;
    return "a kind of entity this library does not draw";
}

Block* Database::findBlock(const std::string& name)
{
    auto it = blocks.find(upperCase(name));
    return it == blocks.end() ? nullptr : &it->second;
}

const Block* Database::findBlock(const std::string& name) const
{
    auto it = blocks.find(upperCase(name));
    return it == blocks.end() ? nullptr : &it->second;
}

Block& Database::blockFor(const std::string& name)
{
    auto [it, inserted] = blocks.try_emplace(upperCase(name));
    if (inserted)
        it->second.name = name;
    return it->second;
}

// Table names compare case-insensitively, as CAD programs treat them.
template <class T>
static T* findByName(std::vector<T>& table, const std::string& name)
{
    const std::string key = upperCase(name);
    for (T& item : table)
        if (upperCase(item.name) == key)
            return &item;
    return nullptr;
}

const Layer* Database::findLayer(const std::string& name) const
{
    return findByName(const_cast<std::vector<Layer>&>(layers), name);
}

Layer* Database::findLayer(const std::string& name) { return findByName(layers, name); }

const TextStyle* Database::findTextStyle(const std::string& name) const
{
    return findByName(const_cast<std::vector<TextStyle>&>(textStyles), name);
}

const Linetype* Database::findLinetype(const std::string& name) const
{
    return findByName(const_cast<std::vector<Linetype>&>(linetypes), name);
}

const BlockRecord* Database::findBlockRecord(Handle handle) const
{
    if (handle == 0)
        return nullptr;
    for (const BlockRecord& record : blockRecords)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

void Database::addDefaultLayouts()
{
    if (!layouts.empty()) return;
        Layout model;
        model.name = "Model";
        model.plot.flags = 1024;
        model.limMin = header.limMin;
        model.limMax = header.limMax;
        model.extMin = header.extMin;
        model.extMax = header.extMax;
        model.blockName = kModelSpace;
        Layout paper;
        paper.name = "Layout1";
        paper.limMin = header.pLimMin;
        paper.limMax = header.pLimMax;
        paper.extMin = header.pExtMin;
        paper.extMax = header.pExtMax;
        paper.blockName = kPaperSpace;
        paper.tabOrder = 1;
        layouts.push_back(std::move(model));
        layouts.push_back(std::move(paper));
}

bool Database::isModelLayout(const Layout& layout) const
{
    if (layout.plot.modelType())
        return true;
    std::string lower = layout.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "model";
}

const Layout* Database::currentLayout() const
{
    const std::string wanted = upperCase(header.tileMode != 0 ? kModelSpace : kPaperSpace);
    for (const Layout& layout : layouts)
        if (upperCase(layout.blockName) == wanted)
            return &layout;
    if (header.tileMode != 0)
        for (const Layout& layout : layouts)
            if (isModelLayout(layout))
                return &layout;
    return layouts.empty() ? nullptr : &layouts.front();
}

std::string handleText(Handle handle)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
    return text;
}

}  // namespace plotrend::db
