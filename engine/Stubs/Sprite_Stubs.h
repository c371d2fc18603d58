#pragma once

#include "Files/Sprite/Sprite_Class.h"

// Sprites that tests make. TODO(issue 6): the sprite registry replaces these.
CSprite* SpriteStubs_Add(int index);
void SpriteStubs_Reset();
