/*
 * Loads a skeleton from an atlas text and a JSON text, taken either from two files sharing a name
 * or from one block of memory, and looks after the textures of the atlas pages. The constructors
 * end in Read, which parses the atlas first because the JSON reader works against it. The sprite
 * passes itself to the atlas as the handler for page textures, and m_pageQueue decides whether
 * those come from memory or from image files, so it must be filled before reading starts. Failures
 * leave a message in m_error and make IsValid false.
 */
#include "Files/Animation/SkeletonSprite_Class.h"

#include "Files/Animation/Skel_Clipping.h"
#include "Files/Animation/Skel_Json.h"
#include "Files/Animation/Skel_Types.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// Assembles a little-endian value byte by byte, so p needs no alignment: bytes 0, 1, 0, 0 give
// 256.
uint32_t SkeletonSprite_U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A whole file as text (save area first, then the program folder); false when unreadable.
bool SkeletonSprite_ReadText(const std::string& path, std::string& out)
{
    size_t size = 0;
    char* bytes = Sprite_ReadFile(path.c_str(), size);
    if (!bytes) return false;
    out.assign(bytes, size);
    MemoryManager::Free(bytes);
    return true;
}

// A page name of an atlas read from a file names a file beside it: never one above or
// outside that folder.
bool SkeletonSprite_SafePageName(const std::string& name)
{
    // The colon test turns away drive prefixes, which could name another place without a leading
    // slash.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t at = 0;
    // Checks each part between slashes of either kind. "a/../b.png" is refused at its second part,
    // while "a..b.png" passes because only a part that is exactly two dots counts.
    while (at <= name.size()) {
        size_t end = name.find_first_of("/\\", at);
        if (end == std::string::npos) end = name.size();
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return true;
}
}  // namespace

CSkeletonSprite::CSkeletonSprite(const char* path)
{
    const std::string p = path ? path : "";
    const size_t dot = p.rfind('.');
    // The extension given does not matter: "chars/hero.json" splits into directory "chars/" and
    // base "hero", and both hero.atlas and hero.json are then read.
    const std::string stem = dot == std::string::npos ? p : p.substr(0, dot);
    const size_t slash = stem.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? "" : stem.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    std::string atlas, json;
    if (!SkeletonSprite_ReadText(directory + base + ".atlas", atlas) ||
        !SkeletonSprite_ReadText(directory + base + ".json", json)) {
        m_error = "the skeleton's .json or .atlas file cannot be read";
        return;
    }
    Read(json, atlas, directory, true);
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* data, size_t available, uint32_t jsonLength,
                                 uint32_t atlasLength, uint32_t pageLength, uint32_t width, uint32_t height)
{
    // Summed in 64 bits, as three 32-bit lengths could wrap round and slip under available.
    const uint64_t need = uint64_t(jsonLength) + atlasLength + pageLength;
    if (!data || need > available) {
        m_error = "the skeleton's texts and page run past the end of its record";
        return;
    }
    // The page image follows both texts. It is queued before ReadBlobs, which leads to
    // CreatePageTexture.
    m_pageQueue.push_back({data + jsonLength + atlasLength, pageLength, width, height});
    ReadBlobs(data, jsonLength, atlasLength);
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* data, size_t available, uint32_t jsonLength,
                                 uint32_t atlasLength, uint32_t pageCount)
{
    uint64_t at = uint64_t(jsonLength) + atlasLength;
    // Every page record is at least 12 bytes: a count the record could not hold is refused
    // before anything is kept for it.
    if (!data || at > available || pageCount > (available - at) / 12) {
        m_error = "the skeleton's texts and pages run past the end of its record";
        return;
    }
    m_pageQueue.reserve(pageCount);
    for (uint32_t i = 0; i < pageCount; ++i) {
        // at never passes available, so the subtraction cannot wrap. Comparing a length with what
        // remains, rather than adding it to at, keeps that true for the next page.
        if (available - at < 12) {
            m_error = "the skeleton's pages run past the end of its record";
            return;
        }
        const uint32_t w = SkeletonSprite_U32(data + at), h = SkeletonSprite_U32(data + at + 4);
        const uint32_t length = SkeletonSprite_U32(data + at + 8);
        at += 12;
        if (length > available - at) {
            m_error = "the skeleton's pages run past the end of its record";
            return;
        }
        m_pageQueue.push_back({data + at, length, w, h});
        at += length;
    }
    ReadBlobs(data, jsonLength, atlasLength);
}

CSkeletonSprite::~CSkeletonSprite()
{
    // The data and the JSON reader go before the atlas they were built against. Page textures are
    // released only while m_freePageTextures is set, so the flag is raised just around the atlas's
    // own destruction.
    m_skeletonData.reset();
    m_jsonReader.reset();
    m_clipper.reset();
    m_freePageTextures = true;
    m_atlas.reset();
    m_freePageTextures = false;
}

