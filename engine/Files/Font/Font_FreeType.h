#pragma once

#include <cstdint>
#include <vector>

struct TFontGlyph;

// The glyph cache of a file font: a grid of cells on one texture of the font's own, filled as
// glyphs are first drawn, the cell filled longest ago reused when all are taken. Main thread
// only.
struct TFontGlyphCache
{
    struct Slot
    {
        int x = 0, y = 0;
        int glyph = -1;         // index into the font's glyphs, -1 when empty
        int32_t lastUsed = -1;  // the frame the glyph was last drawn in
    };
    void* face = nullptr;           // the open face
    std::vector<uint8_t> fileData;  // the face reads from it while open
    std::vector<TFontGlyph>* glyphs = nullptr;
    std::vector<int> slotOfGlyph;  // per glyph, its cell or -1
    std::vector<Slot> slots;
    int next = 0;  // the cell to fill next
    int textureId = -1;
    uint32_t textureGeneration = 0;  // the texture table's when the texture was made
    int textureSize = 0;
    int cellWidth = 0, cellHeight = 0;
    int ascender = 0;  // pixels, rounded up
    bool antialias = true;

    ~TFontGlyphCache();
    // Makes the cache texture (all cells empty, every glyph off it) when the texture table has
    // been emptied since it was made: a new device took the old one.
    void Revalidate();
    void MakeTexture();
};

// The glyph is being drawn: on the texture from now on, its cell marked used this frame.
void FontCache_Touch(TFontGlyphCache& cache, const TFontGlyph& glyph);
