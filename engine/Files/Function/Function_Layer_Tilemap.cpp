// Tilemap elements of layers, the tile masks, and the built-ins that read and build tile words.
#include "Files/Function/Function_Layer.h"

#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Layer/Layer_Main.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace {
// The low 19 bits of a tile word hold the tile index, 0 to 524287. The mirror, flip and rotate
// bits used further down (28, 29 and 30) lie outside it, so index and flags can be changed
// independently.
constexpr uint32_t kTilemap_IndexMask = 0x7FFFFu;

std::string LayerTilemap_Text(const char* name, const char* what)
{
    return std::string(name) + "() - " + what;
}

bool LayerTilemap_Count(RValue& result, double preset, int argc, int want, const char* name)
{
    return FunctionLayer_Count(result, preset, argc, want,
                               LayerTilemap_Text(name, "wrong number of arguments").c_str());
}

// Writes a true boolean rather than a real. The old content is released before the fields are
// overwritten, and the whole 64-bit value is written, not just one byte. The cell setters call it
// with false at the start and again with true once the cell is stored.
void LayerTilemap_SetBool(RValue& result, bool value)
{
    RValue_Free(&result);
    result.m_i64 = value ? 1 : 0;
    result.m_flags = 0;
    result.m_kind = VALUE_BOOL;
}

// The tilemap of a built-in, with its layer; a missing one prints the not-found line when
// the built-in is one of those that do.
CLayerTilemapElement* LayerTilemap_Find(const RValue* args, const char* name, bool report,
                                        CLayer** layer = nullptr)
{
    // The lookup also checks the kind, so an id of another sort of element counts as missing. The
    // layer output may be left null by callers that have no use for it.
    auto* e = FunctionLayer_ElementOf<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0, layer);
    if (!e && report) g_debugConsole->Output("%s() - couldn't find specified tilemap\n", name);
    return e;
}

// True when the grid has at least one cell and the vector covers all of it: 10 by 5 needs 50
// entries or more. The signs are tested first because a negative side cast to size_t would become
// huge. A 0 by 0 map fails too, so callers meet it in the same branch as a damaged one.
bool LayerTilemap_HasCells(const CLayerTilemapElement& e)
{
    return e.width > 0 && e.height > 0 && e.cells.size() >= size_t(e.width) * size_t(e.height);
}

// The tilemap after its cell and tileset checks, for the members that convert pixels.
CLayerTilemapElement* LayerTilemap_ForPixels(const RValue* args, const char* name,
                                             const CBackground** tileset, CLayer** layer, bool newline)
{
    // A non-null return promises that the tileset is set and the grid is not empty. The pixel
    // conversion and the clamped cell access below both depend on that.
    CLayerTilemapElement* e = LayerTilemap_Find(args, name, true, layer);
    if (!e) return nullptr;
    // The setter asks for a newline at the end of its errors and the readers don't; the texts are
    // otherwise built alike.
    const std::string tail = newline ? "\n" : "";
    if (!LayerTilemap_HasCells(*e)) {
        Error_Show((LayerTilemap_Text(name, "tilemap element corrupted") + tail).c_str(), false);
        return nullptr;
    }
    *tileset = Background_Data(e->tilesetIndex);
    if (!*tileset) {
        Error_Show((LayerTilemap_Text(name, "could not find tileset for this map") + tail).c_str(), false);
        return nullptr;
    }
    return e;
}

