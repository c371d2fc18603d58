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
    uint32_t sprite = 0xFFFFFFFFu;  // the stored word: bit 31 is a marker when bits 28-30 are clear
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;  // outside 0 .. 99999: none
    int32_t mask = -1;
    // Physics settings (written from format version 6; friction, awake and kinematic from 9).
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 1;  // 0 circle, 1 box, 2 polygon
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<float> points;  // x, y pairs
    std::vector<TObjectEventDesc> events;
};

// Applies one key=value of a manifest "object" line; false for an unknown key or a bad value.
bool DataFile_ObjectKey(TObjectDesc& object, const std::string& key, const std::string& value);

// OBJT: a chunk list of object records in the layout of format version bv, each with its
// event table (one list per event type, 15 types).
void DataFile_WriteOBJT(CDataFileWriter& file, const std::vector<TObjectDesc>& objects, uint32_t bv);
