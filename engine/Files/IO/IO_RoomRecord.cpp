/*
 * Turns a TSavedRoom into a flat stream and back. The stream holds the room settings, the fixed
 * sets of backgrounds and views, then counted runs of tiles, layers with their elements, active
 * instances and inactive instances. It has no field tags, so each read must mirror the matching
 * write in order and type. Reading goes through CSaveReader, whose failure state is sticky: fields
 * are read in groups and checked once, but a count or size is checked before memory is set aside
 * for it. The finished record reaches the caller only when everything has parsed.
 */
#include "Files/IO/IO_RoomRecord.h"

#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_SaveReader.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace {
// The fewest bytes one saved item can take, for checking counts against the bytes left.
constexpr size_t kRoomRecord_TileBytes = 15 * 4;
constexpr size_t kRoomRecord_LayerBytes = 12 * 4 + 1 + 4 * 4;
// Thirteen four-byte fields make 52 bytes, so with 520 bytes left a count of 10 is accepted and 11
// is refused.
constexpr size_t kRoomRecord_LayerBackgroundBytes = 13 * 4;
constexpr size_t kRoomRecord_TilemapBytes = 7 * 4 + 1 + 4;
constexpr size_t kRoomRecord_SpriteBytes = 10 * 4;
constexpr size_t kRoomRecord_LayerTileBytes = 13 * 4;
constexpr size_t kRoomRecord_InstanceBytes = 45 * 4;
constexpr size_t kRoomRecord_CellBytes = 4;

// Values go out left to right, so the order inside the braces is the stream order. Braces also
// refuse a narrowing conversion at compile time, which is why uint32_t fields such as a sprite's
// blend are written by a separate Buffer_WriteU32.
void RoomRecord_S32(IBuffer* b, std::initializer_list<int32_t> values)
{
    for (int32_t v : values) Buffer_WriteS32(b, v);
}

void RoomRecord_F32(IBuffer* b, std::initializer_list<float> values)
{
    for (float v : values) Buffer_WriteF32(b, v);
}

}  // namespace

void SaveRecord_WriteLayerBackground(IBuffer* b, const TSavedLayerBackground& e)
{
    RoomRecord_S32(b, {e.visible, e.foreground, e.sprite, e.tileH, e.tileV});
    RoomRecord_F32(b, {e.xscale, e.yscale});
    RoomRecord_S32(b, {e.stretch, e.blend});
    RoomRecord_F32(b, {e.alpha, e.imageIndex, e.imageSpeed});
    Buffer_WriteS32(b, e.speedType);
}

// The layer's own fields come first, followed by four runs, each led by its count: backgrounds,
// tilemaps, sprites, tiles. RoomRecord_ReadLayerElements expects the runs in exactly this order,
// and an empty run still writes its zero count.
void SaveRecord_WriteLayer(IBuffer* b, const TSavedLayer& l)
{
    Buffer_WriteS32(b, l.id);
    b->WriteString(l.name.c_str());
    Buffer_WriteS32(b, l.depth);
    RoomRecord_F32(b, {l.xoffset, l.yoffset, l.hspeed, l.vspeed});
    RoomRecord_S32(b, {l.visible, l.dynamic, l.beginScript, l.endScript, l.shader});
    Buffer_WriteS32(b, int32_t(l.backgrounds.size()));
    for (const TSavedLayerBackground& e : l.backgrounds) SaveRecord_WriteLayerBackground(b, e);
    Buffer_WriteS32(b, int32_t(l.tilemaps.size()));
    for (const TSavedLayerTilemap& e : l.tilemaps) {
        Buffer_WriteS32(b, e.tileset);
        b->WriteString(e.name.c_str());
        RoomRecord_F32(b, {e.x, e.y});
        RoomRecord_S32(b, {e.width, e.height});
        Buffer_WriteF32(b, e.animationTimer);
        // No cell count is written. The reader works it out from width and height, so cells must
        // hold exactly their product: a 20 by 15 map needs 300 entries, and any other number would
        // shift everything read after it.
        for (uint32_t cell : e.cells) Buffer_WriteU32(b, cell);
        Buffer_WriteU32(b, e.extra);
    }
    Buffer_WriteS32(b, int32_t(l.sprites.size()));
    for (const TSavedLayerSprite& e : l.sprites) {
        Buffer_WriteS32(b, e.sprite);
        Buffer_WriteF32(b, e.imageSpeed);
        Buffer_WriteS32(b, e.speedType);
        RoomRecord_F32(b, {e.imageIndex, e.xscale, e.yscale});
        Buffer_WriteU32(b, e.blend);
        RoomRecord_F32(b, {e.angle, e.x, e.y});
    }
    Buffer_WriteS32(b, int32_t(l.tiles.size()));
    for (const TSavedLayerTile& e : l.tiles) {
        RoomRecord_S32(b, {e.visible, e.background});
        RoomRecord_F32(b, {e.x, e.y});
        RoomRecord_S32(b, {e.left, e.top});
        RoomRecord_F32(b, {e.xscale, e.yscale, e.depth});
        Buffer_WriteU32(b, e.blend);
        Buffer_WriteF32(b, e.alpha);
        RoomRecord_S32(b, {e.width, e.height});
    }
}

