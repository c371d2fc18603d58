/*
 * Keeps the game's rooms in an indexed registry beside a separate play order, and gives each room
 * its settings, views, backgrounds, layers, instance lists and tiles. A room carries records of
 * what it should hold, and CopyFrom turns the records of one room into live instances and tiles in
 * another. New instances pass through PlaceNewInstance into an active list sorted by depth;
 * deactivated ones wait in a second, unsorted list. Destroying and deactivating work through
 * flags, which RemoveDeadInstances and ApplyActivationChanges act on later. Instance and tile ids
 * come from two counters shared by all rooms, and these must stay above the ids already held in
 * records.
 */
#include "Files/Room/Room_Class.h"

#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CAssetRegistry<CRoom> g_rooms;
// Room indexes in play order, which Room_Next and Room_Previous follow. Room_Add and
// Room_Duplicate do not write to it, so a room can exist in the registry without having a place
// here.
std::vector<int32_t> g_roomOrder;

namespace {
// Both counters are incremented before use.
int32_t RoomClass_lastInstanceId = kInstanceFirstId;
// With this start the first tile added gets id 10000001.
int32_t RoomClass_lastTileId = 10000000;

// The next id of a counter. Once the last positive id is given out, no more are: a runtime
// error, and -1, instead of wrapping to negative ids that would meet other meanings.
int32_t RoomClass_TakeId(int32_t& counter, const char* what)
{
    // Tested before the increment, because raising INT32_MAX by one is undefined for a signed int.
    // A counter at 2147483646 still gives out 2147483647; the call after that answers -1 and
    // leaves the counter where it is.
    if (counter >= INT32_MAX) {
        Runtime_Error("Out of %s ids: every id up to %d has been given out", what, INT32_MAX);
        return -1;
    }
    return ++counter;
}

// Exact comparison with no tolerance: a tile at depth 100.5 does not belong to depth 100. Every
// by-depth tile operation below selects its tiles through this test.
bool RoomClass_TileAt(const TRoomTile& t, float depth)
{
    return t.depth == depth;
}

// The tile's rectangle with each pair ordered.
void RoomClass_TileRect(const TRoomTile& t, float& x1, float& y1, float& x2, float& y2)
{
    // A negative scale stretches the tile to the left or upwards from its position: x 100, width
    // 32 and xscale -1 give 100 and 68, which the swap turns into 68 to 100.
    x1 = t.x;
    x2 = t.x + float(t.width) * t.xscale;
    y1 = t.y;
    y2 = t.y + float(t.height) * t.yscale;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
}

bool RoomClass_TileContains(const TRoomTile& t, float px, float py)
{
    float x1, y1, x2, y2;
    RoomClass_TileRect(t, x1, y1, x2, y2);
    // The left and top edges belong to the tile, the right and bottom ones do not, so a point on
    // the border of two adjoining tiles lies in just one. A tile 32 wide at x 0 holds 0 but not
    // 32, and a tile scaled to zero holds no point.
    return x1 <= px && px < x2 && y1 <= py && py < y2;
}

TRoomTile RoomClass_TileFromRecord(const TRoomTileRecord& r)
{
    TRoomTile t;
    t.x = float(r.x);
    t.y = float(r.y);
    t.background = r.background;
    t.left = r.left;
    t.top = r.top;
    t.width = r.width;
    t.height = r.height;
    t.depth = float(r.depth);
    t.id = r.id;
    t.xscale = r.xscale;
    t.yscale = r.yscale;
    // The low 24 bits are the blend colour and the top byte is the opacity: 0x80FFFFFF gives blend
    // 0xFFFFFF and alpha 128 / 255, about 0.5.
    t.blend = int32_t(r.colour & 0xFFFFFFu);
    t.alpha = float(r.colour >> 24) / 255.0f;
    t.visible = true;
    return t;
}

void RoomClass_FreeTilesWhenEmpty(std::vector<TRoomTile>& tiles)
{
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    if (tiles.empty()) std::vector<TRoomTile>().swap(tiles);
}
}  // namespace

// ---- the instance list ----

void InstanceList::InsertByDepth(InstanceList& list, CInstance* instance)
{
    ++list.count;
    // lastChange is one counter for all lists, so a new stamp differs from the earlier stamps of
    // this list and of the others. Append and Unlink stamp in the same way.
    list.changes = ++lastChange;
    if (!list.head) {
        list.head = list.tail = instance;
        instance->m_next = instance->m_previous = nullptr;
    } else {
        // The search runs from the tail towards the head, in a list whose depths rise from head to
        // tail. It compares with m_placedDepth, the depth each neighbour was filed under, because
        // m_depth may have changed since and would no longer match the order. Equal depths stop
        // the search, so the newcomer goes after them: 50 put into 0, 50, 100 lands between the
        // old 50 and 100.
        CInstance* at = list.tail;
        while (at && instance->m_depth < at->m_placedDepth) at = at->m_previous;
        // Running off the front means that the new depth is below all the others, so the instance
        // becomes the head. The list is not empty here, so head can be followed.
        if (!at) {
            instance->m_previous = nullptr;
            instance->m_next = list.head;
            list.head->m_previous = instance;
            list.head = instance;
        } else {
            instance->m_previous = at;
            instance->m_next = at->m_next;
            if (at->m_next)
                at->m_next->m_previous = instance;
            else
                list.tail = instance;
            at->m_next = instance;
        }
    }
    // Later insertions compare against this value, so it has to be written whenever an instance is
    // filed.
    instance->m_placedDepth = instance->m_depth;
}

