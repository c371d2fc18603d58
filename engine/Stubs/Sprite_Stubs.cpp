// TODO(issue 6): the tests that use this call Sprite_Free themselves; it then goes.
#include "Stubs/Sprite_Stubs.h"

void SpriteStubs_Clear()
{
    Sprite_Free();
}
