#pragma once

#include "Files/Graphics_API/Graphics_ReadBackM.h"

#include <cstdint>
#include <vector>

// Surfaces: off-screen render targets that scripts address by id, and the stack that
// surface_set_target and surface_reset_target push and pop.
struct SurfaceEntry
{
    int32_t id = 0;
    int32_t texture = -1;  // texture id of its render target; -1 while released
    int32_t width = 0, height = 0;
};

// The application surface id while there is none.
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEADu);
constexpr int kSurfaceStackSize = 17;

// id < 0: a new surface with the next id; id >= 0 re-creates that surface's texture. The id,
// or -1 when the texture cannot be made (or the surface does not exist).
int GR_Surface_Create(int width, int height, int id);
int GR_Surface_CreateSpecial(int width, int height, int id, int formatType);
// The application surface is kept unless force is set.
void GR_Surface_Free(int id, bool force);
void GR_Surface_FreeAll();
SurfaceEntry* GR_Surface_Get(int id);
bool GR_Surface_Exists(int id);
// The surfaces that exist now, the application surface among them.
int GR_Surface_Count();
// Every surface's id, ascending.
std::vector<int32_t> GR_Surface_Ids();
int GR_Surface_GetWidth(int id);
int GR_Surface_GetHeight(int id);
int GR_Surface_GetTexture(int id);
bool GR_Surface_Resize(int id, int width, int height);
bool GR_Surface_IsOnStack(int id);
// The rectangle's pixels; false without a device, for an unknown surface or one without texture.
bool GR_Surface_GrabBitmap(int id, int x, int y, int width, int height, TPixelBlock& out);

bool GR_Surface_Draw(int id, float x, float y);
bool GR_Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
bool GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
bool GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour,
                              float alpha);
bool GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha);
bool GR_Surface_DrawPartExt(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, uint32_t colour, float alpha);

// Target 0 (index -1) or the target at index (-1 above 3).
int GR_Surface_GetTarget(int index = -1);
bool GR_Surface_SetTarget(int index, int id);
bool GR_Surface_ResetTarget();
int GR_Surface_StackDepth();

int GR_Surface_GetApplicationSurface();
void GR_Surface_SetApplicationSurface(int id);

// Sprite draws skip their culling test while this is set; saved with each stack entry.
extern bool g_GR_NoCullSprites;
