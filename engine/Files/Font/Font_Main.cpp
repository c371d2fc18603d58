/*
 * Keeps the program's fonts and their names in one table addressed by index, and owns the FreeType
 * library that file fonts are opened with. Font_Load fills the table from the data file, and the
 * add functions append to it. Deleting empties a slot without moving the others, so the remaining
 * indices stay valid. Lookups by index go through Font_Data, which answers null for a bad index or
 * an empty slot. Font_Init has to run before a file font is made, because it creates the library
 * handle.
 */
#include "Files/Font/Font_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

namespace {
// Slots from the count up to the capacity are free; both arrays have the capacity's length.
struct TFontRegistry
{
    int count = 0;
    std::vector<std::unique_ptr<CFontQB>> fonts;
    std::vector<std::string> names;
    FT_Library rasteriser = nullptr;
    bool fileAntialias = true;
};
TFontRegistry& FontMain_Registry()
{
    // Built on first use, so callers do not depend on the order in which globals are initialised.
    static TFontRegistry registry;
    return registry;
}

bool FontMain_InRange(int index)
{
    return index >= 0 && index < FontMain_Registry().count;
}

void FontMain_Resize(int capacity)
{
    TFontRegistry& r = FontMain_Registry();
    r.fonts.resize(size_t(capacity));
    r.names.resize(size_t(capacity));
}

// Grows by five when full, then takes the next index for the font.
int FontMain_Add(std::unique_ptr<CFontQB> font)
{
    TFontRegistry& r = FontMain_Registry();
    // After Font_Load the capacity equals the count, so with 12 loaded fonts the first add grows
    // the arrays to 17 and takes index 12.
    if (r.count == int(r.fonts.size())) FontMain_Resize(r.count + 5);
    const int index = r.count++;
    r.fonts[size_t(index)] = std::move(font);
    r.names[size_t(index)] = "__newfont" + std::to_string(index);
    return index;
}

std::string FontMain_SpriteCharacters(int sprite, int first)
{
    const CSprite* s = Sprite_Data(sprite);
    // A sprite that does not exist gives an empty run. Three frames with first 65 give "ABC".
    return Font_CharacterRun(uint32_t(first), s ? s->m_numFrames : 0);
}
}  // namespace

CFontQB* Font_Data(int index)
{
    return FontMain_InRange(index) ? FontMain_Registry().fonts[size_t(index)].get() : nullptr;
}

bool Font_Exists(int index)
{
    return Font_Data(index) != nullptr;
}

const char* Font_Name(int index)
{
    return Font_Exists(index) ? FontMain_Registry().names[size_t(index)].c_str() : "<undefined>";
}

int Font_Find(const char* name)
{
    // A null name skips the loop and gives -1.
    for (int i = 0; name && i < Font_Count(); ++i)
        if (Font_Exists(i) && FontMain_Registry().names[size_t(i)] == name) return i;
    return -1;
}

int Font_Count()
{
    return FontMain_Registry().count;
}

int Font_CountUsed()
{
    int n = 0;
    for (int i = 0; i < Font_Count(); ++i) n += Font_Exists(i);
    return n;
}

int Font_Capacity()
{
    return int(FontMain_Registry().fonts.size());
}

bool Font_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    TFontRegistry& r = FontMain_Registry();
    // Emptied before reading, so that a failed load leaves no fonts of the previous data file
    // behind.
    r.fonts.clear();
    r.names.clear();
    r.count = 0;
    const size_t size = Loader_ImageSize(image);
    const int bv = g_loader.header.bv;
    // Records are read into a separate list and moved over once all of them have succeeded; a bad
    // record therefore leaves no half-filled registry.
    CAssetRegistry<CFontQB> list;
    std::string why;
    const bool ok = list.LoadList(
        chunk, length, image, size,
        [&](CFontQB& font, uint32_t at) { return font.LoadFromChunk(image, size, at, bv); }, why);
    if (!ok) {
        g_debugConsole->Output("FONT: %s\n", why.c_str());
        return false;
    }
    r.count = list.Count();
    FontMain_Resize(r.count);
    for (int i = 0; i < r.count; ++i) {
        // An empty list entry still takes up its index, so that later fonts keep the numbers the
        // data file gave them.
        if (!list.Exists(i)) continue;
        r.names[size_t(i)] = list.Name(i);
        r.fonts[size_t(i)] = list.Take(i);
    }
    return true;
}

int Font_Add(const char* fileName, float size, bool bold, bool italic, int first, int last)
{
    return FontMain_Add(std::make_unique<CFontQB>(fileName, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation)
{
    const std::string characters = FontMain_SpriteCharacters(sprite, first);
    return Font_AddSpriteExt(sprite, characters.c_str(), proportional, separation);
}

int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation)
{
    return FontMain_Add(std::make_unique<CFontQB>(sprite, characters, proportional, separation));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation)
{
    const std::string characters = FontMain_SpriteCharacters(sprite, first);
    return Font_ReplaceSpriteExt(index, sprite, characters.c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation)
{
    // The range is tested rather than existence, so a deleted slot can be filled again; its name
    // then stays empty.
    if (!FontMain_InRange(index)) return false;
    FontMain_Registry().fonts[size_t(index)] =
        std::make_unique<CFontQB>(sprite, characters, proportional, separation);
    return true;
}

bool Font_Delete(int index)
{
    if (!Font_Exists(index)) return false;
    TFontRegistry& r = FontMain_Registry();
    // The count does not drop, and adds take the index at the count, so a deleted index is not
    // handed out again by them.
    r.fonts[size_t(index)].reset();
    r.names[size_t(index)].clear();
    return true;
}

void Font_Init()
{
    TFontRegistry& r = FontMain_Registry();
    if (!r.rasteriser) {
        // On failure the handle stays null, file fonts then fail to open, and the next call tries
        // again.
        if (const FT_Error e = FT_Init_FreeType(&r.rasteriser); e != 0) {
            g_debugConsole->Output("Error while initialising FreeType %d\n", int(e));
            r.rasteriser = nullptr;
        }
    }
    // Fonts go while the library is still running, which their open faces need in order to be
    // closed.
    r.fonts.clear();
    r.names.clear();
    r.count = 0;
}

void Font_Free()
{
    // Each font frees its own texture as it goes.
    Font_Init();
}

void Font_SetFileAntialias(bool on)
{
    FontMain_Registry().fileAntialias = on;
}

bool Font_GetFileAntialias()
{
    return FontMain_Registry().fileAntialias;
}

bool Font_RasteriserReady()
{
    return FontMain_Registry().rasteriser != nullptr;
}

void* Font_RasteriserHandle()
{
    return FontMain_Registry().rasteriser;
}
