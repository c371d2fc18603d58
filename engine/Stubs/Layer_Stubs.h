#pragma once

#include "Files/Layer/Layer_Main.h"

// Layers that tests make, for the instance layer variable.
// TODO(layers issue): the room layer subsystem replaces these.
CLayer* LayerStubs_Add(int32_t id);
void LayerStubs_Reset();
