#include "Files/Background/Background_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"
#include "Stubs/Layer_Stubs.h"

#include <string>

namespace {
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
    if (!b) return LayerStubs_AddedTileset(index);
    static TTileset tileset;
    tileset = TTileset();
    tileset.texture = b->m_page ? -1 : b->m_textureId;
    tileset.page = b->m_page;
    tileset.tileWidth = b->m_tileWidth;
    tileset.tileHeight = b->m_tileHeight;
    tileset.borderX = b->m_borderX;
    tileset.borderY = b->m_borderY;
    tileset.columns = b->m_columns;
    tileset.framesPerTile = b->m_framesPerTile;
    const int64_t count = int64_t(b->m_tileCount) * int64_t(b->m_framesPerTile);
    if (b->m_tileFrames && count > 0) {
        tileset.frames.resize(size_t(count));
        for (size_t n = 0; n < tileset.frames.size(); ++n) {
            const uint8_t* at = b->m_tileFrames + n * 4;
            tileset.frames[n] = int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
        }
    }
    return &tileset;
}

bool Background_Exists(int index)
{
    // TODO(the room-layers issue): the tilesets that tests add stand for backgrounds until the
    // tileset code reads the registry's tileset fields.
    return Background_Data(index) != nullptr || Background_Tileset(index) != nullptr;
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
    Background_Free();
    const size_t size = Loader_ImageSize(image);
    const bool version2 = g_loader.version2;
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
    BackgroundMain_Registry().Clear();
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
    if (b->m_page)
        GR_TPage_DrawTiled(b->m_page, 0, 0, x, y, xscale, yscale, tileX, tileY, left, top, width, height, colour,
                           alpha);
    else if (b->m_textureId >= 0)
        GR_Texture_DrawTiled(b->m_textureId, 0, 0, x, y, xscale, yscale, tileX, tileY, left, top, width, height,
                             colour, alpha);
}

void Background_DrawPart(int32_t background, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    Background_DrawGeneral(background, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void Background_DrawGeneral(int32_t background, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const CBackground* b = Background_Data(background);
    if (!b) return;
    const float radians = angle * 3.14159265f / 180.0f;
    if (b->m_page)
        GR_TPage_DrawPart(b->m_page, left, top, width, height, x, y, xscale, yscale, radians, colour, alpha);
    else if (b->m_textureId >= 0)
        GR_Texture_DrawPart(b->m_textureId, left, top, width, height, x, y, xscale, yscale, radians, colour,
                            alpha);
}
