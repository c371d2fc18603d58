/*
 * Follows textures from pixels or encoded images to device textures. A GPUTexture is the lasting
 * object, while its record holds the device side and may be dropped and built again; binding it
 * with GR_D3D_SetTexture or calling GR_D3D_EnsureTexture creates the record when needed. Decoding
 * may therefore wait until a texture is bound, so some damage shows only then. The render target
 * tests push the current targets before changing them and pop them afterwards.
 */
#include "Files/Graphics_API/TexturesM.h"

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"

#include <string>
#include <vector>

namespace {
class Textures : public GpuNullEngineTest
{
};

TEST_F(Textures, PixelsGoIntoAPowerOfTwoTextureAtTheTopLeft)
{
    std::vector<uint32_t> px(100 * 60, 0xFF00FF00u);
    px[0] = 0xFF0000FFu;
    TTextureInfo info;
    GPUTexture* t = GR_D3D_CreateTextureFromPixels(px.data(), 100, 60, info);
    EXPECT_EQ(info.width, 128);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(t->pixels[0], 0xFF0000FFu);
    // Rows are 128 pixels apart, not 100, so this is the last source pixel, column 99 of row 59.
    EXPECT_EQ(t->pixels[59 * 128 + 99], 0xFF00FF00u);
    // The repeated column keeps filtering at the right edge from blending in the empty padding
    // beyond it.
    EXPECT_EQ(t->pixels[0 * 128 + 100], 0xFF00FF00u);  // the edge repeats once
    EXPECT_EQ(t->pixels[0 * 128 + 101], 0u);
    GR_D3D_FreeTexture(t);
}

// Each byte is averaged on its own and rounded down. 0x10 and 0x21 give 0x18, and on the next
// level 0x01 and 0x18 give 12.5, stored as 0x0C. With a height of 1 there is no second row, so two
// pixels are averaged instead of four.
TEST_F(Textures, MipLevelsOfAOnePixelTallTextureAveragePairs)
{
    const uint32_t src[4] = {0x00000000u, 0x02020202u, 0x10101010u, 0x20202021u};
    uint32_t l1[2], l2[1];
    GR_D3D_BuildMipLevel(src, 4, 1, l1);
    GR_D3D_BuildMipLevel(l1, 2, 1, l2);
    EXPECT_EQ(l1[0], 0x01010101u);
    EXPECT_EQ(l1[1], 0x18181818u);
    EXPECT_EQ(l2[0], 0x0C0C0C0Cu);
    const uint32_t square[4] = {0xFF000000u, 0xFF000003u, 0xFF000000u, 0xFF000002u};
    uint32_t one;
    GR_D3D_BuildMipLevel(square, 2, 2, &one);
    EXPECT_EQ(one, 0xFF000001u);  // (0 + 3 + 0 + 2) >> 2 rounds down
}

TEST_F(Textures, MipWishBuildsAllLevels)
{
    const uint32_t px[4] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
    TTextureInfo info;
    GPUTexture* t = GR_D3D_CreateTextureFromPixels(px, 4, 1, info);
    GR_D3D_EnsureTexture(t, false, 1);
    ASSERT_NE(t->record, nullptr);
    // The sizes go 4, 2 and 1, which makes three levels.
    EXPECT_EQ(t->record->desc.levels, 3);
    EXPECT_TRUE(t->record->flags & 0x8);
    GR_D3D_EnsureTexture(t, false, 0);  // a wish for none rebuilds without mips
    EXPECT_EQ(t->record->desc.levels, 1);
    GR_D3D_FreeTexture(t);
}

TEST_F(Textures, CurrentSurfaceCannotBeBoundOrFreed)
{
    GPUTexture* rt = GR_D3D_CreateTexture(32, 32, 0, kTexCreateRenderTarget, kTexFormatRGBA8);
    // Pushed first, so that the pop below takes the surface off the target again and it can be
    // freed.
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    GR_D3D_SetRenderTarget(0, rt);
    GR_D3D_SetTexture(1, rt);
    EXPECT_EQ(m_console.m_text, "Trying to set texture that is also bound as surface - bailing...\n");
    EXPECT_EQ(GR_D3D_GetStageTexture(1), nullptr);
    // Refused with a runtime error the game goes on after.
    static std::string reported;
    // Static, because the trap is a lambda without captures. The flag starts as true, so reading
    // false later shows that the trap itself wrote it.
    static bool reportedFatal;
    reported.clear();
    reportedFatal = true;
    Error_SetTrap([](const char* text, bool fatal) {
        reported = text;
        reportedFatal = fatal;
    });
    GR_D3D_FreeTexture(rt);
    Error_SetTrap(nullptr);
    EXPECT_EQ(reported, "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    EXPECT_FALSE(reportedFatal);
    GR_D3D_PopRenderTargets();
    // No longer a target, the surface can now be freed.
    GR_D3D_FreeTexture(rt);
}

TEST_F(Textures, RenderTargetLevelsStopAtEight)
{
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_D3D_PushRenderTargets());
    // The refused push does not count as a level, so eight pops bring the level back to 0.
    EXPECT_FALSE(GR_D3D_PushRenderTargets());
    for (int i = 0; i < 8; ++i) GR_D3D_PopRenderTargets();
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), 0);
    EXPECT_FALSE(GR_D3D_SetRenderTarget(4, nullptr));
}

