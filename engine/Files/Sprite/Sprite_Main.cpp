/*
 * Keeps the program's sprites in numbered slots and adds, loads, replaces, copies, finds and
 * deletes them. One array owns the sprites, a parallel one holds their names, and a map leads from
 * name to index; a deleted sprite leaves an empty slot, so the other indices stay put. Adding
 * grows all three and then loads into the new slot, which is taken back if a local file fails,
 * while a URL returns its index at once and is filled when the download ends. Each sprite points
 * into the name array, so it must be stamped again whenever its slot is refilled or that array may
 * have moved.
 */
#include "Files/Sprite/Sprite_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Resource.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Run/Run_Async.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// The two arrays have the same length and share one index. A null sprite marks an unused slot,
// whose name is empty after a load or a delete. The map holds one index per name, even when
// several sprites share it.
struct TSpriteRegistry
{
    std::vector<std::unique_ptr<CSprite>> sprites;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> byName;
};
TSpriteRegistry& SpriteMain_Registry()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static TSpriteRegistry registry;
    return registry;
}

bool SpriteMain_InRange(int index)
{
    // An empty slot counts as in range. Callers that need an actual sprite use Sprite_Exists or
    // Sprite_Data.
    return index >= 0 && size_t(index) < SpriteMain_Registry().sprites.size();
}

// The registry sets a stored sprite's index and name pointer whenever it stores or refills it.
void SpriteMain_Stamp(int index)
{
    // The index must be in range; an empty slot is passed over. The stored pointer is good only
    // until that name is changed or moved.
    TSpriteRegistry& r = SpriteMain_Registry();
    if (CSprite* sprite = r.sprites[size_t(index)].get()) {
        sprite->m_index = index;
        sprite->m_name = r.names[size_t(index)].c_str();
    }
}

// One more entry named "__newsprite<index>", its name in the map, holding an empty sprite.
int SpriteMain_Grow()
{
    TSpriteRegistry& r = SpriteMain_Registry();
    const int index = int(r.sprites.size());
    r.names.push_back("__newsprite" + std::to_string(index));
    r.sprites.push_back(std::make_unique<CSprite>());
    // Plain assignment, so the new entry becomes the holder of its name even if the key is already
    // there.
    r.byName[r.names.back()] = index;
    // Growing may move every name: each sprite's name pointer is set again.
    for (int i = 0; i <= index; ++i) SpriteMain_Stamp(i);
    return index;
}

// What a sprite's download is to become: the sprite and the load options of the add.
struct TSpriteFetch
{
    // Sprite_Add and Sprite_Replace fill this by position: index, frames, the two origins, then
    // three flags. Reordering the members would silently mix those values up. It holds an index
    // and not a pointer because the sprite may be deleted while the download runs.
    int index = -1, frames = 1, xorigin = 0, yorigin = 0;
    bool precise = false, transparent = false, smooth = false;
};

// The download's end, on the main thread: the image decoded into the sprite when the answer was
// a whole 200 with a body and the sprite still exists, then the image-loaded event's map.
int32_t SpriteMain_Downloaded(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap)
{
    const auto* fetch = static_cast<const TSpriteFetch*>(data);
    size_t size = 0;
    const uint8_t* body = LoadSave_HttpImageBody(record, &size);
    // Looked up only now, at the end of the download; null means the slot has been emptied or is
    // gone.
    CSprite* sprite = Sprite_Data(fetch->index);
    bool loaded = false;
    if (body && sprite) {
        loaded =
            sprite->LoadFromImageBytes(body, size, fetch->frames, fetch->precise, fetch->transparent,
                                       fetch->smooth, fetch->xorigin, fetch->yorigin, !fetch->transparent);
        if (!loaded) g_debugConsole->Output("Failed to decode data in Sprite_Add %s\n", record->m_url);
        // Done after a failed decode as well, since the attempt may already have changed the
        // sprite.
        SpriteMain_Stamp(fetch->index);
        Resource_InvalidateSpriteBBoxes(fetch->index);
    }
    // Reached on every path, so a failed download or a vanished sprite still produces its event,
    // with loaded false.
    LoadSave_HttpImageMap(record, fetch->index, loaded, asyncMap);
    return kAsyncImageLoaded;
}

// The GET of a sprite URL; its image-loaded event comes once the download has ended.
void SpriteMain_Fetch(const char* url, const TSpriteFetch& fetch)
{
    LoadSave_HttpGetWith(url, SpriteMain_Downloaded, fetch);
}