namespace {
// Reads the four element runs, starting where SaveRecord_ReadRoom stopped after the layer's shader
// field. On false the layer may be partly filled; the caller then drops the whole room record.
bool RoomRecord_ReadLayerElements(CSaveReader& in, TSavedLayer& l)
{
    int32_t n = 0;
    in.Count(n, kRoomRecord_LayerBackgroundBytes);
    if (!in.Ok()) return false;
    l.backgrounds.resize(size_t(n));
    for (TSavedLayerBackground& e : l.backgrounds) {
        for (int32_t* v : {&e.visible, &e.foreground, &e.sprite, &e.tileH, &e.tileV}) in.S32(*v);
        in.F32(e.xscale);
        in.F32(e.yscale);
        in.S32(e.stretch);
        in.S32(e.blend);
        for (float* v : {&e.alpha, &e.imageIndex, &e.imageSpeed}) in.F32(*v);
        in.S32(e.speedType);
    }
    // Once a background field has failed, this count is not read either, so the one check below
    // answers for the loop above as well as for the count.
    in.Count(n, kRoomRecord_TilemapBytes);
    if (!in.Ok()) return false;
    l.tilemaps.resize(size_t(n));
    for (TSavedLayerTilemap& e : l.tilemaps) {
        in.S32(e.tileset);
        in.Text(e.name);
        in.F32(e.x);
        in.F32(e.y);
        in.S32(e.width);
        in.S32(e.height);
        in.F32(e.animationTimer);
        // The sizes are checked at once, not at the end of the group, because they are about to
        // decide how many cells to read. A negative size would turn into a huge number in the
        // unsigned product.
        if (!in.Ok() || e.width < 0 || e.height < 0) return false;
        // The product is taken in 64 bits: 65536 by 65536 is 4294967296, which would wrap to 0 in
        // 32 bits and pass the check below.
        const uint64_t cells = uint64_t(e.width) * uint64_t(e.height);
        // With 400 bytes left at most 100 cells fit, so a 20 by 15 map is refused before the
        // resize.
        if (cells > in.Buffer()->Remaining() / kRoomRecord_CellBytes) return false;
        e.cells.resize(size_t(cells));
        for (uint32_t& cell : e.cells) in.U32(cell);
        in.U32(e.extra);
    }
    in.Count(n, kRoomRecord_SpriteBytes);
    if (!in.Ok()) return false;
    l.sprites.resize(size_t(n));
    for (TSavedLayerSprite& e : l.sprites) {
        in.S32(e.sprite);
        in.F32(e.imageSpeed);
        in.S32(e.speedType);
        for (float* v : {&e.imageIndex, &e.xscale, &e.yscale}) in.F32(*v);
        in.U32(e.blend);
        for (float* v : {&e.angle, &e.x, &e.y}) in.F32(*v);
    }
    in.Count(n, kRoomRecord_LayerTileBytes);
    if (!in.Ok()) return false;
    l.tiles.resize(size_t(n));
    for (TSavedLayerTile& e : l.tiles) {
        in.S32(e.visible);
        in.S32(e.background);
        in.F32(e.x);
        in.F32(e.y);
        in.S32(e.left);
        in.S32(e.top);
        for (float* v : {&e.xscale, &e.yscale, &e.depth}) in.F32(*v);
        in.U32(e.blend);
        in.F32(e.alpha);
        in.S32(e.width);
        in.S32(e.height);
    }
    // No count follows the tiles, so this is the check that catches a tile run cut short.
    return in.Ok();
}

// Reads one counted list and is called once for the active and once for the inactive instances. It
// makes its own CSaveReader, which starts with a clear failure state, so the caller must have
// checked its own reader first. Both work on the same buffer, and reading carries on from the
// current position.
bool RoomRecord_ReadInstances(IBuffer* b, bool withVariables, std::vector<TSavedInstance>& out,
                              std::string& why)
{
    CSaveReader in(b);
    int32_t n = 0;
    in.Count(n, kRoomRecord_InstanceBytes);
    if (!in.Ok()) {
        why = "instance count does not fit the save";
        return false;
    }
    out.resize(size_t(n));
    for (TSavedInstance& record : out) {
        if (!SaveRecord_ReadInstance(b, withVariables, record, why)) return false;
        // New instances take ids above every loaded one: the last id leaves none for them.
        if (record.id == INT32_MAX) {
            why = "instance id " + std::to_string(record.id) + " leaves no ids for new instances";
            return false;
        }
    }
    return true;
}
}  // namespace

