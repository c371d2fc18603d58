// Reading the vector data of a kind-1 sprite (from its SPRT record or a ".zvs" file): items,
// timeline and run-length masks, with every count, index and reference checked before use,
// then the textures of gradients and bitmaps. Malformed data is refused whole: the sprite is
// left as it was and the reason goes to the debug console.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/VectorSprite_Data.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Support/Support_Stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Applied to the timeline's bounds as they are read: a stored 2000 becomes 100 pixels. The bounds
// of shapes, frames and objects are kept in the units they are stored in.
constexpr float kVectorRead_TwipsToPixels = 0.05f;
// Limits a side of a bitmap of a known format and a side of the masks. One mask of 16384 by 16384
// bytes is exactly the 256 MiB that kVectorRead_MaxMaskBytes allows.
constexpr int kVectorRead_MaxSide = 16384;
// The unpacked masks of one sprite together, in bytes.
constexpr uint64_t kVectorRead_MaxMaskBytes = uint64_t(256) << 20;

// A view into the caller's buffer, not a copy. The buffer has to stay alive and unchanged until
// textures are made and masks unpacked, which LoadVectorData does before it returns.
struct TVectorReadBlob
{
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};

// The three byte ranges of a bitmap item stored before version 8. They stay encoded here until
// VectorRead_Decode picks those its format needs.
struct TVectorReadBitmap
{
    TVectorReadBlob image, alpha, table;
};

// A bounds-checked reader of the data's 32-bit words; every failure names what was being read.
class CVectorReader
{
public:
    // Keeps the start of the data beside the byte reader, because Blob hands out pointers into it.
    // The reason goes through a reference, so the string must outlive the reader.
    CVectorReader(const uint8_t* data, size_t size, std::string& why)
        : m_data(data), m_r(data, size), m_why(why)
    {
    }

    bool Fail(const std::string& what)
    {
        // The first reason is kept, so a later failure cannot hide the one that started it. The
        // false result lets callers write "return in.Fail(...)".
        if (m_why.empty()) m_why = what;
        return false;
    }
    bool U32(uint32_t& out, const char* what)
    {
        return m_r.ReadU32(out) || Fail(std::string(what) + " runs past the end");
    }
    bool I32(int32_t& out, const char* what)
    {
        return m_r.ReadI32(out) || Fail(std::string(what) + " runs past the end");
    }
    bool F32(float& out, const char* what)
    {
        return m_r.ReadF32(out) || Fail(std::string(what) + " runs past the end");
    }
    bool Skip(size_t words, const char* what)
    {
        // Compares in words before multiplying, so that a huge word count cannot wrap round to a
        // small byte count.
        return (words <= m_r.Remaining() / 4 && m_r.Skip(words * 4)) ||
               Fail(std::string(what) + " runs past the end");
    }
    // A count of records of at least minBytes each: never more than the bytes left can hold.
    bool Count(uint32_t& out, size_t minBytes, const char* what)
    {
        if (!U32(out, what)) return false;
        // This bound also limits the memory the caller reserves next: with 80 bytes left and
        // records of at least 8 bytes, a count of 11 is refused before any resize.
        if (out > m_r.Remaining() / minBytes) return Fail(std::string(what) + " is larger than the data");
        return true;
    }
    // size bytes, then padding to a whole word.
    bool Blob(uint32_t size, TVectorReadBlob& out, const char* what)
    {
        // Rounds up to a multiple of four: a blob of 5 bytes takes 8 from the data, while out.size
        // stays 5.
        const size_t padded = (size_t(size) + 3) & ~size_t(3);
        if (padded > m_r.Remaining()) return Fail(std::string(what) + " runs past the end");
        out.bytes = m_data + m_r.Pos();
        out.size = size;
        m_r.Skip(padded);
        return true;
    }
    bool Floats(size_t count, std::vector<float>& out, const char* what)
    {
        // The whole run is checked once here, so the reads in the loop below need no check of
        // their own, and the vector cannot be made larger than the data justifies.
        if (count > m_r.Remaining() / 4) return Fail(std::string(what) + " run past the end");
        out.resize(count);
        for (float& f : out) m_r.ReadF32(f);
        return true;
    }
    // count indices, each below limit.
    bool Indices(size_t count, uint32_t limit, std::vector<uint32_t>& out, const char* what)
    {
        if (count > m_r.Remaining() / 4) return Fail(std::string(what) + " run past the end");
        out.resize(count);
        for (uint32_t& i : out) {
            m_r.ReadU32(i);
            // With a limit of 0, the first index is refused, while an empty list still passes. On
            // failure the list is left partly filled, which is harmless as the whole result is
            // then dropped.
            if (i >= limit) return Fail(std::string(what) + " name a point that does not exist");
        }
        return true;
    }
    // Six words m00, m10, tx, m01, m11, ty as a matrix for row vectors.
    bool Affine(Matrix& out, const char* what)
    {
        float v[6];
        for (float& f : v)
            if (!F32(f, what)) return false;
        // Starts from the identity so that the cells not stored keep their neutral values. A point
        // then maps as x' = x*m[0] + y*m[4] + m[12] and y' = x*m[1] + y*m[5] + m[13].
        out.SetIdentity();
        out.m[0] = v[0], out.m[4] = v[1], out.m[12] = v[2];
        out.m[1] = v[3], out.m[5] = v[4], out.m[13] = v[5];
        return true;
    }

private:
    const uint8_t* m_data;
    CByteReader m_r;
    std::string& m_why;
};

