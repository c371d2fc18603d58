#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TPageEntry;

// One character of a font: its rectangle (relative to the font's page entry; for sprite
// fonts the width holds the sprite frame), advance, left offset and kerning pairs.
struct TFontGlyph
{
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;
    int16_t shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;  // {preceding character, amount}
};

// A font: from a FONT record, from a font file, or from a sprite's frames and a string of the
// characters they show. Glyphs are kept in ascending character order.
// TODO(font drawing issue): textures, FreeType rendering and drawing.
class CFontQB
{
public:
    CFontQB() = default;
    // A font of the sprite's frames: character i of the UTF-8 text shows frame i.
    CFontQB(int sprite, const char* characters, bool proportional, int separation);
    // A font rendered from a font file.
    CFontQB(const char* fileName, float size, bool bold, bool italic, int first, int last);
    ~CFontQB() = default;
    CFontQB(const CFontQB&) = delete;
    CFontQB& operator=(const CFontQB&) = delete;

    // Reads a FONT record at file offset at of the image [image, image + size) in the layout
    // of bytecode version bv. False when the record or a glyph lies outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, int bv);
    TPageEntry* GetPageEntry() const;
    // The glyph of a character, or null.
    const TFontGlyph* GetGlyph(uint32_t character) const;

    std::string m_faceName;
    float m_size = 0;
    bool m_bold = false, m_italic = false;
    int32_t m_first = 0, m_last = 0;
    int32_t m_charset = 0, m_antialias = 0;  // as stored: 0 when not given, else the value + 1
    uint32_t m_pageOffset = 0;                // the data file's page entry of the font image
    float m_xscale = 1, m_yscale = 1;
    int32_t m_ascenderOffset = 0;
    std::vector<TFontGlyph> m_glyphs;
    // Sprite fonts: the sprite, the flags they were made with; -1 for other fonts.
    int32_t m_sprite = -1;
    bool m_proportional = false;
    int32_t m_separation = 0;
    std::string m_fileName;  // fonts made from a font file
};

// The UTF-8 text of the code points first, first + 1, ..., first + count - 1.
std::string Font_CharacterRun(uint32_t first, int count);
