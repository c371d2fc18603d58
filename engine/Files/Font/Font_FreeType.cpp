/*
 * Opens font files with FreeType and draws their glyphs into a cache texture on demand.
 * CFontQB::LoadFreeType measures the characters and lays out a grid of cells, but rasterises
 * nothing. FontCache_Touch then gives a glyph its cell when it is drawn, taking the cell from an
 * older glyph once the ring has come round. A glyph off the texture has x and y both -1, and
 * slotOfGlyph and Slot::glyph must mirror each other. A changed texture table generation empties
 * the grid and makes a new texture.
 */
#include "Files/Font/Font_FreeType.h"

#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// FreeType measures in 1/64 pixel; this rounds up to whole pixels, so 64 gives 1 and 65 gives 2.
int FontFreeType_Px(FT_Pos v)
{
    return int((v + 63) >> 6);
}

// The cache texture's side: from the game's dynamic font texture size (1024 unless a script
// set another; held to what a texture can be and to at least one cell), halved while the grid
// would hold more than four times the cells wanted, but never below one cell and its padding.
int FontFreeType_TextureSize(int cellW, int cellH, int wanted)
{
    const long a = cellH + 4, b = cellW + 4;
    const int limit = GR_D3D_GetMaxTextureSize() > 0 ? GR_D3D_GetMaxTextureSize() : 16384;
    const int asked =
        g_variableGlobals.fontTexturePageSize > 0 ? g_variableGlobals.fontTexturePageSize : 1024;
    // For 20x30 cells with 96 wanted, a is 34 and b is 24. A side of 1024 holds about 1285 cells,
    // over the 384 allowed, so it halves to 512; that holds about 321, and the loop stops.
    int s = std::max(std::min(asked, limit), int(std::min(std::max(a, b), long(limit))));
    while (s / 2 >= std::max(a, b) && long(s) * s / (a * b) > 4L * wanted) s /= 2;
    return s;
}

// A file in the save area hides one of the same name in the program folder. When neither yields
// bytes, out is left as it was.
bool FontFreeType_ReadFile(const std::string& name, std::vector<uint8_t>& out)
{
    size_t size = 0;
    char* bytes = nullptr;
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name.c_str(), &size);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name.c_str(), &size);
    if (!bytes) return false;
    // Copied so that the loader's buffer can go back to MemoryManager here, leaving the caller
    // with a plain vector.
    out.assign(bytes, bytes + size);
    MemoryManager::Free(bytes);
    return true;
}

// Cells are handed out in ring order, whatever their last use; lastUsed decides just whether
// pending vertices must be flushed before a cell is overwritten.
void FontFreeType_Rasterise(TFontGlyphCache& c, int index)
{
    TFontGlyph& g = (*c.glyphs)[size_t(index)];
    TFontGlyphCache::Slot& slot = c.slots[size_t(c.next)];
    c.next = (c.next + 1) % int(c.slots.size());
    if (slot.glyph >= 0) {
        // Vertices drawn this frame may still sample the cell.
        if (slot.lastUsed == g_stepCounter) GR_D3D_FlushBatch();
        TFontGlyph& old = (*c.glyphs)[size_t(slot.glyph)];
        // The evicted glyph is marked as off the texture, so the next Touch rasterises it again
        // into another cell.
        old.x = old.y = -1;
        c.slotOfGlyph[size_t(slot.glyph)] = -1;
    }
    slot.glyph = index;
    c.slotOfGlyph[size_t(index)] = int(&slot - c.slots.data());
    g.x = int16_t(slot.x), g.y = int16_t(slot.y);
    GPUTexture* t = GR_Texture_GetGPUTexture(c.textureId);
    if (!t || !t->pixels) return;
    // Every write stays inside both the cell and the texture.
    const int w = std::min(c.cellWidth, t->width - slot.x), h = std::min(c.cellHeight, t->height - slot.y);
    if (w <= 0 || h <= 0) return;
    // The whole cell is cleared first, since a smaller glyph would otherwise leave parts of the
    // previous one around it. The colour stays white and alpha alone carries the shape.
    for (int y = 0; y < h; ++y)
        std::fill_n(t->pixels + size_t(slot.y + y) * size_t(t->width) + size_t(slot.x), size_t(w),
                    0x00FFFFFFu);
    FT_Face face = static_cast<FT_Face>(c.face);
    const FT_UInt gi = FT_Get_Char_Index(face, g.character);
    if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, c.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        // The baseline lies ascender rows below the cell's top. With an ascender of 15 and a glyph
        // rising 11 above the baseline, drawing starts at row 4. The left bearing is not applied
        // here; it is kept in the glyph's offset.
        const int top = std::max(0, c.ascender - FontFreeType_Px(face->glyph->metrics.horiBearingY));
        const int levels = bm.pixel_mode == FT_PIXEL_MODE_GRAY2   ? 3
                           : bm.pixel_mode == FT_PIXEL_MODE_GRAY4 ? 15
                                                                  : 0;
        for (int r = 0; r < int(bm.rows) && top + r < h; ++r) {
            const unsigned char* row = bm.buffer + r * bm.pitch;
            for (int k = 0; k < int(bm.width) && k < w; ++k) {
                unsigned a = 0;
                // One bit per pixel, the leftmost in the highest bit: k = 10 reads byte 1 with
                // mask 0x20.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    a = (row[k >> 3] & (0x80 >> (k & 7))) ? 255 : 0;
                else if (levels)
                    a = unsigned(row[k]) * 255u / unsigned(levels);
                else
                    a = row[k];
                t->pixels[size_t(slot.y + top + r) * size_t(t->width) + size_t(slot.x + k)] =
                    0x00FFFFFFu | (std::min(a, 255u) << 24);
            }
        }
    }
    // Done even when the glyph failed to load or render, so that the cleared cell replaces the old
    // glyph on the GPU too.
    GR_D3D_UpdateTextureRegion(t, slot.x, slot.y, w, h);
}
}  // namespace

