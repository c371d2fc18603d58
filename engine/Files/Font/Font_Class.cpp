#include "Files/Font/Font_Class.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_ByteReader.h"

#include <algorithm>
#include <cstring>

namespace {
// The next code point of UTF-8 text, stepping past it; malformed bytes give U+FFFD.
uint32_t FontClass_NextCodePoint(const unsigned char*& p)
{
    const uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && extra == 0) return 0xFFFD;
    uint32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    for (; extra > 0; --extra) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (*p++ & 0x3F);
    }
    return code;
}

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

CFontQB::CFontQB(int sprite, const char* characters, bool proportional, int separation)
    : m_sprite(sprite), m_proportional(proportional), m_separation(separation)
{
    const auto* p = reinterpret_cast<const unsigned char*>(characters ? characters : "");
    for (int16_t frame = 0; *p; ++frame) {
        TFontGlyph g;
        const uint32_t code = FontClass_NextCodePoint(p);
        g.character = uint16_t(std::min<uint32_t>(code, 0xFFFF));
        g.w = frame;
        m_glyphs.push_back(g);
    }
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const TFontGlyph& a, const TFontGlyph& b) { return a.character < b.character; });
    if (!m_glyphs.empty()) m_first = m_glyphs.front().character, m_last = m_glyphs.back().character;
}

CFontQB::CFontQB(const char* fileName, float size, bool bold, bool italic, int first, int last)
    : m_size(size), m_bold(bold), m_italic(italic), m_first(first), m_last(last),
      m_fileName(fileName ? fileName : "")
{
}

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
    if (bv >= 17 && (v[1] & 0x80000000u)) {
        const uint32_t bits = v[1] - 0x80000000u;
        std::memcpy(&m_size, &bits, 4);
    } else {
        m_size = float(int32_t(v[1]));
    }
    m_bold = v[2] != 0, m_italic = v[3] != 0;
    m_first = int32_t(v[4] & 0xFFFF), m_charset = int32_t((v[4] >> 16) & 0xFF), m_antialias = int32_t(v[4] >> 24);
    m_last = int32_t(v[5]);
    m_pageOffset = v[6];
    if (m_pageOffset != 0 && (m_pageOffset > size || size - m_pageOffset < 22)) return false;
    std::memcpy(&m_xscale, &v[7], 4);
    std::memcpy(&m_yscale, &v[8], 4);
    uint32_t count = v[9];
    if (bv >= 17) {
        m_ascenderOffset = int32_t(v[9]);
        if (!r.ReadU32(count)) return false;
    }
    if (count > r.Remaining() / 4) return false;
    m_glyphs.resize(count);
    for (TFontGlyph& g : m_glyphs) {
        uint32_t offset = 0;
        r.ReadU32(offset);
        if (!FontClass_ReadGlyph(image, size, offset, g)) return false;
    }
    return true;
}

TPageEntry* CFontQB::GetPageEntry() const
{
    return m_pageOffset ? TPAG_FindByOffset(m_pageOffset) : nullptr;
}

const TFontGlyph* CFontQB::GetGlyph(uint32_t character) const
{
    const auto found = std::lower_bound(m_glyphs.begin(), m_glyphs.end(), character,
                                        [](const TFontGlyph& g, uint32_t c) { return g.character < c; });
    return found != m_glyphs.end() && found->character == character ? &*found : nullptr;
}