// Flags are stored as whole 32-bit values, 1 or 0, and are read back with S32. Any change to the
// order or type of a field here needs the same change in SaveRecord_ReadRoom.
void SaveRecord_WriteRoom(IBuffer* b, const TSavedRoom& r)
{
    b->WriteString(r.caption.c_str());
    RoomRecord_S32(b, {r.width, r.height, r.speed, r.persistent ? 1 : 0});
    Buffer_WriteU32(b, r.colour);
    Buffer_WriteS32(b, r.showColour ? 1 : 0);
    b->WriteString(r.creationCodeName.c_str());
    // Backgrounds, like the views below, are written without a count. The array sizes are
    // therefore part of the stream layout, and changing kSavedRoomBackgrounds or kSavedRoomViews
    // would make existing saves misread.
    for (const TSavedBackground& g : r.backgrounds) {
        RoomRecord_S32(b, {g.visible, g.foreground, g.index});
        RoomRecord_F32(b, {g.x, g.y});
        RoomRecord_S32(b, {g.tileH, g.tileV});
        RoomRecord_F32(b, {g.hspeed, g.vspeed, g.xscale, g.yscale});
        Buffer_WriteS32(b, g.blend);
        Buffer_WriteF32(b, g.alpha);
    }
    Buffer_WriteS32(b, r.viewsEnabled ? 1 : 0);
    for (const TSavedView& v : r.views) {
        RoomRecord_S32(b,
                       {v.visible, v.viewX, v.viewY, v.viewW, v.viewH, v.portX, v.portY, v.portW, v.portH});
        Buffer_WriteF32(b, v.angle);
        RoomRecord_S32(b, {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surface, v.camera});
    }
    Buffer_WriteS32(b, int32_t(r.tiles.size()));
    for (const TSavedTile& t : r.tiles) {
        RoomRecord_F32(b, {t.x, t.y});
        RoomRecord_S32(b, {t.background, t.left, t.top, t.width, t.height});
        Buffer_WriteF32(b, t.depth);
        Buffer_WriteS32(b, t.id);
        RoomRecord_F32(b, {t.xscale, t.yscale});
        Buffer_WriteS32(b, t.blend);
        Buffer_WriteF32(b, t.alpha);
        Buffer_WriteS32(b, t.visible ? 1 : 0);
    }
    Buffer_WriteS32(b, int32_t(r.layers.size()));
    for (const TSavedLayer& l : r.layers) SaveRecord_WriteLayer(b, l);
    Buffer_WriteS32(b, int32_t(r.active.size()));
    for (const TSavedInstance& i : r.active) SaveRecord_WriteInstance(b, i);
    Buffer_WriteS32(b, int32_t(r.inactive.size()));
    for (const TSavedInstance& i : r.inactive) SaveRecord_WriteInstance(b, i);
}