// Adds at the end without looking at the depth and without touching m_placedDepth. That suits the
// inactive list, which has no order; InsertByDepth files the instance afresh when it returns to
// the active one.
void InstanceList::Append(CInstance* instance)
{
    ++count;
    changes = ++lastChange;
    instance->m_next = nullptr;
    instance->m_previous = tail;
    if (tail)
        tail->m_next = instance;
    else
        head = instance;
    tail = instance;
}

void InstanceList::Unlink(CInstance* instance)
{
    // An instance with no previous link that is not the head is taken as not being in this list,
    // and nothing changes, not even the count. One that has a previous link is assumed to be in
    // this list, so the caller must pick the right one.
    if (instance->m_previous)
        instance->m_previous->m_next = instance->m_next;
    else if (head == instance)
        head = instance->m_next;
    else
        return;  // not in this list
    if (instance->m_next)
        instance->m_next->m_previous = instance->m_previous;
    else
        tail = instance->m_previous;
    // With its links cleared, an instance unlinked a second time is recognised as absent and count
    // is not lowered twice.
    instance->m_next = instance->m_previous = nullptr;
    --count;
    changes = ++lastChange;
}

// ---- the room ----

CRoom::CRoom() : m_layerState(std::make_unique<TRoomDrawState>())
{
    // Clear turns both clearing flags off, so they are set after it. A room emptied later by Clear
    // therefore has them off, unlike a newly made one, until CopyFrom or other code sets them.
    Clear();
    m_viewsEnabled = false;
    m_clearViewBackground = true;
    m_clearDisplay = true;
}

CRoom::~CRoom()
{
    if (g_loader.version2) {
        // CleanUp on the instances that go with the room, with this room made current for it.
        // The room change that is under way must not hold it back: these instances are freed.
        CRoom* saved = Room_Current();
        const int32_t pending = g_pendingRoomCode;
        g_pendingRoomCode = kRoomNone;
        RoomInstances_SetCurrent(this);
        // Only active instances get the event here, and persistent ones are passed over;
        // CleanUpPersistentInstances is the call that sends it to those. The event runs before the
        // world and the instances are freed, so its code still finds them whole.
        for (CInstance* i = m_active.head; i;) {
            CInstance* next = i->m_next;
            if ((i->m_instanceFlags &
                 (kInstanceFlagDestroyed | kInstanceFlagDeactivated | kInstanceFlagPersistent)) == 0)
                PerformEvent_Object(i, i, i->m_objectIndex, EVENT_CLEANUP, 0);
            i = next;
        }
        // Both globals are put back, so the code that deletes the room sees the same current room
        // and pending change as before.
        RoomInstances_SetCurrent(saved);
        g_pendingRoomCode = pending;
    }
    // The world goes first: its instances let go of their bodies with it.
    SetPhysicsWorld(nullptr);
    DeleteActiveInstances();
    DeleteInactiveInstances();
}

void CRoom::SetPhysicsWorld(CPhysicsWorld* world)
{
    // The room owns its world and deletes the old one when another takes its place. Setting the
    // same world again must do nothing, or the room would be left holding a deleted one.
    if (world == m_physicsWorld) return;
    delete m_physicsWorld;
    m_physicsWorld = world;
}

// Returns the room to its defaults and frees what it owns. The name is not touched, and the view
// cameras are not destroyed: only their ids are dropped, so a caller that owns them must destroy
// them first, as Room_Assign does.
void CRoom::Clear()
{
    m_cachedTile = -1;
    m_caption.clear();
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    m_creationCode.reset();
    m_hasPhysicsWorld = false;
    m_gravityX = m_gravityY = 0;
    m_pixelsToMetres = 0.1f;
    SetPhysicsWorld(nullptr);
    m_viewsEnabled = false;
    m_clearViewBackground = false;
    m_clearDisplay = false;
    for (TRoomBackground& b : m_backgrounds) b = TRoomBackground();
    for (TRoomView& v : m_views) {
        const int32_t surface = v.surface;
        v = TRoomView();
        v.surface = surface;  // clearing keeps the target surface
    }
    // Emptying the running room empties the tree with it: thrown away first, so the instances
    // need not be taken out one by one, and made again from what is left.
    const bool running = this == Room_Current() && Collision_TrackingOn();
    if (running) Collision_ResetTree();
    DeleteActiveInstances();
    DeleteInactiveInstances();
    if (running) Collision_RebuildTree(false);
    m_newInstances.clear();
    m_tiles.clear();
    m_tileRecords.clear();
    m_records.clear();
    m_ownsRecord = false;
    // The layers go last, because deleting the instances above takes each one out of its layer.
    Layer_FreeList(this);
}

