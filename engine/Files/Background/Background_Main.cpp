/*
 * Keeps the game's backgrounds in one registry and does loading, run-time creation, copying,
 * deletion and drawing by index. The functions look an index up through Background_Data, which
 * answers null for an empty slot, so a stale index is met by a null check. Images come from the
 * data file's chunk, from a local file read at once, or from a download that fills its slot later.
 * Drawing takes the page entry when there is one and falls back to the background's own texture.
 * After a load, the page entries are resolved again and run-time textures rebuilt by separate
 * calls, once the data those need is there.
 */
#include "Files/Background/Background_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Run/Run_Async.h"

#include <cstring>
#include <memory>
#include <string>

namespace {
// Built on the first call, so its use does not depend on the order in which static objects of
// other sources are initialised.
CAssetRegistry<CBackground>& BackgroundMain_Registry()
{
    static CAssetRegistry<CBackground> registry;
    return registry;
}
}  // namespace

CBackground* Background_Data(int index)
{
    return BackgroundMain_Registry().Data(index);
}

const TTileset* Background_Tileset(int32_t index)
{
    const CBackground* b = Background_Data(index);
    if (!b) return nullptr;
    // One record serves every call: a caller that needs two tilesets at once must copy the first.
    // Assigning a fresh TTileset below clears the frames of the previous background, which would
    // otherwise remain when this one has no frame table.
    static TTileset tileset;
    tileset = TTileset();
    // Just one image source is passed on: with a page entry the texture reads as -1, even if the
    // background also has a texture of its own.
    tileset.texture = b->m_page ? -1 : b->m_textureId;
    tileset.page = b->m_page;
    tileset.tileWidth = b->m_tileWidth;
    tileset.tileHeight = b->m_tileHeight;
    tileset.borderX = b->m_borderX;
    tileset.borderY = b->m_borderY;
    tileset.columns = b->m_columns;
    tileset.framesPerTile = b->m_framesPerTile;
    // Multiplied in 64 bits, because the product of two 32-bit counts can exceed the 32-bit range.
    // A count of zero or less leaves the frames empty.
    const int64_t count = int64_t(b->m_tileCount) * int64_t(b->m_framesPerTile);
    if (b->m_tileFrames && count > 0) {
        tileset.frames.resize(size_t(count));
        for (size_t n = 0; n < tileset.frames.size(); ++n) {
            // Each index is put together byte by byte, so neither the alignment of the table nor
            // the byte order of the machine matters. Bytes 02 01 00 00 give 2 + 1 * 256 = 258.
            const uint8_t* at = b->m_tileFrames + n * 4;
            tileset.frames[n] = int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                                        uint32_t(at[3]) << 24);
        }
    }
    return &tileset;
}

bool Background_Exists(int index)
{
    return Background_Data(index) != nullptr;
}

const char* Background_Name(int index)
{
    return BackgroundMain_Registry().Name(index);
}

int Background_Find(const char* name)
{
    return BackgroundMain_Registry().FindLowest(name);
}

int Background_Count()
{
    return BackgroundMain_Registry().Count();
}

bool Background_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    // The old backgrounds go before anything is read, so a failed load leaves the registry empty
    // and not holding the previous game's images.
    Background_Free();
    const size_t size = Loader_ImageSize(image);
    const bool version2 = g_loader.version2;
    // Records are read into a local list that replaces the registry only when all of them were
    // accepted; a failure half way leaves no partial set behind.
    CAssetRegistry<CBackground> list;
    std::string why;
    const bool ok = list.LoadList(
        chunk, length, image, size,
        [&](CBackground& b, uint32_t at) { return b.LoadFromChunk(image, size, at, version2); }, why);
    if (!ok) {
        g_debugConsole->Output("BGND: %s\n", why.c_str());
        return false;
    }
    BackgroundMain_Registry() = std::move(list);
    return true;
}

void Background_ResolvePages()
{
    for (int i = 0; i < Background_Count(); ++i)
        if (CBackground* b = Background_Data(i)) b->ResolvePage();
}

void Background_Free()
{
    // Textures are freed while the background objects still exist, since Clear on the registry
    // drops the objects that know them.
    for (int i = 0; i < Background_Count(); ++i)
        if (CBackground* b = Background_Data(i)) b->FreeTexture();
    BackgroundMain_Registry().Clear();
}

