#include "Files/Graphics/Graphics_Colour.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(QuadColours, PlainAndCornerIdCornersWithTheWhiteCache)
{
    const uint32_t* white = GR_Colour_GetQuadColours(0xFFFFFF, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(white[i], 0xFFFFFFFFu);
    const uint32_t* half = GR_Colour_GetQuadColours(0x00FFFFFF, 0.5f);
    EXPECT_EQ(half, white);  // white keeps its own array, refreshed for the new alpha
    EXPECT_EQ(half[0], 0x7FFFFFFFu);
    const uint32_t* red = GR_Colour_GetQuadColours(0xAB0000FFu, 2.0f);  // the caller's alpha byte is dropped
    EXPECT_EQ(red[3], 0xFF0000FFu);

    // Corner-id mode: the low bits of red and blue number the corners 0 to 3.
    GR_Colour_SetCornerIdMode(true);
    const uint32_t* ids = GR_Colour_GetQuadColours(0x808080, 1.0f);
    const uint32_t want[4] = {0xFF808080u, 0xFF808081u, 0xFF818080u, 0xFF818081u};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ids[i], want[i]) << i;
    const uint32_t* whiteIds = GR_Colour_GetQuadColours(0xFFFFFF, 1.0f);
    const uint32_t wantWhite[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(whiteIds[i], wantWhite[i]) << i;
    GR_Colour_SetCornerIdMode(false);
    GR_Colour_GetQuadColours(0xFFFFFF, 1.0f);
}

TEST(ColourHelpers, AlphaBytesAndTheParticleByteRecord)
{
    EXPECT_EQ(GR_Colour_WithAlpha(0x12345678u, 0.999f), 0xFE345678u);
    EXPECT_EQ(GR_Colour_WithAlpha(0x345678u, -3.0f), 0x00345678u);
    EXPECT_EQ(GR_Colour_WithAlpha(0x345678u, 1.0e30f), 0xFF345678u);
    EXPECT_EQ(GR_Colour_MakeRGBBytes(0x1FF, 0x102, 0x3), 0x0302FFu);

    TByteColour rec{};
    Colour_SetBytes(rec, 0x110, 0x22, 0x33);
    EXPECT_EQ(rec.b[0], 0x33);  // blue, green, red
    EXPECT_EQ(rec.b[2], 0x10);
    EXPECT_EQ(Colour_FromBytes(rec), 0x332210u);
}

// Every colour on a coarse grid comes back from HSV within one step of each channel.
TEST(ColourHelpers, HSVRoundTripsWithinOneStep)
{
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                const uint32_t c = uint32_t(r | g << 8 | b << 16);
                const THSVColour hsv = Colour_ToHSV(c);
                const uint32_t back = Colour_HSVToRGB(Colour_ClampHSV(hsv.h, hsv.s, hsv.v));
                for (int shift = 0; shift < 24; shift += 8)
                    ASSERT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 1)
                        << std::hex << c << " -> " << back;
            }
}

TEST(ColourHelpers, MergeWrapsOutsideTheRangeWithoutUndefinedConversions)
{
    EXPECT_EQ(Colour_Merge(0, 200, 2.0f), 144u);  // 400 wraps to 144
    EXPECT_EQ(Colour_Merge(100, 0, -1.0f), 200u);
    EXPECT_EQ(Colour_Merge(0xFF, 0, 1.0e30f) & 0xFFu, 0u);  // huge amounts give some byte, no trap
}
