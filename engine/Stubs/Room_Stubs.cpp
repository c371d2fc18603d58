#include "Stubs/Room_Stubs.h"

#include "Files/Code/Code_GC.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_MainLoop.h"

// TODO(backgrounds issue, extensions issue): the background and extension registries replace
// these bodies.
void Game_Load() {}
void Game_EndGame() {}

void Background_Init() {}

bool Extension_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Background_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}

bool Extension_Prepare()
{
    return true;
}
// The registries in the runner's teardown order; each new registry adds its release here.
void Registries_Free()
{
    Room_Free();
    Object_FreeAll();
    Sprite_FreeAll();
    Font_Free();
    TimeLine_Free();
    Path_Free();
}
