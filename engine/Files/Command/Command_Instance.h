#pragma once

#include <cstdint>
#include <string>

class CInstance;

// Making, changing and destroying instances for the instance built-ins.

// The message followed by the number in decimal.
std::string Command_NumberMessage(const char* message, int64_t number);

CInstance* Command_CreateInstance(int32_t object, float x, float y);
CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth);
// On the layer with that id; a missing layer is reported on the console and gives null.
CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId);
// On the layer with that name (any case); a missing layer is a (non-fatal) runtime error.
CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layerName);
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_ChangeAtPosition(float x, float y, int32_t object, bool performEvents);
void Command_DestroyInstance(CInstance* instance);
void Command_PositionDestroy(float x, float y);