// Everything read, before it is given to the sprite.
struct TVectorReadResult
{
    // Held by pointer so that LoadVectorData can hand the finished data to the sprite in one move,
    // after the last step that can refuse it.
    std::unique_ptr<TVectorData> data = std::make_unique<TVectorData>();
    std::vector<TVectorReadBitmap> bitmaps;  // per item, the encoded images of a bitmap item
    TVectorReadBlob jpegTables;
    // The version assumed when the header's top bit is clear and no version word follows.
    int32_t version = 4;
    // Stored by the timeline reader without a range check; LoadVectorData checks them, and does so
    // only when there are masks.
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<TVectorReadBlob> masks;
};

// Reads one fill style, whose length depends on its type. A type that is none of the three known
// ones takes just its type word, which is why callers count fills at a minimum of 4 bytes.
bool VectorRead_Fill(CVectorReader& in, int32_t version, size_t pageCount, TVectorFill& f,
                     std::vector<int32_t>& ids)
{
    if (!in.I32(f.type, "a fill style")) return false;
    if (f.type == kVectorFillSolid) return in.U32(f.colour, "a solid fill");
    if (f.type == kVectorFillGradient) {
        int32_t kind = 0;
        if (!in.I32(kind, "a gradient")) return false;
        // Kind 1 is radial; any other value is treated as linear.
        f.radial = kind == 1;
        if (version >= 8) {
            if (!in.I32(f.pageIndex, "a gradient")) return false;
            // Here -1 is allowed and means the gradient has no page entry, so
            // VectorRead_MakeTextures builds a texture from its stops. A bitmap item gets no such
            // exception.
            if (f.pageIndex != -1 && (f.pageIndex < 0 || size_t(f.pageIndex) >= pageCount))
                return in.Fail("a gradient names a page entry the sprite does not have");
        }
        uint32_t stops = 0;
        if (!in.Affine(f.matrix, "a gradient matrix") || !in.Skip(3, "a gradient") ||
            !in.Count(stops, 8, "a gradient's stop count"))
            return false;
        f.stops.resize(stops);
        for (TVectorStop& s : f.stops) {
            // The results are not tested because Count has already made sure of 8 bytes for each
            // stop.
            in.I32(s.ratio, "a stop");
            in.U32(s.colour, "a stop");
            // Brings the ratio into the 0 to 255 range that the gradient lookup works in.
            s.ratio = std::clamp(s.ratio, 0, 255);
        }
        return true;
    }
    if (f.type == kVectorFillBitmap) {
        int32_t repeat = 0, id = 0;
        if (!in.I32(repeat, "a bitmap fill") || !in.I32(id, "a bitmap fill") ||
            !in.Affine(f.matrix, "a bitmap fill") || !in.Skip(3, "a bitmap fill"))
            return false;
        // Stored values 0 and 2 mean a clamped fill; the others mean a repeating one.
        f.repeat = repeat != 0 && repeat != 2;
        // Resolved to an item index once every item is known.
        f.bitmapItem = int32_t(ids.size());
        // The ids are queued in reading order: items, then subshapes, then fills. VectorRead_All
        // takes them back by walking the same nesting, so both walks must visit bitmap fills in
        // the same order.
        ids.push_back(id);
    }
    return true;
}

