#pragma once

#include "Files/Room/Room_Class.h"
#include "Platform/Hash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRoom;
class CInstance;
struct TSavedLayer;
struct TSavedLayerBackground;

// Layers of a room and their elements. A room holds its layers in a list sorted by depth
// (smallest first), each layer its elements in a list of its own; both are linked through the
// nodes themselves, which come from per-kind free-list pools, so a pointer to a layer or an
// element stays valid until that layer or element itself goes. Ids find them through the
// room's maps.

enum : int32_t {
    kLayerElementBackground = 1,
    kLayerElementInstance = 2,
    kLayerElementOldTiles = 3,
    kLayerElementSprite = 4,
    kLayerElementTilemap = 5,
    kLayerElementParticles = 6,
    kLayerElementTile = 7,
};

// A list linked through its nodes' next and previous fields. Walking it with a range-for is
// for walks that change nothing; code that unlinks while it walks follows next by hand.
template <typename T>
struct TLayerList
{
    T* first = nullptr;
    T* last = nullptr;
    int32_t count = 0;
    int32_t mode = 1;  // how a room's outright free treats the nodes: 0 forgets them, else frees them

    struct Iterator
    {
        T* at;
        T& operator*() const { return *at; }
        T* operator->() const { return at; }
        Iterator& operator++()
        {
            at = at->next;
            return *this;
        }
        bool operator==(const Iterator&) const = default;
    };
    Iterator begin() const { return {first}; }
    Iterator end() const { return {nullptr}; }
    bool empty() const { return count == 0; }
    size_t size() const { return size_t(count); }

    void PushFront(T* node) { InsertBefore(first, node); }
    void PushBack(T* node) { InsertAfter(last, node); }
    // With a null place the node goes to the end (InsertBefore) or the front (InsertAfter).
    void InsertBefore(T* place, T* node)
    {
        if (!place) {
            node->previous = last;
            node->next = nullptr;
            (last ? last->next : first) = node;
            last = node;
        } else {
            node->next = place;
            node->previous = place->previous;
            (place->previous ? place->previous->next : first) = node;
            place->previous = node;
        }
        ++count;
    }
    void InsertAfter(T* place, T* node)
    {
        if (!place) {
            node->next = first;
            node->previous = nullptr;
            (first ? first->previous : last) = node;
            first = node;
        } else {
            node->previous = place;
            node->next = place->next;
            (place->next ? place->next->previous : last) = node;
            place->next = node;
        }
        ++count;
    }
    void Unlink(T* node)
    {
        (node->previous ? node->previous->next : first) = node->next;
        (node->next ? node->next->previous : last) = node->previous;
        node->next = node->previous = nullptr;
        --count;
    }
    // Forgets every node without touching them.
    void Forget()
    {
        first = last = nullptr;
        count = 0;
    }
};

struct CLayer;

// What every element begins with.
struct CLayerElement
{
    int32_t kind;
    int32_t id = -1;
    bool setUp = false;  // its run-time part exists in the running room
    std::string name;
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;

protected:
    explicit CLayerElement(int32_t k) : kind(k) {}
};

template <int32_t Kind>
struct TLayerElementOf : CLayerElement
{
    static constexpr int32_t kKind = Kind;
    TLayerElementOf() : CLayerElement(Kind) {}
};

// A background element's settings; speed type 1 counts the image speed per game frame,
// anything else per second. Colours hold red in the low byte.
struct TLayerBackground
{
    bool visible = true;
    bool foreground = false;
    int32_t spriteIndex = -1;
    bool tileX = false, tileY = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    uint32_t colour = 0xFFFFFFFFu;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
};

struct CLayerBackgroundElement : TLayerElementOf<kLayerElementBackground>
{
    TLayerBackground background;
};

struct CLayerInstanceElement : TLayerElementOf<kLayerElementInstance>
{
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // attached in the running room, else null
};

// Up to 32 expanded tiles of an old tile set.
struct TLegacyTileBlock
{
    TRoomTile tiles[32];
    int32_t used = 0;
    TLegacyTileBlock* next = nullptr;
    TLegacyTileBlock* previous = nullptr;
};

