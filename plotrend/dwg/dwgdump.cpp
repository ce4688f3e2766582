// dwgdump FILE: what the DWG reader sees in a drawing (release, header values, table entries,
// entity counts by kind, what was skipped). A developer's tool for checking the reader.
#include "plotrend/dwg/DwgFile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace plotrend::dwg;

namespace {

void printPoint(const char* name, const Point3& p)
{
    std::printf("  %-10s %g, %g, %g\n", name, p.x, p.y, p.z);
}

void printPoint(const char* name, const Point2& p)
{
    std::printf("  %-10s %g, %g\n", name, p.x, p.y);
}

std::string show(const DwgText& t) { return t.bytes; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: dwgdump FILE.dwg\n");
        return 2;
    }
    DwgReadResult result = readDwgFile(argv[1]);
    if (!result.file) {
        std::fprintf(stderr, "dwgdump: %s: %s\n", argv[1], result.error.c_str());
        return 1;
    }
    const DwgFile& f = *result.file;
    std::printf("release   %s (%s), maintenance %u\n", versionName(f.version), versionMagic(f.version),
                unsigned{f.maintenanceVersion});
    std::printf("codepage  %u%s\n", unsigned{f.codePage}, f.textIsUtf8() ? " (texts stored as UTF-16)" : "");
    const DwgHeaderVars& h = f.header;
    std::printf("header%s\n", h.complete ? "" : " (incomplete)");
    printPoint("INSBASE", h.insBase);
    printPoint("EXTMIN", h.extMin);
    printPoint("EXTMAX", h.extMax);
    printPoint("LIMMIN", h.limMin);
    printPoint("LIMMAX", h.limMax);
    std::printf("  %-10s %d\n", "TILEMODE", h.tileMode ? 1 : 0);
    std::printf("  %-10s %d\n", "INSUNITS", h.insUnits);
    std::printf("  %-10s %g\n", "LTSCALE", h.ltScale);
    std::printf("  %-10s %llX\n", "HANDSEED", static_cast<unsigned long long>(h.handSeed));
    std::printf("  controls  block %llX layer %llX style %llX ltype %llX vport %llX dimstyle %llX\n",
                static_cast<unsigned long long>(h.blockControl), static_cast<unsigned long long>(h.layerControl),
                static_cast<unsigned long long>(h.styleControl), static_cast<unsigned long long>(h.linetypeControl),
                static_cast<unsigned long long>(h.vportControl), static_cast<unsigned long long>(h.dimStyleControl));
    std::printf("  dictionaries named %llX layouts %llX\n",
                static_cast<unsigned long long>(h.namedObjectsDictionary),
                static_cast<unsigned long long>(h.layoutDictionary));
    std::printf("classes   %zu\n", f.classes.size());
    std::printf("objects   %zu of %zu in the object map\n", f.objects.size(), f.objectMap.size());

    std::map<std::string, int> entities;
    std::map<std::string, int> unparsed;
    for (const auto& [handle, o] : f.objects) {
        if (auto* l = std::get_if<DwgLayer>(&o.data))
            std::printf("LAYER     %s colour %d%s%s%s\n", show(l->entry.name).c_str(), l->color.index,
                        l->frozen ? " frozen" : "", l->off ? " off" : "", l->locked ? " locked" : "");
        else if (auto* lt = std::get_if<DwgLinetype>(&o.data))
            std::printf("LTYPE     %s\n", show(lt->entry.name).c_str());
        else if (auto* s = std::get_if<DwgStyle>(&o.data))
            std::printf("STYLE     %s font %s\n", show(s->entry.name).c_str(), show(s->fontName).c_str());
        else if (auto* b = std::get_if<DwgBlockHeader>(&o.data))
            std::printf("BLOCK     %s (%zu entities)\n", show(b->entry.name).c_str(), b->entities.size());
        else if (auto* v = std::get_if<DwgVport>(&o.data))
            std::printf("VPORT     %s\n", show(v->entry.name).c_str());
        else if (auto* n = std::get_if<DwgNamedEntry>(&o.data); n && o.kind == DwgKind::DimStyle)
            std::printf("DIMSTYLE  %s\n", show(n->entry.name).c_str());
        else if (auto* lay = std::get_if<DwgLayout>(&o.data))
            std::printf("LAYOUT    %s paper %s %g x %g mm, margins %g %g %g %g\n", show(lay->name).c_str(),
                        show(lay->plot.paperSize).c_str(), lay->plot.paperWidth, lay->plot.paperHeight,
                        lay->plot.leftMargin, lay->plot.bottomMargin, lay->plot.rightMargin,
                        lay->plot.topMargin);
        else if (auto* vp = std::get_if<DwgViewport>(&o.data))
            std::printf("VIEWPORT  %llX centre %g, %g size %g x %g view centre %g, %g height %g direction %g, %g, %g"
                        " target %g, %g, %g twist %g status %X\n",
                        static_cast<unsigned long long>(handle), vp->center.x, vp->center.y, vp->width, vp->height,
                        vp->viewCenter.x, vp->viewCenter.y, vp->viewHeight, vp->viewDirection.x, vp->viewDirection.y,
                        vp->viewDirection.z, vp->viewTarget.x, vp->viewTarget.y, vp->viewTarget.z, vp->twist,
                        vp->statusFlags);
        else if (auto* in = std::get_if<DwgInsert>(&o.data))
            std::printf("INSERT    %llX block %llX at %g, %g, %g scale %g, %g, %g rotation %g extrusion %g, %g, %g\n",
                        static_cast<unsigned long long>(handle), static_cast<unsigned long long>(in->block),
                        in->insertion.x, in->insertion.y, in->insertion.z, in->scale.x, in->scale.y, in->scale.z,
                        in->rotation, in->extrusion.x, in->extrusion.y, in->extrusion.z);
        if (o.isEntity) {
            std::string name = kindName(o.kind);
            if (o.kind == DwgKind::Other || o.kind == DwgKind::Proxy) {
                const DwgClass* c = f.classForType(o.type);
                name = c ? c->dxfName.bytes : "type " + std::to_string(o.type);
            }
            ++entities[name];
            if (!o.parsed) ++unparsed[name];
        }
    }
    std::printf("entities\n");
    for (const auto& [name, count] : entities) {
        auto u = unparsed.find(name);
        if (u != unparsed.end())
            std::printf("  %-18s %d (%d not fully read)\n", name.c_str(), count, u->second);
        else
            std::printf("  %-18s %d\n", name.c_str(), count);
    }
    std::printf("kept with their common data only\n");
    for (const auto& [name, count] : f.skippedKinds) std::printf("  %-18s %d\n", name.c_str(), count);
    std::printf("diagnostics %zu\n", f.diagnostics.size());
    size_t shown = 0;
    for (const auto& d : f.diagnostics) {
        if (++shown > 20) break;
        std::printf("  %llX: %s\n", static_cast<unsigned long long>(d.handle), d.message.c_str());
    }
    return 0;
}
