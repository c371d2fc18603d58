// 32-bit frame bitmaps: colour and gradient fills, background removal, edge smoothing, alpha
// transfer, resizing and opaque bounds.
#include "Files/Graphics/Graphics_Bitmap32.h"

#include "Platform/TBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
// Builds bitmaps of a few pixels from literal values and compares single pixels after each
// operation, so the expected numbers can be worked out by hand. Pixels are 32-bit values with
// alpha in the top byte. Operations such as Resize and SetAlphaFrom change the bitmap in place, so
// later checks in a test see the result of earlier ones.
CBitmap32 Bitmap32Test_Of(int w, int h, const std::vector<uint32_t>& px)
{
    return CBitmap32(px.data(), w, h);
}
}  // namespace

TEST(Bitmap32, FillsAndGradients)
{
    // Sizes below 1 are raised to 1, and the fill gets full alpha.
    const CBitmap32 tiny(0, -5, 0x123456u);
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(tiny.At(0, 0), 0xFF123456u);
    const CBitmap32 ramp(4, 1, 0x000000u, 0xFFFFFFu, 0);
    // Steps are x / 4 of 255, rounded: 63.75 to 64, 127.5 to 128, 191.25 to 191. The end colour
    // itself is never reached.
    const uint32_t want[4] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ramp.At(x, 0), 0xFF000000u | want[x] * 0x010101u) << x;
    const CBitmap32 rows(1, 2, 0x000000u, 0x0000FFu, 1);
    EXPECT_EQ(rows.At(0, 1), 0xFF000080u);
    // Direction 9 is neither 0 nor 1, so no gradient is drawn and the pixels stay opaque black.
    const CBitmap32 none(2, 2, 0xFFFFFFu, 0xFFFFFFu, 9);
    EXPECT_EQ(none.At(1, 1), 0xFF000000u);
}

TEST(Bitmap32, RemoveBackgroundThenSmoothEdges)
{
    // Background, opaque, background: the background pixels go clear and take the colour of
    // the opaque one.
    CBitmap32 strip = Bitmap32Test_Of(3, 1, {0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu});
    strip.RemoveBackground();
    EXPECT_EQ(strip.At(0, 0), 0x0000FF00u);
    EXPECT_EQ(strip.At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(strip.At(2, 0), 0x0000FF00u);
    // An opaque pixel among eight clear ones is lowered seven times by 32: 255 to 31.
    std::vector<uint32_t> px(9, 0);
    px[4] = 0xFFFFFFFFu;
    CBitmap32 dot = Bitmap32Test_Of(3, 3, px);
    dot.SmoothEdges();
    // 255 - 7 * 32 = 31; an eighth step would fall below zero.
    EXPECT_EQ(dot.At(1, 1) >> 24, 31u);
}

TEST(Bitmap32, AlphaTransferResizeBoundsAndParts)
{
    CBitmap32 a = Bitmap32Test_Of(2, 1, {0xFF112233u, 0x40112233u});
    // The mean of 48, 96 and 144 is 96, or 0x60. Column 1 has no source pixel and keeps its alpha.
    a.SetAlphaFrom(Bitmap32Test_Of(1, 1, {0xFF306090u}));  // brightness 96, only column 0
    EXPECT_EQ(a.At(0, 0), 0x60112233u);
    EXPECT_EQ(a.At(1, 0), 0x40112233u);
    CBitmap32 quad = Bitmap32Test_Of(2, 2, {1, 2, 3, 4});
    // Each source pixel becomes a 2 by 2 block, so (2, 1) comes from (1, 0).
    quad.Resize(4, 4);
    EXPECT_EQ(quad.At(1, 1), 1u);
    EXPECT_EQ(quad.At(2, 1), 2u);
    EXPECT_EQ(quad.At(3, 3), 4u);
    EXPECT_EQ(quad.At(0, 2), 3u);
    const CBitmap32 clear(8, 8, 0, 0, 9);
    CBitmap32 empty = Bitmap32Test_Of(8, 8, std::vector<uint32_t>(64, 0x00FFFFFFu));
    // With no opaque pixel the bounds come back inverted, left 7 beyond right 0.
    const TBitmapRect r = empty.GetOpaqueBounds();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{7, 7, 0, 0}));
    std::vector<uint32_t> one(100, 0);
    one[4 * 10 + 3] = 0xFF000000u;
    // Index 43 is column 3 of row 4; right and bottom are inclusive.
    const TBitmapRect b = Bitmap32Test_Of(10, 10, one).GetOpaqueBounds();
    EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{3, 4, 3, 4}));
    // quad is 4 by 4 by now: 3 + 2 passes the edge, while 2 + 2 just fits.
    EXPECT_FALSE(CBitmap32(quad, 3, 0, 2, 1).IsValid());  // past the right edge
    const CBitmap32 part(quad, 2, 2, 2, 2);
    EXPECT_EQ(part.At(0, 0), 4u);
}

TEST(Bitmap32, FromBitmapSourcesByFormatAndAlpha)
{
    const uint32_t pixels[2] = {0x80102030u, 0x00405060u};
    BitmapLoader loader(pixels, 2, 1);
    TBitmap* image = loader.GetImage(0);
    // The last flag keeps the source alpha; without it alpha becomes 0xFF.
    const CBitmap32 kept(*image, false, false, true);
    EXPECT_EQ(kept.At(0, 0), 0x80102030u);
    const CBitmap32 opaque(*image, false, false, false);
    EXPECT_EQ(opaque.At(1, 0), 0xFF405060u);
    TBitmap* copy = kept.CreateTBitmap();
    EXPECT_EQ(CBitmap32(*copy, false, false, true).At(1, 0), 0x00405060u);
    TBitmap grey;
    grey.SetFormat(kBitmapFormat8);
    grey.SetWidth(2);
    grey.SetHeight(2);
    // An 8-bit source is refused and leaves an invalid bitmap.
    EXPECT_FALSE(CBitmap32(grey, false, false, false).IsValid());
    delete copy;
    delete image;
}
