/*
 * Holds the texture groups and named embedded images listed by the data file, and builds a
 * separate in-memory table of generated images that textures can be made from. The chunk loaders
 * check counts and offsets against the data they were given, then keep pointers into the file
 * image instead of copying its lists, so that image must outlive the loaded entries. After the
 * groups are read, TGIN_RemapTextures has to turn their page numbers into texture ids before a
 * lookup by texture id means anything. The generated table is built on first demand and then kept.
 * The colour helpers at the end work on packed 32-bit values and share no state.
 */
#include "Files/Graphics/Graphics_TextureGroup.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>
#include <cstring>

namespace {
// The Get and Find functions hand out pointers into this vector, so they go stale when a chunk is
// loaded again or the groups are freed.
std::vector<TextureGroup> TextureGroup_groups;
std::vector<TEmbeddedImageEntry> TextureGroup_embedded;
std::vector<uint8_t> TextureGroup_table;
size_t TextureGroup_tableImageBytes = 0;

const char* TextureGroup_Text(const uint8_t* image, size_t imageSize, uint32_t offset)
{
    return offset == 0 ? nullptr : CByteReader(image, imageSize).StringAt(offset);
}

// A list at a file offset: its count and a pointer to the entries; 0 is an empty list.
bool TextureGroup_List(const uint8_t* image, size_t imageSize, uint32_t offset, uint32_t& count,
                       const uint8_t*& entries)
{
    // Both outputs are set before the early return, so an empty list reads as zero entries at a
    // null pointer.
    count = 0;
    entries = nullptr;
    if (offset == 0) return true;
    CByteReader r(image, imageSize);
    // Dividing the remaining bytes avoids the wrap that count * 4 could have in 32 bits:
    // 0x40000001 entries would look like 4 bytes. With 10 bytes left, at most 2 entries pass.
    if (!r.Seek(offset) || !r.ReadU32(count) || count > r.Remaining() / 4) return false;
    entries = image + offset + 4;
    return true;
}

// Alpha of particle shape i at (x, y) of a 64 x 64 image, 0..1.
float TextureGroup_ShapeAlpha(int shape, int x, int y)
{
    // Distances are taken from pixel centres and scaled to the half width, so x = 0 gives -0.984
    // and x = 63 gives 0.984; no pixel lies exactly on the centre.
    const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 32.0f) / 32.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = std::atan2(dy, dx);
    switch (shape) {
        case 0:
            return (x >= 30 && x < 34 && y >= 30 && y < 34) ? 1.0f : 0.0f;  // pixel
        case 1:
            return r <= 1.0f ? 1.0f : 0.0f;  // disk
        case 2:
            return 1.0f;  // square
        case 3:
            // Six rows pass, y = 29 to 34, as the outermost of them is 2.5 / 32 = 0.078 from the
            // middle. The alpha fades towards both ends.
            return std::fabs(dy) < 0.08f ? 1.0f - std::fabs(dx) : 0.0f;  // line
        case 4:
            // The cosine peaks every 72 degrees, which makes five points; the edge moves between
            // radius 0.35 and 0.95.
            return r <= 0.35f + 0.6f * std::pow(std::fabs(std::cos(2.5f * a)), 8.0f) ? 1.0f : 0.0f;  // star
        case 5:
            return std::fabs(r - 0.9f) < 0.08f ? 1.0f : 0.0f;  // circle
        case 6:
            // Full at radius 0.7, falling to nothing at 0.45 and 0.95.
            return std::fabs(r - 0.7f) < 0.25f ? 1.0f - std::fabs(r - 0.7f) * 4 : 0.0f;  // ring
        case 7:
            return r < 1.0f ? 1.0f - r * r : 0.0f;  // sphere
        case 8:
            // The added horizontal streak can lift the sum above 1, to about 1.21 beside the
            // centre, so the caller has to clamp it.
            return r < 1.0f ? std::pow(1.0f - r, 3.0f) + 0.3f * std::exp(-dy * dy * 400) : 0.0f;  // flare
        case 9:
            return r < 1.0f ? std::pow(1.0f - r, 6.0f) : 0.0f;  // spark
        case 10:
            return r < 1.0f ? (1.0f - r) * (0.6f + 0.4f * std::sin(a * 7)) : 0.0f;  // explosion
        case 11:
            return r < 1.0f ? (1.0f - r) * (0.7f + 0.3f * std::sin(dx * 9) * std::cos(dy * 7))
                            : 0.0f;  // cloud
        case 12:
            return r < 1.0f ? (1.0f - r) * 0.5f : 0.0f;  // smoke
        case 13:
            return (std::fabs(dx) < 0.06f || std::fabs(dy) < 0.06f || std::fabs(dx - dy) < 0.08f ||
                    std::fabs(dx + dy) < 0.08f) &&
                           r < 0.9f
                       ? 1.0f
                       : 0.0f;  // snow
        default:
            return r < 0.5f ? 1.0f : 0.0f;
    }
}