void CSkeletonSprite::ReadBlobs(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength)
{
    // The texts are descrambled into copies: the data file's bytes stay as stored, so a record
    // read again reads the same.
    std::string json(reinterpret_cast<const char*>(data), jsonLength);
    std::string atlas(reinterpret_cast<const char*>(data) + jsonLength, atlasLength);
    SkeletonSprite_Descramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    SkeletonSprite_Descramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    Read(json, atlas, "", false);
    // The queue entries point into the caller's bytes, so they are dropped once reading is over,
    // whether it succeeded or not.
    m_pageQueue.clear();
    m_pageNext = 0;
}

void CSkeletonSprite::Read(const std::string& json, const std::string& atlas, const std::string& directory,
                           bool log)
{
    m_atlas = CSkelAtlas::Read(atlas.data(), atlas.size(), directory, this, m_error);
    if (!m_atlas) {
        if (log) g_debugConsole->Output("Error: %s\n", m_error.c_str());
        return;
    }
    if (log) {
        if (!m_atlas->m_regions.empty()) {
            const TSkelAtlasRegion& r = m_atlas->m_regions.front();
            g_debugConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
        }
        const TSkelAtlasPage& p = m_atlas->m_pages.front();
        g_debugConsole->Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
    }
    // The reader receives a plain pointer to the atlas, so m_atlas has to stay alive as long as
    // the reader may use it.
    m_jsonReader = std::make_unique<CSkelJsonReader>(m_atlas.get());
    m_skeletonData = m_jsonReader->Read(json.data(), json.size());
    if (!m_skeletonData) {
        m_error = m_jsonReader->Error();
        if (log) g_debugConsole->Output("Error: %s\n", m_error.c_str());
        return;
    }
    m_error.clear();
    const TSkelSkin* skin = m_skeletonData->DefaultSkin();
    if (log) g_debugConsole->Output("Default skin name: %s\n", skin ? skin->name.c_str() : "");
}

bool CSkeletonSprite::IsValid() const
{
    // All three are tested because a JSON failure leaves the atlas and reader in place with no
    // skeleton data.
    return m_jsonReader && m_skeletonData && m_atlas;
}

int CSkeletonSprite::GetAtlasPageCount() const
{
    return m_atlas ? int(m_atlas->m_pages.size()) : 0;
}

int CSkeletonSprite::GetAtlasPageTexture(int n) const
{
    if (!m_atlas || m_atlas->m_pages.empty()) return -1;
    // An index out of range falls back to page 0 instead of failing. -1 is returned when there are
    // no pages, or when the chosen page has no texture.
    if (n < 0 || size_t(n) >= m_atlas->m_pages.size()) n = 0;
    return m_atlas->m_pages[size_t(n)].texture;
}

void CSkeletonSprite::CreatePageTexture(TSkelAtlasPage& page, const std::string& path)
{
    // Queued images are matched to atlas pages purely by order, not by name. With 2 images and 3
    // pages, the third page uses the second image again. An entry of zero length gives the page
    // texture -1.
    if (!m_pageQueue.empty()) {
        // More pages than the record holds take the last one's image again.
        const TPageQueueEntry& e = m_pageQueue[m_pageNext];
        page.width = int32_t(e.width);
        page.height = int32_t(e.height);
        page.texture = e.length > 0 ? GR_Texture_CreateFromImage(e.bytes, e.length, 0) : -1;
        if (m_pageNext + 1 < m_pageQueue.size()) ++m_pageNext;
        return;
    }
    if (!SkeletonSprite_SafePageName(page.name)) {
        g_debugConsole->Output("Skeleton atlas page '%s' is not a file beside the atlas\n",
                               page.name.c_str());
        return;
    }
    size_t size = 0;
    char* bytes = Sprite_ReadFile(path.c_str(), size);
    // An unreadable file leaves the page's size and texture untouched, as does an image that fails
    // to decode.
    if (!bytes) return;
    int w = -1, h = -1;
    const uint32_t* pixels = PNG_Decode(reinterpret_cast<const uint8_t*>(bytes), size, w, h, false);
    if (pixels && w > 0 && h > 0) {
        page.width = w;
        page.height = h;
        // Four bytes per pixel; widening to size_t before multiplying avoids int overflow on large
        // images.
        page.texture = GR_Texture_CreateFromPixels(w, h, reinterpret_cast<const uint8_t*>(pixels),
                                                   size_t(w) * size_t(h) * 4);
    }
    // The decoder's pixels are used just above, so its release has to wait until the texture is
    // made. Both buffers are released even when decoding fails.
    PNG_Release();
    MemoryManager::Free(bytes);
}

void CSkeletonSprite::DisposePageTexture(TSkelAtlasPage& page)
{
    // Does nothing outside the destructor's window. Resetting the handle to -1 makes a second call
    // for the same page harmless.
    if (!m_freePageTextures || page.texture < 0) return;
    GR_Texture_Free(page.texture);
    page.texture = -1;
}
