#pragma once

// Stand-in sprite table while the sprite registry does not exist.
// TODO(issue 6): the sprite registry replaces it.
// A new empty sprite at the next index, to fill in tests; answers the index.
int Sprite_AddEmpty();
// Empties the table.
void SpriteStubs_Clear();
