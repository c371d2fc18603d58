/*
 * Builds a complete TrueType font in memory from polygons, advances and kerning pairs. The
 * outlines are laid end to end while their offsets, metrics and overall bounds are gathered; these
 * then fill the remaining tables. The tables are joined behind a sorted directory, each padded and
 * summed. The checksum of the whole file goes in last, because it depends on every other byte.
 */
#include "fuzzseeds/FuzzSeeds_TrueType.h"

#include <algorithm>
#include <map>
#include <string>

namespace {
// Big-endian writes, as every TrueType table is laid out.
struct TTrueTypeOut
{
    std::vector<uint8_t> bytes;
    // Keeps the low 16 bits, so a negative number comes out in two's complement: -200 is written
    // as FF 38.
    void U16(uint32_t v)
    {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

struct TTrueTypeBox
{
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The first point starts the box, so a shape away from the origin is not stretched to it: the
// triangle gives 50, 0, 650, 700. Without points the box stays all zero.
TTrueTypeBox TrueType_Box(const std::vector<int16_t>& points)
{
    TTrueTypeBox b;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        if (i == 0) b = {points[0], points[1], points[0], points[1]};
        b.xMin = std::min<int>(b.xMin, points[i]);
        b.xMax = std::max<int>(b.xMax, points[i]);
        b.yMin = std::min<int>(b.yMin, points[i + 1]);
        b.yMax = std::max<int>(b.yMax, points[i + 1]);
    }
    return b;
}

// One glyph's outline: a single contour of on-curve points, coordinates as 16-bit deltas.
std::vector<uint8_t> TrueType_Glyph(const std::vector<int16_t>& points)
{
    TTrueTypeOut o;
    const size_t n = points.size() / 2;
    // A glyph without points takes no bytes, which loca shows as two equal offsets in a row.
    if (n == 0) return {};
    const TTrueTypeBox b = TrueType_Box(points);
    o.U16(1);
    for (int v : {b.xMin, b.yMin, b.xMax, b.yMax}) o.U16(uint16_t(v));
    // The format stores the index of the contour's last point, not the number of points.
    o.U16(uint16_t(n - 1));
    o.U16(0);  // no instructions
    // One flag byte per point: on the curve, with the short-delta and repeat bits clear, so every
    // delta below takes two bytes.
    o.bytes.insert(o.bytes.end(), n, uint8_t(0x01));
    // All x deltas come before all y deltas, each from the previous point and the first from 0.
    // The bar gives x 200, 0, 100, 0 and then y -200, 1000, 0, -1000.
    for (int axis = 0; axis < 2; ++axis) {
        int last = 0;
        for (size_t i = 0; i < n; ++i) {
            o.U16(uint16_t(points[2 * i + size_t(axis)] - last));
            last = points[2 * i + size_t(axis)];
        }
    }
    // Short loca offsets count in units of two bytes, so each outline must have an even length.
    // The triangle takes 14 + 5 * 3 = 29 bytes and is padded to 30.
    if (o.bytes.size() & 1) o.bytes.push_back(0);
    return o.bytes;
}

// Format 4: one segment per character, then the closing 0xFFFF segment.
std::vector<uint8_t> TrueType_Cmap(const std::vector<TTrueTypeGlyph>& glyphs)
{
    std::vector<std::pair<uint16_t, uint16_t>> map;  // character, glyph index
    for (size_t g = 0; g < glyphs.size(); ++g)
        if (glyphs[g].character > 0 && glyphs[g].character < 0xFFFF)
            map.emplace_back(uint16_t(glyphs[g].character), uint16_t(g));
    // Readers search the segments by end code, so they must be in ascending order.
    std::sort(map.begin(), map.end());
    map.emplace_back(0xFFFF, 0);
    const uint32_t segments = uint32_t(map.size());
    // Ends as twice the largest power of two not above the segment count. Five segments give
    // searchRange 8, selector 2 and a remainder of 10 - 8 = 2.
    uint32_t searchRange = 2, selector = 0;
    while (searchRange * 2 <= segments * 2) searchRange *= 2, ++selector;
    TTrueTypeOut o;
    o.U16(0);
    o.U16(1);
    o.U16(3);  // Windows
    o.U16(1);  // Unicode BMP
    o.U32(12);
    o.U16(4);
    // Sixteen fixed bytes plus four 16-bit arrays with one value per segment: five segments make
    // 56.
    o.U16(16 + 8 * segments);
    o.U16(0);
    o.U16(2 * segments);
    o.U16(searchRange);
    o.U16(selector);
    o.U16(2 * segments - searchRange);
    for (const auto& m : map) o.U16(m.first);
    o.U16(0);
    // The start codes equal the end codes because each segment holds a single character.
    for (const auto& m : map) o.U16(m.first);
    // The reader adds this delta to the character modulo 65536. A (65) as glyph 1 stores -64, and
    // the closing segment stores 1, so that 0xFFFF wraps to glyph 0.
    for (const auto& m : map) o.U16(m.first == 0xFFFF ? 1 : uint16_t(m.second - m.first));
    for (size_t i = 0; i < map.size(); ++i) o.U16(0);
    return o.bytes;
}

// Takes the pairs by value so it can sort its own copy. Readers use a binary search on left and
// right joined into one 32-bit key, so the order must match that key.
std::vector<uint8_t> TrueType_Kern(std::vector<TTrueTypeKern> pairs)
{
    std::sort(pairs.begin(), pairs.end(), [](const TTrueTypeKern& a, const TTrueTypeKern& b) {
        return (uint32_t(a.left) << 16 | a.right) < (uint32_t(b.left) << 16 | b.right);
    });
    const uint32_t n = uint32_t(pairs.size());
    uint32_t range = 1, selector = 0;
    while (range * 2 <= n) range *= 2, ++selector;
    TTrueTypeOut o;
    o.U16(0);
    o.U16(1);
    o.U16(0);
    // Fourteen bytes of subtable header and six per pair, so two pairs make 26.
    o.U16(14 + 6 * n);
    o.U16(0x0001);  // horizontal, format 0
    o.U16(n);
    o.U16(6 * range);
    o.U16(selector);
    o.U16(6 * n - 6 * range);
    for (const TTrueTypeKern& k : pairs) {
        o.U16(k.left);
        o.U16(k.right);
        o.U16(uint16_t(k.amount));
    }
    return o.bytes;
}

// Adds big-endian 32-bit words modulo 2^32, counting bytes past the end as zero: 01 02 03 04 05
// gives 01020304 + 05000000 = 06020304.
uint32_t TrueType_Checksum(const std::vector<uint8_t>& bytes, size_t from, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? bytes[from + i + k] : 0);
        sum += word;
    }
    return sum;
}
}  // namespace

