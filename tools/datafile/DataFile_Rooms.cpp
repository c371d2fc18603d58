#include "datafile/DataFile_Rooms.h"

#include "datafile/DataFile_Chunks.h"

namespace {
constexpr int32_t kDataFileRooms_EventKinds = 15;

// {count, count offsets} with the offsets reserved; answers where they are.
std::vector<size_t> DataFileRooms_List(CChunkWriter& c, size_t count)
{
    c.U32(uint32_t(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.ReserveU32());
    return slots;
}

void DataFileRooms_EventTable(CChunkWriter& c, const TObjectDesc& o)
{
    const std::vector<size_t> kinds = DataFileRooms_List(c, kDataFileRooms_EventKinds);
    for (int32_t kind = 0; kind < kDataFileRooms_EventKinds; ++kind) {
        std::vector<const TObjectEventDesc*> events;
        for (const TObjectEventDesc& e : o.events)
            if (e.kind == kind) events.push_back(&e);
        c.PatchLocalOffset(kinds[size_t(kind)], uint32_t(c.Pos()));
        const std::vector<size_t> entries = DataFileRooms_List(c, events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            // Entry: subtype, action count, the action record's offset; the record holds the
            // code index at +32.
            c.PatchLocalOffset(entries[i], uint32_t(c.Pos()));
            c.I32(events[i]->subtype);
            c.U32(1);
            c.LocalOffset(uint32_t(c.Pos() + 4));
            c.Zeros(32);
            c.I32(events[i]->codeIndex);
        }
    }
}
}  // namespace

void DataFile_WriteOBJT(CDataFileWriter& file, const std::vector<TObjectDesc>& objects, uint32_t bv)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("OBJT"));
    const std::vector<size_t> slots = DataFileRooms_List(c, objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const TObjectDesc& o = objects[i];
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(o.name);
        c.I32(o.sprite);
        c.U32(o.visible);
        c.U32(o.solid);
        c.I32(o.depth);
        c.U32(o.persistent);
        c.I32(o.parent);
        c.I32(o.mask);
        if (bv >= 6) {
            c.U32(0);  // physics off, sensor, shape
            c.U32(0);
            c.U32(1);
            c.F32(0.5f);  // density, restitution
            c.F32(0.1f);
            c.U32(0);     // group
            c.F32(0.1f);  // linear and angular damping
            c.F32(0.1f);
            c.U32(0);  // no shape points
            if (bv >= 9) {
                c.F32(0.2f);  // friction, awake, kinematic
                c.U32(1);
                c.U32(0);
            }
        }
        DataFileRooms_EventTable(c, o);
    }
}

void DataFile_WriteROOM(CDataFileWriter& file, const std::vector<TRoomDesc>& rooms, uint32_t bv)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("ROOM"));
    const std::vector<size_t> slots = DataFileRooms_List(c, rooms.size());
    for (size_t i = 0; i < rooms.size(); ++i) {
        const TRoomDesc& r = rooms[i];
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(r.name);
        c.String(r.caption);
        c.I32(r.width);
        c.I32(r.height);
        c.I32(r.speed);
        c.U32(r.persistent);
        c.U32(r.colour);
        c.U32(r.showColour);
        c.I32(r.creationCode);
        c.U16(uint16_t((r.viewsEnabled ? 1 : 0) | (r.clearViewBackground ? 2 : 0) | (r.clearDisplay ? 0 : 4)));
        c.U16(uint16_t(r.roomVersion));
        const size_t backgrounds = c.ReserveU32(), views = c.ReserveU32(), instances = c.ReserveU32(),
                     tiles = c.ReserveU32();
        size_t layers = 0;
        if (bv >= 6) {
            c.U32(r.physics);
            c.Zeros(16);
            c.F32(r.gravityX);
            c.F32(r.gravityY);
            c.F32(r.pixelsToMetres);
            if (r.roomVersion > 1) layers = c.ReserveU32();
        }
        c.PatchLocalOffset(backgrounds, uint32_t(c.Pos()));
        std::vector<size_t> entries = DataFileRooms_List(c, 8);
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomBackgroundDesc& b = r.backgrounds[n];
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            for (int32_t v : {int32_t(b.visible), int32_t(b.foreground), b.index, b.x, b.y, int32_t(b.tileH),
                              int32_t(b.tileV), b.hspeed, b.vspeed, int32_t(b.stretch)})
                c.I32(v);
        }
        c.PatchLocalOffset(views, uint32_t(c.Pos()));
        entries = DataFileRooms_List(c, 8);
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomViewDesc& v = r.views[n];
            const int32_t w = v.width < 0 ? r.width : v.width, h = v.height < 0 ? r.height : v.height;
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            for (int32_t x : {int32_t(v.visible), v.x, v.y, w, h, v.portX, v.portY, v.portWidth < 0 ? w : v.portWidth,
                              v.portHeight < 0 ? h : v.portHeight, v.hborder, v.vborder, v.hspeed, v.vspeed, v.object})
                c.I32(x);
        }
        c.PatchLocalOffset(instances, uint32_t(c.Pos()));
        entries = DataFileRooms_List(c, r.instances.size());
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomInstanceDesc& d = r.instances[n];
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            c.I32(d.x);
            c.I32(d.y);
            c.I32(d.object);
            c.I32(d.id);
            c.I32(d.creationCode);
            c.F32(d.xscale);
            c.F32(d.yscale);
            c.F32(d.imageSpeed);
            c.I32(d.imageIndex);
            c.U32(d.colour);
            c.F32(d.angle);
            c.I32(d.preCreationCode);
        }
        c.PatchLocalOffset(tiles, uint32_t(c.Pos()));
        entries = DataFileRooms_List(c, r.tiles.size());
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomTileDesc& t = r.tiles[n];
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            for (int32_t v : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) c.I32(v);
            c.F32(t.xscale);
            c.F32(t.yscale);
            c.U32(t.colour);
        }
        if (layers) {
            c.PatchLocalOffset(layers, uint32_t(c.Pos()));
            c.U32(0);  // no layers
        }
    }
}