TFontGlyphCache::~TFontGlyphCache()
{
    // The face reads from fileData, which as a member is destroyed after this body, so the face is
    // closed while its bytes still exist.
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
    // With another generation the id may already belong to a different texture, so it must not be
    // freed.
    if (textureId >= 0 && textureGeneration == GR_Texture_TableGeneration()) GR_Texture_Free(textureId);
}

void TFontGlyphCache::MakeTexture()
{
    std::vector<uint32_t> clear(size_t(textureSize) * size_t(textureSize), 0x00FFFFFFu);
    textureId = GR_Texture_CreateFromPixels(textureSize, textureSize,
                                            reinterpret_cast<const uint8_t*>(clear.data()), clear.size() * 4);
    // Stored together with the id: Revalidate and the destructor compare it before they rely on
    // that id.
    textureGeneration = GR_Texture_TableGeneration();
}

void TFontGlyphCache::Revalidate()
{
    if (textureGeneration == GR_Texture_TableGeneration()) return;
    // The old id is not ours to free: it went with the table.
    for (Slot& slot : slots) {
        if (slot.glyph >= 0) {
            TFontGlyph& g = (*glyphs)[size_t(slot.glyph)];
            g.x = g.y = -1;
        }
        slot.glyph = -1;
        slot.lastUsed = -1;
    }
    std::fill(slotOfGlyph.begin(), slotOfGlyph.end(), -1);
    next = 0;
    MakeTexture();
}

void FontCache_Touch(TFontGlyphCache& c, const TFontGlyph& glyph)
{
    // The index comes from the address, so the caller must pass the element of the font's own
    // glyph vector, not a copy.
    const size_t index = size_t(&glyph - c.glyphs->data());
    if (index >= c.glyphs->size()) return;
    // This has to come before the position test: it resets positions to -1 when the texture is
    // gone, and that is what triggers the redraw below.
    c.Revalidate();
    if (glyph.x == -1 && glyph.y == -1) FontFreeType_Rasterise(c, int(index));
    const int slot = c.slotOfGlyph[index];
    if (slot >= 0) c.slots[size_t(slot)].lastUsed = g_stepCounter;
}

