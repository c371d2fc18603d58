/*
 * Builds fonts from sprite frames, cells on a texture, a font file or a record of the data file,
 * then measures and draws single lines of text with them. Whatever the source, the glyphs end up
 * in one list that GetGlyph searches by halving, so the list must ascend by character. Lines are
 * arrays of 32-bit code points ended by a zero, and a null line counts as empty. Drawing walks the
 * line with a pen: GetGlyph picks the glyph, the sprite or EmitGlyph draws it, and the pen moves
 * on by the glyph's shift. A sprite font stores a frame number in a glyph's w, where the other
 * fonts store the cell width.
 */
#include "Files/Font/Font_Class.h"

#include "Files/Font/Font_Builtin.h"
#include "Files/Font/Font_FreeType.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The next code point of UTF-8 text, stepping past it; malformed bytes give U+FFFD.
uint32_t FontClass_NextCodePoint(const unsigned char*& p)
{
    const uint32_t c = *p++;
    // The lead byte tells how many continuation bytes follow. E2 96 AF has two: 0x2, then 0x96,
    // then 0x25AF.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && extra == 0) return 0xFFFD;
    uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    for (; extra > 0; --extra) {
        // The offending byte is not consumed: it may start the next character, or be the
        // terminating zero, which the caller's loop must still see.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (*p++ & 0x3F);
    }
    return code;
}

// The inverse of FontClass_NextCodePoint: 0x25AF becomes E2 96 AF. Surrogates and values past
// U+10FFFF are not filtered out.
void FontClass_AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | ((c >> 18) & 0x07));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character GetGlyph shows in place of one the font lacks.
constexpr uint32_t kFontClass_Missing = 0x25AF;

// Packs alpha into the top byte over the low 24 colour bits. Clamping comes before the conversion
// because a float outside the integer's range has no defined result; the fraction is dropped, so
// alpha 0.5 gives 127.
uint32_t FontClass_Word(uint32_t colour, float alpha)
{
    const float a = alpha * 255.0f;
    const uint32_t byte = a > 255.0f ? 255u : a < 0.0f ? 0u : uint32_t(a);
    return (colour & 0xFFFFFFu) | (byte << 24);
}

// With corner-id mode on, each corner carries its number in bit 0 and bit 16: top-left
// neither, top-right bit 0, bottom-right bit 16, bottom-left both.
void FontClass_CornerIds(uint32_t colours[4])
{
    // The ids overwrite the lowest bit of two colour channels, so a channel changes by one step at
    // most.
    if (!GR_Colour_GetCornerIdMode()) return;
    colours[0] &= ~0x10001u;
    colours[1] = (colours[1] & ~0x10001u) | 0x1u;
    colours[2] = (colours[2] & ~0x10001u) | 0x10000u;
    colours[3] |= 0x10001u;
}

// The corner colours of a glyph spanning [sum, sum + step) of a line width w.
void FontClass_Corners(uint32_t out[4], uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float sum,
                       float step, float w)
{
    // A line of no width takes its left-hand colours.
    const double t0 = w != 0 ? double(sum / w) : 0.0, t1 = w != 0 ? double((sum + step) / w) : 0.0;
    // The order is top-left, top-right, bottom-right, bottom-left, as in EmitGlyph's corners. The
    // top edge blends c1 to c2 and the bottom edge c4 to c3: with w 40, sum 10 and step 10, the
    // left side uses 0.25 and the right side 0.5.
    out[0] = GR_Colour_Merge(c1, c2, t0);
    out[1] = GR_Colour_Merge(c1, c2, t1);
    out[2] = GR_Colour_Merge(c4, c3, t1);
    out[3] = GR_Colour_Merge(c4, c3, t0);
}

// Reads one glyph record: eight 16-bit words, the last of them the number of kerning pairs that
// follow. False when the record runs past the end of the image.
bool FontClass_ReadGlyph(const uint8_t* image, size_t size, uint32_t at, TFontGlyph& g)
{
    CByteReader r(image, size);
    uint16_t v[8];
    if (!r.Seek(at)) return false;
    for (uint16_t& word : v)
        if (!r.ReadU16(word)) return false;
    g.character = v[0];
    g.x = int16_t(v[1]), g.y = int16_t(v[2]), g.w = int16_t(v[3]), g.h = int16_t(v[4]);
    g.shift = int16_t(v[5]), g.offset = int16_t(v[6]);
    // A pair takes four bytes. Checking the whole block here is what lets the reads in the loop
    // below go without a test.
    if (size_t(v[7]) * 4 > r.Remaining()) return false;
    g.kerning.resize(v[7]);
    for (auto& [other, amount] : g.kerning) {
        uint16_t a = 0;
        r.ReadU16(other);
        r.ReadU16(a);
        amount = int16_t(a);
    }
    return true;
}
}  // namespace

