#pragma once

#include <cstdint>
#include <vector>

// A small TrueType font written from scratch: the tables a font reader needs (head, hhea, maxp,
// hmtx, cmap, loca, glyf) and, when asked, a kerning table. Each glyph is one closed polygon
// of on-curve points in font units (1000 to the em); a glyph without points draws nothing.
struct TTrueTypeGlyph
{
    uint32_t character;  // 0 for the missing-glyph shape, which comes first
    int advance;
    std::vector<int16_t> points;  // x, y, x, y...
};
struct TTrueTypeKern
{
    uint16_t left, right;  // glyph indices
    int16_t amount;
};
std::vector<uint8_t> FuzzSeeds_TrueTypeFont(const std::vector<TTrueTypeGlyph>& glyphs,
                                            const std::vector<TTrueTypeKern>& kerning);