// The common last step for an instance made in this room: it joins its object, the active list and
// the id map, and is marked for collision. Its m_depth must be final by now, since the place in
// the list is chosen from it. Layers are left to the caller.
void CRoom::PlaceNewInstance(CInstance* instance)
{
    RoomInstances_JoinObject(instance);
    InstanceList::InsertByDepth(m_active, instance);
    Room_MapInstance(instance);
    RoomInstances_MarkCollisionUse(instance);
    Collision_MarkDirty(instance);
}

// Copies the settings and records of source into this room. With createInstances the records are
// also built into live instances and tiles, which is how a playable room is made from a template.
// Without clearFirst the instances already here stay and the new ones join them. A null source
// with clearFirst just leaves an empty room.
void CRoom::CopyFrom(const CRoom* source, bool clearFirst, bool createInstances)
{
    if (clearFirst) Clear();
    if (!source) return;
    m_caption = source->m_caption;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_colour = source->m_colour;
    m_showColour = source->m_showColour;
    m_creationCode = source->m_creationCode;
    m_hasPhysicsWorld = source->m_hasPhysicsWorld;
    m_gravityX = source->m_gravityX;
    m_gravityY = source->m_gravityY;
    m_pixelsToMetres = source->m_pixelsToMetres;
    // Each room deletes its own world, so the copy needs a separate one. When the source has none,
    // the world this room already holds stays.
    if (source->m_physicsWorld) SetPhysicsWorld(new CPhysicsWorld(*source->m_physicsWorld));
    m_roomVersion = source->m_roomVersion;
    m_viewsEnabled = source->m_viewsEnabled;
    m_clearViewBackground = source->m_clearViewBackground;
    m_clearDisplay = source->m_clearDisplay;
    for (int n = 0; n < kRoomBackgrounds; ++n) m_backgrounds[n] = source->m_backgrounds[n];
    for (int n = 0; n < kRoomViews; ++n) {
        m_views[n] = source->m_views[n];
        // Version-2 projects: each view gets its own copy of the source view's camera.
        if (g_loader.version2) {
            const CCamera* camera = g_CM.Clone(source->m_views[n].camera);
            // The plain copy above brought over the source's camera id. It is replaced by the
            // clone's, or by -1 when there is no clone, so that the two rooms do not move the same
            // camera.
            m_views[n].camera = camera ? camera->m_id : -1;
        }
    }
    // Records are values here, so a room that owns its record and one that shares the
    // template's both keep their own copy of the lists.
    m_records = source->m_records;
    m_tileRecords = source->m_tileRecords;

    // The template's layers come first, so that the instances made below find their elements.
    if (g_loader.version2) Layer_CopyRoomLayers(this, source);
    if (createInstances) {
        m_newInstances.clear();
        for (size_t n = 0; n < source->m_records.size(); ++n) {
            const TRoomInstance& r = source->m_records[n];
            // A record without an object makes no instance but still counts in n, so the indexes
            // kept in m_newInstances match m_records.
            if (r.objectIndex < 0) continue;
            // The instance takes the id stored in its record, not a new one from the counter. This
            // is why the counter must be above all record ids: see Room_KeepIdsAboveRecords.
            CInstance* instance = RoomInstances_New(float(r.x), float(r.y), r.id, r.objectIndex);
            instance->m_imageXScale = r.xscale;
            instance->m_imageYScale = r.yscale;
            instance->m_imageSpeed = r.imageSpeed;
            instance->m_imageIndex = float(r.imageIndex);
            instance->m_imageBlend = r.colour & 0xFFFFFFu;
            instance->m_imageAlpha = float(r.colour >> 24) / 255.0f;
            // Colour 0xFFFFFFFF, both scales 1 and angle 0 make an instance plain. The exact
            // comparison with alpha 1 works because 255 / 255 is exactly 1. Image speed and index
            // do not count.
            const bool plain = r.xscale == 1 && r.yscale == 1 && r.angle == 0 &&
                               instance->m_imageBlend == 0xFFFFFF && instance->m_imageAlpha == 1;
            if (plain)
                instance->m_instanceFlags |= kInstanceFlagUntransformed;
            else
                instance->m_instanceFlags &= ~kInstanceFlagUntransformed;
            instance->m_imageAngle = r.angle;
            instance->m_creationCode = r.creationCode ? 1 : 0;
            instance->m_preCreationCode = r.preCreationCode ? 1 : 0;
            instance->CreatePhysicsObject(this);
            PlaceNewInstance(instance);
            // Only the running room attaches them: a template's elements keep naming ids only.
            if (g_loader.version2 && this == Room_Current())
                if (CLayer* layer = Layer_GetFromID(this, Layer_GetInstanceLayerID(this, r.id)))
                    Layer_AddInstanceToLayer(this, layer, instance);
            // Pairs the id with the index of its record, so the record can be found again from the
            // instance: if record 1 of three was skipped, the indexes kept are 0 and 2.
            m_newInstances.emplace_back(r.id, n);
        }
        m_tiles.clear();
        for (const TRoomTileRecord& t : source->m_tileRecords) m_tiles.push_back(RoomClass_TileFromRecord(t));
    } else if (!m_ownsRecord) {
        // Without building, the live tiles are copied as they are. A room that owns its record
        // takes none: its tiles are in the copied m_tileRecords and appear when a room is built
        // from it.
        m_tiles = source->m_tiles;
    }

    // The source's own instances are duplicated with their ids.
    for (CInstance* i = source->m_active.head; i; i = i->m_next) {
        CInstance* copy = RoomInstances_Duplicate(i);
        // The copy is filed by its present m_depth, so it may land in another place than its
        // source, which could still be filed under an older depth.
        InstanceList::InsertByDepth(m_active, copy);
        Room_MapInstance(copy);
    }
    for (CInstance* i = source->m_inactive.head; i; i = i->m_next) {
        CInstance* copy = RoomInstances_Duplicate(i);
        m_inactive.Append(copy);
        Room_MapInstance(copy);
    }
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    const int32_t id = RoomClass_TakeId(RoomClass_lastInstanceId, "instance");
    // No id is left: nothing has been made yet, so there is nothing to undo.
    if (id < 0) return nullptr;
    CInstance* instance = RoomInstances_New(x, y, id, objectIndex);
    instance->CreatePhysicsObject(this);
    PlaceNewInstance(instance);
    // Only the running room of a version-2 project puts its instances on layers at once, the same
    // rule as in CopyFrom.
    if (g_loader.version2 && this == Room_Current()) Layer_AddInstance(this, instance);
    return instance;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex)
{
    CInstance* instance = NewInstanceAtDepth(x, y, depth, objectIndex);
    if (instance && g_loader.version2 && this == Room_Current()) Layer_AddInstance(this, instance);
    return instance;
}