// Reads the header, checks the style references against the subshape, then reads the arrays in
// their stored order. The subshape's fills and line colours must already be read, since their
// counts are the limits for the references.
bool VectorRead_Mesh(CVectorReader& in, int32_t version, const TVectorSubshape& sub, TVectorMesh& m)
{
    uint32_t w[12] = {};
    // Versions below 5 store 8 header words, version 5 stores 10 and later ones 12. Words that are
    // not stored keep their 0, so in version 5 the line edges and line edge offsets come out
    // empty.
    const int words = version >= 6 ? 12 : version >= 5 ? 10 : 8;
    for (int i = 0; i < words; ++i)
        if (!in.U32(w[i], "a mesh header")) return false;
    m.fillStyle = int32_t(w[1]), m.lineStyle = int32_t(w[2]);
    // -1 means the mesh has no fill style; the line style below follows the same rule.
    if (m.fillStyle != -1 && (m.fillStyle < 0 || size_t(m.fillStyle) >= sub.fills.size()))
        return in.Fail("a mesh names a fill style its subshape does not have");
    if (m.lineStyle != -1 && (m.lineStyle < 0 || size_t(m.lineStyle) >= sub.lineColours.size()))
        return in.Fail("a mesh names a line style its subshape does not have");
    const uint32_t points = w[3], pairs = w[4], triangles = w[5], linePoints = w[6], lineTriangles = w[7];
    const uint32_t fillEdges = w[8], fillOffsets = w[9], lineEdges = w[10], lineOffsets = w[11];
    // The pairs are read to check them and to move past them, then dropped with this vector.
    std::vector<uint32_t> unusedPairs;
    // The order of this chain is the layout of the data: each read starts where the one before it
    // ended, and the first failure stops the rest. An edge index must be below both the point
    // count and the offset count, as the smaller one is its limit: with 10 points and 6 offsets,
    // index 6 is refused.
    return in.Floats(size_t(points) * 2, m.points, "mesh points") &&
           in.Indices(size_t(pairs) * 2, points, unusedPairs, "mesh index pairs") &&
           in.Indices(size_t(triangles) * 3, points, m.triangles, "mesh triangles") &&
           in.Floats(size_t(linePoints) * 2, m.linePoints, "line points") &&
           in.Indices(size_t(lineTriangles) * 3, linePoints, m.lineTriangles, "line triangles") &&
           in.Indices(size_t(fillEdges) * 2, std::min(points, fillOffsets), m.fillEdges, "fill edges") &&
           in.Floats(size_t(fillOffsets) * 2, m.fillOffsets, "fill edge offsets") &&
           in.Indices(size_t(lineEdges) * 2, std::min(linePoints, lineOffsets), m.lineEdges, "line edges") &&
           in.Floats(size_t(lineOffsets) * 2, m.lineOffsets, "line edge offsets");
}

// Reads the bounds and subshapes of one shape item. The minimum sizes given to Count are the fixed
// parts of each record: 12 bytes for a subshape's three counts, 32 for the shortest mesh header of
// 8 words.
bool VectorRead_Shape(CVectorReader& in, int32_t version, size_t pageCount, TVectorItem& item,
                      std::vector<int32_t>& ids)
{
    uint32_t subshapes = 0;
    for (float& b : item.bounds)
        if (!in.F32(b, "a shape's bounds")) return false;
    if (!in.Count(subshapes, 12, "a shape's subshape count")) return false;
    item.subshapes.resize(subshapes);
    for (TVectorSubshape& sub : item.subshapes) {
        uint32_t fills = 0, lines = 0, meshes = 0;
        if (!in.Count(fills, 4, "a fill style count") || !in.Count(lines, 4, "a line style count") ||
            !in.Count(meshes, 32, "a mesh count"))
            return false;
        // Fills and line colours are sized and read before the meshes, which name them by index.
        sub.fills.resize(fills);
        for (TVectorFill& f : sub.fills)
            if (!VectorRead_Fill(in, version, pageCount, f, ids)) return false;
        sub.lineColours.resize(lines);
        for (uint32_t& c : sub.lineColours)
            if (!in.U32(c, "a line colour")) return false;
        sub.meshes.resize(meshes);
        for (TVectorMesh& m : sub.meshes)
            if (!VectorRead_Mesh(in, version, sub, m)) return false;
    }
    return true;
}

// Reads the size and then either a page index or three encoded blobs, depending on the version.
// Pixels are decoded later, once all the data has been read without a failure.
bool VectorRead_Bitmap(CVectorReader& in, int32_t version, size_t pageCount, TVectorItem& item,
                       TVectorReadBitmap& blobs)
{
    if (!in.I32(item.format, "a bitmap") || !in.I32(item.width, "a bitmap") ||
        !in.I32(item.height, "a bitmap"))
        return false;
    // Formats 0 to 9 are those VectorRead_Decode turns into pixels, so their sizes must be usable.
    // Another format makes no texture, and its size is let through unchecked.
    if (item.format >= 0 && item.format <= 9 &&
        (item.width <= 0 || item.height <= 0 || item.width > kVectorRead_MaxSide ||
         item.height > kVectorRead_MaxSide))
        return in.Fail("a bitmap's size is out of range");
    // From version 8 a bitmap is an entry of the sprite's pages and has no encoded bytes here, so
    // the blobs stay empty and VectorRead_MakeTextures passes the item over.
    if (version >= 8) {
        if (!in.I32(item.pageIndex, "a bitmap")) return false;
        if (item.pageIndex < 0 || size_t(item.pageIndex) >= pageCount)
            return in.Fail("a bitmap names a page entry the sprite does not have");
        return true;
    }
    // All three lengths stand together in front of the three blobs, so they are read before the
    // first blob is taken.
    uint32_t sizes[3] = {};
    for (uint32_t& s : sizes)
        if (!in.U32(s, "a bitmap's lengths")) return false;
    return in.Blob(sizes[0], blobs.image, "a bitmap's image") &&
           in.Blob(sizes[1], blobs.alpha, "a bitmap's alpha") &&
           in.Blob(sizes[2], blobs.table, "a bitmap's colour table");
}