// The cell under a room pixel, in single precision with the reciprocal of the tile size, as
// the drawing places tiles. False for a pixel outside the map.
bool LayerTilemap_PixelToCell(const CLayerTilemapElement& e, const CLayer& layer, const CBackground& ts,
                              float x, float y, int32_t& column, int32_t& row)
{
    // The map's origin in the room is its own offset plus that of its layer, so moving either one
    // shifts which cell a pixel hits.
    const float ox = e.x + layer.x, oy = e.y + layer.y;
    const int32_t tw = ts.m_tileWidth, th = ts.m_tileHeight;
    // The products are formed in 64 bits, since cells times tile size can exceed 32 bits, and only
    // then rounded to float.
    const float mw = float(int64_t(e.width) * tw), mh = float(int64_t(e.height) * th);
    const float px = x - ox, py = y - oy;
    // The tests are written as !(px >= 0) so that NaN is rejected as well. The far edge is
    // excluded: with 4 columns of 16 pixels, 63.5 is inside and 64 is not. A tile size of 0 makes
    // the map 0 wide, so such a map returns here, before the division below.
    if (!(px >= 0) || px >= mw || !(py >= 0) || py >= mh) return false;
    // With 16-pixel tiles, px 40 gives 2.5 and so column 2. Multiplying by a rounded reciprocal
    // can land slightly off an exact division, so close to an edge the result may differ from px /
    // tw.
    const float cx = float(std::floor(double((1.0f / float(tw)) * px)));
    const float cy = float(std::floor(double((1.0f / float(th)) * py)));
    column = int32_t(cx);
    row = int32_t(cy);
    return true;
}

// Row-major access: in a map 10 wide, row 2 and column 3 is entry 23. The clamp catches a cell
// that rounding has pushed past the last one. It needs both sides to be at least 1, which
// LayerTilemap_HasCells has established for the callers. The coordinates are copies, so the
// caller's values don't change, and the reference lasts only until the cells are resized.
uint32_t& LayerTilemap_ClampedCell(CLayerTilemapElement& e, int32_t column, int32_t row)
{
    column = std::clamp(column, 0, e.width - 1);
    row = std::clamp(row, 0, e.height - 1);
    return e.cells[size_t(row) * size_t(e.width) + size_t(column)];
}

// Compares the index as it looks after the map's mask, the global mask and the index field are
// applied. With 64 tiles, 63 fits and 64 does not, unless a mask removes bit 6 and turns 64 into
// 0. The comparison is signed and 64 bits wide, so a negative tile count refuses every index. Only
// the test is masked; callers store the word unchanged.
bool LayerTilemap_IndexFits(const CLayerTilemapElement& e, const CBackground& ts, uint32_t data)
{
    const uint32_t index = data & e.mask & Layer_System().globalTileMask & kTilemap_IndexMask;
    return int64_t(index) < int64_t(ts.m_tileCount);
}

void F_layer_tilemap_get_id(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerTilemap_Count(result, -1, argc, 1, "layer_tilemap_get_id")) return;
    // The argument is a layer, not an element: this member goes from a layer to the tilemap that
    // shares its name.
    CLayer* layer = FunctionLayer_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        FunctionLayer_Console("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // A nameless layer can't be matched by name, so it returns without a message and the result is
    // left alone.
    if (layer->name.empty()) return;
    // The first element of the layer's own name decides: another kind ends the search.
    const CLayerElement* e = Layer_FindElementByName(layer, layer->name.c_str());
    if (e && e->kind == kLayerElementTilemap) RValue_SetReal(&result, e->id);
}

void F_layer_tilemap_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The preset is 0 here rather than -1, so the failure paths, a missing layer among them, leave
    // a plain "no".
    if (!LayerTilemap_Count(result, 0, argc, 2, "layer_tilemap_exists")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer) {
        FunctionLayer_Console("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    CLayer* holder = nullptr;
    // The element must be a tilemap and must sit on the layer asked about; a tilemap elsewhere in
    // the room gives 0.
    if (FunctionLayer_Element(room, args, 1, kLayerElementTilemap, &holder) && holder == layer)
        RValue_SetReal(&result, 1);
}

void F_layer_tilemap_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerTilemap_Count(result, -1, argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer) {
        FunctionLayer_Console("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // A negative side counts as 0, so the grid always holds width x height cells.
    const int32_t width = std::max(Arg_GetInt32(args, 4), 0), height = std::max(Arg_GetInt32(args, 5), 0);
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and slip under the limit.
    // The test comes before the element is created, so a refusal leaves nothing to release.
    if (int64_t(width) * height > kTilemapMaxCells) {
        Error_Show("layer_tilemap_create() - tilemap too large", false);
        return;
    }
    auto* e = Layer_NewElement<CLayerTilemapElement>();
    e->x = Arg_GetFloat(args, 1);
    e->y = Arg_GetFloat(args, 2);
    e->tilesetIndex = Arg_GetInt32(args, 3);
    e->width = width;
    e->height = height;
    // All cells start as word 0: index 0 with no flags, which tile_get_empty reports as empty.
    e->cells.assign(size_t(width) * size_t(height), 0u);
    // The element is complete at this point, grid included, before the layer receives it. The id
    // returned is what the tilemap_ members take as args[0].
    RValue_SetReal(&result, Layer_AddElement(room, layer, e, FunctionLayer_IsRunning(room)));
}

void F_layer_tilemap_destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerTilemap_Count(result, -1, argc, 1, "layer_tilemap_destroy")) return;
    // As with tiles, removal is by id and the result is not written after the count check.
    Layer_RemoveElementByID(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), true, false);
}

