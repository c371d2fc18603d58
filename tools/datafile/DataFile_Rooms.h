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

// ROOM: a chunk list of room records in the layout of bytecode version bv (physics fields
// from 6). Rooms get eight hidden views, eight empty backgrounds and no tiles.
void DataFile_WriteROOM(CDataFileWriter& file, const std::vector<TRoomDesc>& rooms, uint32_t bv);
