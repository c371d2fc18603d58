#pragma once

#include "Files/Asset/Asset_Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCode;
class CInstance;
struct CLayer;
struct CLayerElement;
struct TRoomDrawState;
class CPhysicsWorld;
class IBuffer;

constexpr int kRoomBackgrounds = 8;
constexpr int kRoomViews = 8;

// One of the room's eight backgrounds.
struct TRoomBackground
{
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool tileH = true, tileV = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    // Set from the data file: the scales fit the image to the room once the backgrounds'
    // sizes are known (Room_Prepare).
    bool stretch = false;
};

// One of the room's eight views: a rectangle of the room shown in a port of the window.
struct TRoomView
{
    bool visible = false;
    float x = 0, y = 0, width = 640, height = 480;  // room coordinates
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;  // -1 unlimited
    int32_t object = -1;               // followed object
    int32_t surface = -1;              // target surface; -1 the screen
    int32_t camera = -1;               // version-2 projects
};

// An instance as the room's record places it.
struct TRoomInstance
{
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    std::shared_ptr<CCode> creationCode;
    std::shared_ptr<CCode> preCreationCode;
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;  // blend in the low 24 bits, alpha in the top byte
    float angle = 0;
};

// A tile as the room's record places it.
struct TRoomTileRecord
{
    int32_t x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// A tile of the running room: a rectangle cut from a background, drawn at a place and depth.
struct TRoomTile
{
    float x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// An intrusive list of instances linked through their own next and previous fields; the
// active list of a room runs from the smallest depth at the head to the largest at the tail.
struct InstanceList
{
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;
    // Stamped from one process-wide count at every insertion and removal: a copy kept from a
    // list (of whatever room) can tell it is stale.
    uint64_t changes = 0;
    static inline uint64_t lastChange = 0;
    // The list's instances in order, as the last whole walk found them while nothing changed
    // (valid while orderChanges == changes): walks that find it valid read their instances from
    // it, whose addresses are known ahead, instead of chasing the links from one to the next.
    std::vector<CInstance*> order;
    uint64_t orderChanges = ~uint64_t(0);
    int32_t walks = 0;  // InstanceList_Walk calls under way

    // After every element of equal or smaller depth (compared with the elements' last-sorted
    // depths); the instance's last-sorted depth becomes its depth.
    static void InsertByDepth(InstanceList& list, CInstance* instance);
    void Append(CInstance* instance);
    void Unlink(CInstance* instance);
};

// Visits every instance of the list from the head in list order, each one's successor taken
// before it is visited (as a walk by the links does it: an instance visit may add, move or
// take out instances). While the list stays as it was when the walk began, the instances come
// from its kept order, read a few ahead; from the first change on the walk follows the links.
// A whole walk over an unchanged list keeps the order it saw for the next; a walk inside a
// visit leaves the kept order alone. (Instance is CInstance, a parameter only so that the walk
// compiles where it is used.)
template <typename Visit, typename Instance = CInstance>
void InstanceList_Walk(InstanceList& list, Visit&& visit)
{
    const uint64_t stamp = list.changes;
    const bool outermost = list.walks++ == 0;
    Instance* next = list.head;
    if (list.orderChanges == stamp) {
        Instance* const* order = list.order.data();
        const size_t n = list.order.size();
        next = nullptr;
        for (size_t k = 0; k < n; ++k) {
            if (k + 12 < n) Instance_Prefetch(order[k + 12]);
            Instance* after = k + 1 < n ? order[k + 1] : nullptr;
            visit(order[k]);
            if (list.changes != stamp) {
                next = after;
                break;
            }
        }
    } else if (outermost) {
        std::vector<CInstance*>& seen = list.order;
        seen.clear();
        list.orderChanges = ~uint64_t(0);
        while (next) {
            Instance* i = next;
            next = i->m_next;
            seen.push_back(i);
            visit(i);
            if (list.changes != stamp) break;
        }
        if (list.changes == stamp) list.orderChanges = stamp;
    }
    while (next) {
        Instance* i = next;
        next = i->m_next;
        visit(i);
    }
    --list.walks;
}

// A room: the registry holds one template per ROOM record; the running room is a working
// copy that owns its instances.
class CRoom
{
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Defaults, with every instance, tile and record gone.
    void Clear();
    // Reads the record at offset at of the data-file image; false, with the reason, when any
    // part of it lies outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, std::string& why);
    // Makes this room a working copy of source: its settings, its records, instances for the
    // records (when createInstances) and copies of source's own instances.
    void CopyFrom(const CRoom* source, bool clearFirst, bool createInstances);
    // Instances made at run time get the next id; Create is the caller's business.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // As CreateInstance, with the layer's depth, and on the layer.
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
    // A new instance at that depth, on no layer.
    CInstance* NewInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    void AddInstance(CInstance* instance);
    // A record for an instance made when the room next starts; answers its id.
    int32_t AddInstanceRecord(int32_t x, int32_t y, int32_t objectIndex);
    void MakeEmptyRecord();
    void DeleteInstance(CInstance* instance);
    void UnlinkInstance(CInstance* instance);
    void DeleteActiveInstances();
    void DeleteInactiveInstances();
    void RemoveDeadInstances();
    void ApplyActivationChanges();
    void CleanUpPersistentInstances();
    void ScrollBackgrounds();
    void UpdateLayers();
    // The instance of the active list with that id, or null.
    CInstance* FindInstance(int32_t id) const;