std::string Font_CharacterRun(uint32_t first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) FontClass_AppendUtf8(out, first + uint32_t(i));
    return out;
}

// Gives the sprite's frames, in order, to the characters of the text; the shorter of the two ends
// the pairing. An unknown sprite leaves the font without glyphs.
CFontQB::CFontQB(int sprite, const char* characters, bool proportional, int separation)
    : m_sprite(sprite), m_proportional(proportional), m_separation(separation)
{
    CSprite* s = Sprite_Data(sprite);
    if (!s) return;
    const auto* p = reinterpret_cast<const unsigned char*>(characters ? characters : "");
    bool space = false;
    for (int16_t frame = 0; *p && frame < s->m_numFrames; ++frame) {
        TFontGlyph g;
        const uint32_t code = FontClass_NextCodePoint(p);
        g.character = uint16_t(code);  // beyond U+FFFF only the low 16 bits are kept
        g.w = frame;
        space = space || g.character == ' ';
        m_glyphs.push_back(g);
    }
    // Every sprite font has a space: as wide as its widest character unless the text gave one.
    if (!space) {
        // This frame number is just a placeholder: the drawing methods skip the space, so it is
        // never shown as a frame.
        TFontGlyph g;
        g.character = ' ';
        g.w = int16_t(m_glyphs.size());
        m_glyphs.push_back(g);
    }
    int maxShift = -999;
    for (TFontGlyph& g : m_glyphs) {
        int left = 0, right = s->m_width;
        // A proportional glyph spans the cropped part of its frame, or the sprite's bounding box
        // when the frame has no page entry. With separation 2, xOffset 3 and cropWidth 10, left is
        // 3 and right 13, so shift is 12 and offset -3. The frame test keeps the added space from
        // asking for a frame past the last one.
        if (proportional && g.w < s->m_numFrames) {
            if (const TPageEntry* e = s->GetPageEntry(g.w)) {
                left = e->xOffset, right = e->xOffset + e->cropWidth;
            } else {
                left = s->m_bboxLeft, right = s->m_bboxRight + 1;
            }
        }
        g.h = int16_t(s->m_height);
        g.shift = int16_t(separation + right - left);
        g.offset = int16_t(-left);
        m_lineHeight = std::max<int32_t>(m_lineHeight, g.h);
        if (g.character != ' ') maxShift = std::max<int>(maxShift, g.shift);
    }
    // This must come before the sort, while the added space is still the last glyph. If -999 is
    // left, there was no other character to take a width from.
    if (!space && maxShift != -999) m_glyphs.back().shift = int16_t(maxShift);
    const int n = int(m_glyphs.size());
    // GetGlyph needs ascending order. A stable sort keeps repeated characters in text order, so
    // the first frame given for a character is the one found.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const TFontGlyph& a, const TFontGlyph& b) { return a.character < b.character; });
    m_first = m_glyphs.front().character;
    m_last = m_first + n;
}

// Takes one rectangle for each character from first to last, so rects must hold last - first + 1
// entries. The advance is simply the cell width.
CFontQB::CFontQB(const char* name, float size, const TFontRect* rects, int first, int last, int textureId,
                 int texW, int texH, float inset)
    : m_faceName(name ? name : ""),
      m_size(size),
      m_first(first),
      m_last(last),
      m_inset(inset),
      m_textureId(textureId),
      m_textureWidth(texW),
      m_textureHeight(texH)
{
    for (int c = first; c <= last; ++c) {
        const TFontRect& r = rects[c - first];
        TFontGlyph g;
        g.character = uint16_t(c);
        g.x = r.x, g.y = r.y, g.w = r.w, g.h = r.h;
        g.shift = r.w;
        m_lineHeight = std::max<int32_t>(m_lineHeight, r.h);
        m_glyphs.push_back(g);
    }
}