// Reads frames, their objects and the packed masks. It runs after the items are known, since
// objects are checked against the item list. Bytes after the last mask are not looked at.
bool VectorRead_Timeline(CVectorReader& in, TVectorReadResult& out)
{
    TVectorData& d = *out.data;
    uint32_t frames = 0, masks = 0;
    // A frame takes at least 20 bytes: its object count and its bounds.
    if (!in.Skip(1, "the timeline") || !in.Count(frames, 20, "the frame count")) return false;
    for (float& b : d.bounds) {
        if (!in.F32(b, "the timeline's bounds")) return false;
        b *= kVectorRead_TwipsToPixels;
    }
    if (!in.Count(masks, 4, "the mask count") || !in.I32(out.maskWidth, "the mask width") ||
        !in.I32(out.maskHeight, "the mask height"))
        return false;
    d.frames.resize(frames);
    for (TVectorFrame& f : d.frames) {
        uint32_t objects = 0;
        // An object is 25 words, or 100 bytes: four fields, eight colour values, its bounds, six
        // matrix words and three that are skipped.
        if (!in.Count(objects, 100, "a frame's object count")) return false;
        for (float& b : f.bounds)
            if (!in.F32(b, "a frame's bounds")) return false;
        f.objects.resize(objects);
        for (TVectorObject& o : f.objects) {
            int32_t stored[8];
            if (!in.I32(o.kind, "an object") || !in.I32(o.item, "an object") ||
                !in.I32(o.depth, "an object") || !in.I32(o.clipDepth, "an object"))
                return false;
            for (int32_t& c : stored)
                if (!in.I32(c, "an object's colour transform")) return false;
            // Stored blue first: red and blue change places.
            const int order[4] = {2, 1, 0, 3};
            // The first four stored values multiply and the last four add. With the order 2, 1, 0,
            // 3, multiply[0] comes from stored[2] and add[0] from stored[6]; the fourth channel
            // stays in place.
            for (int c = 0; c < 4; ++c) o.multiply[c] = stored[order[c]], o.add[c] = stored[4 + order[c]];
            for (float& b : o.bounds)
                if (!in.F32(b, "an object's bounds")) return false;
            if (!in.Affine(o.matrix, "an object's matrix") || !in.Skip(3, "an object")) return false;
            // An object of kind 0 may carry any item number, so code that uses o.item has to look
            // at the kind first.
            if (o.kind != 0 && (o.item < 0 || size_t(o.item) >= d.items.size()))
                return in.Fail("an object names an item that does not exist");
        }
    }
    out.masks.resize(masks);
    for (TVectorReadBlob& m : out.masks) {
        uint32_t size = 0;
        if (!in.U32(size, "a mask") || !in.Blob(size, m, "a mask")) return false;
    }
    return true;
}

