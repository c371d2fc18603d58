#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

uint32_t g_texturePagesGeneration = 0;

namespace {
struct TextureLoadPage
{
    uint32_t fileOffset;
    TPageEntry entry;
};
std::vector<TextureLoadPage> TextureLoad_pages;
std::vector<int> TextureLoad_textures;
TTexturePixelLimits TextureLoad_limits;
uint64_t TextureLoad_pixels = 0;  // what the loaded textures decoded to

// Little-endian reads inside [0, size); every caller checks the range first.
uint32_t TextureLoad_U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int16_t TextureLoad_I16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

bool TextureLoad_Count(const uint8_t* chunk, size_t size, uint32_t& count, size_t entryBytes)
{
    if (!chunk || size < 4) return false;
    count = TextureLoad_U32(chunk);
    // The count is checked against the chunk size first: a damaged file must not read past the end.
    return uint64_t(count) * entryBytes <= size - 4;
}
// Whether one texture of that size may be made, and then whether it fits in what is left of
// the total (which it joins); false, with the reason on the console and in why, when not.
bool TextureLoad_FitsOne(uint32_t record, uint64_t width, uint64_t height, std::string& why)
{
    if (width * height <= TextureLoad_limits.perTexture) return true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "TXTR: texture %u is %llu x %llu pixels, more than the %llu one texture may have", record,
                  (unsigned long long)width, (unsigned long long)height,
                  (unsigned long long)TextureLoad_limits.perTexture);
    why = text;
    g_debugConsole->Output("%s\n", text);
    return false;
}

bool TextureLoad_FitsAll(uint32_t record, uint64_t pixels, uint64_t& total, std::string& why)
{
    if (pixels <= TextureLoad_limits.total - std::min(total, TextureLoad_limits.total)) {
        total += pixels;
        return true;
    }
    char text[200];
    std::snprintf(
        text, sizeof text,
        "TXTR: texture %u brings the textures to %llu pixels, more than the %llu they may have in all",
        record, (unsigned long long)(total + pixels), (unsigned long long)TextureLoad_limits.total);
    why = text;
    g_debugConsole->Output("%s\n", text);
    return false;
}
}  // namespace

TTexturePixelLimits TXTR_PixelLimits()
{
    return TextureLoad_limits;
}

void TXTR_SetPixelLimits(const TTexturePixelLimits& limits)
{
    TextureLoad_limits = limits;
}

bool TPAG_Load(const uint8_t* chunk, size_t size, const uint8_t* file, size_t fileSize)
{
    ++g_texturePagesGeneration;
    TextureLoad_pages.clear();
    uint32_t count;
    if (!TextureLoad_Count(chunk, size, count, 4)) {
        g_debugConsole->Output("TPAG: count runs past the end of the chunk\n");
        return false;
    }
    TextureLoad_pages.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t off = TextureLoad_U32(chunk + 4 + 4 * size_t(i));
        if (off == 0 || off > fileSize || fileSize - off < 22) {
            g_debugConsole->Output("TPAG: entry %u lies outside the file\n", i);
            TextureLoad_pages.clear();
            return false;
        }
        const uint8_t* p = file + off;
        TextureLoadPage page;
        page.fileOffset = off;
        int16_t* f = &page.entry.x;
        for (int k = 0; k < 11; ++k) f[k] = TextureLoad_I16(p + 2 * k);
        TextureLoad_pages.push_back(page);
    }
    // The textures may come first in the file: the entries then take their texture ids now,
    // as they would when the textures are made after them.
    if (!TextureLoad_textures.empty())
        for (TextureLoadPage& p : TextureLoad_pages) {
            const int index = p.entry.tp;
            p.entry.tp = int16_t(index >= 0 && index < int(TextureLoad_textures.size())
                                     ? TextureLoad_textures[size_t(index)]
                                     : -1);
        }
    return true;
}

bool TXTR_Load(const uint8_t* chunk, size_t size, const uint8_t* file, size_t fileSize)
{
    std::string why;
    return TXTR_Load(chunk, size, file, fileSize, why);
}