// Makes and places the instance but leaves the layer to the caller: CreateInstanceAtDepth lets
// Layer_AddInstance see to it, while CreateInstanceOnLayer already knows which layer it wants.
CInstance* CRoom::NewInstanceAtDepth(float x, float y, float depth, int32_t objectIndex)
{
    const int32_t id = RoomClass_TakeId(RoomClass_lastInstanceId, "instance");
    if (id < 0) return nullptr;
    CInstance* instance = RoomInstances_New(x, y, id, objectIndex);
    // Set before PlaceNewInstance, which sorts by it; set afterwards, the instance would stay
    // filed under the depth it was made with.
    instance->m_depth = depth;
    instance->CreatePhysicsObject(this);
    PlaceNewInstance(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex)
{
    if (!layer) return nullptr;
    // The id is kept and the layer looked up again after the instance is made, so that no layer
    // pointer is held across the creation.
    const int32_t layerId = layer->id;
    CInstance* instance = NewInstanceAtDepth(x, y, float(layer->depth), objectIndex);
    if (!instance) return nullptr;
    Layer_AddInstanceToLayer(this, Layer_GetFromID(this, layerId), instance);
    return instance;
}

void CRoom::AddInstance(CInstance* instance)
{
    PlaceNewInstance(instance);
}

// Adds to the description of the room only: no live instance appears until CopyFrom builds a room
// from it. The id is used up now, and -1 means that none was left and no record was added.
int32_t CRoom::AddInstanceRecord(int32_t x, int32_t y, int32_t objectIndex)
{
    TRoomInstance r;
    r.x = x;
    r.y = y;
    r.objectIndex = objectIndex;
    r.id = RoomClass_TakeId(RoomClass_lastInstanceId, "instance");
    if (r.id < 0) return -1;
    m_records.push_back(r);
    return r.id;
}

void CRoom::MakeEmptyRecord()
{
    m_ownsRecord = true;
    m_speed = 30;
    m_records.clear();
    m_tileRecords.clear();
}

void CRoom::UnlinkInstance(CInstance* instance)
{
    // The flag decides which list is changed, so it must agree with the list the instance is
    // really in. ApplyActivationChanges brings the two back together after a flag has changed.
    if (instance->m_instanceFlags & kInstanceFlagDeactivated)
        m_inactive.Unlink(instance);
    else
        m_active.Unlink(instance);
}

// Freeing comes last: the layer, the id map and the list each have to let go of the instance while
// it can still be read.
void CRoom::DeleteInstance(CInstance* instance)
{
    Layer_RemoveInstance(this, instance);
    Room_UnmapInstance(instance);
    UnlinkInstance(instance);
    RoomInstances_Free(instance);
}

void CRoom::DeleteActiveInstances()
{
    // The head is read afresh on each turn, and unlinking it moves the next one up, until the list
    // is empty. No event is run here; the destructor sends CleanUp before it calls this.
    while (CInstance* i = m_active.head) {
        Layer_RemoveInstance(this, i);
        m_active.Unlink(i);
        Room_UnmapInstance(i);
        RoomInstances_Free(i);
    }
}

void CRoom::DeleteInactiveInstances()
{
    while (CInstance* i = m_inactive.head) {
        Layer_RemoveInstance(this, i);
        m_inactive.Unlink(i);
        Room_UnmapInstance(i);
        RoomInstances_Free(i);
    }
}

void CRoom::RemoveDeadInstances()
{
    // Many deaths at once: the tree is thrown away and rebuilt in one pass instead of taking
    // each instance out of it. The walk does not wait for the count: an instance marked
    // destroyed by code that does not count it still goes.
    const bool rebuild = Collision_TrackingOn() && Room_DestroyedCount() > 250;
    if (rebuild) Collision_ResetTree();
    InstanceList_Walk(m_active, [&](CInstance* i) {
        if (i->m_instanceFlags & kInstanceFlagDestroyed) DeleteInstance(i);
    });
    if (rebuild) Collision_RebuildTree(false);
    Room_ResetDestroyedCount();
}

void CRoom::ApplyActivationChanges()
{
    // Two passes move each instance whose flag no longer fits its list. One brought back here has
    // its flag clear, so the second pass leaves it alone, and one sent away there is not looked at
    // again.
    for (CInstance* i = m_inactive.head; i;) {
        // Unlink clears m_next, so the following instance has to be read before the move.
        CInstance* next = i->m_next;
        if (!(i->m_instanceFlags & kInstanceFlagDeactivated)) {
            m_inactive.Unlink(i);
            // Filed by its depth of now, so a change made while it was inactive takes effect here.
            InstanceList::InsertByDepth(m_active, i);
            RoomInstances_JoinObject(i);
            // Active instance elements lead their layer's list, deactivated ones close it.
            Layer_ResortInstance(this, i);
        }
        i = next;
    }
    for (CInstance* i = m_active.head; i;) {
        CInstance* next = i->m_next;
        if (i->m_instanceFlags & kInstanceFlagDeactivated) {
            m_active.Unlink(i);
            m_inactive.Append(i);
            RoomInstances_LeaveObject(i);
            Layer_ResortInstance(this, i);
        }
        i = next;
    }
}

// Covers the instances the destructor passes over. It sends the event only: nothing is unlinked or
// freed.
void CRoom::CleanUpPersistentInstances()
{
    for (CInstance* i = m_active.head; i;) {
        CInstance* next = i->m_next;
        if (i->m_instanceFlags & kInstanceFlagPersistent)
            PerformEvent_Object(i, i, i->m_objectIndex, EVENT_CLEANUP, 0);
        i = next;
    }
}

void CRoom::ScrollBackgrounds()
{
    for (TRoomBackground& b : m_backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

namespace {
// The sprite's frame count for wrapping an animated element: 1 for a skeletal sprite, 0 for none.
int32_t RoomClass_FrameCount(int32_t sprite)
{
    const CSprite* s = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    if (!s) return 0;
    return s->m_kind == kSpriteKindSkeletal ? 1 : s->m_numFrames;
}
}  // namespace

void CRoom::UpdateLayers()
{
    // The frame rate turns speeds per second into steps per call. When it is 0, those animations
    // stand still instead of dividing by zero.
    const float fps = float(g_FrameTimer.GetFPS());
    const auto animate = [fps](float& index, float speed, int32_t speedType, int32_t sprite) {
        // Type 1 is a number of frames per call, any other type frames per second: a speed of 15
        // at 60 fps adds 0.25.
        if (speedType == 1)
            index += speed;
        else if (fps != 0)
            index += speed / fps;
        // Wraps at most once per call: with 4 frames, 4.25 becomes 0.25 and -0.25 becomes 3.75. A
        // step longer than the whole animation can leave the index outside the range. Without a
        // sprite the count is 0 and the index is left as it is.
        const float count = float(RoomClass_FrameCount(sprite));
        if (index >= count)
            index -= count;
        else if (index < 0)
            index += count;
    };
    for (CLayer* layer = m_layerState->layers.first; layer; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        for (CLayerElement* e = layer->elements.first; e; e = e->next) {
            if (auto* b = Layer_As<CLayerBackgroundElement>(e)) {
                animate(b->background.imageIndex, b->background.imageSpeed, b->background.speedType,
                        b->background.spriteIndex);
            } else if (auto* s = Layer_As<CLayerSpriteElement>(e)) {
                animate(s->imageIndex, s->imageSpeed, s->speedType, s->spriteIndex);
            } else if (auto* map = Layer_As<CLayerTilemapElement>(e)) {
                const CBackground* tileset = Background_Data(map->tilesetIndex);
                if (!tileset || tileset->m_frameTime <= 0 || fps == 0) continue;
                // m_frameTime is divided into a million to give frames per second, so it counts
                // microseconds: 100000 means 10 frames a second, or about 0.167 of a frame per
                // call at 60 fps. The fmod below then wraps steps of any length.
                map->animationFrame += float(1000000.0 / double(tileset->m_frameTime)) / fps;
                if (tileset->m_framesPerTile > 0)
                    map->animationFrame = std::fmod(map->animationFrame, float(tileset->m_framesPerTile));
            } else if (auto* ie = Layer_As<CLayerInstanceElement>(e);
                       ie && ie->instance && ie->instance->IsDeactivated()) {
                // Deactivated instances close the list: nothing after them moves.
                break;
            }
        }
    }
}

CInstance* CRoom::FindInstance(int32_t id) const
{
    // Searches the active list alone, one by one: a deactivated instance is not found, and one
    // marked destroyed still is until RemoveDeadInstances runs.
    for (CInstance* i = m_active.head; i; i = i->m_next)
        if (i->m_id == id) return i;
    return nullptr;
}

// ---- tiles ----

int32_t CRoom::AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour)
{
    // Fills in a record and returns its id; the tile becomes live when CopyFrom builds a room from
    // it. AddTileRecord is the one that adds a live tile.
    TRoomTileRecord r;
    r.x = x;
    r.y = y;
    r.background = background;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    r.depth = depth;
    r.id = RoomClass_TakeId(RoomClass_lastTileId, "tile");
    if (r.id < 0) return -1;
    r.xscale = xscale;
    r.yscale = yscale;
    r.colour = colour;
    m_tileRecords.push_back(r);
    return r.id;
}

void CRoom::ClearTileRecords()
{
    m_tileRecords.clear();
}

// Adds a live tile to m_tiles, whatever id it came with, and returns its index in the list, not
// the new id. The index holds only until tiles are deleted or sorted.
int32_t CRoom::AddTileRecord(const TRoomTile& tile)
{
    const int32_t id = RoomClass_TakeId(RoomClass_lastTileId, "tile");
    if (id < 0) return -1;
    // Asks for ten more places whenever the list is full, so memory is not moved for every single
    // tile.
    if (m_tiles.size() == m_tiles.capacity()) m_tiles.reserve(m_tiles.capacity() + 10);
    m_tiles.push_back(tile);
    m_tiles.back().id = id;
    m_cachedTile = int32_t(m_tiles.size()) - 1;
    return m_cachedTile;
}

int32_t CRoom::FindTile(int32_t id)
{
    // Repeated questions about one tile are answered without a search. The range is checked first
    // because the list may have shrunk, and the id because another tile may now be in that place.
    if (m_cachedTile >= 0 && size_t(m_cachedTile) < m_tiles.size() && m_tiles[size_t(m_cachedTile)].id == id)
        return m_cachedTile;
    for (size_t n = 0; n < m_tiles.size(); ++n)
        if (m_tiles[n].id == id) return m_cachedTile = int32_t(n);
    return -1;
}

void CRoom::DeleteTileAt(int32_t index)
{
    if (index < 0 || size_t(index) >= m_tiles.size()) return;
    m_tiles.erase(m_tiles.begin() + index);
    // The tiles behind the deleted one have moved down by one, so a remembered index could name
    // the wrong tile.
    m_cachedTile = -1;
    RoomClass_FreeTilesWhenEmpty(m_tiles);
}

void CRoom::DeleteTilesAtDepth(float depth)
{
    std::erase_if(m_tiles, [depth](const TRoomTile& t) { return RoomClass_TileAt(t, depth); });
    m_cachedTile = -1;
    RoomClass_FreeTilesWhenEmpty(m_tiles);
}

// Removes every tile of that depth under the point, where FindTileAtPoint would choose one of
// them.
void CRoom::DeleteTilesAtPoint(float depth, float x, float y)
{
    std::erase_if(m_tiles, [=](const TRoomTile& t) {
        return RoomClass_TileAt(t, depth) && RoomClass_TileContains(t, x, y);
    });
    m_cachedTile = -1;
    RoomClass_FreeTilesWhenEmpty(m_tiles);
}

int32_t CRoom::FindTileAtPoint(float depth, float x, float y) const
{
    // Among overlapping tiles the one whose centre is nearest to the point wins, and on a tie the
    // earlier one. Two 32 by 32 tiles at x 0 and 16, y 0, asked at (20, 16), have squared
    // distances 16 and 144, so the first is returned. Squares are enough because the distances are
    // only compared.
    int32_t best = -1;
    float bestDistance = 0;
    for (size_t n = 0; n < m_tiles.size(); ++n) {
        const TRoomTile& t = m_tiles[n];
        if (!RoomClass_TileAt(t, depth) || !RoomClass_TileContains(t, x, y)) continue;
        float x1, y1, x2, y2;
        RoomClass_TileRect(t, x1, y1, x2, y2);
        const float dx = (x1 + x2) / 2 - x, dy = (y1 + y2) / 2 - y;
        const float distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = int32_t(n);
            bestDistance = distance;
        }
    }
    return best;
}

void CRoom::HideTilesAtDepth(float depth)
{
    // A hidden tile stays in the list: the searches and deletions above do not look at visible and
    // still find it.
    for (TRoomTile& t : m_tiles)
        if (RoomClass_TileAt(t, depth)) t.visible = false;
}

void CRoom::ShowTilesAtDepth(float depth)
{
    for (TRoomTile& t : m_tiles)
        if (RoomClass_TileAt(t, depth)) t.visible = true;
}

void CRoom::ShiftTilesAtDepth(float depth, float dx, float dy)
{
    for (TRoomTile& t : m_tiles)
        if (RoomClass_TileAt(t, depth)) {
            t.x += dx;
            t.y += dy;
        }
}

void CRoom::ChangeTileDepth(float oldDepth, float newDepth)
{
    // The tile keeps its place in the list, so the list may be out of order until SortTiles is
    // run.
    for (TRoomTile& t : m_tiles)
        if (RoomClass_TileAt(t, oldDepth)) t.depth = newDepth;
}

void CRoom::SortTiles()
{
    bool sorted = true;
    // A list already in order is left alone and the remembered index stays valid.
    for (size_t n = 1; n < m_tiles.size() && sorted; ++n) sorted = m_tiles[n - 1].depth >= m_tiles[n].depth;
    if (sorted) return;
    // Descending depth; equal depths keep their order (the largest depth is drawn first).
    for (size_t n = 1; n < m_tiles.size(); ++n) {
        // Insertion sort: the tile is copied out because the shifting below overwrites its place.
        // Depths 10, 30, 20 become 30, 10, 20 and then 30, 20, 10.
        const TRoomTile t = m_tiles[n];
        size_t at = n;
        while (at > 0 && m_tiles[at - 1].depth < t.depth) {
            m_tiles[at] = m_tiles[at - 1];
            --at;
        }
        m_tiles[at] = t;
    }
    m_cachedTile = -1;
}

// ---- the registry and the room order ----

int32_t Room_First()
{
    return g_roomOrder.empty() ? -1 : g_roomOrder.front();
}

int32_t Room_Last()
{
    return g_roomOrder.empty() ? -1 : g_roomOrder.back();
}

// With the order 3, 5, 3, 7 the room after 3 is 7, not 5. The last entry has no successor and
// gives -1, as does a room that is not in the order.
int32_t Room_Next(int32_t room)
{
    // The entry after the last occurrence among all entries but the final one.
    for (size_t n = g_roomOrder.size(); n-- > 1;)
        if (g_roomOrder[n - 1] == room) return g_roomOrder[n];
    return -1;
}

int32_t Room_Previous(int32_t room)
{
    // Starts at the second entry and takes the first match: in 3, 5, 3, 7 the room before 3 is 5.
    // A room found only at the front has none before it.
    for (size_t n = 1; n < g_roomOrder.size(); ++n)
        if (g_roomOrder[n] == room) return g_roomOrder[n - 1];
    return -1;
}

int32_t Room_Find(const char* name)
{
    if (!name) return -1;
    // The match is exact, case included, and the lowest index wins. Rooms without a name are
    // passed over, so an empty name finds nothing.
    for (int i = 0; i < g_rooms.Count(); ++i)
        if (g_rooms.Exists(i) && *g_rooms.Name(i) && std::string(g_rooms.Name(i)) == name) return i;
    return -1;
}

namespace {
std::string RoomClass_NewName(int index)
{
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    return name;
}
}  // namespace

int32_t Room_Add()
{
    // Taken before the room is added, because the generated name contains the index.
    const int index = g_rooms.Count();
    auto room = std::make_unique<CRoom>();
    room->MakeEmptyRecord();
    room->m_name = RoomClass_NewName(index);
    g_rooms.Add(std::move(room), RoomClass_NewName(index));
    return index;
}

namespace {
// The view cameras CopyFrom cloned for a template room belong to the template for good: left
// temporary they would be freed at the end of the running room and the template's views
// would name no camera, or a later camera that took the same id.
void RoomClass_AdoptViewCameras(CRoom& room)
{
    for (const TRoomView& view : room.m_views)
        if (CCamera* camera = view.camera != -1 ? g_CM.GetCamera(view.camera) : nullptr)
            camera->m_temporary = false;
}
}  // namespace

int32_t Room_Duplicate(int32_t source)
{
    const CRoom* from = g_rooms.Data(source);
    if (!from) return -1;
    const int index = g_rooms.Count();
    auto room = std::make_unique<CRoom>();
    // Set before CopyFrom, which then leaves the source's live tiles behind; the duplicate has its
    // tiles in its records.
    room->m_ownsRecord = true;
    room->CopyFrom(from, false, false);
    RoomClass_AdoptViewCameras(*room);
    room->m_name = RoomClass_NewName(index);
    g_rooms.Add(std::move(room), RoomClass_NewName(index));
    return index;
}

bool Room_Assign(int32_t destination, int32_t source)
{
    const CRoom* from = g_rooms.Data(source);
    CRoom* to = g_rooms.Data(destination);
    if (!from || !to) return false;
    // Assigning a room to itself must stop here, since Clear would wipe the source before it was
    // copied.
    if (from == to) return true;
    const std::string name = to->m_name;
    // The destination's old view cameras were its own; its new ones come from the source.
    for (TRoomView& view : to->m_views)
        if (view.camera != -1) {
            // Done before Clear, which resets the views and would lose the only ids by which these
            // cameras could be destroyed.
            g_CM.DestroyCamera(view.camera);
            view.camera = -1;
        }
    to->Clear();
    to->CopyFrom(from, false, true);
    RoomClass_AdoptViewCameras(*to);
    // Instances made from the records belong to the next start of the room: kept in the
    // template they would be duplicated beside the ones made from the same records then.
    to->DeleteActiveInstances();
    // The list names instances that have just been freed, so it is emptied with them.
    to->m_newInstances.clear();
    to->m_name = name;
    return true;
}

bool Room_Exists(int32_t index)
{
    return g_rooms.Exists(index);
}

CRoom* Room_Data(int32_t index)
{
    return g_rooms.Data(index);
}

int32_t Room_Count()
{
    return g_rooms.Count();
}

const char* Room_Name(int index)
{
    return g_rooms.Name(index);
}

const char* Room_CurrentName()
{
    return Room_Name(Room_CurrentIndex());
}

// Every call uses up an id, even if the caller makes nothing with it.
int32_t Room_NextInstanceId()
{
    return RoomClass_TakeId(RoomClass_lastInstanceId, "instance");
}

int32_t Room_NextTileId()
{
    return RoomClass_TakeId(RoomClass_lastTileId, "tile");
}

int32_t Room_LastInstanceId()
{
    return RoomClass_lastInstanceId;
}

int32_t Room_LastTileId()
{
    return RoomClass_lastTileId;
}

// Values past the int32 range stay at its end rather than turning negative.
void Room_SetLastInstanceId(uint32_t id)
{
    // An id of 3000000000 is stored as 2147483647, after which RoomClass_TakeId reports that the
    // ids have run out.
    RoomClass_lastInstanceId = int32_t(std::min<uint32_t>(id, INT32_MAX));
}

void Room_SetLastTileId(uint32_t id)
{
    RoomClass_lastTileId = int32_t(std::min<uint32_t>(id, INT32_MAX));
}

void Room_KeepIdsAboveRecords()
{
    // The search starts from the present counters, so they can rise but never fall: a counter at
    // 100005 with a record id of 100020 makes the next instance 100021. It has to run once the
    // records are in place, as it sees only those present.
    int32_t instances = RoomClass_lastInstanceId, tiles = RoomClass_lastTileId;
    for (int32_t i = 0; i < Room_Count(); ++i) {
        const CRoom* room = Room_Data(i);
        if (!room) continue;
        for (const TRoomInstance& r : room->m_records) instances = std::max(instances, r.id);
        for (const TRoomTileRecord& r : room->m_tileRecords) tiles = std::max(tiles, r.id);
    }
    if (instances != RoomClass_lastInstanceId || tiles != RoomClass_lastTileId)
        g_debugConsole->Output(
            "Room records hold ids above the header's last ids: new instances continue "
            "from %d, new tiles from %d\n",
            instances, tiles);
    RoomClass_lastInstanceId = instances;
    RoomClass_lastTileId = tiles;
}

int Room_GetSpeed(CRoom* room)
{
    // Without a room a speed of 60 is given, not the 30 a cleared room has.
    return room ? room->m_speed : 60;
}

void Room_SetSpeed(CRoom* room, int speed)
{
    if (room) room->m_speed = speed;
}

void Room_FreeAll()
{
    // The game ends while its rooms still exist, and only then is the registry emptied.
    Game_End();
    // Ending the game carries the persistent instances out of the last room; nothing takes them now.
    Room_FreeCarriedInstances();
    g_rooms.Clear();
    g_roomOrder.clear();
    g_stepCounter = 0;
    // The counters go back to their starting values only after all rooms are gone, so that no
    // remaining instance or tile can share an id given out from now on.
    RoomClass_lastInstanceId = kInstanceFirstId;
    RoomClass_lastTileId = 10000000;
}
