#pragma once

#include "Files/Room/Room_Class.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRoom;
class CInstance;
struct TSavedLayer;
struct TSavedLayerBackground;

// Layers of a room and their elements, as the drawing, the instance code and saved games
// read them.

enum : int32_t {
    kLayerElementBackground = 1,
    kLayerElementInstance = 2,
    kLayerElementOldTiles = 3,
    kLayerElementSprite = 4,
    kLayerElementTilemap = 5,
    kLayerElementParticles = 6,
    kLayerElementTile = 7,
};

// One element of a layer; the fields its kind uses.
struct CLayerElement
{
    int32_t kind = 0;
    int32_t id = 0;
    std::string name;
    bool visible = true;
    // background and sprite elements; speed type 1 counts the image speed per game frame,
    // anything else per second
    bool foreground = false;
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    bool tileX = false, tileY = false, stretch = false;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
    // instance elements: the id of the instance they carry, and the instance once attached
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
    bool setUp = false;  // attached in the running room
    // tile elements (one) and legacy tile blocks (up to 32)
    std::vector<TRoomTile> tiles;
    // tilemaps: the tileset, the size in cells and the cells, row by row
    int32_t tilesetIndex = -1;
    int32_t cellsWide = 0, cellsHigh = 0;
    int32_t animationFrame = 0;
    float animationTimer = 0;
    std::vector<uint32_t> cells;
    uint32_t tilemapWord = 0x7FFFFFFFu;  // the tilemap's mask, saved after the cells
    // particle systems
    int32_t particleSystem = -1;
};

struct CLayer
{
    int32_t id = 0;
    std::string name;
    bool deleting = false;  // being removed; no longer found for instances
    int32_t depth = 0;
    float x = 0, y = 0;            // offset
    float hspeed = 0, vspeed = 0;  // offset change per step
    bool visible = true;
    bool dynamic = false;  // made at run time rather than by the room's record
    int32_t beginScript = -1, endScript = -1, shader = -1;
    std::vector<CLayerElement> elements;
};

// The layers of a room, deepest first (the order they are drawn in). Pointers to a layer
// stay valid until a layer is added to or taken from the list.
struct TRoomDrawState
{
    std::vector<CLayer> layers;
};

// The next element id; ids are never given out twice in a run.
int32_t Layer_NextElementId();
// Builds the room's layers from its record's layer list at that offset of the file image (0:
// none). False with a reason for a list or record that does not fit the file.
bool Layer_BuildFromRoomRecord(CRoom* room, const uint8_t* image, size_t size, uint32_t listAt, std::string& why);
// The running room's layers become a copy of the template's: the same ids, instance elements
// that name their instance by id only, nothing set up.
void Layer_CopyRoomLayers(CRoom* running, const CRoom* source);
// The id of the layer whose instance element names that instance id, -1 for none.
int32_t Layer_GetInstanceLayerID(const CRoom* room, int32_t instanceId);
// Room start: instance elements take their instances by id, then every instance of the room
// that is on no layer goes onto one (Layer_AddInstance).
void Layer_SetUpRoom(CRoom* room);
// Room end: every instance element lets its instance go (its flag and layer id cleared).
void Layer_ResetRoom(CRoom* room);
// Puts an instance that is on no layer onto its layer id's layer, or else onto the first
// dynamic layer of its depth (truncated), made when there is none.
void Layer_AddInstance(CRoom* room, CInstance* instance);
// A new layer at that depth that the system made for instances: no name, dynamic.
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
// Removes the layer with that id and its elements; the active instances on it are destroyed.
void Layer_Destroy(CRoom* room, int32_t id);
// Moves the layer to a new depth; with merge, a dynamic layer that meets a dynamic layer of
// that depth hands its elements over to it and goes.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// Follows a change of the instance's depth: an instance alone on a dynamic layer takes the
// layer with it over a short distance; otherwise it moves to a dynamic layer of its new depth.
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);

// The room's layer record; null for no room.
TRoomDrawState* Room_DrawState(const CRoom* room);