    // ---- tiles ----
    int32_t AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, int32_t x,
                    int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
    void ClearTileRecords();
    int32_t AddTileRecord(const TRoomTile& tile);
    int32_t FindTile(int32_t id);
    void DeleteTileAt(int32_t index);
    void DeleteTilesAtDepth(float depth);
    void DeleteTilesAtPoint(float depth, float x, float y);
    int32_t FindTileAtPoint(float depth, float x, float y) const;
    void HideTilesAtDepth(float depth);
    void ShowTilesAtDepth(float depth);
    void ShiftTilesAtDepth(float depth, float dx, float dy);
    void ChangeTileDepth(float oldDepth, float newDepth);
    void SortTiles();

    // ---- saved games ----
    // The room's part of a saved game; false (after the fatal error) for a room with a
    // physics world.
    bool SaveToBuffer(IBuffer* buffer);
    // Reads the room's part back; live: the room will run, so its instances also go into the
    // instance-id map. False, with the room unchanged, on a damaged or cut-short stream.
    bool LoadFromBuffer(IBuffer* buffer, bool live);
    // One layer (its fields and its background, tilemap, sprite and tile elements), and one
    // background element of a layer, in the stream format of the room's part.
    static void WriteLayer(IBuffer* buffer, const CLayer& layer);
    static void WriteLayerBackground(IBuffer* buffer, const CLayerElement& element);

    int32_t m_cachedTile = -1;
    std::string m_caption;
    int32_t m_speed = 30;
    int32_t m_width = 640, m_height = 480;
    bool m_persistent = false;
    uint32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    TRoomBackground m_backgrounds[kRoomBackgrounds];
    bool m_viewsEnabled = false;
    bool m_clearViewBackground = true;
    bool m_clearDisplay = true;
    TRoomView m_views[kRoomViews];
    std::shared_ptr<CCode> m_creationCode;
    bool m_hasPhysicsWorld = false;
    int32_t m_gravityX = 0, m_gravityY = 0;
    float m_pixelsToMetres = 0.1f;
    int16_t m_roomVersion = 1;  // above 1: the room has layers
    InstanceList m_active;
    InstanceList m_inactive;
    // Ids of the instances made from records by the last CopyFrom, in record order, with the
    // record each came from.
    std::vector<std::pair<int32_t, size_t>> m_newInstances;
    // The room's physics world, owned by the room (SetPhysicsWorld replaces it).
    CPhysicsWorld* m_physicsWorld = nullptr;
    std::vector<TRoomTile> m_tiles;
    std::vector<TRoomTileRecord> m_tileRecords;
    std::vector<TRoomInstance> m_records;
    std::string m_name;
    bool m_ownsRecord = false;
    // The room's layers (Files/Layer/Layer_Main.h); never null.
    std::unique_ptr<TRoomDrawState> m_layerState;

