#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRoomInstanceDesc
{
    int32_t x = 0, y = 0;
    int32_t object = 0;
    int32_t id = 0;
    int32_t creationCode = -1;
    int32_t preCreationCode = -1;
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;  // blend in the low 24 bits, alpha in the top byte
    float angle = 0;
};

struct TRoomBackgroundDesc
{
    bool visible = false, foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool tileH = true, tileV = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

struct TRoomViewDesc
{
    bool visible = false;
    int32_t x = 0, y = 0, width = -1, height = -1;  // -1: the room's size
    int32_t portX = 0, portY = 0, portWidth = -1, portHeight = -1;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
};

struct TRoomTileDesc
{
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 16, height = 16;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;
};

// A sprite of an assets layer.
struct TRoomLayerSpriteDesc
{
    std::string name;
    int32_t sprite = -1;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFFu;  // blend in the low 24 bits, alpha in the top byte
    float speed = 1;
    int32_t speedType = 0;
    float imageIndex = 0, angle = 0;
};

// One layer of a room with layers: type 1 background, 2 instances, 3 assets (tiles and
// sprites), 4 tiles (a tilemap); another type has no part of its own.
struct TRoomLayerDesc
{
    std::string name;
    int32_t id = 0;
    int32_t type = 0;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    // background
    bool bgVisible = true, foreground = false;
    int32_t sprite = -1;
    bool tileH = false, tileV = false, stretch = false;
    uint32_t colour = 0xFFFFFFFFu;
    float imageIndex = 0, speed = 1;
    int32_t speedType = 0;
    // instances
    std::vector<int32_t> instances;
    // assets: tiles in the layout of the room's tile records
    std::vector<TRoomTileDesc> tiles;
    std::vector<TRoomLayerSpriteDesc> sprites;
    // tilemap
    int32_t tileset = -1;
    int32_t cellsWide = 0, cellsHigh = 0;
    std::vector<uint32_t> cells;  // row by row; short lists are padded with 0
    int32_t declaredCells = -1;   // >= 0: write this many cells whatever the size says (broken files)
};

struct TRoomDesc
{
    std::string name;
    std::string caption;
    int32_t width = 1024, height = 768;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t creationCode = -1;
    bool viewsEnabled = false;
    bool clearViewBackground = false;
    bool clearDisplay = true;
    int16_t roomVersion = 1;  // above 1: the layer list follows the physics fields
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    TRoomBackgroundDesc backgrounds[8];
    TRoomViewDesc views[8];
    std::vector<TRoomInstanceDesc> instances;
    std::vector<TRoomTileDesc> tiles;
    std::vector<TRoomLayerDesc> layers;
};

// ROOM: a chunk list of room records in the layout of bytecode version bv (physics fields
// from 6). Rooms always carry eight background and eight view entries.
void DataFile_WriteROOM(CDataFileWriter& file, const std::vector<TRoomDesc>& rooms, uint32_t bv);