bool CFontQB::LoadFreeType()
{
    // The old glyphs, cache and texture go first, so each failure below leaves a font without
    // glyphs or cache.
    m_glyphs.clear();
    m_cache.reset();
    FreeTexture();
    auto cache = std::make_unique<TFontGlyphCache>();
    if (!FontFreeType_ReadFile(m_fileName, cache->fileData)) {
        g_debugConsole->Output("FreeType :: unable to find font file %s\n", m_fileName.c_str());
        return false;
    }
    FT_Library library = static_cast<FT_Library>(Font_RasteriserHandle());
    FT_Face face = nullptr;
    // FreeType does not copy the bytes, so fileData must stay unchanged for as long as the face is
    // open.
    FT_Error e = library ? FT_New_Memory_Face(library, cache->fileData.data(),
                                              FT_Long(cache->fileData.size()), 0, &face)
                         : FT_Err_Invalid_Library_Handle;
    if (e != 0) {
        g_debugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(e),
                               int(e), m_fileName.c_str());
        return false;
    }
    // From here the cache owns the face, and an early return closes it through the cache's
    // destructor.
    cache->face = face;
    // The size is in 1/64 point at 96 dpi: size 12 is passed as 768 and gives 16 pixels to the em.
    if ((e = FT_Set_Char_Size(face, 0, FT_F26Dot6(m_size * 64), 96, 96)) != 0) {
        g_debugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(e),
                               int(e));
        return false;
    }
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
        g_debugConsole->Output(
            "FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", unsigned(e),
            int(e));
        return false;
    }
    std::vector<std::pair<uint32_t, FT_UInt>> codes;
    FT_UInt gi = 0;
    // FreeType signals the end of the map with glyph index 0. Codes from 0x10000 up are dropped
    // because a glyph stores its character in 16 bits.
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi))
        if (c < 0x10000) codes.emplace_back(uint32_t(c), gi);
    const FT_Size_Metrics& sm = face->size->metrics;
    const bool kerning = FT_HAS_KERNING(face);
    const bool hasSpace =
        std::any_of(codes.begin(), codes.end(), [](const auto& p) { return p.first == 32; });
    // A font without a space gets one that has just an advance. Its x and y stay 0, so Touch does
    // not rasterise it.
    if (!hasSpace && FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) {
        TFontGlyph space;
        space.character = 32;
        space.shift = int16_t(FontFreeType_Px(face->glyph->advance.x));
        m_glyphs.push_back(space);
    }
    // Kerning pairs are kept for characters of the range asked for only: pairing the whole map
    // costs its size squared.
    auto inRange = [&](uint32_t c) { return int(c) >= m_first && int(c) <= m_last; };
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto [c, index] = codes[i];
        TFontGlyph g;
        g.character = uint16_t(c);
        g.x = g.y = -1;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g.w = int16_t(FontFreeType_Px(m.width));
            // The height runs from the cell's top, not the glyph's: with an ascender of 15 pixels,
            // a glyph 11 high that rises 8 gets 15 + 11 - 8 = 18.
            g.h = int16_t(FontFreeType_Px(sm.ascender + m.height - m.horiBearingY));
            g.shift = int16_t(FontFreeType_Px(m.horiAdvance));
            g.offset = int16_t(FontFreeType_Px(m.horiBearingX));
        }
        if (kerning && inRange(c))
            for (size_t j = 0; j < i; ++j) {
                if (!inRange(codes[j].first)) continue;
                FT_Vector k;
                if (FT_Get_Kerning(face, codes[j].second, index, FT_KERNING_DEFAULT, &k) == 0 && k.x != 0)
                    g.kerning.emplace_back(uint16_t(codes[j].first), int16_t(FontFreeType_Px(k.x)));
            }
        m_glyphs.push_back(std::move(g));
    }
    // The added space was pushed first and has to move to its place, as glyphs are kept in
    // ascending character order.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const TFontGlyph& a, const TFontGlyph& b) { return a.character < b.character; });
    m_lineHeight = FontFreeType_Px(sm.height);
    cache->cellWidth = std::max(1, FontFreeType_Px(sm.max_advance));
    cache->cellHeight = std::max(1, FontFreeType_Px(sm.height));
    cache->ascender = FontFreeType_Px(sm.ascender);
    cache->antialias = m_antialias != 0;
    const int count = int(m_glyphs.size());
    // The range 32 to 127 gives 95, then 96 cells with both ends counted, capped at the glyph
    // count. An empty or reversed range asks for cells for all glyphs.
    int wanted = m_last - m_first;
    if (wanted <= 0) wanted = count;
    wanted = std::max(1, std::min(wanted + 1, count));
    const int s = FontFreeType_TextureSize(cache->cellWidth, cache->cellHeight, wanted);
    cache->textureSize = s;
    cache->MakeTexture();
    // Cells have a 2-pixel gap and margin. A side of 512 with 20x30 cells gives 15 rows of 23
    // columns, 345 cells.
    const int capacity =
        std::max(0, (s - 4) / (cache->cellHeight + 2)) * std::max(0, (s - 4) / (cache->cellWidth + 2));
    const int slotCount = std::max(1, std::min(wanted, capacity));
    int x = 2, y = 2;
    for (int i = 0; i < slotCount; ++i) {
        cache->slots.push_back({x, y, -1, -1});
        x += cache->cellWidth + 2;
        if (x > s - cache->cellWidth) x = 2, y += cache->cellHeight + 2;
    }
    // The cache points into this font's vector and indexes it by position, so m_glyphs must not be
    // resized or reordered while the cache exists.
    cache->glyphs = &m_glyphs;
    cache->slotOfGlyph.assign(m_glyphs.size(), -1);
    m_textureId = -1;  // the cache owns its texture
    m_inset = 0;
    m_cache = std::move(cache);
    return true;
}

int CFontQB::CacheSlotCount() const
{
    return m_cache ? int(m_cache->slots.size()) : 0;
}

int CFontQB::CacheTextureSize() const
{
    return m_cache ? m_cache->textureSize : 0;
}