// The table is copied in its own order without sorting, so it must already ascend by character.
CFontQB::CFontQB(const char* name, float size, const TBuiltinFontGlyph* glyphs, int count, int textureId,
                 int texW, int texH)
    : m_faceName(name ? name : ""),
      m_size(size),
      m_textureId(textureId),
      m_textureWidth(texW),
      m_textureHeight(texH)
{
    for (int i = 0; i < count; ++i) {
        const TBuiltinFontGlyph& b = glyphs[i];
        TFontGlyph g;
        g.character = b.character;
        g.x = b.x, g.y = b.y, g.w = b.w, g.h = b.h;
        g.shift = b.shift, g.offset = b.offset;
        m_lineHeight = std::max<int32_t>(m_lineHeight, b.h);
        m_glyphs.push_back(g);
    }
    if (count > 0) m_first = glyphs[0].character, m_last = glyphs[count - 1].character;
}

CFontQB::CFontQB() = default;

CFontQB::~CFontQB()
{
    m_cache.reset();
    FreeTexture();
}

// Resetting the id to -1 makes a repeated call do nothing.
void CFontQB::FreeTexture()
{
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

CFontQB::CFontQB(const char* fileName, float size, bool bold, bool italic, int first, int last)
    : m_size(size),
      m_bold(bold),
      m_italic(italic),
      m_first(std::max(first, 0)),
      m_last(std::min(last, 255)),
      m_fileName(fileName ? fileName : "")
{
    // The file name serves as the face name too.
    m_faceName = m_fileName;
    m_antialias = Font_GetFileAntialias() ? 3 : 0;
    if (LoadFreeType()) return;
    // Reached only when LoadFreeType reports failure: any texture is released, then one is made
    // from the alpha map if that holds at least one byte for each pixel of the page.
    FreeTexture();
    if (m_sprite < 0 && !m_faceName.empty() && m_pageWidth > 0 && m_pageHeight > 0 &&
        m_alphaMap.size() >= size_t(m_pageWidth) * size_t(m_pageHeight))
        m_textureId = GR_Texture_CreateAlphaFromBytes(m_pageWidth, m_pageHeight, m_alphaMap.data());
}

// Fills the font from the record at offset `at`; bv selects the layout. On false, the fields read
// so far keep their new values, so the font should not be used.
bool CFontQB::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, int bv)
{
    CByteReader r(image, size);
    uint32_t v[10];
    if (!r.Seek(at) || !r.Skip(4)) return false;
    for (uint32_t& word : v)
        if (!r.ReadU32(word)) return false;
    const uint32_t face = v[0];
    if (face != 0) {
        const char* name = r.StringAt(face);
        if (!name) return false;
        m_faceName = name;
    }
    // From bv 17 a set top bit marks a float stored with its sign flipped: 0xC1400000 becomes
    // 0x41400000, which is 12.0. Otherwise the word is a whole number.
    if (bv >= 17 && (v[1] & 0x80000000u)) {
        const uint32_t bits = v[1] - 0x80000000u;
        std::memcpy(&m_size, &bits, 4);
    } else {
        m_size = float(int32_t(v[1]));
    }
    m_bold = v[2] != 0, m_italic = v[3] != 0;
    // One word packs three values: 0x03010020 gives first 32, charset 1 and antialias 3.
    m_first = int32_t(v[4] & 0xFFFF), m_charset = int32_t((v[4] >> 16) & 0xFF),
    m_antialias = int32_t(v[4] >> 24);
    m_last = int32_t(v[5]);
    m_pageOffset = v[6];
    // Testing the offset against size first keeps the subtraction from wrapping below zero.
    if (m_pageOffset != 0 && (m_pageOffset > size || size - m_pageOffset < 22)) return false;
    std::memcpy(&m_xscale, &v[7], 4);
    std::memcpy(&m_yscale, &v[8], 4);
    uint32_t count = v[9];
    // From bv 17 the tenth word is the ascender offset and the glyph count follows it; before that
    // the word is the count itself.
    if (bv >= 17) {
        m_ascenderOffset = int32_t(v[9]);
        if (!r.ReadU32(count)) return false;
    }
    // Each glyph needs a four-byte offset, so this bounds the allocation below and covers the
    // unchecked reads in the loop.
    if (count > r.Remaining() / 4) return false;
    m_glyphs.resize(count);
    // Glyphs stay in file order; GetGlyph relies on the file listing them ascending.
    for (TFontGlyph& g : m_glyphs) {
        uint32_t offset = 0;
        r.ReadU32(offset);
        if (!FontClass_ReadGlyph(image, size, offset, g)) return false;
        m_lineHeight = std::max<int32_t>(m_lineHeight, g.h);
    }
    return true;
}

