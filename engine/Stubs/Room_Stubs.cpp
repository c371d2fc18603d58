#include "Stubs/Room_Stubs.h"

#include "Files/Code/Code_GC.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_MainLoop.h"

// TODO(issue 4, issue 5): rooms, objects and registries replace these bodies.
void Game_Load() {}
void Game_EndGame() {}

void Sprite_Init() {}
void Background_Init() {}
void Path_Init() {}
void Font_Init() {}
void TimeLine_Init() {}
void Object_Init() {}

bool Extension_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Sprite_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Background_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Path_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Font_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool TimeLine_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}

bool Extension_Prepare()
{
    return true;
}
bool TimeLine_Prepare()
{
    return true;
}
bool Object_Prepare()
{
    return true;
}
// TODO(issue 5): the other registries free their assets here as they arrive.
void Registries_Free()
{
    Room_Free();
    Object_FreeAll();
}
