#include "datafile/DataFile_Rooms.h"

#include "datafile/DataFile_Chunks.h"

namespace {
// {count, count offsets} with the offsets reserved; answers where they are.
std::vector<size_t> DataFileRooms_List(CChunkWriter& c, size_t count)
{
    c.U32(uint32_t(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.ReserveU32());
    return slots;
}

}  // namespace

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