void Background_Shutdown()
{
    Background_Free();
}

void Background_InitTextures()
{
    // Backgrounds without a bitmap are passed over: there are no own pixels to build a texture
    // from.
    for (int i = 0; i < Background_Count(); ++i)
        if (CBackground* b = Background_Data(i); b && b->GetBitmap()) {
            // The texture comes first, because the page entry made next shows that texture.
            b->RebuildTexture();
            b->MakePageEntry();
        }
}

int Background_AddNew()
{
    // The name takes the count before the new slot is added, which is also the new index: with 5
    // slots, empty ones included, the background is named "__newbackground5".
    CAssetRegistry<CBackground>& registry = BackgroundMain_Registry();
    return registry.Add(std::make_unique<CBackground>(),
                        "__newbackground" + std::to_string(registry.Count()));
}

namespace {
// What a background's download is to become: the background and the load options.
struct TBackgroundFetch
{
    // The slot is kept as an index and not as a pointer, because the background may be deleted
    // while the download runs.
    int index = -1;
    bool transparent = false, smooth = false, preload = false, keepAlpha = false;
};

// The download's end, on the main thread: the image decoded into the background when the answer
// was a whole 200 with a body and the slot still holds one, then the image-loaded event's map.
int32_t BackgroundMain_Downloaded(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap)
{
    const auto* fetch = static_cast<const TBackgroundFetch*>(data);
    size_t size = 0;
    const uint8_t* body = LoadSave_HttpImageBody(record, &size);
    // Looked up only now, at the download's end; null means the slot was emptied meanwhile, and
    // the body is then dropped.
    CBackground* b = Background_Data(fetch->index);
    bool loaded = false;
    if (body && b) {
        // The null name keeps DecodeImage silent, so the message below, with the URL, is the only
        // one printed.
        loaded = b->DecodeImage(nullptr, body, size, fetch->transparent, fetch->smooth, fetch->preload,
                                fetch->keepAlpha);
        if (!loaded) g_debugConsole->Output("Failed to decode data in Sprite_Add %s\n", record->m_url);
    }
    // The event is filled in on failure too, so the game hears of every ended download and can
    // tell from the map whether it worked.
    LoadSave_HttpImageMap(record, fetch->index, loaded, asyncMap);
    return kAsyncImageLoaded;
}

void BackgroundMain_Fetch(const char* url, const TBackgroundFetch& fetch)
{
    LoadSave_HttpGetWith(url, BackgroundMain_Downloaded, fetch);
}

bool BackgroundMain_FileFound(const char* name)
{
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

int BackgroundMain_AddFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (!name) return -1;
    // The URL test comes before the file test, since a URL would not be found as a file and would
    // be refused.
    if (LoadSave_HttpIsUrl(name)) {
        const int index = Background_AddNew();
        BackgroundMain_Fetch(name, {index, transparent, smooth, preload, keepAlpha});
        return index;
    }
    // Checked before a slot is taken, so a missing file uses up no index. A file that exists but
    // cannot be decoded still gets a slot, which stays empty of an image.
    if (!BackgroundMain_FileFound(name)) return -1;
    const int index = Background_AddNew();
    Background_Data(index)->LoadFromFile(name, transparent, smooth, preload, keepAlpha);
    return index;
}

bool BackgroundMain_ReplaceFile(int index, const char* name, bool transparent, bool smooth, bool preload,
                                bool keepAlpha)
{
    CAssetRegistry<CBackground>& registry = BackgroundMain_Registry();
    if (!name || index < 0 || index >= registry.Count()) return false;
    const bool url = LoadSave_HttpIsUrl(name);
    if (!url && !BackgroundMain_FileFound(name)) return false;
    // An empty slot is filled only after the name has passed its checks; a refused call leaves the
    // table as it was.
    if (!registry.Exists(index)) registry.Put(index, std::make_unique<CBackground>());
    if (url) {
        // The image arrives with the download's event.
        BackgroundMain_Fetch(name, {index, transparent, smooth, preload, keepAlpha});
        // False here does not mean that nothing happens: the download has started, and its image
        // replaces the slot's content when it arrives.
        return false;
    }
    Background_Data(index)->LoadFromFile(name, transparent, smooth, preload, keepAlpha);
    return true;
}
}  // namespace