// Appends a 16-byte header and then 4 bytes a pixel, low byte first, so a 64 x 64 image takes
// 16400 bytes. A negative shape gives fully transparent white. The shape formulas assume 64 x 64,
// so other sizes go with a negative shape.
void TextureGroup_AppendRaw(std::vector<uint8_t>& out, int width, int height, int shape)
{
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(0x20574152u);  // "RAW "
    u32(uint32_t(width));
    u32(uint32_t(height));
    u32(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float a = shape >= 0 ? TextureGroup_ShapeAlpha(shape, x, y) : 0.0f;
            a = a < 0 ? 0 : a > 1 ? 1 : a;
            // Colour stays white at every alpha; only the top byte varies, and it is truncated, so
            // 0.5 becomes 127.
            u32(0x00FFFFFFu | (uint32_t(a * 255.0f) << 24));
        }
}
// The debug font's image as a "RAW " image.
void TextureGroup_AppendFont(std::vector<uint8_t>& out)
{
    std::vector<uint32_t> pixels(256 * 128);
    DebugFont_Pixels(pixels.data());
    for (uint32_t v : {0x20574152u, 256u, 128u, 0u})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    for (uint32_t p : pixels)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(p >> (8 * i)));
}
}  // namespace

// Reads one file offset per group from the chunk, then follows each into the whole file image for
// its record. Versions 0 and 1 are accepted. On failure no groups remain, neither the earlier ones
// nor those read so far, and why holds the reason.
bool TGIN_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize,
                    std::string& why)
{
    TextureGroup_FreeAll();
    CByteReader r(chunk, length);
    uint32_t version = 0, count = 0;
    if (!r.ReadU32(version) || !r.ReadU32(count) || count > r.Remaining() / 4) {
        why = "TGIN: the group count runs past the chunk";
        return false;
    }
    if (version > 1) {
        why = "TGIN: unknown version " + std::to_string(version);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0, fields[6] = {};
        // Needs no check, since the count was already held against the bytes left in the chunk.
        r.ReadU32(offset);
        CByteReader rec(image, imageSize);
        bool ok = rec.Seek(offset);
        // Once a read fails, ok stops the later ones and their fields stay 0; the record is then
        // refused as a whole.
        for (uint32_t& f : fields) ok = ok && rec.ReadU32(f);
        TextureGroup g;
        uint32_t pageCount = 0;
        const uint8_t* pages = nullptr;
        ok = ok && TextureGroup_List(image, imageSize, fields[1], pageCount, pages) &&
             TextureGroup_List(image, imageSize, fields[2], g.spriteCount, g.sprites) &&
             TextureGroup_List(image, imageSize, fields[3], g.skeletonCount, g.skeletons) &&
             TextureGroup_List(image, imageSize, fields[4], g.fontCount, g.fonts) &&
             TextureGroup_List(image, imageSize, fields[5], g.tilesetCount, g.tilesets);
        if (!ok) {
            why = "TGIN: a group record runs past the end of the file";
            TextureGroup_FreeAll();
            return false;
        }
        g.name = TextureGroup_Text(image, imageSize, fields[0]);
        // The page list's texture numbers, then the atlas pages of each skeletal sprite listed
        // that has a skeleton (the sprites are read before this chunk).
        g.pageListCount = pageCount;
        // Page numbers must come first in the vector: TGIN_RemapTextures relies on pageListCount
        // to tell them from the atlas ids appended after them.
        for (uint32_t k = 0; k < pageCount; ++k)
            g.textures.push_back(int32_t(TextureGroup_ListEntry(pages, k)));
        for (uint32_t k = 0; k < g.skeletonCount; ++k) {
            const CSprite* sprite = Sprite_Data(int32_t(TextureGroup_ListEntry(g.skeletons, k)));
            const CSkeletonSprite* skeleton =
                sprite && sprite->m_kind == kSpriteKindSkeletal ? sprite->m_skeleton.get() : nullptr;
            if (!skeleton || !skeleton->IsValid()) continue;
            for (int page = 0; page < skeleton->GetAtlasPageCount(); ++page)
                g.textures.push_back(skeleton->GetAtlasPageTexture(page));
        }
        g.textureCount = uint32_t(g.textures.size());
        TextureGroup_groups.push_back(std::move(g));
    }
    return true;
}

