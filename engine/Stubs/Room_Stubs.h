#pragma once

#include "Files/Font/Font_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"

#include <cstdint>

// Rooms, objects, scripts and the other asset registries, and the game flow, as the start-up,
// the loader and the main loop call them.
// TODO(backgrounds issue, extensions issue): the stubs left are theirs; the declarations of the
// built registries move to their own headers as they are next touched.
void Game_Load();
void Game_EndGame();

// Registry resets before a data file is read, in the loader's order.
void Background_Init();
void Object_Init();
void Room_Init();
void Camera_ResetForVersion2();

// Chunk readers.
bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Background_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Object_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Room_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// The header's room order and id ranges.
void Room_LoadOrder(const uint32_t* rooms, uint32_t count);
void Room_SetLastInstanceId(uint32_t id);
void Room_SetLastTileId(uint32_t id);

// Preparation after loading, each false on failure.
bool Extension_Prepare();
bool Object_Prepare();
bool Room_Prepare();
// The rooms, the running copies and the room order are released.
void Room_Free();
// Shutdown of the registries, in the runner's teardown order.
void Registries_Free();