// Count check followed by lookup, for members that need only the element. Missing maps are passed
// over silently unless report is set, which tilemap_get, the mask members and tilemap_get_frame
// do.
CLayerTilemapElement* LayerTilemap_Arg(RValue& result, int argc, RValue* args, int want, const char* name,
                                       bool report = false)
{
    if (!LayerTilemap_Count(result, -1, argc, want, name)) return nullptr;
    return LayerTilemap_Find(args, name, report);
}

// The index is stored without looking the tileset up, and existing cells are not tested against
// the new one. Members that need tileset data look it up by index on each call.
void F_tilemap_tileset(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 2, "tilemap_tileset"))
        e->tilesetIndex = Arg_GetInt32(args, 1);
}
void F_tilemap_x(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // This is the map's offset from its layer, not a room position; the pixel conversion adds the
    // layer's own x to it.
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 2, "tilemap_x"))
        e->x = Arg_GetFloat(args, 1);
}
void F_tilemap_y(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 2, "tilemap_y"))
        e->y = Arg_GetFloat(args, 1);
}

void F_tilemap_set(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set first so that every refusal below answers false. The count is then tested by hand,
    // because LayerTilemap_Count takes a number as its preset and this member answers with a
    // boolean.
    LayerTilemap_SetBool(result, false);
    if (argc != 4) {
        Error_Show("tilemap_set() - wrong number of arguments\n", false);
        return;
    }
    CLayerTilemapElement* e = LayerTilemap_Find(args, "tilemap_set", true);
    if (!e) return;
    // An empty grid only prints a console line here, whereas tilemap_get and tilemap_clear show an
    // error for the same state.
    if (!LayerTilemap_HasCells(*e)) {
        FunctionLayer_Console("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    // The word comes before the cell in the argument list, so column and row are arguments 2 and
    // 3, not 1 and 2 as in tilemap_get.
    const int32_t cx = Arg_GetInt32(args, 2), cy = Arg_GetInt32(args, 3);
    // A cell outside the map answers false without a message.
    if (cx < 0 || cx >= e->width || cy < 0 || cy >= e->height) return;
    const uint32_t data = uint32_t(Arg_GetInt32(args, 1));
    // Without a tileset under the index the word is stored unchecked.
    if (const CBackground* ts = Background_Data(e->tilesetIndex);
        ts && !LayerTilemap_IndexFits(*e, *ts, data)) {
        FunctionLayer_Console("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    // The grid check and the range check above keep this index inside the vector. The full word is
    // stored, including bits the masks would hide, so changing a mask later can bring them back.
    e->cells[size_t(cy) * size_t(e->width) + size_t(cx)] = data;
    LayerTilemap_SetBool(result, true);
}

void F_tilemap_set_at_pixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_SetBool(result, false);
    if (argc != 4) {
        Error_Show("tilemap_set_at_pixel() - wrong number of arguments", false);
        return;
    }
    const CBackground* ts = nullptr;
    CLayer* layer = nullptr;
    CLayerTilemapElement* e = LayerTilemap_ForPixels(args, "tilemap_set_at_pixel", &ts, &layer, true);
    int32_t column = 0, row = 0;
    // The order of the two tests matters: layer and ts are dereferenced only after e is known to
    // be non-null. A pixel outside the map returns false silently.
    if (!e ||
        !LayerTilemap_PixelToCell(*e, *layer, *ts, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), column, row))
        return;
    const uint32_t data = uint32_t(Arg_GetInt32(args, 1));
    // The tileset is known to exist here, because the lookup fails without one. The index is
    // therefore checked on every write, unlike in tilemap_set.
    if (!LayerTilemap_IndexFits(*e, *ts, data)) {
        FunctionLayer_Console("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    LayerTilemap_ClampedCell(*e, column, row) = data;
    LayerTilemap_SetBool(result, true);
}

void F_tilemap_get_tileset(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_tileset"))
        RValue_SetReal(&r, e->tilesetIndex);
}

// Shared by the width and height queries. The size belongs to the tileset, not the map, so a map
// whose index has no tileset shows an error and returns no size.
void LayerTilemap_TileSize(RValue& r, int argc, RValue* args, const char* name, bool width)
{
    CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, name);
    if (!e) return;
    const CBackground* ts = Background_Data(e->tilesetIndex);
    if (!ts) {
        Error_Show(LayerTilemap_Text(name, "could not find tileset for this map").c_str(), false);
        return;
    }
    RValue_SetReal(&r, width ? ts->m_tileWidth : ts->m_tileHeight);
}

void F_tilemap_get_tile_width(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_TileSize(r, argc, args, "tilemap_get_tile_width", true);
}
void F_tilemap_get_tile_height(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_TileSize(r, argc, args, "tilemap_get_tile_height", false);
}
void F_tilemap_get_width(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // Counted in cells. The width in pixels is this times tilemap_get_tile_width.
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_width"))
        RValue_SetReal(&r, e->width);
}
void F_tilemap_get_height(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_height"))
        RValue_SetReal(&r, e->height);
}
// Changes one side and passes the current height along unchanged; tilemap_set_height does the
// reverse. The argument is handed to Tilemap_Resize as given, with no clamp here.
void F_tilemap_set_width(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 2, "tilemap_set_width"))
        Tilemap_Resize(*e, Arg_GetInt32(args, 1), e->height);
}
void F_tilemap_set_height(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 2, "tilemap_set_height"))
        Tilemap_Resize(*e, e->width, Arg_GetInt32(args, 1));
}
void F_tilemap_get_x(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_x"))
        RValue_SetReal(&r, e->x);
}
void F_tilemap_get_y(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_y"))
        RValue_SetReal(&r, e->y);
}

