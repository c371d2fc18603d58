#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

// An event of an object: its kind and subtype and the code index its action runs.
struct TObjectEventDesc
{
    int32_t kind = 0;
    int32_t subtype = 0;
    int32_t codeIndex = -1;
};

struct TObjectDesc
{
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;  // outside 0 .. 99999: none
    int32_t mask = -1;
    std::vector<TObjectEventDesc> events;
};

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
    int16_t roomVersion = 1;  // above 1: an (empty) layer list follows the physics fields
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    TRoomBackgroundDesc backgrounds[8];
    TRoomViewDesc views[8];
    std::vector<TRoomInstanceDesc> instances;
    std::vector<TRoomTileDesc> tiles;
};

// OBJT and ROOM: chunk lists of object and room records in the layout of bytecode version bv
// (physics fields from 6, friction and the kinematic flags from 9). Rooms always carry eight
// background and eight view entries.
void DataFile_WriteOBJT(CDataFileWriter& file, const std::vector<TObjectDesc>& objects, uint32_t bv);
void DataFile_WriteROOM(CDataFileWriter& file, const std::vector<TRoomDesc>& rooms, uint32_t bv);
