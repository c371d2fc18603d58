#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GPUTexture;

// Named groups of textures, sprites, skeletal sprites, fonts and tilesets from the data file.
struct TextureGroup
{
    const char* name = nullptr;  // in the data file
    uint32_t textureCount = 0, spriteCount = 0, skeletonCount = 0, fontCount = 0, tilesetCount = 0;
    uint32_t pageListCount = 0;        // the first entries of textures: the page list's
    std::vector<int32_t> textures;     // texture ids after the remap (data-file texture numbers before)
    const uint8_t* sprites = nullptr;  // lists of 32-bit entries inside the data file
    const uint8_t* skeletons = nullptr;
    const uint8_t* fonts = nullptr;
    const uint8_t* tilesets = nullptr;
};

// Reads the texture-group chunk; false for a version above 1 or a damaged chunk.
bool TGIN_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize,
                    std::string& why);
bool TGIN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Replaces data-file texture numbers by the texture ids the texture chunk made (ids[number]).
void TGIN_RemapTextures(const int* textureIds, int count);
void TextureGroup_FreeAll();
int TextureGroup_Count();
const TextureGroup* TextureGroup_Get(int index);
const TextureGroup* TextureGroup_FindByName(const char* name);
const TextureGroup* TextureGroup_FindByTexture(int textureId);
// Entry i of one of a group's data-file lists (sprites, fonts ...).
uint32_t TextureGroup_ListEntry(const uint8_t* list, uint32_t index);

// Named images a game supplies in place of built-in ones.
struct TEmbeddedImageEntry
{
    const char* name = nullptr;
    const uint8_t* image = nullptr;
    size_t size = 0;  // bytes from the image to the end of the data file
};
bool EMBI_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize,
                    std::string& why);
bool EMBI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// With substring, the first entry whose name contains the text; else the first equal one.
const TEmbeddedImageEntry* EMBI_FindImage(const char* name, bool substring);
void EMBI_Free();

// The runner's own images: 0..14 the particle shapes (64 x 64), 15 the built-in font image
// (256 x 128), 16 and 17 the start-up images (1024 x 1024 and 1920 x 1080).
constexpr int kEmbeddedImageCount = 18;
// Builds the table (once) and sums the image sizes.
void EmbeddedImage_Init();
// A GPU texture of an entry's image; null (no image) for an index outside the table.
GPUTexture* EmbeddedImage_CreateTexture(int index);
bool EmbeddedImage_Contains(const void* pointer);
// The table: a count, count pairs (size, offset from the table's start), then the images.
const std::vector<uint8_t>& EmbeddedImage_Table();

// Colour routines of the drawing code; colours have red in the low byte.
uint32_t GR_Colour_Merge(uint32_t a, uint32_t b, double amount);
uint32_t GR_Colour_WithAlphaByte(uint32_t colour, uint32_t alpha);
uint32_t GR_Colour_WithDrawAlpha(uint32_t colour, uint32_t alpha);
int GR_Colour_FloatToByte(double value);