// Reads the whole data into out without touching the sprite: header, JPEG tables, items, then the
// timeline. Between the last two it links bitmap fills to their items, which cannot be done
// earlier because a shape may name a bitmap stored after it.
bool VectorRead_All(const uint8_t* data, size_t size, size_t pageCount, TVectorReadResult& out,
                    std::string& why)
{
    CVectorReader in(data, size, why);
    uint32_t word0 = 0, tables = 0, items = 0;
    if (!in.U32(word0, "the header")) return false;
    // The low 31 bits are the length of the JPEG tables and the top bit says that a version word
    // follows. For example 0x80000010 means a version word, then 16 bytes of tables.
    tables = word0 & 0x7FFFFFFFu;
    if (word0 & 0x80000000u) {
        if (!in.I32(out.version, "the header")) return false;
    }
    if (!in.Blob(tables, out.jpegTables, "the JPEG tables") || !in.Count(items, 8, "the item count"))
        return false;
    TVectorData& d = *out.data;
    d.items.resize(items);
    // Kept parallel to d.items, so the same index finds an item and its encoded images. Items that
    // are not stored bitmaps have empty blobs.
    out.bitmaps.resize(items);
    std::vector<int32_t> bitmapIds;  // ids named by bitmap fills, in order of the fills
    for (uint32_t i = 0; i < items; ++i) {
        TVectorItem& item = d.items[i];
        // An item of a type other than shape or bitmap consists of just these two words, and the
        // next item is read straight after them.
        if (!in.I32(item.type, "an item") || !in.I32(item.id, "an item")) return false;
        if (item.type == kVectorItemShape && !VectorRead_Shape(in, out.version, pageCount, item, bitmapIds))
            return false;
        if (item.type == kVectorItemBitmap &&
            !VectorRead_Bitmap(in, out.version, pageCount, item, out.bitmaps[i]))
            return false;
    }
    // Each bitmap fill names the first bitmap item of its id, wherever that item stands.
    size_t next = 0;
    for (TVectorItem& item : d.items)
        for (TVectorSubshape& sub : item.subshapes)
            for (TVectorFill& f : sub.fills) {
                if (f.type != kVectorFillBitmap) continue;
                const int32_t id = bitmapIds[next++];
                // The fill held its place in the id list until now. -1 marks "not found yet",
                // which both ends the search at the first match and shows a failed search
                // afterwards.
                f.bitmapItem = -1;
                for (size_t k = 0; k < d.items.size() && f.bitmapItem < 0; ++k)
                    if (d.items[k].type == kVectorItemBitmap && d.items[k].id == id)
                        f.bitmapItem = int32_t(k);
                if (f.bitmapItem < 0) return in.Fail("a bitmap fill names a bitmap that does not exist");
            }
    return VectorRead_Timeline(in, out);
}

// ---- textures ----

// The gradient's colour at ratio r: the first stop's below it, the last stop's at or past the
// last, else a mix of the two stops around it.
uint32_t VectorRead_GradientColour(const std::vector<TVectorStop>& stops, int r)
{
    if (stops.empty()) return 0;
    r = std::clamp(r, 0, 255);
    if (r < stops.front().ratio) return stops.front().colour;
    // Together with the test above, this leaves at least two stops and a ratio below the last one,
    // so the search that follows finds a stop at or above r.
    if (r >= stops.back().ratio) return stops.back().colour;
    size_t k = 1;
    while (k < stops.size() && stops[k].ratio < r) ++k;
    if (k >= stops.size()) return stops.back().colour;
    const int r0 = stops[k - 1].ratio, r1 = stops[k].ratio;
    // The weight of the upper stop in 256ths. Between ratios 0 and 255, r = 100 gives f = 100; a
    // channel going from 200 to 40 then becomes 121 + 15 = 136. Two stops at the same ratio would
    // divide by zero, so there the lower one's colour is taken.
    const int f = r1 == r0 ? 0 : ((r - r0) * 256) / (r1 - r0);
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const int a = int((stops[k - 1].colour >> c) & 0xFF), b = int((stops[k].colour >> c) & 0xFF);
        out |= uint32_t(std::min(((f * b) >> 8) + ((a * (256 - f)) >> 8), 255)) << c;
    }
    return out;
}

// The pixel count times four is the size in bytes. The returned id is kept by the item or fill,
// and VectorRead_FreeTextures gives it back.
int VectorRead_Texture(const std::vector<uint32_t>& px, int w, int h)
{
    return GR_Texture_CreateFromPixels(w, h, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
}

// Bakes the stops into a lookup texture: 64 by 64 for a radial gradient, otherwise 256 by 1 with
// one texel for each ratio.
void VectorRead_GradientTexture(TVectorFill& f)
{
    if (f.radial) {
        std::vector<uint32_t> px(64 * 64);
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) {
                // The centre is texel (31, 31), and a distance of 31 texels reaches ratio 255. The
                // corner (63, 63) lies about 45 texels away, which gives a ratio of about 372 that
                // the colour lookup clamps to 255.
                const float d = std::sqrt(float((i - 31) * (i - 31) + (j - 31) * (j - 31)));
                px[size_t(j * 64 + i)] = VectorRead_GradientColour(f.stops, int(d / 31.0f * 255.0f));
            }
        f.texture = VectorRead_Texture(px, 64, 64);
        return;
    }
    std::vector<uint32_t> px(256);
    for (int i = 0; i < 256; ++i) px[size_t(i)] = VectorRead_GradientColour(f.stops, i);
    f.texture = VectorRead_Texture(px, 256, 1);
}

// Four stored bytes (p0, p1, p2, p3) as the texel (p2, p1, p0, p3).
uint32_t VectorRead_Swapped(const uint8_t* p)
{
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24;
}

