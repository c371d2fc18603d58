#pragma once

#include "Files/Background/Background_Class.h"

// Backgrounds that tests make. TODO(the room-layers issue): the background registry replaces these.
void BackgroundStubs_Add(int index, int32_t width, int32_t height);
void BackgroundStubs_Reset();
