#pragma once

#include <cstdint>
#include <vector>

class CRoom;
class CInstance;
struct TRoomTile;

// Layers of a room and their elements, as the drawing and the instance code read them.
// TODO(layers issue): the layer subsystem owns these.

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
    bool visible = true;
    // background and sprite elements
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    bool tileX = false, tileY = false, stretch = false;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
    // instance elements
    CInstance* instance = nullptr;
    // tile elements (one) and legacy tile blocks (up to 32)
    std::vector<TRoomTile> tiles;
    // tilemaps: the tileset, the size in cells and the cells, row by row
    int32_t tilesetIndex = -1;
    int32_t cellsWide = 0, cellsHigh = 0;
    int32_t animationFrame = 0;
    std::vector<uint32_t> cells;
    // particle systems
    int32_t particleSystem = -1;
};

struct CLayer
{
    int32_t id = 0;
    bool deleting = false;  // being removed; no longer found for instances
    int32_t depth = 0;
    float x = 0, y = 0;
    bool visible = true;
    int32_t beginScript = -1, endScript = -1, shader = -1;
    std::vector<CLayerElement> elements;
};

// The room's layer with that id, or null.
CLayer* Layer_GetFromID(const CRoom* room, int32_t id);
// Takes the instance off its layer, or only clears its layer flag and id when it is on none.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// Puts the instance on the layer: sets its on-layer flag and stores the layer id.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