// Takes back the entry just grown (a failed add); the arrays shrink with the count.
void SpriteMain_DropLast()
{
    // Fits only straight after SpriteMain_Grow, while the new entry is still last. The map key is
    // erased first because it is read from the name about to be popped. Removing the last name
    // moves none of the others, so no stamping is needed.
    TSpriteRegistry& r = SpriteMain_Registry();
    r.byName.erase(r.names.back());
    r.sprites.pop_back();
    r.names.pop_back();
}
}  // namespace

CSprite* Sprite_Data(int index)
{
    // The registry keeps ownership. Growing moves only the owning pointers, so a CSprite* stays
    // valid until that sprite is deleted or the registry is emptied.
    return SpriteMain_InRange(index) ? SpriteMain_Registry().sprites[size_t(index)].get() : nullptr;
}

bool Sprite_Exists(int index)
{
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int index)
{
    return Sprite_Exists(index) ? SpriteMain_Registry().names[size_t(index)].c_str() : "<undefined>";
}

int Sprite_Find(const char* name)
{
    if (!name) return -1;
    const auto& map = SpriteMain_Registry().byName;
    const auto found = map.find(name);
    return found == map.end() ? -1 : found->second;
}

int Sprite_Count()
{
    // Counts slots, empty ones included, which makes it the bound for walking indices. With five
    // slots of which two were deleted this gives 5 and Sprite_CountUsed gives 3.
    return int(SpriteMain_Registry().sprites.size());
}

int Sprite_CountUsed()
{
    int n = 0;
    for (const auto& sprite : SpriteMain_Registry().sprites) n += sprite != nullptr;
    return n;
}

bool Sprite_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    // The old sprites go first, so a failed load leaves the registry empty and not with its former
    // contents.
    Sprite_Free();
    const size_t size = Loader_ImageSize(image);
    const bool version2 = g_loader.version2;
    // Sprites are read into a separate list and moved over only when the whole chunk has loaded.
    CAssetRegistry<CSprite> list;
    std::string why;
    const bool ok = list.LoadList(
        chunk, length, image, size,
        [&](CSprite& sprite, uint32_t at) { return sprite.LoadFromChunk(image, size, at, version2); }, why);
    if (!ok) {
        g_debugConsole->Output("SPRT: %s\n", why.c_str());
        return false;
    }
    TSpriteRegistry& r = SpriteMain_Registry();
    // Both arrays get their full size before any sprite is stamped; growing them inside the loop
    // could leave earlier name pointers dangling. Indices the list has no sprite for stay as empty
    // slots.
    r.sprites.resize(size_t(list.Count()));
    r.names.resize(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.Exists(i)) continue;
        r.names[size_t(i)] = list.Name(i);
        r.sprites[size_t(i)] = list.Take(i);
        // Of two sprites with one name, the first keeps it.
        r.byName.emplace(r.names[size_t(i)], i);
        SpriteMain_Stamp(i);
    }
    return true;
}

bool Sprite_IsUrl(const char* path)
{
    return LoadSave_HttpIsUrl(path);
}

std::string Sprite_ResolvePath(const char* path)
{
    if (!path || !*path) return std::string();
    // The save area is searched before the bundle, so a saved file hides a bundled one of the same
    // path. An empty result means that neither has it.
    const std::string save = LoadSave_MakeSavePath(path);
    if (Support_FileExists(save)) return save;
    if (LoadSave_BundleFileExists(path)) return LoadSave_MakeBundlePath(path);
    return std::string();
}

// For a URL the returned index is valid at once, but the sprite is empty until the image-loaded
// event, and it stays in the registry if the download fails. For a local file, -1 means that
// nothing was added.
int Sprite_Add(const char* path, int frames, bool flag1, bool flag2, bool flag3, bool flag4, int xorigin,
               int yorigin)
{
    if (!path) return -1;
    if (Sprite_IsUrl(path)) {
        // The entry has to exist before the request starts, because the request carries its index.
        const int index = SpriteMain_Grow();
        SpriteMain_Fetch(path, {index, frames, xorigin, yorigin, flag1, flag2, flag3});
        return index;
    }
    const std::string file = Sprite_ResolvePath(path);
    const int index = SpriteMain_Grow();
    CSprite* sprite = Sprite_Data(index);
    // A ".zvs" file (any case) holds vector data.
    const bool vector = file.size() > 4 && UTF8_CompareNoCase(file.c_str() + file.size() - 4, ".zvs") == 0;
    // Vector files take only the origin; the frame count and flags are used for images alone.
    const bool loaded =
        !file.empty() && (vector ? sprite->LoadVectorFile(file.c_str(), xorigin, yorigin)
                                 : sprite->LoadFromFile(file.c_str(), frames, flag1, flag2, flag3, flag4,
                                                        xorigin, yorigin, !flag2));
    if (!loaded) {
        SpriteMain_DropLast();
        return -1;
    }
    SpriteMain_Stamp(index);
    return index;
}