// The common tables in front of the image, with the end marker of the one and the start
// marker of the other taken out so that they read as one stream.
std::vector<uint8_t> VectorRead_JoinJPEG(const TVectorReadBlob& tables, const TVectorReadBlob& image)
{
    std::vector<uint8_t> out;
    size_t t = tables.size, from = 0;
    // Tables of 100 bytes ending in FF D9 and an image of 500 bytes starting with FF D8 join to 98
    // + 498 = 596 bytes. When no table bytes remain, the image keeps its start marker, as nothing
    // else would supply one.
    if (t >= 2 && tables.bytes[t - 2] == 0xFF && tables.bytes[t - 1] == 0xD9) t -= 2;
    if (t && image.size >= 2 && image.bytes[0] == 0xFF && image.bytes[1] == 0xD8) from = 2;
    if (t) out.assign(tables.bytes, tables.bytes + t);
    if (image.size > from) out.insert(out.end(), image.bytes + from, image.bytes + image.size);
    return out;
}

// The bitmap's pixels (red in the low byte) and their size; false when they cannot be decoded
// or the stored data is too short or names colours its table lacks.
bool VectorRead_Decode(const TVectorItem& item, const TVectorReadBitmap& b, const TVectorReadBlob& tables,
                       std::vector<uint32_t>& px, int& w, int& h, std::string& why)
{
    // The raw formats below rely on this size to index their data; VectorRead_Bitmap has checked
    // that it is positive and in range for them.
    w = item.width, h = item.height;
    switch (item.format) {
        case 0: {
            const std::vector<uint8_t> joined = VectorRead_JoinJPEG(tables, b.image);
            px = JPEG_Decode(joined.data(), joined.size(), w, h);
            break;
        }
        case 1:
        case 2:
            px = JPEG_Decode(b.image.bytes, b.image.size, w, h);
            break;
        case 3: {
            const uint32_t* p = PNG_Decode(b.image.bytes, b.image.size, w, h, false);
            // The pixels are copied out before PNG_Release is called, and p is not used after it.
            // A null result leaves px empty, which the test after the switch reports as a failure.
            if (p) px.assign(p, p + size_t(w) * size_t(h));
            PNG_Release();
            break;
        }
        case 4:
            px = GIF_Decode(b.image.bytes, b.image.size, w, h);
            break;
        case 5:
        case 8: {
            // Rows of indices are padded to four bytes: a width of 5 has a stride of 8. The table
            // has four bytes for each colour, and a leftover of fewer than four bytes counts as no
            // entry.
            const size_t stride = (size_t(w) + 3) & ~size_t(3), entries = b.table.size / 4;
            if (b.image.size < stride * size_t(h))
                return (why = "a colour-mapped bitmap is shorter than its size"), false;
            px.resize(size_t(w) * size_t(h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t index = b.image.bytes[size_t(y) * stride + size_t(x)];
                    // Tested for each pixel, because a table may have fewer than the 256 colours a
                    // byte can name.
                    if (index >= entries)
                        return (why = "a colour-mapped bitmap names a colour its table lacks"), false;
                    px[size_t(y) * size_t(w) + size_t(x)] =
                        VectorRead_Swapped(b.table.bytes + size_t(index) * 4);
                }
            return true;
        }
        case 6:
        case 7:
        case 9:
            // These rows have no padding, since four bytes a pixel already fill whole words. Bytes
            // beyond the needed ones are ignored.
            if (b.image.size / 4 < size_t(w) * size_t(h))
                return (why = "a bitmap is shorter than its size"), false;
            px.resize(size_t(w) * size_t(h));
            for (size_t i = 0; i < px.size(); ++i) px[i] = VectorRead_Swapped(b.image.bytes + i * 4);
            return true;
        default:
            // Success with px still empty: the caller takes this as a bitmap without a texture,
            // not as an error.
            return true;  // no texture
    }
    if (px.empty()) return (why = "a bitmap's image cannot be decoded"), false;
    if (item.format == 2) {
        // One alpha byte per pixel, deflated.
        MemoryStream packed;
        // ZDecompressStream gets the packed length as a 32-bit value with the packed bytes behind
        // it, and the stream must be rewound to 0 or it would start at the end of what was just
        // written.
        packed.WriteInt32(int32_t(b.alpha.size));
        packed.Write(b.alpha.bytes, b.alpha.size);
        packed.SetPosition(0);
        const std::unique_ptr<MemoryStream> alpha(b.alpha.size ? ZDecompressStream(&packed) : nullptr);
        // An empty alpha blob is refused too, since this format needs a value for each decoded
        // pixel. Extra unpacked bytes are ignored.
        if (!alpha || alpha->GetSize() < px.size())
            return (why = "a bitmap's alpha plane is damaged or short"), false;
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = (px[i] & 0xFFFFFFu) | uint32_t(alpha->GetData()[i]) << 24;
    }
    return true;
}

// Textures are made at powers of two, so a bitmap of another size is stretched onto one (with
// about four texels a pixel for small bitmaps, at most 1024 a side unless it is larger): its
// coordinates then span the whole texture, repeating fills wrap at its edges and clamped
// ones stop at them.
void VectorRead_ToPowerOfTwo(std::vector<uint32_t>& px, int& w, int& h)
{
    // Takes the larger of the power of two that holds n and the one that reaches 4n, the latter
    // stopping at 1024, then limits it to the device's maximum. So 100 gives 512, 300 gives 1024
    // and 1500 gives 2048, if the device allows it.
    auto side = [](int n) {
        int fits = 1, want = 1;
        while (fits < n) fits <<= 1;
        while (want < n * 4 && want < 1024) want <<= 1;
        return std::min(std::max(fits, want), std::max(GR_D3D_GetMaxTextureSize(), 1));
    };
    // The sides are treated apart: 64 by 100 becomes 64 by 512.
    const int tw = (w & (w - 1)) == 0 ? w : side(w), th = (h & (h - 1)) == 0 ? h : side(h);
    if (tw == w && th == h) return;
    std::vector<uint32_t> out(size_t(tw) * size_t(th));
    for (int y = 0; y < th; ++y) {
        // Samples the nearest source pixel at the texel's centre. Stretching 3 rows to 16, row 0
        // gives 3/32 = 0, row 5 gives 33/32 = 1 and row 15 gives 93/32 = 2, so the result stays
        // below h. The 64-bit products keep large sides from overflowing.
        const size_t sy = size_t((int64_t(y) * 2 + 1) * h / (int64_t(th) * 2));
        for (int x = 0; x < tw; ++x)
            out[size_t(y) * size_t(tw) + size_t(x)] =
                px[sy * size_t(w) + size_t((int64_t(x) * 2 + 1) * w / (int64_t(tw) * 2))];
    }
    px.swap(out);
    w = tw, h = th;
}

// Gives back the textures of bitmap items and fills. Ids are set to -1 in either case, so a second
// call frees nothing twice; a negative id means there is no texture.
void VectorRead_FreeTextures(TVectorData& d)
{
    // Ids from an emptied table name nothing of ours any more.
    const bool live = d.textureGeneration == GR_Texture_TableGeneration();
    for (TVectorItem& item : d.items) {
        if (live && item.texture >= 0) GR_Texture_Free(item.texture);
        item.texture = -1;
        for (TVectorSubshape& sub : item.subshapes)
            for (TVectorFill& f : sub.fills) {
                if (live && f.texture >= 0) GR_Texture_Free(f.texture);
                f.texture = -1;
            }
    }
}

bool VectorRead_MakeTextures(TVectorReadResult& r, std::string& why)
{
    TVectorData& d = *r.data;
    // Recorded before the first texture is made, so that the clean-up after a failure recognises
    // the ids as belonging to the current table.
    d.textureGeneration = GR_Texture_TableGeneration();
    for (size_t i = 0; i < d.items.size(); ++i) {
        TVectorItem& item = d.items[i];
        for (TVectorSubshape& sub : item.subshapes)
            for (TVectorFill& f : sub.fills)
                if (f.type == kVectorFillGradient && f.pageIndex < 0) VectorRead_GradientTexture(f);
        if (item.type != kVectorItemBitmap || r.version >= 8) continue;
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        if (!VectorRead_Decode(item, r.bitmaps[i], r.jpegTables, px, w, h, why)) {
            // Frees what earlier items have made; otherwise those textures would be left without
            // an owner when the result is dropped.
            VectorRead_FreeTextures(d);
            return false;
        }
        if (px.empty()) continue;
        // Must come before the upload, as it changes both the pixels and the size passed on.
        VectorRead_ToPowerOfTwo(px, w, h);
        item.texture = VectorRead_Texture(px, w, h);
    }
    return true;
}

// Each byte is a run of (byte & 0x7F) + 1 pixels of value byte >> 7; runs past the mask's
// end are cut off there.
void VectorRead_UnpackMask(const TVectorReadBlob& runs, std::vector<uint8_t>& mask)
{
    size_t at = 0;
    for (uint32_t i = 0; i < runs.size && at < mask.size(); ++i) {
        // A byte of 0x83 sets 4 pixels to 1 and 0x05 sets 6 to 0. The mask is one flat array, so a
        // run may go on into the next row. Pixels no run reaches keep the 0 they were created
        // with.
        const size_t n = std::min(size_t(runs.bytes[i] & 0x7F) + 1, mask.size() - at);
        std::fill_n(mask.begin() + std::ptrdiff_t(at), n, uint8_t(runs.bytes[i] >> 7));
        at += n;
    }
}
}  // namespace