TEST_F(Textures, FlushedTextureIsRebuiltFromItsSourceWhenDrawnAgain)
{
    std::vector<uint32_t> px(4 * 4, 0xFF123456u);
    const std::vector<uint8_t> png = GpuGolden_EncodePng(px, 4, 4);
    const int id = GR_Texture_CreateFromImage(png.data(), png.size(), 0);
    GPUTexture* t = GR_Texture_GetGPUTexture(id);
    GR_D3D_SetTexture(0, t);
    ASSERT_NE(t->record, nullptr);
    const GpuHandle first = t->record->texture;
    // Drops the device side only; the encoded image stays with the texture as the source for a
    // rebuild.
    GR_Texture_FlushAll(true);
    EXPECT_EQ(t->record, nullptr);
    // The stage is emptied first, so that binding the same texture again is a real change.
    GR_D3D_SetTexture(0, nullptr);
    GR_D3D_SetTexture(0, t);
    ASSERT_NE(t->record, nullptr);
    // A different handle shows that the texture was made anew and not merely kept.
    EXPECT_NE(t->record->texture, first);
    EXPECT_EQ(m_gpu->m_textures[t->record->texture].pixels[5], 0xFF123456u);
}

TEST_F(Textures, DamagedImagesGiveNoTexture)
{
    TTextureInfo info;
    // The header announces 8 x 8 pixels, but no pixel data follows its 16 bytes.
    const uint8_t shortRaw[16] = {'R', 'A', 'W', ' ', 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(shortRaw, sizeof shortRaw, info, true), nullptr);
    const uint8_t notAnImage[20] = {1, 2, 3};
    EXPECT_EQ(GR_D3D_CreateTextureFromImage(notAnImage, sizeof notAnImage, info, true), nullptr);
    std::vector<uint8_t> png = GpuGolden_EncodePng(std::vector<uint32_t>(4, 0), 2, 2);
    // A PNG's signature and the start of its header up to width and height take 24 bytes. The size
    // can still be read, so creation succeeds and the failure comes only when binding decodes the
    // image.
    png.resize(24);  // the header survives, the image data does not
    GPUTexture* t = GR_D3D_CreateTextureFromImage(png.data(), png.size(), info, true);
    ASSERT_NE(t, nullptr);
    GR_D3D_SetTexture(0, t);
    EXPECT_EQ(t->record, nullptr);  // drawn as the white texture instead
    EXPECT_NE(m_console.m_text.find("an error occured"), std::string::npos);
    GR_D3D_FreeTexture(t);
}

// Rounds up to a power of two, leaves an exact power alone and never goes past the device's
// largest size.
TEST_F(Textures, NextTextureSizeIsCapped)
{
    EXPECT_EQ(GR_D3D_NextTextureSize(1), 1);
    EXPECT_EQ(GR_D3D_NextTextureSize(100), 128);
    EXPECT_EQ(GR_D3D_NextTextureSize(128), 128);
    EXPECT_EQ(GR_D3D_NextTextureSize(100000), GR_D3D_GetMaxTextureSize());
}
}  // namespace
