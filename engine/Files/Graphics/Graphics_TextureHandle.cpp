/*
 * Classifies a number as a texture id, a page entry or neither by lookup, comparing it as a bare
 * address with the data file's table and a list of separately owned entries before reading through
 * it.
 */
#include "Files/Graphics/Graphics_TextureHandle.h"

#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<TPageEntry*> GraphicsTextureHandle_owned;  // entries not in the data file's table
}

bool GR_TPage_IsLive(const void* entry)
{
    if (!entry) return false;
    for (int i = 0, n = TPAG_Count(); i < n; ++i)
        if (TPAG_Get(i) == entry) return true;
    return std::find(GraphicsTextureHandle_owned.begin(), GraphicsTextureHandle_owned.end(), entry) !=
           GraphicsTextureHandle_owned.end();
}

void GR_TPage_AddLiveEntry(TPageEntry* entry)
{
    if (entry && !GR_TPage_IsLive(entry)) GraphicsTextureHandle_owned.push_back(entry);
}

// The owner must call this before freeing the entry; a stale address left in the list would still
// pass as live and be read.
void GR_TPage_RemoveLiveEntry(TPageEntry* entry)
{
    GraphicsTextureHandle_owned.erase(
        std::remove(GraphicsTextureHandle_owned.begin(), GraphicsTextureHandle_owned.end(), entry),
        GraphicsTextureHandle_owned.end());
}

TTextureHandle GR_Texture_ResolveHandle(intptr_t value)
{
    TTextureHandle h;
    if (value == -1) return h;
    if (value >= 0 && value <= INT32_MAX && GR_Texture_Exists(int(value))) {
        h.kind = ETextureHandle::Slot;
        h.slot = int(value);
        return h;
    }
    // A number such as 20000 gets this far only when no texture has that id, so ids win over
    // addresses.
    if (value >= kTextureHandleFirstPointer && GR_TPage_IsLive(reinterpret_cast<const void*>(value))) {
        h.kind = ETextureHandle::PageEntry;
        h.entry = reinterpret_cast<TPageEntry*>(value);
        h.slot = h.entry->tp;
        return h;
    }
    h.kind = ETextureHandle::Unknown;
    return h;
}
