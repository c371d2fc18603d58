/*
 * Draws a range of characters with FreeType into one coverage image laid out as a grid of equal
 * cells. A first pass renders each glyph into its own buffer and widens the shared cell bounds;
 * only then is the cell size known, so a second pass copies the buffers into place. FreeType is
 * closed between the two, as the second pass needs nothing but the copies.
 */
#include "datafile/DataFile_FontRaster.h"

#include "datafile/DataFile_Inputs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {
struct TFontRasterGlyphImage
{
    int left = 0, top = 0, w = 0, h = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

bool FontRaster_Render(FT_Face face, uint32_t c, TFontRasterGlyphImage& g)
{
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left, g.top = slot->bitmap_top;
    g.w = int(bm.width), g.h = int(bm.rows);
    // The advance is in 64ths of a pixel and is rounded to the nearest: 650 gives 682 >> 6 = 10.
    g.advance = int((slot->advance.x + 32) >> 6);
    g.coverage.assign(size_t(g.w) * size_t(g.h), 0);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            // Rows are stepped by pitch, not width, since they may carry padding bytes. In a mono
            // bitmap the leftmost pixel is the top bit, so x = 10 is bit 5 of byte 1.
            const uint8_t* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
            g.coverage[size_t(y * g.w + x)] =
                bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
        }
    return true;
}
}  // namespace

bool DataFile_RasteriseFont(const std::string& path, int pixelSize, uint32_t first, uint32_t last,
                            int columns, TFontRaster& out, std::string& why)
{
    out = TFontRaster{};
    if (last < first || columns <= 0 || pixelSize <= 0) {
        why = "empty character range";
        return false;
    }
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        why = "FreeType did not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        why = "cannot open the font file " + path;
        return false;
    }
    DataFile_NoteInput(path);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // Both line metrics round up to whole pixels; descender is negative below the baseline, hence
    // the sign change.
    const int ascender = int((face->size->metrics.ascender + 63) >> 6);
    const int descender = int((-face->size->metrics.descender + 63) >> 6);
    std::vector<TFontRasterGlyphImage> images(last - first + 1);
    // The cell spans the pen's advance and whatever ink falls outside it.
    int lo = 0, hi = 0, top = ascender, bottom = descender;
    for (uint32_t c = first; c <= last; ++c) {
        TFontRasterGlyphImage& g = images[c - first];
        // A character that fails to render keeps its empty image and still gets a blank cell with
        // shift 0, so glyph i stays character first + i.
        if (!FontRaster_Render(face, c, g)) continue;
        hi = std::max(hi, g.advance);
        if (g.w > 0) lo = std::min(lo, g.left), hi = std::max(hi, g.left + g.w);
        if (g.h > 0) top = std::max(top, g.top), bottom = std::max(bottom, g.h - g.top);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    const int cellW = hi - lo, cellH = top + bottom;
    // One pixel of space round every cell, so filtered edges never reach a neighbour.
    const int pitchX = cellW + 2, pitchY = cellH + 2;
    const int count = int(images.size());
    // Rounds up to take in a partly filled last row: 95 glyphs in 16 columns need 110 / 16 = 6
    // rows.
    const int rows = (count + columns - 1) / columns;
    out.width = std::min(count, columns) * pitchX;
    out.height = rows * pitchY;
    out.lineHeight = cellH;
    out.alpha.assign(size_t(out.width) * size_t(out.height), 0);
    for (int i = 0; i < count; ++i) {
        const TFontRasterGlyphImage& g = images[size_t(i)];
        TFontRasterGlyph r;
        r.character = first + uint32_t(i);
        r.x = (i % columns) * pitchX + 1, r.y = (i / columns) * pitchY + 1;
        r.w = cellW, r.h = cellH, r.shift = g.advance, r.offset = lo;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                // Subtracting lo, which is never above 0, brings the leftmost ink to the cell
                // edge: left -1 with lo -1 lands on r.x. The baseline lies top rows down, so top
                // 15 and g.top 12 start the glyph 3 rows below r.y.
                const int px = r.x + g.left - lo + x, py = r.y + top - g.top + y;
                if (px < r.x || py < r.y || px >= r.x + cellW || py >= r.y + cellH) continue;
                out.alpha[size_t(py * out.width + px)] = g.coverage[size_t(y * g.w + x)];
            }
        out.glyphs.push_back(r);
    }
    return true;
}
