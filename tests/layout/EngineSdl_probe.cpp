// Compiled with the engine's own include paths and flags by the engine_reaches_no_sdl test,
// which passes only when this include is not found there.
#include <SDL.h>

int EngineSdlProbe_Unused()
{
    return SDL_INIT_VIDEO;
}
