#pragma once

#include <cstdint>

// A glyph of a font built into the program: its cell on the font's coverage image, the pen
// advance and the distance from the pen to the cell's left edge.
struct TBuiltinFontGlyph
{
    uint16_t character;
    int16_t x, y, w, h;
    int16_t shift, offset;
};

// The default font of version-2 projects, rasterised when the program is built: characters
// 32 to 127 in ascending order on a Width x Height 8-bit coverage image.
extern const TBuiltinFontGlyph g_BuiltinFont_Glyphs[];
extern const int g_BuiltinFont_GlyphCount;
extern const int g_BuiltinFont_Width, g_BuiltinFont_Height, g_BuiltinFont_LineHeight;
extern const unsigned char g_BuiltinFont_Alpha[];
