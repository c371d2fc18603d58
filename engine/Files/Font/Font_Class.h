#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TPageEntry;
struct TFontGlyphCache;
struct TBuiltinFontGlyph;

// One character of a font: its rectangle (relative to the font's page entry; for sprite
// fonts the width holds the sprite frame), advance, left offset and kerning pairs.
struct TFontGlyph
{
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;  // {preceding character, amount}
};

// A glyph rectangle of a built-in font: {x, y, width, height} on its image.
struct TFontRect
{
    uint8_t x, y, w, h;
};

// A font: from a FONT record, from a font file, from a sprite's frames and a string of the
// characters they show, or one of the runner's own. Glyphs are kept in ascending character
// order.
class CFontQB
{
public:
    CFontQB();
    // A font of the sprite's frames: character i of the UTF-8 text shows frame i.
    CFontQB(int sprite, const char* characters, bool proportional, int separation);
    // A font rendered from a font file (the save area first, then the program folder), its
    // glyphs drawn into a cache texture as they are first needed; a file that cannot be read
    // or opened leaves a font without glyphs.
    CFontQB(const char* fileName, float size, bool bold, bool italic, int first, int last);
    // A built-in font of rectangles on a texture slot (the slot is the font's to free):
    // characters first..last, shift = width, offset 0.
    CFontQB(const char* name, float size, const TFontRect* rects, int first, int last, int textureId,
            int texW, int texH, float inset);
    // A built-in font of whole glyph records on a texture slot (the slot is the font's to free);
    // the glyphs in ascending character order.
    CFontQB(const char* name, float size, const TBuiltinFontGlyph* glyphs, int count, int textureId, int texW,
            int texH);
    ~CFontQB();
    CFontQB(const CFontQB&) = delete;
    CFontQB& operator=(const CFontQB&) = delete;

    // Reads a FONT record at file offset at of the image [image, image + size) in the layout
    // of bytecode version bv. False when the record or a glyph lies outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, int bv);
    TPageEntry* GetPageEntry() const;
    // Reads and opens the font file; false, with a message on the console, when it cannot.
    bool LoadFreeType();
    // Cache cells of a file font (0 for other fonts) and the cache texture's side.
    int CacheSlotCount() const;
    int CacheTextureSize() const;
    // The glyph of a character; U+25AF when the font lacks it and has that; else null.
    const TFontGlyph* GetGlyph(uint32_t character) const;
    int GetShift(uint32_t character) const;
    // Widths of zero-terminated code-point lines: each character's scaled shift added and the
    // sum truncated after every one. 0 for null.
    int32_t TextWidth(const uint32_t* line) const;
    int32_t TextHeight() const;  // the line height scaled, truncated
    // Frees the font's own texture slot.
    void FreeTexture();

    // One zero-terminated code-point line at a pen position (its top), in the draw colour
    // word's low 24 bits and alpha 0..1; the corner colours go top-left, top-right,
    // bottom-right, bottom-left; angles in degrees.
    void DrawLine(float x, float y, const uint32_t* line, uint32_t colour, float alpha) const;
    void DrawLineColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                        uint32_t c4, float alpha) const;
    void DrawLineTransformed(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                             uint32_t colour, float alpha) const;
    void DrawLineTransformedColour(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;

    std::string m_faceName;
    float m_size = 0;
    bool m_bold = false, m_italic = false;
    int32_t m_first = 0, m_last = 0;
    int32_t m_charset = 0, m_antialias = 0;  // as stored: 0 when not given, else the value + 1
    uint32_t m_pageOffset = 0;               // the data file's page entry of the font image
    float m_xscale = 1, m_yscale = 1;
    int32_t m_ascenderOffset = 0;
    std::vector<TFontGlyph> m_glyphs;
    // Sprite fonts: the sprite, the flags they were made with; -1 for other fonts.
    int32_t m_sprite = -1;
    bool m_proportional = false;
    int32_t m_separation = 0;
    std::string m_fileName;    // fonts made from a font file
    int32_t m_lineHeight = 0;  // the tallest glyph (the sprite height for sprite fonts)
    float m_inset = 0;         // half-texel outset of the glyph quads
    int32_t m_textureId = -1;  // the font's own texture slot, -1 when none
    int32_t m_textureWidth = 0, m_textureHeight = 0;
    // A coverage map and its size, from which a file font that could not be loaded makes its
    // texture; a file font has none, so it ends with no texture.
    std::vector<uint8_t> m_alphaMap;
    int32_t m_pageWidth = 0, m_pageHeight = 0;
    std::unique_ptr<TFontGlyphCache> m_cache;  // file fonts only

private:
    // Where glyph rectangles lie: the page entry's page and position, else the own slot.
    bool GlyphTexture(int& slot, float& px, float& py) const;
    // The glyph quad with its one-pixel border, corners pen-relative along the baseline.
    bool EmitGlyph(const TFontGlyph& g, float x, float y, float sx, float sy, float c, float s,
                   const uint32_t colours[4]) const;
};

// The UTF-8 text of the code points first, first + 1, ..., first + count - 1.
std::string Font_CharacterRun(uint32_t first, int count);