void F_tilemap_get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* e = LayerTilemap_Arg(result, argc, args, 3, "tilemap_get", true);
    if (!e) return;
    if (!LayerTilemap_HasCells(*e)) {
        Error_Show("tilemap_get() - tilemap element corrupted", false);
        return;
    }
    const int32_t cx = Arg_GetInt32(args, 1), cy = Arg_GetInt32(args, 2);
    // A cell outside the map leaves the result as it was, without a message.
    if (cx < 0 || cx >= e->width || cy < 0 || cy >= e->height) return;
    // The word is read as unsigned, so one with bit 31 set comes back as 2147483648 or more. The
    // tile_set_ members return the same bits as a negative number.
    RValue_SetReal(&result, e->cells[size_t(cy) * size_t(e->width) + size_t(cx)]);
}

// tilemap_get_at_pixel and the two cell members: 0 the word, 1 the column, 2 the row.
void LayerTilemap_AtPixel(RValue& result, int argc, RValue* args, const char* name, int what)
{
    if (!LayerTilemap_Count(result, -1, argc, 3, name)) return;
    const CBackground* ts = nullptr;
    CLayer* layer = nullptr;
    CLayerTilemapElement* e = LayerTilemap_ForPixels(args, name, &ts, &layer, false);
    int32_t column = 0, row = 0;
    // As in the setter, the null test must come first. A pixel outside the map leaves the preset
    // in place for all three members.
    if (!e ||
        !LayerTilemap_PixelToCell(*e, *layer, *ts, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), column, row))
        return;
    // Only the word goes through the clamp, because only it indexes the vector. Column and row are
    // returned as the conversion gave them.
    if (what == 0)
        RValue_SetReal(&result, LayerTilemap_ClampedCell(*e, column, row));
    else
        RValue_SetReal(&result, what == 1 ? column : row);
}

