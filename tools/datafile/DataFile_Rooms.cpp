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
        c.U32(1);  // show colour
        c.I32(r.creationCode);
        c.U16(0);  // flags: no views, clear the display
        c.U16(1);  // room version: no layers
        const size_t backgrounds = c.ReserveU32(), views = c.ReserveU32(), instances = c.ReserveU32(),
                     tiles = c.ReserveU32();
        if (bv >= 6) {
            c.U32(0);  // physics off
            c.Zeros(16);
            c.F32(0);
            c.F32(10);
            c.F32(0.1f);
        }
        c.PatchLocalOffset(backgrounds, uint32_t(c.Pos()));
        std::vector<size_t> entries = DataFileRooms_List(c, 8);
        for (size_t e : entries) {
            c.PatchLocalOffset(e, uint32_t(c.Pos()));
            for (int32_t v : {0, 0, -1, 0, 0, 1, 1, 0, 0, 0}) c.I32(v);
        }
        c.PatchLocalOffset(views, uint32_t(c.Pos()));
        entries = DataFileRooms_List(c, 8);
        for (size_t e : entries) {
            c.PatchLocalOffset(e, uint32_t(c.Pos()));
            for (int32_t v : {0, 0, 0, r.width, r.height, 0, 0, r.width, r.height, 32, 32, -1, -1, -1})
                c.I32(v);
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
            c.F32(1);  // scale, image speed, image index, colour, angle
            c.F32(1);
            c.F32(1);
            c.I32(0);
            c.U32(0xFFFFFFFFu);
            c.F32(0);
            c.I32(d.preCreationCode);
        }
        c.PatchLocalOffset(tiles, uint32_t(c.Pos()));
        c.U32(0);
    }
}
