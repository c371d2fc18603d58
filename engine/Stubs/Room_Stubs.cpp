#include "Stubs/Room_Stubs.h"

#include "Files/Code/Code_GC.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_MainLoop.h"

// TODO(issue 4, issue 5): rooms, objects and registries replace these bodies.
void Game_Load() {}
void Game_EndGame() {}

void Background_Init() {}
void Room_Init() {}

bool Extension_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Background_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
void Room_SetLastTileId(uint32_t) {}

bool Extension_Prepare()
{
    return true;
}
bool Room_Prepare()
{
    return true;
}
// TODO(issue 5): the other registries free their assets here as they arrive.
void Registries_Free()
{
    g_rooms.Clear();
    g_roomOrder.clear();
    Object_FreeAll();
    Sprite_FreeAll();
    Font_Free();
    TimeLine_Free();
    Path_Free();
}
