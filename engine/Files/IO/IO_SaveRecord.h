#pragma once

#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// Saved games are read in two steps: the stream is parsed into the plain records below, each
// count checked against the bytes left, and only a stream that parsed whole is applied to the
// running game. A damaged save therefore fails without changing anything.

// One instance as its saved record holds it.
struct TSavedInstance
{
    int32_t id = 0;
    uint32_t flags = 0;
    int32_t objectIndex = 0;
    int32_t spriteIndex = -1;
    float imageIndex = 0, imageSpeed = 0, imageXScale = 0, imageYScale = 0, imageAngle = 0, imageAlpha = 0;
    uint32_t imageBlend = 0;
    int32_t maskIndex = -1;
    float depth = 0;
    float x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    float direction = 0, speed = 0, friction = 0, gravityDirection = 0, gravity = 0, hspeed = 0, vspeed = 0;
    int32_t bboxLeft = 0, bboxRight = 0, bboxTop = 0, bboxBottom = 0;
    int32_t persistent = 0;
    int32_t alarms[kInstanceAlarms] = {};
    bool hasPathState = false;
    PathTimelineState path;
    int32_t layerId = -1;
    // Present only for instances that have variable slots; the count is the writer's.
    bool hasVariables = false;
    std::vector<CValueHolder> variables;
};

// The globals object's values and the per-variable flag table.
struct TSavedGlobals
{
    std::vector<CValueHolder> values;
    std::vector<uint8_t> flags;
};

// Writes and parses one record; a parse failure answers false with the reason in why.
void SaveRecord_WriteInstance(IBuffer* buffer, const TSavedInstance& record);
bool SaveRecord_ReadInstance(IBuffer* buffer, bool withVariables, TSavedInstance& out, std::string& why);
void SaveRecord_WriteGlobals(IBuffer* buffer, const TSavedGlobals& record);
bool SaveRecord_ReadGlobals(IBuffer* buffer, TSavedGlobals& out, std::string& why);

// The record of a live instance (its box brought up to date first), and a parsed record
// applied to one: the layer and collision-tree flags keep their current values, the object
// index goes through SetObjectIndex (joining the object's lists when join is set and the
// record is not deactivated), every other field is stored as it was saved.
TSavedInstance SaveRecord_CaptureInstance(CInstance& instance);
void SaveRecord_ApplyInstance(CInstance& instance, TSavedInstance& record, bool join);

// The game's globals as a record, and a parsed record applied to the game. A count that
// differs from the game's number of globals is reported as "Save game format has changed";
// the values that fit are kept, the rest are dropped.
TSavedGlobals SaveRecord_CaptureGlobals();
void SaveRecord_ApplyGlobals(TSavedGlobals& record);

// The globals record written to, and read from, a buffer. Reading parses the whole record
// before it changes anything; false (with a console line) on damaged data.
void Variable_SaveGlobals(IBuffer* buffer);
bool Variable_LoadGlobals(IBuffer* buffer);
