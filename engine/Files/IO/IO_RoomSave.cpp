/*
 * Moves a room between its running form and a TSavedRoom. Saving copies the settings, tiles,
 * layers and both instance lists into a record and hands it to SaveRecord_WriteRoom; loading
 * parses the whole buffer into a record before SaveRecord_ApplyRoom replaces the room's contents.
 * Applying follows a fixed order: tiles, removal of the old instances, layers, then the new
 * instances, which look up their layers by id.
 */
#include "Files/Room/Room_Class.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Instances.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t RoomSave_Trunc(float f)
{
    // Views are saved as whole numbers; values outside the s32 range saturate.
    if (!(f == f)) return 0;
    const double t = std::trunc(double(f));
    // So -3.7 gives -3 and 3e9 gives 2147483647. The limits are tested before the cast because
    // converting an out-of-range double to int32_t is undefined; a double holds both limits
    // exactly.
    return t >= INT32_MAX ? INT32_MAX : t <= INT32_MIN ? INT32_MIN : int32_t(t);
}

TSavedRoom RoomSave_Capture(CRoom& room)
{
    TSavedRoom r;
    r.caption = room.m_caption;
    r.width = room.m_width;
    r.height = room.m_height;
    r.speed = room.m_speed;
    r.persistent = room.m_persistent ? 1 : 0;
    r.colour = room.m_colour;
    r.showColour = room.m_showColour ? 1 : 0;
    // The record's array is sized by kSavedRoomBackgrounds, so kRoomBackgrounds must not exceed
    // it. The view loop depends on kSavedRoomViews in the same way.
    for (int b = 0; b < kRoomBackgrounds; ++b) {
        const TRoomBackground& g = room.m_backgrounds[b];
        TSavedBackground& s = r.backgrounds[b];
        s.visible = g.visible;
        s.foreground = g.foreground;
        s.index = g.index;
        s.x = g.x;
        s.y = g.y;
        s.tileH = g.tileH;
        s.tileV = g.tileV;
        s.hspeed = g.hspeed;
        s.vspeed = g.vspeed;
        s.xscale = g.xscale;
        s.yscale = g.yscale;
        s.blend = g.blend;
        s.alpha = g.alpha;
    }
    r.viewsEnabled = room.m_viewsEnabled ? 1 : 0;
    for (int v = 0; v < kRoomViews; ++v) {
        const TRoomView& g = room.m_views[v];
        TSavedView& s = r.views[v];
        s.visible = g.visible;
        s.viewX = RoomSave_Trunc(g.x);
        s.viewY = RoomSave_Trunc(g.y);
        s.viewW = RoomSave_Trunc(g.width);
        s.viewH = RoomSave_Trunc(g.height);
        s.portX = g.portX;
        s.portY = g.portY;
        s.portW = g.portWidth;
        s.portH = g.portHeight;
        s.angle = g.angle;
        s.hborder = g.hborder;
        s.vborder = g.vborder;
        s.hspeed = g.hspeed;
        s.vspeed = g.vspeed;
        s.object = g.object;
        s.surface = g.surface;
        s.camera = g.camera;
    }
    r.tiles.reserve(room.m_tiles.size());
    for (const TRoomTile& t : room.m_tiles)
        r.tiles.push_back({t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id, t.xscale,
                           t.yscale, t.blend, t.alpha, t.visible ? 1 : 0});
    for (const CLayer& layer : Room_DrawState(&room)->layers) r.layers.push_back(Layer_SaveRecord(layer));
    // Capturing brings each instance's box up to date first, so saving can change running
    // instances; the room is therefore not const here.
    for (CInstance* i = room.m_active.head; i; i = i->m_next)
        r.active.push_back(SaveRecord_CaptureInstance(*i));
    for (CInstance* i = room.m_inactive.head; i; i = i->m_next)
        r.inactive.push_back(SaveRecord_CaptureInstance(*i));
    return r;
}

// A loaded instance goes back onto the layer its record names, when the room has it.
void RoomSave_PlaceOnLayer(CRoom& room, CInstance* instance)
{
    if (CLayer* layer = Layer_GetFromID(&room, instance->m_layerId))
        Layer_AddInstanceToLayer(&room, layer, instance);
}

// live is passed on as the join argument, so instances of a room that will not run stay out of
// their objects' lists.
CInstance* RoomSave_MakeInstance(TSavedInstance& record, bool live)
{
    CInstance* instance = RoomInstances_New(record.x, record.y, record.id, record.objectIndex);
    SaveRecord_ApplyInstance(*instance, record, live);
    return instance;
}
}  // namespace

