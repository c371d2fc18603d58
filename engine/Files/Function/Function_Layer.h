#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
struct TBuiltinReg;
struct CLayer;
struct CLayerElement;
class CRoom;

// The room-layer family: one registrar walks the topic tables below in this order.
void RoomLayers_RegisterFunctions();

struct TLayerTable
{
    const TBuiltinReg* rows;
    size_t count;
};
extern const TLayerTable kLayerGeneralBuiltins, kLayerInstanceBuiltins, kLayerBackgroundBuiltins;
extern const TLayerTable kLayerDrawBuiltins, kLayerSpriteBuiltins, kLayerTileBuiltins, kLayerTilemapBuiltins;
extern const TLayerTable kLayerTilemapBuiltinsAfterTilesets;
// The three tileset names, between the two tilemap tables.
void LayerTilemap_RegisterTilesetNames();

// Shared by the family's files.
// Stores the default result, then checks the count: a wrong one is reported (not fatal) with
// the text and answers false.
bool FunctionLayer_Count(RValue& result, double preset, int argc, int want, const char* text);
// A layer argument: a name when it is a string (any case), else a layer id.
CLayer* FunctionLayer_Layer(CRoom* room, const RValue* args, int index);
// An element argument of that kind (0: any kind), with its layer; null when missing.
CLayerElement* FunctionLayer_Element(CRoom* room, const RValue* args, int index, int32_t kind,
                                     CLayer** layer = nullptr);
template <typename T>
T* FunctionLayer_ElementOf(CRoom* room, const RValue* args, int index, CLayer** layer = nullptr)
{
    return static_cast<T*>(FunctionLayer_Element(room, args, index, T::kKind, layer));
}
// A line on the debug console.
void FunctionLayer_Console(const char* line);
// Whether elements added to the room are set up at once: only in the running room.
bool FunctionLayer_IsRunning(const CRoom* room);