TPageEntry* CFontQB::GetPageEntry() const
{
    return m_pageOffset ? TPAG_FindByOffset(m_pageOffset) : nullptr;
}

const TFontGlyph* CFontQB::GetGlyph(uint32_t character) const
{
    // Finds the first glyph not below the character. With a glyph cache, a hit is reported to it,
    // so measuring text touches the cache just as drawing does.
    const auto found = std::lower_bound(m_glyphs.begin(), m_glyphs.end(), character,
                                        [](const TFontGlyph& g, uint32_t c) { return g.character < c; });
    if (found != m_glyphs.end() && found->character == character) {
        if (m_cache) FontCache_Touch(*m_cache, *found);
        return &*found;
    }
    // The fallback recurses once at most: when the substitute itself is missing, the result is
    // null.
    return character == kFontClass_Missing ? nullptr : GetGlyph(kFontClass_Missing);
}

int CFontQB::GetShift(uint32_t character) const
{
    const TFontGlyph* g = GetGlyph(character);
    return g ? g->shift : 0;
}

int32_t CFontQB::TextWidth(const uint32_t* line) const
{
    float w = 0;
    // The sum is cut to a whole number after every glyph, not once at the end: two shifts of 5 at
    // scale 1.5 give 7, then 14, not 15.
    for (; line && *line; ++line) w = std::trunc(w + float(GetShift(*line)) * m_xscale);
    return int32_t(w);
}

int32_t CFontQB::TextHeight() const
{
    return int32_t(float(m_lineHeight) * m_yscale);
}

bool CFontQB::GlyphTexture(int& slot, float& px, float& py) const
{
    // Cells of a page font count from the entry's corner on the shared page; those of a font with
    // its own texture or cache count from 0, 0.
    if (const TPageEntry* e = GetPageEntry()) {
        slot = e->tp, px = e->x, py = e->y;
    } else {
        slot = m_cache ? m_cache->textureId : m_textureId, px = 0, py = 0;
    }
    return GR_Texture_Exists(slot);
}

bool CFontQB::EmitGlyph(const TFontGlyph& g, float x, float y, float sx, float sy, float c, float s,
                        const uint32_t colours[4]) const
{
    int slot = -1;
    float px = 0, py = 0;
    if (!GlyphTexture(slot, px, py)) return false;
    const TextureSlot* t = GR_Texture_GetSlot(slot);
    const float i = m_inset;
    // The cell with its border: across along the baseline (c, -s), down along (s, c).
    const float a0 = (float(g.offset) - 1) * sx - i, a1 = a0 + float(g.w + 2) * sx + 2 * i;
    // The border is one texel on each side, matched by the texture coordinates below. With offset
    // 2, w 8, sx 2 and no inset, the quad runs from 2 to 22 across. The inset widens the quad
    // unscaled.
    const float d0 = -sy - i, d1 = d0 + float(g.h + 2) * sy + 2 * i;
    const float corners[8] = {x + a0 * c + d0 * s, y - a0 * s + d0 * c, x + a1 * c + d0 * s,
                              y - a1 * s + d0 * c, x + a1 * c + d1 * s, y - a1 * s + d1 * c,
                              x + a0 * c + d1 * s, y - a0 * s + d1 * c};
    const float u0 = (px + float(g.x) - 1 - i) * t->texelWidth,
                v0 = (py + float(g.y) - 1 - i) * t->texelHeight;
    const float u1 = (px + float(g.x + g.w + 1) + i) * t->texelWidth;
    const float v1 = (py + float(g.y + g.h + 1) + i) * t->texelHeight;
    return GR_Texture_EmitQuad(t->texture, corners, u0, v0, u1, v1, colours);
}