void SaveRecord_ApplyRoom(CRoom& room, TSavedRoom& r, bool live)
{
    room.m_caption = r.caption;
    room.m_width = r.width;
    room.m_height = r.height;
    room.m_speed = r.speed;
    room.m_persistent = r.persistent != 0;
    room.m_colour = r.colour;
    room.m_showColour = r.showColour != 0;
    for (int b = 0; b < kRoomBackgrounds; ++b) {
        const TSavedBackground& s = r.backgrounds[b];
        // The values are matched by position and must follow the member order of TRoomBackground.
        // The final false has no saved counterpart.
        room.m_backgrounds[b] = {s.visible != 0, s.foreground != 0, s.index,  s.x,      s.y,
                                 s.tileH != 0,   s.tileV != 0,      s.hspeed, s.vspeed, s.xscale,
                                 s.yscale,       s.blend,           s.alpha,  false};
    }
    room.m_viewsEnabled = r.viewsEnabled != 0;
    for (int v = 0; v < kRoomViews; ++v) {
        const TSavedView& s = r.views[v];
        // Fractions do not survive a save: a view at x 10.75 was stored as 10 and returns as 10.0.
        room.m_views[v] = {s.visible != 0, float(s.viewX), float(s.viewY), float(s.viewW), float(s.viewH),
                           s.portX,        s.portY,        s.portW,        s.portH,        s.angle,
                           s.hborder,      s.vborder,      s.hspeed,       s.vspeed,       s.object,
                           s.surface,      s.camera};
    }
    // The saved tiles keep their ids, and the tile-id counter is left as it was: it is parked
    // low while they are added, so that restoring never runs it out of ids.
    const int32_t lastTileId = Room_LastTileId();
    Room_SetLastTileId(0);
    room.m_tiles.clear();
    room.m_tiles.reserve(r.tiles.size());
    for (const TSavedTile& s : r.tiles) {
        const TRoomTile tile{s.x,     s.y,  s.background, s.left,   s.top,   s.width, s.height,
                             s.depth, s.id, s.xscale,     s.yscale, s.blend, s.alpha, s.visible != 0};
        // The result is used as the tile's index in m_tiles, so that the saved id can overwrite
        // whatever id the tile has after being added.
        const int32_t at = room.AddTileRecord(tile);
        room.m_tiles[size_t(at)].id = s.id;
    }
    Room_SetLastTileId(uint32_t(lastTileId));
    // The old instances leave their layers before the layers are replaced by the saved ones.
    room.DeleteActiveInstances();
    room.DeleteInactiveInstances();
    Layer_ReleaseAll(&room);
    // The layers must be in place before the loops below, because RoomSave_PlaceOnLayer finds them
    // by id and leaves an instance off any layer when there is no match.
    for (const TSavedLayer& layer : r.layers) Layer_RestoreLayer(&room, layer);
    // Ids given out later must not meet a loaded one.
    int32_t highest = Room_LastInstanceId();
    for (TSavedInstance& record : r.active) {
        CInstance* instance = RoomSave_MakeInstance(record, live);
        // The insertion goes by depth, which comes from the record, so the instance has to be
        // filled in first.
        InstanceList::InsertByDepth(room.m_active, instance);
        if (live) {
            Room_MapInstance(instance);
            RoomInstances_MarkCollisionUse(instance);
            Collision_MarkDirty(instance);
            RoomSave_PlaceOnLayer(room, instance);
        }
        highest = std::max(highest, record.id);
    }
    for (TSavedInstance& record : r.inactive) {
        CInstance* instance = RoomSave_MakeInstance(record, live);
        // Appending keeps the saved order. Inactive instances get no collision marking here, but
        // in a live room they are still mapped by id and placed on their layer.
        room.m_inactive.Append(instance);
        if (live) {
            Room_MapInstance(instance);
            RoomSave_PlaceOnLayer(room, instance);
        }
        highest = std::max(highest, record.id);
    }
    Room_SetLastInstanceId(uint32_t(highest));
}

TSavedRoom SaveRecord_CaptureRoom(CRoom& room)
{
    return RoomSave_Capture(room);
}

bool CRoom::SaveToBuffer(IBuffer* buffer)
{
    // Physics rooms are refused before the first write, so the buffer gains no partial room.
    if (m_hasPhysicsWorld || m_physicsWorld) {
        Runtime_Error("ERROR: game_save unavailable for rooms using physics");
        return false;
    }
    SaveRecord_WriteRoom(buffer, RoomSave_Capture(*this));
    return true;
}

void CRoom::WriteLayer(IBuffer* buffer, const CLayer& layer)
{
    SaveRecord_WriteLayer(buffer, Layer_SaveRecord(layer));
}

void CRoom::WriteLayerBackground(IBuffer* buffer, const CLayerElement& element)
{
    // An element of another kind gives null here and writes nothing.
    if (const auto* background = Layer_As<CLayerBackgroundElement>(&element))
        SaveRecord_WriteLayerBackground(buffer, Layer_SaveBackgroundRecord(*background));
}

// The running game's variable count decides whether instance records are read with variable
// values. When parsing fails the reason goes to the debug console and the room is left unchanged,
// though the buffer may have been read part of the way.
bool CRoom::LoadFromBuffer(IBuffer* buffer, bool live)
{
    TSavedRoom record;
    std::string why;
    if (!SaveRecord_ReadRoom(buffer, Variable_InstanceVariableCount() != 0, record, why)) {
        g_debugConsole->Output("game_load: %s\n", why.c_str());
        return false;
    }
    SaveRecord_ApplyRoom(*this, record, live);
    return true;
}
