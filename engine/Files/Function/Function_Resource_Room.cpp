/*
 * Script builtins that create rooms and edit their stored settings, backgrounds, views, instances
 * and tiles. They work on the CRoom found by index, and those for a single view go through a
 * helper that also checks the view number. A missing room is mostly ignored without a report, and
 * calls that return a value then give -1 or, for the viewport, zeros. The table is built at run
 * time because version-2 projects get viewport and camera calls where older ones get a single view
 * call.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Room/Room_Class.h"

#include <algorithm>
#include <vector>

namespace {
// Gives null for a missing room; callers test it before touching a field.
CRoom* ResourceRoom_Arg(const RValue* a)
{
    return Room_Data(Arg_GetInt32(a, 0));
}

// View n of the room in argument 0, or null for a missing room or a view outside 0..7.
TRoomView* ResourceRoom_View(const RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const int n = Arg_GetInt32(a, 1);
    // The tests run from left to right, so the address is formed only for a real room and a number
    // inside the array.
    return room && n >= 0 && n < kRoomViews ? &room->m_views[n] : nullptr;
}

// A tile of the room's records; the colour word carries the alpha in its top byte.
void ResourceRoom_AddTile(RValue& r, const RValue* a, float xscale, float yscale, uint32_t colour)
{
    // Both early returns below leave this -1 as the answer.
    RValue_SetReal(&r, -1);
    CRoom* room = ResourceRoom_Arg(a);
    const int background = Arg_GetInt32(a, 1);
    // The background is tested ahead of the room, so it is reported even if the room is missing
    // too. A missing room alone ends the call silently.
    if (!Background_Exists(background)) {
        Error_ReportFatal("Background does not exist.", false);
        return;
    }
    if (!room) return;
    // Arguments 2 to 8 mean the same in both tile calls. Scale and colour come as parameters
    // because only the extended call reads them from the script.
    RValue_SetReal(&r, room->AddTile(background, Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4),
                                     Arg_GetInt32(a, 5), Arg_GetInt32(a, 6), Arg_GetInt32(a, 7),
                                     Arg_GetInt32(a, 8), xscale, yscale, colour));
}
}  // namespace

// White with the alpha (clamped to 0..1, times 255, cut toward zero) in the top byte.
uint32_t Resource_TileColour(double alpha)
{
    // Clamping comes before the cast, as converting a negative or too large double to uint32_t is
    // undefined. An alpha of 0.5 gives 127.5, cut to 127 or 0x7F, so the word is 0x7FFFFFFF; the
    // shift binds tighter than the |.
    const double clamped = std::clamp(alpha, 0.0, 1.0);
    return 0x00FFFFFFu | uint32_t(clamped * 255.0) << 24;
}

void F_room_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Room_Name(Arg_GetInt32(a, 0)));
}
void F_room_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Room_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_room_add(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, Room_Add());
}
void F_room_duplicate(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Passes on the number from Room_Duplicate as it is; unlike path_duplicate, this call makes no
    // report of its own.
    RValue_SetReal(&r, Room_Duplicate(Arg_GetInt32(a, 0)));
}
void F_room_assign(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int destination = Arg_GetInt32(a, 0), source = Arg_GetInt32(a, 1);
    // A failed assignment is reported, but r is left as it was, so a script gets no result to
    // test.
    if (!Room_Assign(destination, source)) Error_ReportFatal("Error assigning a room.", false);
}
void F_room_set_width(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    // The value is read before the room is tested, so the argument is converted even if there is
    // no room to change.
    const int32_t n = Arg_GetInt32(a, 1);
    if (room) room->m_width = n;
}
void F_room_set_height(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const int32_t n = Arg_GetInt32(a, 1);
    if (room) room->m_height = n;
}
void F_room_set_persistent(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const bool flag = Arg_GetBool(a, 1);
    if (room) room->m_persistent = flag;
}
void F_room_set_caption(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const char* text = Arg_GetString(a, 1);
    // A null text is stored as an empty caption.
    if (room) room->m_caption = text ? text : "";
}
// Room creation code is compiled ahead of time; a new source text has nothing to run, so the
// call reads its arguments and changes nothing.
void F_room_set_code(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Arg_GetString(a, 1);
}
void F_room_set_background_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const uint32_t colour = Arg_GetUInt32(a, 1);
    const bool show = Arg_GetBool(a, 2);
    if (!room) return;
    room->m_colour = colour;
    room->m_showColour = show;
}
void F_room_set_background(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const int n = Arg_GetInt32(a, 1);
    // The bounds are checked before the reference below is formed, and the remaining arguments are
    // read only once the slot is known to exist.
    if (!room || n < 0 || n >= kRoomBackgrounds) return;
    TRoomBackground& b = room->m_backgrounds[n];
    b.visible = Arg_GetBool(a, 2);
    b.foreground = Arg_GetBool(a, 3);
    b.index = Arg_GetInt32(a, 4);
    b.x = Arg_GetFloat(a, 5);
    b.y = Arg_GetFloat(a, 6);
    b.tileH = Arg_GetBool(a, 7);
    b.tileV = Arg_GetBool(a, 8);
    // No argument carries a scale, so each call puts both back to 1, whatever the slot held
    // before.
    b.xscale = b.yscale = 1;
    b.hspeed = Arg_GetFloat(a, 9);
    b.vspeed = Arg_GetFloat(a, 10);
    b.alpha = Arg_GetFloat(a, 11);
}
void F_room_set_view(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    TRoomView* v = ResourceRoom_View(a);
    if (!v) return;
    // Fills the view from arguments 2 to 15, which with the room and view number makes the 16 in
    // the table. The camera is not among them and keeps its value.
    v->visible = Arg_GetBool(a, 2);
    v->x = Arg_GetFloat(a, 3), v->y = Arg_GetFloat(a, 4);
    v->width = Arg_GetFloat(a, 5), v->height = Arg_GetFloat(a, 6);
    v->portX = Arg_GetInt32(a, 7), v->portY = Arg_GetInt32(a, 8);
    v->portWidth = Arg_GetInt32(a, 9), v->portHeight = Arg_GetInt32(a, 10);
    v->hborder = Arg_GetInt32(a, 11), v->vborder = Arg_GetInt32(a, 12);
    v->hspeed = Arg_GetInt32(a, 13), v->vspeed = Arg_GetInt32(a, 14);
    v->object = Arg_GetInt32(a, 15);
}
void F_room_set_view_enabled(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CRoom* room = ResourceRoom_Arg(a);
    const bool flag = Arg_GetBool(a, 1);
    if (room) room->m_viewsEnabled = flag;
}
void F_room_get_camera(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const TRoomView* v = ResourceRoom_View(a);
    // A missing room, a view number out of range and a stored camera of -1 all give the same
    // answer.
    RValue_SetReal(&r, v ? v->camera : -1);
}
void F_room_set_camera(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    TRoomView* v = ResourceRoom_View(a);
    const int32_t camera = Arg_GetInt32(a, 2);
    if (v) v->camera = camera;
}
void F_room_get_viewport(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const TRoomView* v = ResourceRoom_View(a);
    // The script gets five numbers even when there is no such view, so it can index the array
    // without checking its length. A visible 640 by 360 port at 0,0 gives 1, 0, 0, 640, 360.
    double values[5] = {0, 0, 0, 0, 0};
    if (v) {
        values[0] = v->visible ? 1 : 0;
        values[1] = v->portX, values[2] = v->portY, values[3] = v->portWidth, values[4] = v->portHeight;
    }
    Function_ReturnRealArray(r, 5, values);
}
void F_room_set_viewport(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    TRoomView* v = ResourceRoom_View(a);
    if (!v) return;
    // Touches only visibility and the port rectangle; the view's own position, size, borders and
    // speeds stay as they were, unlike in room_set_view.
    v->visible = Arg_GetBool(a, 2);
    v->portX = Arg_GetInt32(a, 3), v->portY = Arg_GetInt32(a, 4);
    v->portWidth = Arg_GetInt32(a, 5), v->portHeight = Arg_GetInt32(a, 6);
}
void F_room_instance_add(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Stays the answer for a missing room; otherwise the number from AddInstanceRecord replaces
    // it.
    RValue_SetReal(&r, -1);
    CRoom* room = ResourceRoom_Arg(a);
    const int32_t x = Arg_GetInt32(a, 1), y = Arg_GetInt32(a, 2), object = Arg_GetInt32(a, 3);
    if (room) RValue_SetReal(&r, room->AddInstanceRecord(x, y, object));
}
// Kept as it has always been: the room's instance records stay.
void F_room_instance_clear(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_room_tile_add(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Scale 1 and full white, the same word that Resource_TileColour(1) gives.
    ResourceRoom_AddTile(r, a, 1, 1, 0xFFFFFFFFu);
}
void F_room_tile_add_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Scales and alpha come from 9 to 11, after the positions the shared helper reads. They are
    // converted before that helper checks the background and the room.
    ResourceRoom_AddTile(r, a, Arg_GetFloat(a, 9), Arg_GetFloat(a, 10),
                         Resource_TileColour(Arg_GetReal(a, 11)));
}
void F_room_tile_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CRoom* room = ResourceRoom_Arg(a)) room->ClearTileRecords();
}

namespace {
// Holds the rows after the function returns, since the table given out only points at them.
std::vector<TBuiltinReg> g_resourceRoomRows;
}

TResourceTable ResourceRoom_Table(const TResourceFormat& format)
{
    // Assigning starts the list afresh, so repeated calls do not pile up rows. Tables from earlier
    // calls must then be dropped, as their storage may have moved or changed.
    g_resourceRoomRows = {
        {"room_name", F_room_name, 1},
        {"room_exists", F_room_exists, 1},
        {"room_get_name", F_room_name, 1},
        {"room_set_width", F_room_set_width, 2},
        {"room_set_height", F_room_set_height, 2},
        {"room_set_caption", F_room_set_caption, 2},
        {"room_set_persistent", F_room_set_persistent, 2},
        {"room_set_code", F_room_set_code, 2},
        {"room_set_background_color", F_room_set_background_colour, 3},
        {"room_set_background_colour", F_room_set_background_colour, 3},
        {"room_set_background", F_room_set_background, 12},
        {"room_set_view_enabled", F_room_set_view_enabled, 2},
        {"room_add", F_room_add, 0},
        {"room_duplicate", F_room_duplicate, 1},
        {"room_assign", F_room_assign, 2},
        {"room_instance_add", F_room_instance_add, 4},
        {"room_instance_clear", F_room_instance_clear, 1},
        {"room_tile_add", F_room_tile_add, 9},
        {"room_tile_add_ext", F_room_tile_add_ext, 12},
        {"room_tile_clear", F_room_tile_clear, 1},
    };
    // The two sets exclude each other: a version-2 project ends with 24 rows, an older one with
    // 21. The calls left out are missing from the table rather than present and idle.
    if (format.version2) {
        g_resourceRoomRows.push_back({"room_set_viewport", F_room_set_viewport, 7});
        g_resourceRoomRows.push_back({"room_get_viewport", F_room_get_viewport, 2});
        g_resourceRoomRows.push_back({"room_get_camera", F_room_get_camera, 2});
        g_resourceRoomRows.push_back({"room_set_camera", F_room_set_camera, 3});
    } else {
        g_resourceRoomRows.push_back({"room_set_view", F_room_set_view, 16});
    }
    // Taken last, because a push_back may move the rows and leave an earlier pointer stale.
    return {g_resourceRoomRows.data(), g_resourceRoomRows.size()};
}