void CFontQB::DrawLine(float x, float y, const uint32_t* line, uint32_t colour, float alpha) const
{
    DrawLineTransformed(x, y, line, m_xscale, m_yscale, 0, colour, alpha);
}

void CFontQB::DrawLineTransformed(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                                  uint32_t colour, float alpha) const
{
    const float a = angle * 3.14159265f / 180.0f;
    // Angles this close to zero count as none, with an exact sine and cosine.
    const float s = std::fabs(angle) < 0.001f ? 0.0f : std::sin(a),
                c = std::fabs(angle) < 0.001f ? 1.0f : std::cos(a);
    // Moves the start against the text's own down direction (s, c), so the ascender offset turns
    // with the line.
    x -= s * sy * float(m_ascenderOffset);
    y -= c * sy * float(m_ascenderOffset);
    const uint32_t word = FontClass_Word(colour, alpha);
    uint32_t colours[4] = {word, word, word, word};
    FontClass_CornerIds(colours);
    CSprite* sprite = m_sprite >= 0 ? Sprite_Data(m_sprite) : nullptr;
    for (; line && *line; ++line) {
        const TFontGlyph* g = GetGlyph(*line);
        // A character with neither a glyph nor a substitute takes no room.
        if (!g) continue;
        if (m_sprite >= 0) {
            // For a sprite font the offset moves the frame along the baseline here, while
            // EmitGlyph applies it itself. A space, or a sprite that no longer exists, still
            // advances the pen.
            if (sprite && g->character != ' ')
                sprite->DrawExt(float(g->w), x + float(g->offset) * sx * c, y - float(g->offset) * sx * s, sx,
                                sy, angle, colour, alpha);
        } else if (!EmitGlyph(*g, x, y, sx, sy, c, s, colours)) {
            // All glyphs share one texture source, so a failure ends the line.
            return;
        }
        x += float(g->shift) * sx * c;
        y -= float(g->shift) * sx * s;
    }
}

void CFontQB::DrawLineColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) const
{
    DrawLineTransformedColour(x, y, line, m_xscale, m_yscale, 0, c1, c2, c3, c4, alpha);
}

void CFontQB::DrawLineTransformedColour(float x, float y, const uint32_t* line, float sx, float sy,
                                        float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                        float alpha) const
{
    const float a = angle * 3.14159265f / 180.0f;
    const float s = std::fabs(angle) < 0.001f ? 0.0f : std::sin(a),
                c = std::fabs(angle) < 0.001f ? 1.0f : std::cos(a);
    x -= s * sy * float(m_ascenderOffset);
    y -= c * sy * float(m_ascenderOffset);
    // TextWidth measures with the font's own scale, so the colour position in sum uses m_xscale as
    // well. Only the pen uses sx, which keeps the gradient spread over the line at any drawing
    // scale.
    const float w = float(TextWidth(line));
    float sum = 0;
    CSprite* sprite = m_sprite >= 0 ? Sprite_Data(m_sprite) : nullptr;
    // Glyphs of a texture page carry the corner ids; those of a font's own texture do not.
    const bool cornerIds = GetPageEntry() != nullptr;
    for (; line && *line; ++line) {
        const TFontGlyph* g = GetGlyph(*line);
        if (!g) continue;
        const float step = float(g->shift) * sx;
        uint32_t corners[4];
        FontClass_Corners(corners, c1, c2, c3, c4, sum, float(g->shift) * m_xscale, w);
        // The sprite call takes plain colours with alpha apart; the texture path below needs alpha
        // packed into each corner.
        if (m_sprite >= 0) {
            if (sprite && g->character != ' ')
                sprite->DrawGeneral(int(g->w), 0, 0, float(sprite->m_width), float(sprite->m_height),
                                    x + float(g->offset) * c * sx, y - float(g->offset) * s * sx, sx, sy,
                                    angle, corners[0], corners[1], corners[2], corners[3], alpha);
        } else {
            for (uint32_t& k : corners) k = FontClass_Word(k, alpha);
            // The ids go in after blending, which would otherwise mix their bits.
            if (cornerIds) FontClass_CornerIds(corners);
            if (!EmitGlyph(*g, x, y, sx, sy, c, s, corners)) return;
        }
        sum += float(g->shift) * m_xscale;
        x += step * c;
        y -= step * s;
    }
}
