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
};

struct TRoomDesc
{
    std::string name;
    std::string caption;
    int32_t width = 1024, height = 768;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0;
    int32_t creationCode = -1;
    std::vector<TRoomInstanceDesc> instances;
};

// OBJT and ROOM: chunk lists of object and room records in the layout of bytecode version bv
// (physics fields from 6, friction and the kinematic flags from 9). Rooms get eight hidden
// views, eight empty backgrounds and no tiles.
void DataFile_WriteOBJT(CDataFileWriter& file, const std::vector<TObjectDesc>& objects, uint32_t bv);
void DataFile_WriteROOM(CDataFileWriter& file, const std::vector<TRoomDesc>& rooms, uint32_t bv);