// Old tile sets: the records as read, expanded into blocks when the element is set up.
struct CLayerOldTilemapElement : TLayerElementOf<kLayerElementOldTiles>
{
    std::vector<TRoomTileRecord> tiles;
    TLayerList<TLegacyTileBlock> blocks;
};

struct CLayerSpriteElement : TLayerElementOf<kLayerElementSprite>
{
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;  // degrees
    uint32_t colour = 0xFFFFFFFFu;
    float alpha = 1;
    float x = 0, y = 0;
};

// A grid of cells, row by row: bits 0-18 the tile index (0 empty), bit 28 mirror, 29 flip,
// 30 rotate. Each cell is drawn through the mask and the global tile mask.
struct CLayerTilemapElement : TLayerElementOf<kLayerElementTilemap>
{
    int32_t tilesetIndex = -1;  // a background
    float x = 0, y = 0;
    int32_t width = 0, height = 0;  // in cells
    float animationFrame = 0;       // drawn by its whole part
    std::vector<uint32_t> cells;    // width x height
    uint32_t mask = 0x7FFFFFFFu;
};

struct CLayerParticleElement : TLayerElementOf<kLayerElementParticles>
{
    int32_t particleSystem = -1;
};

// One rectangle (from sourceX, sourceY, width x height) of a sprite's first image.
struct CLayerTileElement : TLayerElementOf<kLayerElementTile>
{
    bool visible = true;
    int32_t spriteIndex = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float spare = 0;  // kept by copies and saved games, not otherwise used
    uint32_t colour = 0xFFFFFFFFu;
    float alpha = 1;
    int32_t sourceX = 0, sourceY = 0;
};

// The element as its kind, or null for another kind (or null).
template <typename T>
T* Layer_As(CLayerElement* e)
{
    return e && e->kind == T::kKind ? static_cast<T*>(e) : nullptr;
}
template <typename T>
const T* Layer_As(const CLayerElement* e)
{
    return e && e->kind == T::kKind ? static_cast<const T*>(e) : nullptr;
}

struct CLayer
{
    int32_t id = -1;               // unique within the run
    int32_t depth = 0;             // larger is farther back
    float x = 0, y = 0;            // offset of the contents
    float hspeed = 0, vspeed = 0;  // offset change per step
    bool visible = true;
    bool destroying = false;  // Layer_Destroy is emptying it
    bool dynamic = false;     // made by the system at an instance's depth; goes with its last element
    std::string name;
    int32_t beginScript = -1, endScript = -1, shader = -1;
    TLayerList<CLayerElement> elements;
    CLayer* next = nullptr;  // towards larger depths
    CLayer* previous = nullptr;

    CLayer() = default;
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;
};

// A room's layers: the list in depth order, the maps from layer, element and instance id,
// and the element last found by id.
struct TRoomDrawState
{
    TLayerList<CLayer> layers;
    CHashMap<int32_t, CLayer*> layerMap{128};
    CHashMap<int32_t, CLayerElement*> elementMap{128};
    CLayerElement* elementCache = nullptr;
    CHashMap<int32_t, CLayerInstanceElement*> instanceMap{128};
    // Counts every unlink of a layer or an element: a walk that ran a script sees whether the
    // lists may have changed under it.
    uint32_t unlinks = 0;

    TRoomDrawState() = default;
    TRoomDrawState(const TRoomDrawState&) = delete;
    TRoomDrawState& operator=(const TRoomDrawState&) = delete;
    ~TRoomDrawState();
};

// The room's layer record; null for no room.
TRoomDrawState* Room_DrawState(const CRoom* room);

// ---- the settings of the whole run ----

