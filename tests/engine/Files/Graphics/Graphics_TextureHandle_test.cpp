/*
 * Checks how one integer resolves to nothing, a texture slot, a page entry or an unknown handle.
 * The same entry address is tried before it is registered, while it is live and after removal, so
 * the order of the steps is part of the test. Numbers that match neither a slot nor a live entry
 * must come back as Unknown.
 */
#include "Files/Graphics/Graphics_TextureHandle.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "support/GpuEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class TextureHandles : public GpuNullEngineTest
{
};

TEST_F(TextureHandles, OnlyTextureIdsAndLiveEntriesResolve)
{
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    // The last argument is the byte length: 2 x 2 pixels of 4 bytes make 16.
    const int id = GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(px.data()), 16);
    TPageEntry owned{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
    const intptr_t ownedHandle = reinterpret_cast<intptr_t>(&owned);

    EXPECT_EQ(GR_Texture_ResolveHandle(-1).kind, ETextureHandle::None);
    const TTextureHandle slot = GR_Texture_ResolveHandle(id);
    EXPECT_EQ(slot.kind, ETextureHandle::Slot);
    EXPECT_EQ(slot.slot, id);
    EXPECT_EQ(GR_Texture_ResolveHandle(9999).kind, ETextureHandle::Unknown);
    EXPECT_EQ(GR_Texture_ResolveHandle(-7).kind, ETextureHandle::Unknown);
    EXPECT_EQ(GR_Texture_ResolveHandle(ownedHandle).kind, ETextureHandle::Unknown);  // not registered yet

    GR_TPage_AddLiveEntry(&owned);
    GR_TPage_AddLiveEntry(&owned);
    const TTextureHandle entry = GR_Texture_ResolveHandle(ownedHandle);
    EXPECT_EQ(entry.kind, ETextureHandle::PageEntry);
    EXPECT_EQ(entry.entry, &owned);
    EXPECT_EQ(entry.slot, id);
    GR_TPage_RemoveLiveEntry(&owned);  // once is enough however often it was added
    EXPECT_EQ(GR_Texture_ResolveHandle(ownedHandle).kind, ETextureHandle::Unknown);
}
}  // namespace