int Background_AddFromFile(const char* name, bool removeBack, bool smooth, bool preload)
{
    // Alpha is kept exactly when the background colour is not removed: removeBack true gives
    // transparent on and keepAlpha off, false the reverse.
    return BackgroundMain_AddFile(name, removeBack, smooth, preload, !removeBack);
}

int Background_AddAlphaFromFile(const char* name, bool preload)
{
    // Transparent and keepAlpha are both on here, a pair that Background_AddFromFile never passes.
    return BackgroundMain_AddFile(name, true, false, preload, true);
}

bool Background_Replace(int index, const char* name, bool removeBack, bool smooth, bool preload)
{
    return BackgroundMain_ReplaceFile(index, name, removeBack, smooth, preload, !removeBack);
}

bool Background_ReplaceAlpha(int index, const char* name, bool preload)
{
    return BackgroundMain_ReplaceFile(index, name, true, false, preload, true);
}

bool Background_Assign(int destination, int source)
{
    CAssetRegistry<CBackground>& registry = BackgroundMain_Registry();
    const CBackground* from = Background_Data(source);
    if (!from || destination < 0 || destination >= registry.Count()) return false;
    if (!registry.Exists(destination)) registry.Put(destination, std::make_unique<CBackground>());
    Background_Data(destination)->CopyFrom(*from);
    return true;
}

int Background_Duplicate(int index)
{
    if (!Background_Exists(index)) return -1;
    const int copy = Background_AddNew();
    CBackground* b = Background_Data(copy);
    // The source is looked up by index again after the new slot was added, so no pointer is held
    // across the growth of the registry.
    b->CopyFrom(*Background_Data(index));
    // Gives the copy pixels of its own where it only shares a data-file page entry. Its false
    // result is ignored, as it also covers a copy that already has a bitmap.
    b->MakeBitmapFromPage();
    return copy;
}

bool Background_Delete(int index)
{
    CBackground* b = Background_Data(index);
    if (!b) return false;
    // Clear frees the texture and bitmap before the registry lets go of the object and its name.
    b->Clear();
    return BackgroundMain_Registry().Delete(index);
}

void Background_Init()
{
    Background_Free();
}

void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool tileX,
                          bool tileY, float left, float top, float width, float height, uint32_t colour,
                          float alpha)
{
    const CBackground* b = Background_Data(background);
    if (!b) return;
    // A run-time background with an own page entry is drawn through it as well; the texture branch
    // serves one that has only a texture. With neither, nothing is drawn.
    if (b->m_page)
        GR_TPage_DrawTiled(b->m_page, 0, 0, x, y, xscale, yscale, tileX, tileY, left, top, width, height,
                           colour, alpha);
    else if (b->m_textureId >= 0)
        GR_Texture_DrawTiled(b->m_textureId, 0, 0, x, y, xscale, yscale, tileX, tileY, left, top, width,
                             height, colour, alpha);
}

void Background_DrawPart(int32_t background, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    Background_DrawPartTurned(background, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void Background_DrawPartTurned(int32_t background, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const CBackground* b = Background_Data(background);
    if (!b) return;
    // The drawing calls take radians: 90 degrees becomes 90 * 3.14159265 / 180 = 1.5708.
    const float radians = angle * 3.14159265f / 180.0f;
    if (b->m_page)
        GR_TPage_DrawPart(b->m_page, left, top, width, height, x, y, xscale, yscale, radians, colour, alpha);
    else if (b->m_textureId >= 0)
        GR_Texture_DrawPart(b->m_textureId, left, top, width, height, x, y, xscale, yscale, radians, colour,
                            alpha);
}

void Background_DrawGeneral(int32_t background, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                            uint32_t c3, uint32_t c4, float alpha)
{
    const CBackground* b = Background_Data(background);
    if (!b) return;
    const float radians = angle * 3.14159265f / 180.0f;
    if (b->m_page)
        GR_TPage_DrawGeneral(b->m_page, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3,
                             c4, alpha);
    else if (b->m_textureId >= 0)
        GR_Texture_DrawGeneral(b->m_textureId, left, top, width, height, x, y, xscale, yscale, radians, c1,
                               c2, c3, c4, alpha);
}
