// The legacy tile members of the graphics family: the running room's flat tile array.
#include "Files/Function/Function_Graphics.h"

#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Room/Room_Class.h"

#include <iterator>
#include <vector>

namespace {
// The running room's tile of the id in the first argument; a missing one is reported.
TRoomTile* GraphicsTile_Find(const RValue* args)
{
    // No running room and an unknown id both end as index -1, so callers have a single failure to
    // handle: a null pointer.
    CRoom* room = Room_Current();
    const int32_t index = room ? room->FindTile(Arg_GetInt32(args, 0)) : -1;
    if (index < 0) {
        Error_ReportFatal("Tile does not exist.", false);
        return nullptr;
    }
    // The pointer leads into the room's own array, so a write through it changes the live tile.
    // Use it at once and don't keep it across a call that adds or deletes tiles, since the array
    // may move or close up.
    return &room->m_tiles[size_t(index)];
}

// The field is a template argument, so each instantiation has the plain built-in signature and can
// stand in the table below. The value goes out as a double whatever the field's type: a bool gives
// 0 or 1.
template <typename T, T TRoomTile::*Field>
void GraphicsTile_Get(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first, so a missing tile still answers 0 after the error has been reported.
    RValue_SetReal(&result, 0);
    if (const TRoomTile* t = GraphicsTile_Find(args)) RValue_SetReal(&result, double(t->*Field));
}

// The setters share one pattern: argument 0 is the tile id, the new values follow it, and the
// result is left alone. With no such tile nothing changes, as GraphicsTile_Find has already
// reported it.
void F_tile_set_visible(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TRoomTile* t = GraphicsTile_Find(args)) t->visible = Arg_GetBool(args, 1);
}

void F_tile_set_background(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TRoomTile* t = GraphicsTile_Find(args)) t->background = Arg_GetInt32(args, 1);
}

void F_tile_set_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TRoomTile* t = GraphicsTile_Find(args);
    // Leaves before the other arguments are read or converted.
    if (!t) return;
    t->left = Arg_GetInt32(args, 1);
    t->top = Arg_GetInt32(args, 2);
    t->width = Arg_GetInt32(args, 3);
    t->height = Arg_GetInt32(args, 4);
}

// Position is kept as floats, so a tile may stand at 10.5, while the region above takes whole
// numbers.
void F_tile_set_position(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TRoomTile* t = GraphicsTile_Find(args);
    if (!t) return;
    t->x = Arg_GetFloat(args, 1);
    t->y = Arg_GetFloat(args, 2);
}

// The depth goes through the same float conversion here as in F_tile_get_ids_at_depth, so a script
// that passes the same number to both gets an exact match, even for a value such as 0.1.
void F_tile_set_depth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TRoomTile* t = GraphicsTile_Find(args)) t->depth = Arg_GetFloat(args, 1);
}

void F_tile_set_scale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TRoomTile* t = GraphicsTile_Find(args);
    if (!t) return;
    t->xscale = Arg_GetFloat(args, 1);
    t->yscale = Arg_GetFloat(args, 2);
}

void F_tile_set_blend(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TRoomTile* t = GraphicsTile_Find(args)) t->blend = Arg_GetInt32(args, 1);
}

// Kept as given: the alpha is not clamped.
void F_tile_set_alpha(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TRoomTile* t = GraphicsTile_Find(args)) t->alpha = Arg_GetFloat(args, 1);
}

// Without a running room the count is 0 and no error is raised.
void F_tile_get_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const CRoom* room = Room_Current();
    RValue_SetReal(&result, room ? double(room->m_tiles.size()) : 0);
}

// Turns a position in the array into a tile id, the reverse of FindTile. With three tiles, 0 to 2
// give ids, while 3 or -1 gives -1 with no error.
void F_tile_get_id(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    const CRoom* room = Room_Current();
    const int32_t index = Arg_GetInt32(args, 0);
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number.
    if (room && index >= 0 && size_t(index) < room->m_tiles.size())
        RValue_SetReal(&result, room->m_tiles[size_t(index)].id);
}

void F_tile_get_ids(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    const CRoom* room = Room_Current();
    // With nothing to list the result stays as the caller passed it: no empty array is made, and
    // the argument count is not looked at.
    if (!room || room->m_tiles.empty()) return;
    if (argc != 0) {
        Error_ReportFatal("Incorrect argument count", false);
        return;
    }
    // Ids are gathered as doubles because Function_ReturnRealArray takes a count and a pointer to
    // doubles.
    std::vector<double> ids;
    for (const TRoomTile& t : room->m_tiles) ids.push_back(t.id);
    Function_ReturnRealArray(result, int(ids.size()), ids.data());
}

// Kept on purpose: a room with tiles but none at that depth answers [0].
void F_tile_get_ids_at_depth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CRoom* room = Room_Current();
    if (!room || room->m_tiles.empty()) return;
    // Narrowed to float once, so the loop compares like with like. The match is exact, with no
    // tolerance.
    const float depth = Arg_GetFloat(args, 0);
    std::vector<double> ids;
    for (const TRoomTile& t : room->m_tiles)
        if (t.depth == depth) ids.push_back(t.id);
    if (ids.empty()) ids.push_back(0);
    Function_ReturnRealArray(result, int(ids.size()), ids.data());
}