bool TGIN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    std::string why;
    if (TGIN_LoadChunk(chunk, length, image, Loader_ImageSize(image), why)) return true;
    g_debugConsole->Output("%s\n", why.c_str());
    return false;
}

// Replaces each page number with textureIds[number] and leaves numbers outside 0..count-1 as they
// are. Run it once per load: with ids {1, 2}, page 0 becomes 1, and a second call would turn that
// into 2.
void TGIN_RemapTextures(const int* textureIds, int count)
{
    for (TextureGroup& g : TextureGroup_groups) {
        // Only the page list's numbers: the atlas pages are texture ids already.
        const int64_t n = int64_t(g.pageListCount);
        for (int64_t i = 0; i < n && i < int64_t(g.textures.size()); ++i) {
            int32_t& t = g.textures[size_t(i)];
            if (t >= 0 && t < count) t = textureIds[t];
        }
    }
}

void TextureGroup_FreeAll()
{
    TextureGroup_groups.clear();
}
int TextureGroup_Count()
{
    return int(TextureGroup_groups.size());
}

const TextureGroup* TextureGroup_Get(int index)
{
    return index >= 0 && index < TextureGroup_Count() ? &TextureGroup_groups[size_t(index)] : nullptr;
}

const TextureGroup* TextureGroup_FindByName(const char* name)
{
    if (!name) return nullptr;
    for (const TextureGroup& g : TextureGroup_groups)
        if (g.name && std::strcmp(g.name, name) == 0) return &g;
    return nullptr;
}

// Returns the first group in file order when several share the texture. Until TGIN_RemapTextures
// has run, the page entries are still record numbers and can match an unrelated id.
const TextureGroup* TextureGroup_FindByTexture(int textureId)
{
    for (const TextureGroup& g : TextureGroup_groups)
        for (int32_t t : g.textures)
            if (t == textureId) return &g;
    return nullptr;
}

// Copies the bytes because a list in the file need not be 4-byte aligned. A null list gives 0, but
// the index is not checked, so callers must keep it below the list's count.
uint32_t TextureGroup_ListEntry(const uint8_t* list, uint32_t index)
{
    uint32_t v = 0;
    if (list) std::memcpy(&v, list + 4 * size_t(index), 4);
    return v;
}

// Each entry is 8 bytes, a name offset and an image offset, both from the start of the file.
// Earlier entries are dropped first, so a refused chunk leaves the list empty.
bool EMBI_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize,
                    std::string& why)
{
    EMBI_Free();
    CByteReader r(chunk, length);
    uint32_t version = 0, count = 0;
    if (!r.ReadU32(version) || version != 1) {
        why = "EMBI: unknown version";
        return false;
    }
    if (!r.ReadU32(count) || count > r.Remaining() / 8) {
        why = "EMBI: the image count runs past the chunk";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t name = 0, at = 0;
        r.ReadU32(name);
        r.ReadU32(at);
        TEmbeddedImageEntry e;
        e.name = TextureGroup_Text(image, imageSize, name);
        // The chunk stores no length, so size runs to the end of the file and is only an upper
        // bound: offset 900 in a 1000-byte file gives 100. An entry with an unusable offset is
        // still kept, without an image set.
        if (at != 0 && at < imageSize) {
            e.image = image + at;
            e.size = imageSize - at;
        }
        TextureGroup_embedded.push_back(e);
    }
    return true;
}

bool EMBI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    std::string why;
    if (EMBI_LoadChunk(chunk, length, image, Loader_ImageSize(image), why)) return true;
    g_debugConsole->Output("%s\n", why.c_str());
    return false;
}

