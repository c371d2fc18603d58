#pragma once

#include <cstdint>

struct TPageEntry;

// The one check of texture handles that scripts pass: a small number is a texture id, a
// larger one the address of a texture-page entry. An address is only ever used after it has
// been found among the live entries, so a stray number is never dereferenced.
enum class ETextureHandle { None, Slot, PageEntry, Unknown };
struct TTextureHandle
{
    ETextureHandle kind = ETextureHandle::None;
    int slot = -1;                // a texture id in use (Slot), or the entry's page (PageEntry)
    TPageEntry* entry = nullptr;  // PageEntry only
};
// Handles below this are texture ids, never entry addresses.
constexpr intptr_t kTextureHandleFirstPointer = 16385;

// -1 is None; a texture id in use is Slot; a live entry is PageEntry; anything else Unknown.
TTextureHandle GR_Texture_ResolveHandle(intptr_t value);
// Whether the entry is one of the data file's or one that a sprite, background, font or
// surface registered.
bool GR_TPage_IsLive(const void* entry);
// Entries owned outside the data file's table join and leave the live set (idempotent).
void GR_TPage_AddLiveEntry(TPageEntry* entry);
void GR_TPage_RemoveLiveEntry(TPageEntry* entry);
