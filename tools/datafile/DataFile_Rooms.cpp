/*
 * Writes room descriptions as the ROOM chunk: a list of records, each with fixed fields followed
 * by lists of backgrounds, views, instances, tiles and, for some rooms, layers. The record
 * reserves the offsets of its lists before they exist, and each offset is patched when its list or
 * entry begins, so the order of the calls is the file layout. bv and the room's own roomVersion
 * decide which optional fields appear. Room tiles and the tiles of an assets layer go through the
 * same record writer.
 */
#include "datafile/DataFile_Rooms.h"

#include "datafile/DataFile_Chunks.h"

namespace {
// {count, count offsets} with the offsets reserved; answers where they are.
std::vector<size_t> DataFileRooms_List(CChunkWriter& c, size_t count)
{
    // A list of two takes twelve bytes: the count and two words, which the caller patches one by
    // one as it writes the entries.
    c.U32(uint32_t(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.ReserveU32());
    return slots;
}

void DataFileRooms_Tile(CChunkWriter& c, const TRoomTileDesc& t)
{
    // Nine 32-bit integers in the order of the braces; moving a name here moves the field in the
    // file.
    for (int32_t v : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id}) c.I32(v);
    c.F32(t.xscale);
    c.F32(t.yscale);
    c.U32(t.colour);
}

void DataFileRooms_Layer(CChunkWriter& c, const TRoomLayerDesc& l)
{
    c.String(l.name);
    c.I32(l.id);
    c.I32(l.type);
    c.I32(l.depth);
    c.F32(l.x);
    c.F32(l.y);
    c.F32(l.hspeed);
    c.F32(l.vspeed);
    c.U32(l.visible);
    // Only the part that belongs to the layer's type is written. Fields of the other types are
    // ignored even when they are filled in.
    if (l.type == 1) {
        for (bool b : {l.bgVisible, l.foreground}) c.U32(b);
        c.I32(l.sprite);
        for (bool b : {l.tileH, l.tileV, l.stretch}) c.U32(b);
        c.U32(l.colour);
        c.F32(l.imageIndex);
        c.F32(l.speed);
        c.I32(l.speedType);
    } else if (l.type == 2) {
        c.I32(int32_t(l.instances.size()));
        for (int32_t id : l.instances) c.I32(id);
    } else if (l.type == 3) {
        // Declarators are evaluated from left to right, so the tile list's offset takes the first
        // word and the sprite list's the second.
        const size_t tiles = c.ReserveU32(), sprites = c.ReserveU32();
        c.PatchLocalOffset(tiles, uint32_t(c.Pos()));
        std::vector<size_t> entries = DataFileRooms_List(c, l.tiles.size());
        for (size_t n = 0; n < entries.size(); ++n) {
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            DataFileRooms_Tile(c, l.tiles[n]);
        }
        c.PatchLocalOffset(sprites, uint32_t(c.Pos()));
        // entries can be reused because the tile slots it held have all been patched by now.
        entries = DataFileRooms_List(c, l.sprites.size());
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomLayerSpriteDesc& s = l.sprites[n];
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            c.String(s.name);
            c.I32(s.sprite);
            c.I32(s.x);
            c.I32(s.y);
            c.F32(s.xscale);
            c.F32(s.yscale);
            c.U32(s.colour);
            c.F32(s.speed);
            c.I32(s.speedType);
            c.F32(s.imageIndex);
            c.F32(s.angle);
        }
    } else if (l.type == 4) {
        c.I32(l.tileset);
        c.I32(l.cellsWide);
        c.I32(l.cellsHigh);
        // The width is widened before the multiplication, so 70000 by 70000 gives 4900000000 cells
        // instead of overflowing 32 bits.
        const int64_t count = l.declaredCells >= 0 ? l.declaredCells : int64_t(l.cellsWide) * l.cellsHigh;
        // A 4 by 2 map with five cells given writes those five and three zeros; cells beyond count
        // are left out.
        for (int64_t n = 0; n < count; ++n) c.U32(size_t(n) < l.cells.size() ? l.cells[size_t(n)] : 0u);
    }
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
        c.U32(r.showColour);
        c.I32(r.creationCode);
        // The third flag is stored inverted: 4 is set when clearDisplay is false. A room with
        // views on and the other defaults writes 1, and with clearDisplay off as well it writes 5.
        c.U16(
            uint16_t((r.viewsEnabled ? 1 : 0) | (r.clearViewBackground ? 2 : 0) | (r.clearDisplay ? 0 : 4)));
        c.U16(uint16_t(r.roomVersion));
        // Four words filled in further down. The physics fields and the layer offset come after
        // them in the record, ahead of the lists.
        const size_t backgrounds = c.ReserveU32(), views = c.ReserveU32(), instances = c.ReserveU32(),
                     tiles = c.ReserveU32();
        // 0 stands for "no layer list". A reserved slot cannot be 0 here, since the room list's
        // count already fills the chunk's start.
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
        // The 8 has to match the array sizes in TRoomDesc, as the loops here and for the views use
        // the slot number as the index.
        std::vector<size_t> entries = DataFileRooms_List(c, 8);
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomBackgroundDesc& b = r.backgrounds[n];
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            // The braces need a single type, so the flags are cast and take a full word each, as 0
            // or 1.
            for (int32_t v : {int32_t(b.visible), int32_t(b.foreground), b.index, b.x, b.y, int32_t(b.tileH),
                              int32_t(b.tileV), b.hspeed, b.vspeed, int32_t(b.stretch)})
                c.I32(v);
        }
        c.PatchLocalOffset(views, uint32_t(c.Pos()));
        entries = DataFileRooms_List(c, 8);
        for (size_t n = 0; n < entries.size(); ++n) {
            const TRoomViewDesc& v = r.views[n];
            // A negative size falls back to the room's. The port then falls back to the resolved w
            // and h, so a view 640 wide with portWidth -1 gets a port 640 wide, even in a room of
            // 1024.
            const int32_t w = v.width < 0 ? r.width : v.width, h = v.height < 0 ? r.height : v.height;
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            for (int32_t x :
                 {int32_t(v.visible), v.x, v.y, w, h, v.portX, v.portY, v.portWidth < 0 ? w : v.portWidth,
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
            c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
            DataFileRooms_Tile(c, r.tiles[n]);
        }
        // Runs only if an offset was reserved above. A room below version 2, or a bv below 6,
        // leaves its layers out.
        if (layers) {
            c.PatchLocalOffset(layers, uint32_t(c.Pos()));
            entries = DataFileRooms_List(c, r.layers.size());
            for (size_t n = 0; n < entries.size(); ++n) {
                c.PatchLocalOffset(entries[n], uint32_t(c.Pos()));
                DataFileRooms_Layer(c, r.layers[n]);
            }
        }
    }
}