int Sprite_AddAlpha(const char* path, int frames, bool flag1, bool flag4, int xorigin, int yorigin)
{
    // Resolved before growing, so a missing file returns without touching the registry.
    const std::string file = Sprite_ResolvePath(path);
    if (file.empty()) return -1;
    const int index = SpriteMain_Grow();
    if (!Sprite_Data(index)->LoadFromFile(file.c_str(), frames, flag1, true, false, flag4, xorigin, yorigin,
                                          true)) {
        // Kept on purpose: the name stays in the map under the dropped index, which the next
        // add takes again with the same name.
        TSpriteRegistry& r = SpriteMain_Registry();
        r.sprites.pop_back();
        r.names.pop_back();
        return -1;
    }
    SpriteMain_Stamp(index);
    return index;
}

// A false result has two meanings: for a URL the download has only been started and its outcome
// comes with the event, otherwise the replacement failed.
bool Sprite_Replace(int index, const char* path, int frames, bool flag1, bool flag2, bool flag3, bool flag4,
                    int xorigin, int yorigin)
{
    if (!SpriteMain_InRange(index)) return false;
    TSpriteRegistry& r = SpriteMain_Registry();
    if (Sprite_IsUrl(path)) {
        // An emptied slot gets a sprite now, since SpriteMain_Downloaded decodes only into one
        // that exists.
        if (!r.sprites[size_t(index)]) r.sprites[size_t(index)] = std::make_unique<CSprite>();
        SpriteMain_Stamp(index);
        SpriteMain_Fetch(path, {index, frames, xorigin, yorigin, flag1, flag2, flag3});
        return false;
    }
    const std::string file = Sprite_ResolvePath(path);
    if (file.empty()) return false;
    std::unique_ptr<CSprite>& slot = r.sprites[size_t(index)];
    if (!slot) slot = std::make_unique<CSprite>();
    const bool loaded =
        slot->LoadFromFile(file.c_str(), frames, flag1, flag2, flag3, flag4, xorigin, yorigin, !flag2);
    SpriteMain_Stamp(index);
    // The replaced sprite becomes the one its name finds. If slots 2 and 7 share a name and
    // Sprite_Find gave 2, it gives 7 after slot 7 is replaced.
    r.byName[r.names[size_t(index)]] = index;
    return loaded;
}

// Loads with the same fixed flags as Sprite_AddAlpha. Unlike Sprite_Replace, it leaves the name
// map as it was.
bool Sprite_ReplaceAlpha(int index, const char* path, int frames, bool flag1, bool flag4, int xorigin,
                         int yorigin)
{
    if (!SpriteMain_InRange(index)) return false;
    const std::string file = Sprite_ResolvePath(path);
    if (file.empty()) return false;
    std::unique_ptr<CSprite>& slot = SpriteMain_Registry().sprites[size_t(index)];
    if (!slot) slot = std::make_unique<CSprite>();
    const bool loaded =
        slot->LoadFromFile(file.c_str(), frames, flag1, true, false, flag4, xorigin, yorigin, true);
    SpriteMain_Stamp(index);
    return loaded;
}

int Sprite_AddEmpty()
{
    return SpriteMain_Grow();
}

