#pragma once

#include "Files/Graphics/PNG_Reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct GPUTexture;

// The texture table: a texture id is the index of its slot.
struct TextureSlot
{
    GPUTexture* texture = nullptr;          // owned
    int16_t width = 0, height = 0;          // of the image, what the emitters draw
    float texelWidth = 0, texelHeight = 0;  // 1 / size of the GPU texture
    uint8_t inUse = 0;
};

// A texture-page item: 11 signed 16-bit fields.
struct TPageEntry
{
    int16_t x, y, w, h;                     // source rectangle on the page
    int16_t xOffset, yOffset;               // where the stored image lies in the untrimmed frame
    int16_t cropWidth, cropHeight;          // its drawn size
    int16_t originalWidth, originalHeight;  // the untrimmed frame
    int16_t tp;                             // texture id of the page
};

int GR_Texture_AllocSlot();
int GR_Texture_CreateFromImage(const uint8_t* image, size_t size, uint8_t flags);
int GR_Texture_CreateFromFontImage(const uint8_t* image, size_t size);
int GR_Texture_CreateFromPixels(int width, int height, const uint8_t* pixels, size_t byteSize);
int GR_Texture_CreateAlphaFromBytes(int width, int height, const uint8_t* alpha);
int GR_Texture_CreateRenderTarget(int width, int height, bool renderTarget, bool secondFlag, int formatType);
int GR_Texture_CreateFromGPUTexture(GPUTexture* texture, int width, int height);
void GR_Texture_Free(int id);
void GR_Texture_FreeAll();
void GR_Texture_ClearTable();
// Changes each time the table is emptied (a new device): an id kept from before names
// nothing of its holder's any more.
uint32_t GR_Texture_TableGeneration();
bool GR_Texture_Exists(int id);
TextureSlot* GR_Texture_GetSlot(int id);
GPUTexture* GR_Texture_GetGPUTexture(int id);
float GR_Texture_GetUVWidth(int id);
float GR_Texture_GetUVHeight(int id);
TextureSlot* GR_Texture_Preload(int id);
void GR_Texture_SetPriority(int id, float priority);
int GR_Texture_FlushAll(bool all);
int GR_Texture_SlotCount();
// Whether surfaces get depth buffers (surface_depth_disable switches it off).
extern bool g_GR_SurfaceDepth;

// Emitters: angles in radians, alpha 0..1; true when vertices were written.
bool GR_Texture_Draw(int id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, float alpha);
bool GR_TPage_Draw(TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, float angle,
                   uint32_t colour, float alpha);
// GR_TPage_Draw at scale 1, unturned and white: the same vertices, made in one go.
bool GR_TPage_DrawPlain(TPageEntry* e, float xo, float yo, float x, float y, float alpha);
bool GR_Texture_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha);
bool GR_TPage_DrawPart(TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs,
                       float ys, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_TPage_DrawGeneral(TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs,
                          float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha);
bool GR_TPage_DrawPos(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha);
bool GR_Texture_DrawSimple(int id, float x, float y);
bool GR_TPage_DrawSimple(TPageEntry* e, float x, float y);
bool GR_Texture_DrawTiled(int id, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                          bool tileY, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, uint32_t colour, float alpha);
bool GR_TPage_DrawTiled(TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                        bool tileY, float, float, float, float, uint32_t colour, float alpha);
// One triangle-list quad, corners TL, TR, BR, BL as (x, y) pairs, colours in the same order.
bool GR_Texture_EmitQuad(GPUTexture* texture, const float corners[8], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4]);

// Copies pixels into the texture's CPU copy with one column and row of edge repeat, then
// refreshes the GPU contents. Always true.
bool Texture_UploadPixels(GPUTexture* texture, int width, int height, const uint32_t* pixels);

// The data file's texture pages and textures.
bool TPAG_Load(const uint8_t* chunk, size_t size, const uint8_t* file, size_t fileSize);
bool TXTR_Load(const uint8_t* chunk, size_t size, const uint8_t* file, size_t fileSize);
// The same, with the reason when a texture is past the limits below (other damage is named on
// the console only). A refused chunk leaves no texture behind.
bool TXTR_Load(const uint8_t* chunk, size_t size, const uint8_t* file, size_t fileSize, std::string& why);
// How many pixels the data file's textures may decode to: each one, and all of them together
// (a record may name an image that other records name too; each counts).
struct TTexturePixelLimits
{
    uint64_t perTexture = kPNGMaxPixels;
    uint64_t total = uint64_t(128) << 20;  // 512 MiB of 32-bit pixels
};
TTexturePixelLimits TXTR_PixelLimits();
// Tests lower the limits to keep their files small.
void TXTR_SetPixelLimits(const TTexturePixelLimits& limits);
int TPAG_Count();
TPageEntry* TPAG_Get(int index);
// The entry stored at a file offset (how sprite and background records name theirs), or null.
TPageEntry* TPAG_FindByOffset(uint32_t fileOffset);
// Moves whenever the entries are read again or freed: an entry pointer kept from before is
// stale once it has moved.
extern uint32_t g_texturePagesGeneration;
inline uint32_t TPAG_Generation()
{
    return g_texturePagesGeneration;
}
// The texture ids the TXTR chunk made, by record index (-1 for an empty record).
int TXTR_GetTextureId(int index);
int TXTR_Count();
// The pixels the data file's textures decoded to, which the sprites' images made while the
// game runs share the total limit with; 0 once they are freed.
uint64_t TXTR_PixelsHeld();
void TXTR_Free();
