#pragma once

#include "Files/Font/Font_Class.h"

#include <cstdint>

// The font registry: the fonts of the FONT chunk, then those the game adds from font files
// or sprites. Its arrays grow five entries at a time. A deleted font leaves its slot empty.
// The registry also owns the font rasteriser. Main thread only.

CFontQB* Font_Data(int index);  // null outside the registry or for an empty slot
bool Font_Exists(int index);
// The name; "<undefined>" outside the registry or for an empty slot.
const char* Font_Name(int index);
// The lowest index of a non-empty slot with exactly that name, or -1.
int Font_Find(const char* name);
int Font_Count();  // empty slots included
int Font_CountUsed();
int Font_Capacity();

// Reads FONT (a chunk list of font records); false, with the registry left empty, when the
// list or a record lies outside the data file.
bool Font_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Each add names the font "__newfont<index>" and answers its index.
int Font_Add(const char* fileName, float size, bool bold, bool italic, int first, int last);
// A font of the sprite's frames showing the characters first, first + 1, ...; the sprite
// must exist (the built-ins test it first).
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation);
// A new sprite font in the slot, which keeps its name; false outside the registry.
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation);
bool Font_Delete(int index);
// Starts the rasteriser (once) and empties the registry: before a data file is read. Font_Free
// also releases the fonts' textures: at shutdown.
void Font_Init();
void Font_Free();
// Whether fonts added from files from now on render with greyscale coverage (antialias 3) or
// with 1-bit coverage (0); on at start-up.
void Font_SetFileAntialias(bool on);
bool Font_GetFileAntialias();
// Whether the rasteriser started, and its library handle (null when not).
bool Font_RasteriserReady();
void* Font_RasteriserHandle();