void F_tilemap_get_at_pixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_AtPixel(r, argc, args, "tilemap_get_at_pixel", 0);
}
void F_tilemap_get_cell_x_at_pixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_AtPixel(r, argc, args, "tilemap_get_cell_x_at_pixel", 1);
}
void F_tilemap_get_cell_y_at_pixel(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_AtPixel(r, argc, args, "tilemap_get_cell_y_at_pixel", 2);
}

void F_tilemap_clear(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* e = LayerTilemap_Arg(result, argc, args, 2, "tilemap_clear");
    if (!e) return;
    // A map with a side of 0 ends here too and gets the same error.
    if (!LayerTilemap_HasCells(*e)) {
        Error_Show("tilemap_clear() - tilemap element corrupted", false);
        return;
    }
    // The word goes into every cell as given, flags included, with no check against the tile
    // count. Clearing with 0 empties the map.
    std::fill(e->cells.begin(), e->cells.end(), uint32_t(Arg_GetInt32(args, 1)));
}

void F_tilemap_set_global_mask(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // One mask shared by all tilemaps. It is applied when an index is tested, not to the stored
    // words, so putting the old mask back restores the earlier outcome.
    if (LayerTilemap_Count(r, -1, argc, 1, "tilemap_set_global_mask"))
        Layer_System().globalTileMask = Arg_GetUInt32(args, 0);
}

void F_tilemap_get_global_mask(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // The argument count is ignored, as nothing is read from args.
    RValue_SetReal(&r, Layer_System().globalTileMask);
}

void F_tilemap_set_mask(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // This mask belongs to one map and is combined with the global one by AND, so a bit counts
    // only if both keep it.
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 2, "tilemap_set_mask", true))
        e->mask = Arg_GetUInt32(args, 1);
}
void F_tilemap_get_mask(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_mask", true))
        RValue_SetReal(&r, e->mask);
}
void F_tilemap_get_frame(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // The frame counter itself, fraction included; drawing uses its whole part.
    if (CLayerTilemapElement* e = LayerTilemap_Arg(r, argc, args, 1, "tilemap_get_frame", true))
        RValue_SetReal(&r, e->animationFrame);
}

// ---- tile words: signed 32-bit in and out; a flag is set above 0.5 ----

int32_t LayerTilemap_Word(RValue& result, int argc, RValue* args, int want, const char* name, bool& ok)
{
    // A failed count returns 0, which is also a valid tile word, so callers must look at ok to
    // tell the two apart.
    ok = LayerTilemap_Count(result, -1, argc, want, name);
    return ok ? Arg_GetInt32(args, 0) : 0;
}

void LayerTilemap_SetBit(RValue& r, int argc, RValue* args, const char* name, uint32_t bit)
{
    bool ok = false;
    const uint32_t data = uint32_t(LayerTilemap_Word(r, argc, args, 2, name, ok));
    if (!ok) return;
    // The comparison is strict, so exactly 0.5 clears the bit, and NaN clears it too. With the
    // mirror bit, word 5 and value 1 give 268435461; value 0 turns that back into 5.
    const uint32_t out = Arg_GetFloat(args, 1) > 0.5f ? (data | bit) : (data & ~bit);
    RValue_SetReal(&r, int32_t(out));
}

void LayerTilemap_GetBit(RValue& r, int argc, RValue* args, const char* name, uint32_t bit)
{
    bool ok = false;
    const uint32_t data = uint32_t(LayerTilemap_Word(r, argc, args, 1, name, ok));
    // The answer is 1 or 0, not the value of the bit, and a failed count leaves the result alone.
    if (ok) RValue_SetReal(&r, (data & bit) ? 1 : 0);
}