int Sprite_Duplicate(int index)
{
    if (!Sprite_Exists(index)) return -1;
    const int added = SpriteMain_Grow();
    CSprite* copy = Sprite_Data(added);
    copy->Assign(*Sprite_Data(index));
    // Stamped after the copy, so that the duplicate carries its own index and generated name
    // whatever Assign brought over.
    SpriteMain_Stamp(added);
    // A copy whose frames live only on texture pages gets bitmaps, textures and entries of its
    // own, drawn at the size the pages' entries drew them.
    if (copy->BitmapCount() == 0 && copy->BitmapsFromPages()) {
        // The page entries are copied out first, because the calls below replace them and the old
        // sizes are still needed.
        std::vector<TPageEntry> kept;
        for (int i = 0; i < copy->m_numFrames; ++i) {
            const TPageEntry* e = copy->GetPageEntry(i);
            kept.push_back(e ? *e : TPageEntry{});
        }
        copy->m_pageOffsets.clear();
        copy->CreateTextures();
        copy->CreateTPageEntries();
        for (int i = 0; i < copy->m_numFrames; ++i) {
            TPageEntry* e = copy->GetPageEntry(i);
            const TPageEntry& k = kept[size_t(i)];
            // The whole-number ratio of drawn width to stored width, at least 1: 128 drawn from 64
            // gives 2, and 150 from 100 is cut from 1.5 to 1. A missing entry was kept as an empty
            // one and should give 1. The same factor serves the height.
            const int f = k.w > 0 && k.cropWidth > 0 ? std::max(int(float(k.cropWidth) / float(k.w)), 1) : 1;
            if (!e) continue;
            e->cropWidth = e->originalWidth = int16_t(e->cropWidth * f);
            e->cropHeight = e->originalHeight = int16_t(e->cropHeight * f);
        }
        copy->BuildMasks();
    }
    return added;
}

// The source must exist, but the destination may be an empty slot, which then gets a sprite. The
// destination keeps its own index and name.
bool Sprite_Assign(int destination, int source)
{
    if (!Sprite_Exists(source) || !SpriteMain_InRange(destination)) return false;
    if (destination == source) return true;
    std::unique_ptr<CSprite>& slot = SpriteMain_Registry().sprites[size_t(destination)];
    if (!slot) slot = std::make_unique<CSprite>();
    slot->Assign(*Sprite_Data(source));
    SpriteMain_Stamp(destination);
    return true;
}

bool Sprite_Delete(int index)
{
    if (!Sprite_Exists(index)) return false;
    TSpriteRegistry& r = SpriteMain_Registry();
    r.sprites[size_t(index)]->Clear();
    r.sprites[size_t(index)].reset();
    // Copied before the slot's name is cleared, because the map lookup and the search for a
    // namesake need it.
    const std::string name = r.names[size_t(index)];
    r.names[size_t(index)].clear();
    // The map changes only if it pointed at this sprite. With slots 2 and 7 sharing a name held by
    // 2, deleting 2 hands the name to 7, while deleting 7 leaves the map alone.
    const auto found = r.byName.find(name);
    if (found != r.byName.end() && found->second == index) {
        // Another sprite of the same name stays findable.
        r.byName.erase(found);
        for (size_t i = 0; i < r.sprites.size(); ++i)
            if (r.sprites[i] && r.names[i] == name) {
                r.byName.emplace(name, int(i));
                break;
            }
    }
    return true;
}

void Sprite_Free()
{
    // All three are emptied together to keep them in step. Every CSprite* and name pointer handed
    // out earlier is invalid afterwards.
    TSpriteRegistry& r = SpriteMain_Registry();
    r.sprites.clear();
    r.names.clear();
    r.byName.clear();
}

void Sprite_Init()
{
    Sprite_Free();
}

void Sprite_FreeAll()
{
    Sprite_Free();
}

void Sprite_InitTextures()
{
    for (const auto& sprite : SpriteMain_Registry().sprites)
        if (sprite) {
            // Textures come before page entries, the same order as in Sprite_Duplicate. Empty
            // slots are skipped.
            sprite->CreateTextures();
            sprite->CreateTPageEntries();
        }
}

void Sprite_GetSize(int32_t sprite, int32_t& width, int32_t& height)
{
    const CSprite* s = Sprite_Data(sprite);
    // Both outputs are written even when there is no sprite, so callers never read unset values.
    width = s ? s->m_width : 0;
    height = s ? s->m_height : 0;
}

void Sprite_SetOrigin(int32_t sprite, int32_t x, int32_t y)
{
    if (CSprite* s = Sprite_Data(sprite)) {
        s->m_xorigin = x;
        s->m_yorigin = y;
    }
}

void Sprite_GetOrigin(int32_t sprite, int32_t& x, int32_t& y)
{
    const CSprite* s = Sprite_Data(sprite);
    x = s ? s->m_xorigin : 0;
    y = s ? s->m_yorigin : 0;
}