bool TXTR_Load(const uint8_t* chunk, size_t size, const uint8_t* file, size_t fileSize, std::string& why)
{
    TextureLoad_textures.clear();
    TextureLoad_pixels = 0;
    uint32_t count;
    if (!TextureLoad_Count(chunk, size, count, 4)) {
        g_debugConsole->Output("TXTR: count runs past the end of the chunk\n");
        return false;
    }
    const size_t recordBytes = g_GR_Version2Project ? 12 : 8;
    std::vector<uint32_t> dataOffsets(count, 0), extras(count, 0), flags(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t off = TextureLoad_U32(chunk + 4 + 4 * size_t(i));
        if (off > fileSize || fileSize - off < recordBytes) {
            g_debugConsole->Output("TXTR: record %u lies outside the file\n", i);
            return false;
        }
        const uint8_t* r = file + off;
        flags[i] = TextureLoad_U32(r);
        if (g_GR_Version2Project) extras[i] = TextureLoad_U32(r + 4);
        dataOffsets[i] = TextureLoad_U32(r + recordBytes - 4);
        if (dataOffsets[i] >= fileSize) {
            g_debugConsole->Output("TXTR: image %u lies outside the file\n", i);
            return false;
        }
    }
    // The image's extent is not stored: it ends at the next image or at the end of the file.
    std::vector<uint32_t> sorted(dataOffsets);
    std::sort(sorted.begin(), sorted.end());
    // Mended: a small file may state huge images, or name one image from any number of
    // records; the pixels they decode to are counted from their headers before any decoding.
    uint64_t pixels = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int id = -1;
        if (dataOffsets[i] != 0) {
            auto next = std::upper_bound(sorted.begin(), sorted.end(), dataOffsets[i]);
            const size_t end = next == sorted.end() ? fileSize : *next;
            const uint8_t* image = file + dataOffsets[i];
            const size_t bytes = end - dataOffsets[i];
            // A PNG is named by its stated size first: the reader would refuse it without a word.
            uint32_t statedWidth = 0, statedHeight = 0;
            bool fits = !PNG_ReadStatedSize(image, bytes, statedWidth, statedHeight) ||
                        TextureLoad_FitsOne(i, statedWidth, statedHeight, why);
            if (fits) {
                id = GR_Texture_CreateFromImage(image, bytes, uint8_t(flags[i] & 1));
                if (const GPUTexture* t = id >= 0 ? GR_Texture_GetGPUTexture(id) : nullptr)
                    fits = TextureLoad_FitsOne(i, uint64_t(t->width), uint64_t(t->height), why) &&
                           TextureLoad_FitsAll(i, uint64_t(t->width) * uint64_t(t->height), pixels, why);
            }
            if (!fits) {
                GR_Texture_Free(id);
                for (int made : TextureLoad_textures) GR_Texture_Free(made);
                TextureLoad_textures.clear();
                return false;
            }
            if (id >= 0 && extras[i] != 0)
                if (GPUTexture* t = GR_Texture_GetGPUTexture(id)) t->flags |= kTexFlagGroupMips;
        }
        TextureLoad_textures.push_back(id);
    }
    for (TextureLoadPage& p : TextureLoad_pages) {
        const int index = p.entry.tp;
        if (index < 0 || index >= int(count)) {
            g_debugConsole->Output("what!!!!\n");
            continue;
        }
        p.entry.tp = int16_t(TextureLoad_textures[size_t(index)]);
    }
    TextureLoad_pixels = pixels;
    return true;
}

int TPAG_Count()
{
    return int(TextureLoad_pages.size());
}
TPageEntry* TPAG_Get(int index)
{
    return index < 0 || index >= int(TextureLoad_pages.size()) ? nullptr
                                                               : &TextureLoad_pages[size_t(index)].entry;
}
TPageEntry* TPAG_FindByOffset(uint32_t fileOffset)
{
    // Entries are stored in file order by the writer, but a table may point anywhere.
    auto it = std::lower_bound(TextureLoad_pages.begin(), TextureLoad_pages.end(), fileOffset,
                               [](const TextureLoadPage& p, uint32_t off) { return p.fileOffset < off; });
    if (it != TextureLoad_pages.end() && it->fileOffset == fileOffset) return &it->entry;
    for (TextureLoadPage& p : TextureLoad_pages)
        if (p.fileOffset == fileOffset) return &p.entry;
    return nullptr;
}

int TXTR_GetTextureId(int index)
{
    return index < 0 || index >= int(TextureLoad_textures.size()) ? -1 : TextureLoad_textures[size_t(index)];
}
int TXTR_Count()
{
    return int(TextureLoad_textures.size());
}
uint64_t TXTR_PixelsHeld()
{
    return TextureLoad_pixels;
}
void TXTR_Free()
{
    ++g_texturePagesGeneration;
    TextureLoad_pages.clear();
    TextureLoad_textures.clear();
    TextureLoad_pixels = 0;
}