// The forced drawing depth of every layer, the mask every tilemap cell is drawn through, the
// room index the layer built-ins act on (-1: the running room) and the id counters.
struct TLayerSystemState
{
    bool depthForced = false;
    float forcedDepth = 0;
    uint32_t globalTileMask = 0x7FFFFFFFu;
    int32_t targetRoom = -1;
    int32_t highestFileLayerId = 0;  // the largest layer id read from the data file
    int32_t lastLayerId = 0;         // the last id given to a layer made at run time
    int32_t lastElementId = 0;
    bool poolsReady = false;
};
TLayerSystemState& Layer_System();
// Once per run fills the pools; every call sets the global tile mask to all bits.
void Layer_InitPools();
// The next element id; ids are never given out twice in a run.
int32_t Layer_NextElementId();
// The room the layer built-ins act on: the template of the target room when one is set and
// exists, else the running room (null while none runs).
CRoom* Layer_GetTargetRoom();

// ---- layers ----

// A new layer at that depth with a copy of the name (none for null) and an id above every
// layer id of the data file and of the run so far; it goes after the layers of equal depth.
// Null for no room.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
// The same with no name and the dynamic flag set.
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
// Links the layer before the first of greater depth and maps its id.
void Layer_InsertByDepth(CRoom* room, CLayer* layer);
CLayer* Layer_GetFromID(const CRoom* room, int32_t id);
// The first layer in list order whose name matches without regard to case; null for none or
// a null name.
CLayer* Layer_GetFromName(const CRoom* room, const char* name);
// The first layer of exactly that depth (with dynamicOnly: the first dynamic one), or null.
CLayer* Layer_FindAtDepth(const CRoom* room, int32_t depth, bool dynamicOnly);
// Removes the layer and its elements; its active instances are destroyed with their events,
// its deactivated ones only taken off it. A second destroy while the first runs does nothing.
void Layer_Destroy(CRoom* room, int32_t id);
// Moves the layer to a new depth: before the layers of equal depth when it comes forward,
// after them when it goes back. With merge, a dynamic layer going back that meets a dynamic
// layer of that depth hands its elements over to it and goes.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
void Layer_SetName(CLayer* layer, const char* name);
// Every element and layer of the room back to the pools (instances only let go) and the maps
// emptied.
void Layer_ReleaseAll(CRoom* room);
// Frees every layer and element of the room outright (a room cleared or deleted), touching no
// instance, and empties its maps.
void Layer_FreeList(CRoom* room);
// A new layer from the pool, with its defaults, linked nowhere; and back, with any elements it
// still holds (which must be in no room's maps).
CLayer* Layer_NewLayer();
void Layer_FreeLayer(CLayer* layer);

// ---- elements ----

// A new element of that kind from its pool, with the kind's defaults.
CLayerElement* Layer_NewElementOfKind(int32_t kind);
template <typename T>
T* Layer_NewElement()
{
    return static_cast<T*>(Layer_NewElementOfKind(T::kKind));
}
// Back to its pool with its kind's defaults; the element must be linked nowhere.
void Layer_FreeElement(CLayerElement* element);
// Blocks of old tile sets, from their own pool.
TLegacyTileBlock* Layer_TakeTileBlock();
void Layer_GiveTileBlock(TLegacyTileBlock* block);
// The element with that id on any layer of the room, with its layer; null for none.
CLayerElement* Layer_GetElementFromID(const CRoom* room, int32_t id, CLayer** layer = nullptr);
CLayerElement* Layer_FindElement(CLayer* layer, int32_t id);
// The first element of the layer whose name matches without regard to case, or null.
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name);
// Links the element: at the end with atEnd, else an instance element at the front and any other
// after the leading run of active instance elements. Maps its id (and an instance element's
// instance id).
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd);
// Gives the element the next element id and links it; with setUp it is set up at once. Answers
// the id, -1 without a room or layer (the element then goes back to its pool).
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool setUp);
// As Layer_AddElement on the first layer of that depth; without one, with dynamicOnly a new
// dynamic layer is made for it, else -1.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool setUp,
                                bool dynamicOnly);