// The room's layer with that id, or null.
CLayer* Layer_GetFromID(const CRoom* room, int32_t id);
// The room's first layer whose name matches without regard to case, skipping layers being
// removed; null for none or a null name.
CLayer* Layer_GetFromName(const CRoom* room, const char* name);
// A new layer at that depth with a copy of the name (empty for null) and an id no layer of
// the room has; it goes after the layers of greater or equal depth. Null for no room.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
// Takes the instance off its layer (its instance element goes, and a dynamic layer left empty
// with it), or only clears its layer flag and id when it is on none.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// Puts the instance on the layer, reusing its element there or making one (it leaves any other
// layer first); sets its on-layer flag and stores the layer's id and depth.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);

// A saved game's record of the layer: its fields and its background, tilemap, sprite and tile
// elements (instances are saved with the room's instances; other kinds are not kept).
TSavedLayer Layer_SaveRecord(const CLayer& layer);
TSavedLayerBackground Layer_SaveBackgroundRecord(const CLayerElement& element);
// ---- the layer settings of the whole run, and elements by id ----

// The forced drawing depth of every layer, the mask every tilemap cell is drawn through, and
// the room index the layer built-ins act on (-1: the running room).
struct TLayerSystemState
{
    bool depthForced = false;
    float forcedDepth = 0;
    uint32_t globalTileMask = 0x7FFFFFFFu;
    int32_t targetRoom = -1;
};
TLayerSystemState& Layer_System();
// The room the layer built-ins act on: the template of the target room when one is set and
// exists, else the running room (null while none runs).
CRoom* Layer_GetTargetRoom();
// The element with that id on any layer of the room, with its layer; null for none. Both stay
// valid until a layer or an element is added to or taken from the room.
CLayerElement* Layer_GetElementFromID(const CRoom* room, int32_t id, CLayer** layer = nullptr);
// The first layer of exactly that depth (with dynamicOnly: the first dynamic one), or null.
CLayer* Layer_FindAtDepth(const CRoom* room, int32_t depth, bool dynamicOnly);
// The first element of the layer whose name matches without regard to case, or null.
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name);
// Gives the element the next element id and puts it on the layer after its active instances;
// with setUp it counts as set up in the running room. Answers the id, -1 without a layer.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement&& element, bool setUp);
// Takes the element off its layer: an instance element lets its instance go, and with
// destroyInstances an active instance is destroyed (its Destroy event may change the layers).
void Layer_RemoveElement(CRoom* room, int32_t elementId, bool destroyInstances);
// As Layer_RemoveElement, then destroys the element's layer when it is dynamic and now empty
// (with destroyEmptyDynamic).
void Layer_RemoveElementByID(CRoom* room, int32_t elementId, bool destroyEmptyDynamic, bool destroyInstances);
// Moves the element to the target layer (an instance keeps its depth); an emptied dynamic
// layer stays.
void Layer_MoveElement(CRoom* room, int32_t elementId, CLayer* target);
// Active instance elements first, deactivated ones last: moves the instance's element to the
// front or the end of its layer.
void Layer_ResortInstance(CRoom* room, CInstance* instance);
// In a room that is not running: the instance id's element leaves whatever layer holds it and a
// new instance element naming the id goes to the front of the layer.
void Layer_AddInstanceIdToTemplate(CRoom* room, CLayer* layer, int32_t instanceId);
// Sets the layer's depth without merging and moves its instances' depths along with it (each
// queued for the depth-change pass, which then leaves it on this layer).
void Layer_ChangeDepthWithInstances(CRoom* room, CLayer* layer, int32_t depth);

// The most cells a tilemap made or resized at run time may have (1 GiB of cells).
constexpr int64_t kTilemapMaxCells = int64_t(1) << 28;
// Gives the tilemap a grid of w x h cells (each side at least 1) keeping the cells the old and
// new grids share, the rest empty. Nothing happens for the current size, or for a grid above
// kTilemapMaxCells (false).
bool Tilemap_Resize(CLayerElement& tilemap, int32_t width, int32_t height);

// Puts a parsed layer record into the room, in place of its layer with the same id or after
// the layers the room has; the elements get fresh ids.
void Layer_RestoreLayer(CRoom* room, const TSavedLayer& record);