// Parses into a local record and moves it to out at the very end, so a failure leaves out as it
// was and puts the reason in why. The buffer is not rewound on failure.
bool SaveRecord_ReadRoom(IBuffer* b, bool withVariables, TSavedRoom& out, std::string& why)
{
    TSavedRoom r;
    CSaveReader in(b);
    in.Text(r.caption);
    for (int32_t* v : {&r.width, &r.height, &r.speed, &r.persistent}) in.S32(*v);
    in.U32(r.colour);
    in.S32(r.showColour);
    in.Text(r.creationCodeName);
    for (TSavedBackground& g : r.backgrounds) {
        for (int32_t* v : {&g.visible, &g.foreground, &g.index}) in.S32(*v);
        in.F32(g.x);
        in.F32(g.y);
        in.S32(g.tileH);
        in.S32(g.tileV);
        for (float* v : {&g.hspeed, &g.vspeed, &g.xscale, &g.yscale}) in.F32(*v);
        in.S32(g.blend);
        in.F32(g.alpha);
    }
    in.S32(r.viewsEnabled);
    for (TSavedView& v : r.views) {
        for (int32_t* n :
             {&v.visible, &v.viewX, &v.viewY, &v.viewW, &v.viewH, &v.portX, &v.portY, &v.portW, &v.portH})
            in.S32(*n);
        in.F32(v.angle);
        for (int32_t* n : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surface, &v.camera})
            in.S32(*n);
    }
    // One check covers every field since the caption: after a failed read the later ones do
    // nothing and their fields keep their defaults.
    if (!in.Ok()) {
        why = "room settings cut short";
        return false;
    }
    int32_t n = 0;
    in.Count(n, kRoomRecord_TileBytes);
    if (!in.Ok()) {
        why = "tile count does not fit the save";
        return false;
    }
    // Count has already refused a negative n, which this cast would turn into an enormous size.
    r.tiles.resize(size_t(n));
    for (TSavedTile& t : r.tiles) {
        in.F32(t.x);
        in.F32(t.y);
        for (int32_t* v : {&t.background, &t.left, &t.top, &t.width, &t.height}) in.S32(*v);
        in.F32(t.depth);
        in.S32(t.id);
        in.F32(t.xscale);
        in.F32(t.yscale);
        in.S32(t.blend);
        in.F32(t.alpha);
        in.S32(t.visible);
    }
    in.Count(n, kRoomRecord_LayerBytes);
    if (!in.Ok()) {
        why = "tiles cut short, or the layer count does not fit the save";
        return false;
    }
    r.layers.resize(size_t(n));
    std::unordered_set<int32_t> layerIds;
    for (TSavedLayer& l : r.layers) {
        in.S32(l.id);
        in.Text(l.name);
        in.S32(l.depth);
        for (float* v : {&l.xoffset, &l.yoffset, &l.hspeed, &l.vspeed}) in.F32(*v);
        for (int32_t* v : {&l.visible, &l.dynamic, &l.beginScript, &l.endScript, &l.shader}) in.S32(*v);
        // The layer must have parsed before its id is compared below: an id that could not be read
        // would still be the default 0 and might be reported as a duplicate.
        if (!in.Ok() || !RoomRecord_ReadLayerElements(in, l)) {
            why = "damaged layer";
            return false;
        }
        // Layers are found by id: two with one id would leave one of them unreachable.
        if (!layerIds.insert(l.id).second) {
            why = "layer id " + std::to_string(l.id) + " is saved twice";
            return false;
        }
    }
    // The active list comes first in the stream. If it fails, the inactive list is not attempted,
    // and why keeps the first reason.
    if (!RoomRecord_ReadInstances(b, withVariables, r.active, why) ||
        !RoomRecord_ReadInstances(b, withVariables, r.inactive, why)) {
        return false;
    }
    out = std::move(r);
    return true;
}
