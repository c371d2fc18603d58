#pragma once

#include "Files/Sprite/Sprite_Class.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The sprite registry: the sprites of the SPRT chunk, then those the game adds. A name map
// answers lookups by name. A deleted sprite leaves its slot empty. Main thread only.

// Sprite_Data and Sprite_Exists: Sprite_Class.h.
// The name; "<undefined>" outside the registry or for an empty slot.
const char* Sprite_Name(int index);
// The index the name map holds for the name, or -1.
int Sprite_Find(const char* name);
int Sprite_Count();  // empty slots included
int Sprite_CountUsed();

// Reads SPRT (a chunk list of sprite records); false, with the registry left empty, when the
// list or a record lies outside the data file.
bool Sprite_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// A sprite from an image file (save area first, then the program folder) under a new index
// named "__newsprite<index>", or -1 when the file cannot be found or loaded.
int Sprite_Add(const char* path, int frames, bool flag1, bool flag2, bool flag3, bool flag4, int xorigin,
               int yorigin);
// As Sprite_Add with the alpha channel taken from the image (flag 2 on, flag 3 off). The path
// is resolved first: a missing file leaves the registry unchanged.
int Sprite_AddAlpha(const char* path, int frames, bool flag1, bool flag4, int xorigin, int yorigin);
// Loads the image into the sprite at index (made when its slot is empty), which keeps its
// name; the load's result, false outside the registry or for a file that cannot be found.
bool Sprite_Replace(int index, const char* path, int frames, bool flag1, bool flag2, bool flag3, bool flag4,
                    int xorigin, int yorigin);
bool Sprite_ReplaceAlpha(int index, const char* path, int frames, bool flag1, bool flag4, int xorigin,
                         int yorigin);
// A new empty sprite named "__newsprite<index>"; its index.
int Sprite_AddEmpty();
// A copy of the source under a new index, or -1 for a source that does not exist.
int Sprite_Duplicate(int index);
// Copies the source into the destination (made when its slot is empty), which keeps its
// name; false unless both are in range and the source exists.
bool Sprite_Assign(int destination, int source);
bool Sprite_Delete(int index);
// The file (save area first, then the program folder) that a sprite path names, or "" when
// neither has it. Kept on purpose: a scheme in capitals is not a URL but a file name.
std::string Sprite_ResolvePath(const char* path);
// A whole file as sprite loading reads it: the save area, then the program folder, then the
// path itself where the game may read it; a new engine block (MemoryManager::Free), or null.
char* Sprite_ReadFile(const char* path, size_t& size);
// Whether the path is fetched rather than read: it starts "http://" or "https://" exactly.
bool Sprite_IsUrl(const char* path);
// Empties the registry and its name map before a data file is read (Sprite_Init is the
// loader's name for it); Sprite_FreeAll releases it at shutdown.
void Sprite_Free();
void Sprite_Init();
void Sprite_FreeAll();

// The size and origin of a sprite's image; 0 (and no change) for a sprite that does not exist.
void Sprite_GetSize(int32_t sprite, int32_t& width, int32_t& height);
void Sprite_SetOrigin(int32_t sprite, int32_t x, int32_t y);
void Sprite_GetOrigin(int32_t sprite, int32_t& x, int32_t& y);

// Drawing by index (nothing for a sprite that does not exist): an instance with its own image
// state, or as it is (untransformed); a frame transformed about the origin; tiled over a
// region; a part of a frame. Frames are wrapped into the sprite's frame range.
void Sprite_DrawInstance(int32_t sprite, CInstance* instance);
void Sprite_DrawInstanceSimple(int32_t sprite, CInstance* instance);
void Sprite_DrawExt(int32_t sprite, float image, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha);
void Sprite_DrawTiled(int32_t sprite, float image, float x, float y, float xscale, float yscale, bool tileX,
                      bool tileY, float left, float top, float width, float height, uint32_t colour,
                      float alpha);
void Sprite_DrawPart(int32_t sprite, float image, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, uint32_t colour, float alpha);

// After the data file's chunks are read: textures and page entries for every sprite.
void Sprite_InitTextures();