// With substring set, name may appear anywhere in the entry's name, and an empty name then matches
// the first named entry. Unnamed entries are skipped, and the first match wins.
const TEmbeddedImageEntry* EMBI_FindImage(const char* name, bool substring)
{
    if (!name) return nullptr;
    for (const TEmbeddedImageEntry& e : TextureGroup_embedded) {
        if (!e.name) continue;
        if (substring ? std::strstr(e.name, name) != nullptr : std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

void EMBI_Free()
{
    TextureGroup_embedded.clear();
}

// Lays the table out as a count, a size and offset pair for each image, then the image bytes.
// Later calls return at once, so addresses inside the table stay valid.
void EmbeddedImage_Init()
{
    if (!TextureGroup_table.empty()) return;
    std::vector<std::vector<uint8_t>> images(kEmbeddedImageCount);
    // Shape 14 has no case of its own and takes the default, a disk of half the full radius.
    for (int i = 0; i < 15; ++i) TextureGroup_AppendRaw(images[size_t(i)], 64, 64, i);
    TextureGroup_AppendFont(images[15]);
    // The start-up images are kept small (the splash stretches them): empty fields for now.
    TextureGroup_AppendRaw(images[16], 64, 64, -1);
    TextureGroup_AppendRaw(images[17], 64, 36, -1);
    std::vector<uint8_t>& t = TextureGroup_table;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) t.push_back(uint8_t(v >> (8 * i)));
    };
    u32(kEmbeddedImageCount);
    // Offsets count from the start of the table, so the first image begins right after the header
    // and each next one follows without a gap.
    uint32_t offset = 4 + 8 * kEmbeddedImageCount;
    for (const auto& im : images) {
        u32(uint32_t(im.size()));
        u32(offset);
        offset += uint32_t(im.size());
    }
    TextureGroup_tableImageBytes = 0;
    for (const auto& im : images) {
        t.insert(t.end(), im.begin(), im.end());
        TextureGroup_tableImageBytes += im.size();
    }
}

const std::vector<uint8_t>& EmbeddedImage_Table()
{
    return TextureGroup_table;
}

// Builds the table if needed. An index out of range passes a null image of size 0 on, so the
// result is whatever the texture call makes of that.
GPUTexture* EmbeddedImage_CreateTexture(int index)
{
    EmbeddedImage_Init();
    TTextureInfo info;
    if (index < 0 || index >= kEmbeddedImageCount)
        return GR_D3D_CreateTextureFromImage(nullptr, 0, info, false);
    // The pair for image i sits at 4 + 8 * i, size first: for index 2, size is at byte 20 and
    // offset at 24.
    uint32_t size = 0, offset = 0;
    std::memcpy(&size, &TextureGroup_table[4 + 8 * size_t(index)], 4);
    std::memcpy(&offset, &TextureGroup_table[8 + 8 * size_t(index)], 4);
    return GR_D3D_CreateTextureFromImage(TextureGroup_table.data() + offset, size, info, false);
}

// Answers false for every pointer until EmbeddedImage_Init has built the table.
bool EmbeddedImage_Contains(const void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    const uint8_t* start = TextureGroup_table.data();
    // The whole table counts, header included: a range of only the images' total size from the
    // start would leave the last images' tail bytes outside and let them be freed.
    return !TextureGroup_table.empty() && p >= start && p < start + TextureGroup_table.size();
}

// Blends the three low bytes separately and leaves the top byte 0, dropping any alpha in a or b.
// An amount of 0 gives a and 1 gives b; staying between them keeps each byte in range.
uint32_t GR_Colour_Merge(uint32_t a, uint32_t b, double amount)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
        // Bytes 0 and 255 at amount 0.5 give 127.5, which becomes 128, while 0 and 1 give 0.5,
        // which becomes 0.
        const double v = std::nearbyint(ca * (1.0 - amount) + cb * amount);  // halves to even
        out |= (uint32_t(int64_t(v)) & 0xFF) << shift;
    }
    return out;
}

// The colour's own top byte is replaced, and only the low 8 bits of alpha survive the shift.
uint32_t GR_Colour_WithAlphaByte(uint32_t colour, uint32_t alpha)
{
    return (colour & 0xFFFFFFu) | (alpha << 24);
}
uint32_t GR_Colour_WithDrawAlpha(uint32_t colour, uint32_t alpha)
{
    return (colour & 0xFFFFFFu) | (alpha << 24);
}

// Clamps to 0..1 and then truncates instead of rounding: 0.5 gives 127 and 0.999 gives 254.
int GR_Colour_FloatToByte(double value)
{
    value = value < 0 ? 0 : value > 1 ? 1 : value;
    return int(value * 255.0);
}
