#pragma once

#include "Files/Background/Background_Class.h"

#include <cstdint>
#include <vector>

struct TPageEntry;

// A background as a tileset: its image (an own texture, or a page item) and how tiles are
// laid on it.
struct TTileset
{
    int32_t texture = -1;              // own texture, -1 when on a texture page
    int32_t pageEntry = -1;            // texture-page item index when no page is given
    const TPageEntry* page = nullptr;  // the page item, when known
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 1;
    int32_t framesPerTile = 1;
    std::vector<int32_t> frames;  // tile index * frames per tile + animation frame
};
// The tileset of the background at that index, or null when there is none; the record lives
// until the next call.
const TTileset* Background_Tileset(int32_t index);

// The background registry: the backgrounds of the BGND chunk by index, with their names, then
// those made while the game runs. An empty chunk entry or a deleted background leaves an empty
// slot; indices are never reused. Main thread only.

// Background_Data and Background_Exists: Background_Class.h.
// The name; "<undefined>" outside the registry or for an empty slot.
const char* Background_Name(int index);
// The first non-empty slot whose name is exactly this one, or -1.
int Background_Find(const char* name);
int Background_Count();  // empty slots included

// Reads BGND (a chunk list of background records); false, with the registry left empty and
// the reason on the debug console, when the list or a record lies outside the data file.
bool Background_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Looks every background's page entry up again once all chunks are read: TPAG may follow
// BGND in the file, and a later TPAG replaces the table the entries were found in.
void Background_ResolvePages();
// Empties the registry, freeing every texture (Background_Init is the loader's name for it,
// before a file is read; Background_Shutdown the one at exit).
void Background_Free();
void Background_Init();
void Background_Shutdown();
// Once the texture pages are loaded: every background made at run time rebuilds its texture
// from its bitmap and its page entry.
void Background_InitTextures();

// Backgrounds made while the game runs. AddNew appends an empty one named
// "__newbackground<index>" and answers its index.
int Background_AddNew();
// An image file (save area first, then the program folder) as a new background: its index, or
// -1 for a null name or a file in neither place. A URL gives a new, empty background at once;
// its image arrives with the download, whose end raises an image-loaded event {"filename",
// "id", "http_status", "status"}.
int Background_AddFromFile(const char* name, bool removeBack, bool smooth, bool preload);
int Background_AddAlphaFromFile(const char* name, bool preload);
// The image of a file into an existing index (an empty slot gets a background); false for an
// index outside the table, a null name, a file in neither place, or a URL (whose image arrives
// later).
bool Background_Replace(int index, const char* name, bool removeBack, bool smooth, bool preload);
bool Background_ReplaceAlpha(int index, const char* name, bool preload);
// Copies the source into the destination slot; false unless the source holds a background and
// the destination lies inside the table.
bool Background_Assign(int destination, int source);
// A new background with a copy of the image, its pixels read back when it was on a page; -1
// when the index holds none.
int Background_Duplicate(int index);
// Frees the background and its name; the slot stays. False when it holds none.
bool Background_Delete(int index);

// Drawing a background's image (nothing for an index without one). Tiled: from (x, y),
// repeated across the region [left, left + width) x [top, top + height) along the axes asked
// for. Part: the rectangle (left, top, width, height) of the image with its top-left at (x, y).
// Turned: the same turned by angle degrees about (x, y). General: the turned part with a
// colour at each corner (top-left, top-right, bottom-right, bottom-left).
void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool tileX,
                          bool tileY, float left, float top, float width, float height, uint32_t colour,
                          float alpha);
void Background_DrawPart(int32_t background, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha);
void Background_DrawPartTurned(int32_t background, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, uint32_t colour,
                               float alpha);
void Background_DrawGeneral(int32_t background, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                            uint32_t c3, uint32_t c4, float alpha);