void F_tile_set_empty(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    bool ok = false;
    const uint32_t data = uint32_t(LayerTilemap_Word(r, argc, args, 1, "tile_set_empty", ok));
    // Only the index is cleared: 268435461, a mirrored tile 5, becomes 268435456. The flags
    // survive, so the outcome isn't necessarily 0.
    if (ok) RValue_SetReal(&r, int32_t(data & ~kTilemap_IndexMask));
}
void F_tile_set_index(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    bool ok = false;
    // The old index is cleared before the new one is merged in; a bare OR would mix the two. Word
    // 268435461 with index 7 gives 268435463, still mirrored.
    const uint32_t data = uint32_t(LayerTilemap_Word(r, argc, args, 2, "tile_set_index", ok));
    // Kept on purpose: the index is not masked, so bits above the index field reach the word.
    if (ok) RValue_SetReal(&r, int32_t((data & ~kTilemap_IndexMask) | uint32_t(Arg_GetInt32(args, 1))));
}
void F_tile_set_flip(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // Bit 29 alone is 536870912. tile_get_flip tests the same bit, so both must change together;
    // the mirror and rotate pairs are tied in the same way.
    LayerTilemap_SetBit(r, argc, args, "tile_set_flip", 1u << 29);
}
void F_tile_set_mirror(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_SetBit(r, argc, args, "tile_set_mirror", 1u << 28);
}
void F_tile_set_rotate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_SetBit(r, argc, args, "tile_set_rotate", 1u << 30);
}
// The readers name themselves with a "tilemap_" prefix in their count errors; kept on purpose.
void F_tile_get_empty(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    bool ok = false;
    const uint32_t data = uint32_t(LayerTilemap_Word(r, argc, args, 1, "tilemap_tile_get_empty", ok));
    // Empty means index 0, whatever the flags say: a word holding only the mirror bit still counts
    // as empty.
    if (ok) RValue_SetReal(&r, (data & kTilemap_IndexMask) == 0 ? 1 : 0);
}
void F_tile_get_index(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    bool ok = false;
    const uint32_t data = uint32_t(LayerTilemap_Word(r, argc, args, 1, "tilemap_tile_get_index", ok));
    // The flags are stripped and the value is unsigned, so the answer is 0 to 524287 and never
    // negative.
    if (ok) RValue_SetReal(&r, data & kTilemap_IndexMask);
}
void F_tile_get_flip(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_GetBit(r, argc, args, "tilemap_tile_get_flip", 1u << 29);
}
void F_tile_get_mirror(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_GetBit(r, argc, args, "tilemap_tile_get_mirror", 1u << 28);
}
void F_tile_get_rotate(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerTilemap_GetBit(r, argc, args, "tilemap_tile_get_rotate", 1u << 30);
}

// Stands in for the resource family's background_get_name while that family has not
// registered it: the name, or the empty string for a missing background.
void F_tileset_get_name_fallback(RValue& r, CInstance*, CInstance*, int, RValue* args)
{
    // A missing background and a null name end the same way, as an empty string, so the result is
    // a string in both cases.
    const char* name =
        Background_Exists(Arg_GetInt32(args, 0)) ? Background_Name(Arg_GetInt32(args, 0)) : nullptr;
    RValue_Free(&r);
    RValue_CreateString(&r, name ? name : "");
}

// The rows are split over two arrays, each exported as its own table, so that other names can be
// registered in between. Moving a row from one to the other changes when its name is registered.
const TBuiltinReg kLayerTilemapRows[] = {
    {"layer_tilemap_get_id", F_layer_tilemap_get_id, 1},
    {"layer_tilemap_exists", F_layer_tilemap_exists, 2},
    {"layer_tilemap_create", F_layer_tilemap_create, 6},
    {"layer_tilemap_destroy", F_layer_tilemap_destroy, 1},
    {"tilemap_tileset", F_tilemap_tileset, 2},
    {"tilemap_x", F_tilemap_x, 2},
    {"tilemap_y", F_tilemap_y, 2},
    {"tilemap_set", F_tilemap_set, 4},
    {"tilemap_set_at_pixel", F_tilemap_set_at_pixel, 4},
};