std::vector<uint8_t> FuzzSeeds_TrueTypeFont(const std::vector<TTrueTypeGlyph>& glyphs,
                                            const std::vector<TTrueTypeKern>& kerning)
{
    const uint32_t count = uint32_t(glyphs.size());
    // Starts at zero, so the font's overall box takes in the origin even if no glyph does.
    TTrueTypeBox all;
    int maxAdvance = 0, maxPoints = 0;
    std::vector<uint8_t> glyf;
    TTrueTypeOut loca, hmtx;
    for (const TTrueTypeGlyph& g : glyphs) {
        // Recorded before the outline is appended, in units of two bytes. At 16 bits this limits
        // the glyf data to just under 128 KB.
        loca.U16(uint32_t(glyf.size() / 2));
        const std::vector<uint8_t> outline = TrueType_Glyph(g.points);
        glyf.insert(glyf.end(), outline.begin(), outline.end());
        const TTrueTypeBox b = TrueType_Box(g.points);
        all = {std::min(all.xMin, b.xMin), std::min(all.yMin, b.yMin), std::max(all.xMax, b.xMax),
               std::max(all.yMax, b.yMax)};
        maxAdvance = std::max(maxAdvance, g.advance);
        maxPoints = std::max(maxPoints, int(g.points.size() / 2));
        hmtx.U16(uint32_t(g.advance));
        hmtx.U16(uint16_t(b.xMin));
    }
    // One entry more than there are glyphs, since a glyph's length is the distance to the next
    // offset.
    loca.U16(uint32_t(glyf.size() / 2));

    TTrueTypeOut head;
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0);  // the whole-file checksum goes here at the end
    head.U32(0x5F0F3CF5);
    head.U16(0x000B);
    head.U16(1000);
    head.Zeros(16);  // created, modified
    for (int v : {all.xMin, all.yMin, all.xMax, all.yMax}) head.U16(uint16_t(v));
    head.U16(0);
    head.U16(8);
    head.U16(2);
    head.U16(0);  // short offsets in loca
    head.U16(0);

    TTrueTypeOut hhea;
    hhea.U32(0x00010000);
    hhea.U16(800);
    hhea.U16(uint16_t(-200));
    hhea.U16(0);
    hhea.U16(uint32_t(maxAdvance));
    hhea.U16(uint16_t(all.xMin));
    hhea.U16(0);
    hhea.U16(uint16_t(all.xMax));
    hhea.U16(1);
    hhea.U16(0);
    hhea.U16(0);
    hhea.Zeros(8);
    hhea.U16(0);
    // Every glyph has its own advance and bearing in hmtx, so this count equals the glyph count.
    hhea.U16(count);

    TTrueTypeOut maxp;
    maxp.U32(0x00010000);
    maxp.U16(count);
    maxp.U16(uint32_t(maxPoints));
    maxp.U16(1);
    maxp.U16(0);
    maxp.U16(0);
    maxp.U16(2);
    maxp.Zeros(18);

    std::map<std::string, std::vector<uint8_t>> tables = {
        {"cmap", TrueType_Cmap(glyphs)},
        {"glyf", glyf},
        {"head", head.bytes},
        {"hhea", hhea.bytes},
        {"hmtx", hmtx.bytes},
        {"loca", loca.bytes},
        {"maxp", maxp.bytes},
    };
    if (!kerning.empty()) tables["kern"] = TrueType_Kern(kerning);

    const uint32_t n = uint32_t(tables.size());
    // The same power-of-two search fields as in kern, for the directory: seven tables give range 4
    // and selector 2, so 64 and 48 are written.
    uint32_t range = 1, selector = 0;
    while (range * 2 <= n) range *= 2, ++selector;
    TTrueTypeOut file;
    file.U32(0x00010000);
    file.U16(n);
    file.U16(16 * range);
    file.U16(selector);
    file.U16(16 * n - 16 * range);
    // Table data starts after the 12-byte header and a 16-byte entry per table, at 124 for seven
    // tables.
    size_t offset = 12 + 16 * size_t(n), headAt = 0;
    std::vector<uint8_t> body;
    for (const auto& [tag, bytes] : tables) {  // the map keeps the tags in order, as the directory must
        std::vector<uint8_t> padded = bytes;
        // Tables start on four-byte boundaries. The padding counts in the checksum and the next
        // offset, while the directory keeps the unpadded length.
        padded.resize((padded.size() + 3) & ~size_t(3), 0);
        for (char c : tag) file.bytes.push_back(uint8_t(c));
        file.U32(TrueType_Checksum(padded, 0, padded.size()));
        file.U32(uint32_t(offset + body.size()));
        file.U32(uint32_t(bytes.size()));
        if (tag == "head") headAt = offset + body.size();
        body.insert(body.end(), padded.begin(), padded.end());
    }
    file.bytes.insert(file.bytes.end(), body.begin(), body.end());
    // Taken while the field in head is still zero. Once the result is stored, the words of the
    // whole file add up to 0xB1B0AFBA. The field lies 8 bytes into head, after two 32-bit values.
    const uint32_t adjust = 0xB1B0AFBAu - TrueType_Checksum(file.bytes, 0, file.bytes.size());
    for (int k = 0; k < 4; ++k) file.bytes[headAt + 8 + size_t(k)] = uint8_t(adjust >> (24 - 8 * k));
    return file.bytes;
}