    // Takes world as the room's physics world (null: none), freeing the one it had.
    void SetPhysicsWorld(CPhysicsWorld* world);

private:
    void PlaceNewInstance(CInstance* instance);
};

extern CAssetRegistry<CRoom> g_rooms;
// The room order: indices into g_rooms, from the header.
extern std::vector<int32_t> g_roomOrder;

// ---- the registry and the room order ----
int32_t Room_First();  // -1 when the order is empty
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
int32_t Room_Find(const char* name);
int32_t Room_Add();
int32_t Room_Duplicate(int32_t source);
bool Room_Assign(int32_t destination, int32_t source);
bool Room_Exists(int32_t index);
CRoom* Room_Data(int32_t index);
int32_t Room_Count();
const char* Room_Name(int index);
const char* Room_CurrentName();
// The counters from which new instance ids and tile ids continue (each is incremented before use).
// Once every id up to 2147483647 is given out, a runtime error and -1.
int32_t Room_NextInstanceId();
int32_t Room_NextTileId();
// The last id given out, without taking one.
int32_t Room_LastInstanceId();
int32_t Room_LastTileId();
// After the rooms are read: a header whose last ids lie below ids the room records already use
// would hand those ids out again, so the counters are raised above every record's id.
void Room_KeepIdsAboveRecords();
// Frees every room and the running copies (shutdown and tests).
void Room_FreeAll();

// ---- loading ----
// Empties the registry before a data file is read.
void Room_Init();
// The ROOM chunk reader; false on a damaged chunk.
bool Room_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// The header's room order and id ranges.
void Room_LoadOrder(const uint32_t* rooms, uint32_t count);
void Room_SetLastInstanceId(uint32_t id);
void Room_SetLastTileId(uint32_t id);
// Preparation after loading; always true.
bool Room_Prepare();
// The data file's stretched room backgrounds get the scales that fit them to their room (the
// backgrounds' sizes are known only once every chunk is read); part of Room_Prepare.
void Room_StretchBackgrounds();
// The rooms, the running copies and the room order are released.
void Room_Free();

// ---- the running room ----
CRoom* Room_Current();  // null while no room runs
// View index of the running room (of a spare set while no room runs); null outside 0..7.
TRoomView* Room_GetView(int index);
int32_t Room_CurrentIndex();
int Room_GetSpeed(CRoom* room);
void Room_SetSpeed(CRoom* room, int speed);

// ---- game flow ----
void Room_StartRoom(int32_t room, bool first);
void Room_EndRoom(bool gameEnding);
void Room_SwitchRoom(int room);
void Game_Start();
void Game_End();
// Whether the game of a headless run stopped after a room's creation code: the pass then ends
// without a frame (the game's own end runs as after game_end).
bool Game_StoppedAfterRoomCode();
void Room_FreeCarriedInstances();
// The working copy of a room index (the running room's included), or null when the room
// has none (not running and not a persistent room left earlier).
CRoom* Room_Running(int32_t index);
// Loading a saved game: every working copy and carried instance is freed without events and
// no room runs. Room_SetRunning then hands each loaded room over (owned from then on), the
// current one becoming the running room.
void Room_FreeRunning();
void Room_SetRunning(int32_t index, CRoom* room, bool current);
// The load at pending room code -300: the saved game named last by GameSave_SetLoadName.
void Game_Load();

// ---- the frame step ----
void Main_Step();
// Completed steps since the game started.
extern int32_t g_stepCounter;
// Microseconds between the starts of this step and the previous one.
extern int64_t g_deltaTime;
// Creates an instance in the running room at run time, with its PreCreate and Create events.
CInstance* Instance_Create(float x, float y, int32_t objectIndex);
// Advances the instance's animation by its image speed; wraps with Animation End.
void Instance_Animate(CInstance* instance);
// Moves every active instance (friction, gravity, paths, speed); true when a physics world
// moved them instead.
bool Motion_Step(bool anyPath);

// ---- the pending instance lists, applied after every event phase ----
// (The object-change and activation-change lists are filled through Room_AddObjectChange and
// Room_AddActivationChange, declared with the instance record.)
void Room_AddPendingDepth(CInstance* instance);
// An instance waiting to be added to the room (with-loops and variable access see it).
void Room_AddPendingCreate(CInstance* instance);
void Room_ProcessPendingLists();
// Empties the object-change and depth-change lists.
void Room_ClearPendingLists();
// The instance-id map.
void Room_MapInstance(CInstance* instance);
void Room_UnmapInstance(CInstance* instance);