// The counts match those the functions check themselves. tilemap_get_global_mask has 0 and does no
// check of its own.
const TBuiltinReg kLayerTilemapRowsAfterTilesets[] = {
    {"tilemap_get_tileset", F_tilemap_get_tileset, 1},
    {"tilemap_get_tile_width", F_tilemap_get_tile_width, 1},
    {"tilemap_get_tile_height", F_tilemap_get_tile_height, 1},
    {"tilemap_get_width", F_tilemap_get_width, 1},
    {"tilemap_get_height", F_tilemap_get_height, 1},
    {"tilemap_set_width", F_tilemap_set_width, 2},
    {"tilemap_set_height", F_tilemap_set_height, 2},
    {"tilemap_get_x", F_tilemap_get_x, 1},
    {"tilemap_get_y", F_tilemap_get_y, 1},
    {"tilemap_get", F_tilemap_get, 3},
    {"tilemap_get_at_pixel", F_tilemap_get_at_pixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_tilemap_get_cell_x_at_pixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_tilemap_get_cell_y_at_pixel, 3},
    {"tilemap_clear", F_tilemap_clear, 2},
    {"tilemap_set_global_mask", F_tilemap_set_global_mask, 1},
    {"tilemap_get_global_mask", F_tilemap_get_global_mask, 0},
    {"tilemap_set_mask", F_tilemap_set_mask, 2},
    {"tilemap_get_mask", F_tilemap_get_mask, 1},
    {"tilemap_get_frame", F_tilemap_get_frame, 1},
    {"tile_set_empty", F_tile_set_empty, 1},
    {"tile_set_index", F_tile_set_index, 2},
    {"tile_set_flip", F_tile_set_flip, 2},
    {"tile_set_mirror", F_tile_set_mirror, 2},
    {"tile_set_rotate", F_tile_set_rotate, 2},
    {"tile_get_empty", F_tile_get_empty, 1},
    {"tile_get_index", F_tile_get_index, 1},
    {"tile_get_flip", F_tile_get_flip, 1},
    {"tile_get_mirror", F_tile_get_mirror, 1},
    {"tile_get_rotate", F_tile_get_rotate, 1},
};
}  // namespace

// Both lengths come from the arrays, so new rows are picked up without further edits.
const TLayerTable kLayerTilemapBuiltins = {kLayerTilemapRows, std::size(kLayerTilemapRows)};
const TLayerTable kLayerTilemapBuiltinsAfterTilesets = {kLayerTilemapRowsAfterTilesets,
                                                        std::size(kLayerTilemapRowsAfterTilesets)};

void LayerTilemap_RegisterTilesetNames()
{
    // The tileset queries are the background queries' own functions, registered before this family.
    const auto borrow = [](const char* name, const char* from, TBuiltinFn fallback) {
        // These start out empty on purpose: if the name isn't found, GetEntry is skipped, fn stays
        // null and the fallback is registered instead.
        int32_t id = -1;
        TBuiltinFn fn = nullptr;
        BuiltinFunctionEntry* entry = nullptr;
        int count = 0;
        if (Code_Function_Find(from, &id)) Code_Function_GetEntry(id, &entry, &fn, &count);
        // The new name points at the same function as the old one but is registered with a count
        // of 1, whatever count the borrowed entry reported. The choice is made once, so a
        // background function registered after this point is not picked up.
        Code_Function_Register(name, fn ? fn : fallback, 1, 0);
    };
    // Each tileset name has its own fallback, used only when its background counterpart isn't
    // registered yet.
    borrow("tileset_get_texture", "background_get_texture", FunctionGraphics_MinusOne);
    borrow("tileset_get_uvs", "background_get_uvs", FunctionGraphics_Zero);
    borrow("tileset_get_name", "background_get_name", F_tileset_get_name_fallback);
}