void Layer_SetUpElement(CRoom* room, CLayer* layer, CLayerElement* element);
// Undoes the set-up: an instance element lets its instance go, an old tile set gives its
// blocks back.
void Layer_ResetElement(CLayerElement* element);
// Takes the element off its layer and back to its pool; with destroyInstances an instance
// element's active instance is destroyed with its events (which may change the layers).
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstances);
// As Layer_RemoveElement, then with destroyEmptyDynamic destroys the element's layer when it
// is dynamic and now empty.
void Layer_RemoveElementByID(CRoom* room, int32_t elementId, bool destroyEmptyDynamic, bool destroyInstances);
// Moves the element to the target layer (an instance keeps its depth); an emptied dynamic
// layer stays.
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target);

// The most cells a tilemap made or resized at run time may have (1 GiB of cells).
constexpr int64_t kTilemapMaxCells = int64_t(1) << 28;
// Gives the tilemap a grid of w x h cells (each side at least 1) keeping the cells the old and
// new grids share, the rest empty. Nothing happens for the current size, or for a grid above
// kTilemapMaxCells (false).
bool Tilemap_Resize(CLayerTilemapElement& tilemap, int32_t width, int32_t height);

// ---- instances on layers ----

// Puts an instance that is on no layer onto its layer id's layer, or else onto the first
// dynamic layer of its depth (truncated), made when there is none.
void Layer_AddInstance(CRoom* room, CInstance* instance);
// Attaches an instance that is on no layer to an instance element on the layer, reusing the
// element that names its id; sets its on-layer flag, its layer id and its depth.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
// Room start: the instance the element names by id is attached, leaving any other element of
// this room it was on; its depth stays.
void Layer_SetUpInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
// Takes the instance off its layer (its instance element goes, and a dynamic layer left empty
// with it), or only clears its layer flag and id when its layer is gone.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance);
// The same in a room that is not running, by instance id.
void Layer_RemoveInstanceIDElement(CRoom* room, CLayer* layer, int32_t instanceId);
// The id of the layer whose instance element names that instance id, -1 for none.
int32_t Layer_GetInstanceLayerID(const CRoom* room, int32_t instanceId);
// Follows a change of the instance's depth: an instance alone on a dynamic layer takes the
// layer with it over a short distance; otherwise it moves to a dynamic layer of its new depth.
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
// Active instance elements first, deactivated ones last: moves the instance's element to the
// front or the end of its layer.
void Layer_ResortInstance(CRoom* room, CInstance* instance);
// Walking back from the last element, moves each element of a deactivated instance to the end.
void Layer_SortDeactivated(CLayer* layer);
// In a room that is not running: the instance id's element leaves whatever layer holds it and a
// new instance element naming the id goes to the front of the layer.
void Layer_AddInstanceIdToTemplate(CRoom* room, CLayer* layer, int32_t instanceId);
// Sets the layer's depth without merging and moves its instances' depths along with it (each
// queued for the depth-change pass, which then leaves it on this layer).
void Layer_ChangeDepthWithInstances(CRoom* room, CLayer* layer, int32_t depth);

// ---- building, room start and end ----

// Builds the room's layers from its record's layer list at that offset of the file image (0:
// none). False with a reason for a list or record that does not fit the file.
bool Layer_BuildFromRoomRecord(CRoom* room, const uint8_t* image, size_t size, uint32_t listAt,
                               std::string& why);
// The running room's layers become a copy of the template's: the same ids, instance elements
// that name their instance by id only, nothing set up.
void Layer_CopyRoomLayers(CRoom* running, const CRoom* source);
// Room start: instance elements take their instances by id, then every instance of the room
// that is on no layer goes onto one (Layer_AddInstance).
void Layer_SetUpRoom(CRoom* room);
// Room end: every instance element lets its instance go (its flag and layer id cleared).
void Layer_ResetRoom(CRoom* room);

// ---- saved games ----

// A saved game's record of the layer: its fields and its background, tilemap, sprite and tile
// elements (instances are saved with the room's instances; other kinds are not kept).
TSavedLayer Layer_SaveRecord(const CLayer& layer);
TSavedLayerBackground Layer_SaveBackgroundRecord(const CLayerBackgroundElement& element);
// Adds a parsed layer record to the room by its depth, keeping its id; its elements get fresh
// ids, and later run-time layers ids above it.
void Layer_RestoreLayer(CRoom* room, const TSavedLayer& record);
