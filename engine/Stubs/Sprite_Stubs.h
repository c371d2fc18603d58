#pragma once

#include "Files/Sprite/Sprite_Main.h"

// A test helper kept from before the sprite registry existed.
// TODO(issue 6): the tests that use it call Sprite_Free; it then goes.
void SpriteStubs_Clear();