void F_tile_add(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The answer stays -1 on every early return and when the room adds no tile.
    RValue_SetReal(&result, -1);
    CRoom* room = Room_Current();
    const int32_t background = Arg_GetInt32(args, 0);
    // Tested before the room, so a bad background is reported even when no room is running.
    if (!Background_Exists(background)) {
        Error_ReportFatal("Background does not exist.", false);
        return;
    }
    if (!room) return;
    // Only the eight values from the script are filled in. Scale, blend, alpha and visibility stay
    // as a new TRoomTile has them.
    TRoomTile t;
    t.background = background;
    t.left = Arg_GetInt32(args, 1);
    t.top = Arg_GetInt32(args, 2);
    t.width = Arg_GetInt32(args, 3);
    t.height = Arg_GetInt32(args, 4);
    t.x = Arg_GetFloat(args, 5);
    t.y = Arg_GetFloat(args, 6);
    t.depth = Arg_GetFloat(args, 7);
    const int32_t index = room->AddTileRecord(t);
    // The id is read from the stored record, not from the local copy, which was never given one
    // here.
    if (index >= 0) RValue_SetReal(&result, room->m_tiles[size_t(index)].id);
}

// Asks FindTile directly instead of GraphicsTile_Find, so testing for a missing tile gives 0 and
// reports no error.
void F_tile_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Current();
    RValue_SetReal(&result, room && room->FindTile(Arg_GetInt32(args, 0)) >= 0 ? 1 : 0);
}

void F_tile_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Current();
    // GraphicsTile_Find does the reporting, and a tile found also proves that room is not null.
    // The second lookup is needed because DeleteTileAt takes an index, not a pointer.
    if (GraphicsTile_Find(args)) room->DeleteTileAt(room->FindTile(Arg_GetInt32(args, 0)));
}

// The layer built-ins pick tiles by depth instead of id. Without a running room they do nothing
// and report nothing.
void F_tile_layer_hide(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Current()) room->HideTilesAtDepth(Arg_GetFloat(args, 0));
}

void F_tile_layer_show(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Current()) room->ShowTilesAtDepth(Arg_GetFloat(args, 0));
}

void F_tile_layer_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Current()) room->DeleteTilesAtDepth(Arg_GetFloat(args, 0));
}

void F_tile_layer_shift(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Argument 0 selects the depth; the other two are the shift amounts handed to the room.
    if (CRoom* room = Room_Current())
        room->ShiftTilesAtDepth(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_tile_layer_find(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // No room and no tile found both answer -1. A hit answers the tile's id, not its index, so the
    // value can go straight into the other tile built-ins.
    RValue_SetReal(&result, -1);
    const CRoom* room = Room_Current();
    if (!room) return;
    const int32_t index =
        room->FindTileAtPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
    if (index >= 0) RValue_SetReal(&result, room->m_tiles[size_t(index)].id);
}

void F_tile_layer_delete_at(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Current())
        room->DeleteTilesAtPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_tile_layer_depth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Current()) room->ChangeTileDepth(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// Each row holds the script's name, the handler and the argument count. The count must cover the
// highest index the handler reads: F_tile_add reads 0 to 7, so its row says 8.
const TBuiltinReg kGraphicsTileRows[] = {
    {"tile_get_x", GraphicsTile_Get<float, &TRoomTile::x>, 1},
    {"tile_get_y", GraphicsTile_Get<float, &TRoomTile::y>, 1},
    {"tile_get_left", GraphicsTile_Get<int32_t, &TRoomTile::left>, 1},
    {"tile_get_top", GraphicsTile_Get<int32_t, &TRoomTile::top>, 1},
    {"tile_get_width", GraphicsTile_Get<int32_t, &TRoomTile::width>, 1},
    {"tile_get_height", GraphicsTile_Get<int32_t, &TRoomTile::height>, 1},
    {"tile_get_depth", GraphicsTile_Get<float, &TRoomTile::depth>, 1},
    {"tile_get_visible", GraphicsTile_Get<bool, &TRoomTile::visible>, 1},
    {"tile_get_xscale", GraphicsTile_Get<float, &TRoomTile::xscale>, 1},
    {"tile_get_yscale", GraphicsTile_Get<float, &TRoomTile::yscale>, 1},
    {"tile_get_blend", GraphicsTile_Get<int32_t, &TRoomTile::blend>, 1},
    {"tile_get_alpha", GraphicsTile_Get<float, &TRoomTile::alpha>, 1},
    {"tile_get_background", GraphicsTile_Get<int32_t, &TRoomTile::background>, 1},
    {"tile_set_visible", F_tile_set_visible, 2},
    {"tile_set_background", F_tile_set_background, 2},
    {"tile_set_region", F_tile_set_region, 5},
    {"tile_set_position", F_tile_set_position, 3},
    {"tile_set_depth", F_tile_set_depth, 2},
    {"tile_set_scale", F_tile_set_scale, 3},
    {"tile_set_blend", F_tile_set_blend, 2},
    {"tile_set_alpha", F_tile_set_alpha, 2},
    {"tile_get_count", F_tile_get_count, 0},
    {"tile_get_id", F_tile_get_id, 1},
    {"tile_get_ids", F_tile_get_ids, 0},
    {"tile_get_ids_at_depth", F_tile_get_ids_at_depth, 1},
    {"tile_add", F_tile_add, 8},
    {"tile_exists", F_tile_exists, 1},
    {"tile_delete", F_tile_delete, 1},
    {"tile_layer_hide", F_tile_layer_hide, 1},
    {"tile_layer_show", F_tile_layer_show, 1},
    {"tile_layer_delete", F_tile_layer_delete, 1},
    {"tile_layer_shift", F_tile_layer_shift, 3},
    {"tile_layer_find", F_tile_layer_find, 3},
    {"tile_layer_delete_at", F_tile_layer_delete_at, 3},
    {"tile_layer_depth", F_tile_layer_depth, 2},
};
}  // namespace

// Hands the rows, which are local to this file, to the rest of the graphics family. std::size
// keeps the count right when rows are added or removed.
const TGraphicsTable kGraphicsTileBuiltins = {kGraphicsTileRows, std::size(kGraphicsTileRows)};