void CSprite::FreeVectorData()
{
    if (!m_vector) return;
    // Must run before the reset, because the data holds the texture ids.
    VectorRead_FreeTextures(*m_vector);
    m_vector.reset();
}

// Gives the first item with this id, of whatever type, or null when there is none or no vector
// data. The pointer goes into the sprite's own list, so it is no longer valid after FreeVectorData
// or a successful LoadVectorData.
const TVectorItem* CSprite::FindVectorItem(int id) const
{
    if (!m_vector) return nullptr;
    for (const TVectorItem& item : m_vector->items)
        if (item.id == id) return &item;
    return nullptr;
}

// Works in two halves: reading, checking the masks' size and making textures go into a local
// result, and only then is the sprite changed. Keep any new step that can fail in the first half,
// or a refusal would leave the sprite half replaced.
bool CSprite::LoadVectorData(const uint8_t* data, size_t size, int xorigin, int yorigin)
{
    if (!data || size == 0) return false;
    TVectorReadResult r;
    std::string why;
    bool ok = VectorRead_All(data, size, m_pageOffsets.size(), r, why);
    // Remembered now as the choice between the two ways of setting the sprite's size further down.
    const bool withMasks = ok && !r.masks.empty();
    if (withMasks &&
        (r.maskWidth <= 0 || r.maskHeight <= 0 || r.maskWidth > kVectorRead_MaxSide ||
         r.maskHeight > kVectorRead_MaxSide ||
         uint64_t(r.maskWidth) * uint64_t(r.maskHeight) * r.masks.size() > kVectorRead_MaxMaskBytes)) {
        why = "the masks' size is out of range";
        ok = false;
    }
    if (ok) ok = VectorRead_MakeTextures(r, why);
    if (!ok) {
        g_debugConsole->Output("Vector sprite data refused: %s\n", why.c_str());
        return false;
    }
    // A sprite built at run time starts again from empty (its registry name and index stay).
    if (!m_fromDataFile) {
        const char* name = m_name;
        const int32_t index = m_index;
        // The name and index are saved around this call and put back after it, so the sprite stays
        // known under the same entry.
        Reset();
        m_name = name, m_index = index;
    }
    // The old data's textures have to be freed before m_vector is replaced, as their ids would be
    // lost with it.
    FreeVectorData();
    FreeMasks();
    m_kind = kSpriteKindVector;
    m_vector = std::move(r.data);
    const TVectorData& d = *m_vector;
    m_numFrames = int32_t(d.frames.size());
    if (withMasks) {
        m_width = r.maskWidth, m_height = r.maskHeight;
        if (!m_fromDataFile) m_precise = true;
        // A sprite from the data file keeps its own precise setting, so its masks are unpacked
        // only if it asks for them; one built at run time has just been made precise.
        if (m_precise) {
            m_collisionMasks.assign(r.masks.size(),
                                    std::vector<uint8_t>(size_t(m_width) * size_t(m_height), 0));
            for (size_t i = 0; i < r.masks.size(); ++i)
                VectorRead_UnpackMask(r.masks[i], m_collisionMasks[i]);
            m_masksPresent = true;
            // True when there is one mask for each frame; with another count the masks do not
            // match the frames one to one.
            m_perFrameMasks = int32_t(r.masks.size()) == m_numFrames;
        }
    } else {
        // Bounds are in the order left, right, top, bottom, so without masks the size comes from
        // the right and bottom edges, cut to whole pixels.
        m_width = Math_TruncToInt32(d.bounds[1]), m_height = Math_TruncToInt32(d.bounds[3]);
        if (!m_fromDataFile) m_precise = false;
    }
    if (!m_fromDataFile) {
        m_bboxMode = 0;
        m_preload = true;
    }
    // A data-file sprite that is not precise keeps the box and origin it already has, and the
    // xorigin and yorigin passed in are ignored for it.
    if (!m_fromDataFile || m_precise) {
        m_bboxLeft = Math_TruncToInt32(d.bounds[0]), m_bboxRight = Math_TruncToInt32(d.bounds[1]);
        m_bboxTop = Math_TruncToInt32(d.bounds[2]), m_bboxBottom = Math_TruncToInt32(d.bounds[3]);
        m_xorigin = xorigin, m_yorigin = yorigin;
    }
    m_transparent = true;
    // The distance from the origin to the farthest corner of the box, so it must come after both
    // are settled. A box from (0, 0) to (30, 40) with its origin at (0, 0) gives 50.
    double radius = 0;
    for (double x : {double(m_bboxLeft), double(m_bboxRight)})
        for (double y : {double(m_bboxTop), double(m_bboxBottom)})
            radius = std::max(radius, std::hypot(x - m_xorigin, y - m_yorigin));
    m_cullRadius = Math_TruncToInt32(radius);
    return true;
}
