// Bitmaps in memory: BMP files with padded rows in both row orders and palettes, blocks,
// and the one-image loader.
#include "Platform/TBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
void TBitmapTest_Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP file of w x h pixels at the given depth, its rows (bottom first unless topDown) each
// padded to 4 bytes, a palette of the given entries in front of them.
std::vector<uint8_t> TBitmapTest_Bmp(int w, int h, int bits, bool topDown,
                                     const std::vector<uint8_t>& rowBytes,
                                     const std::vector<uint32_t>& palette = {})
{
    const size_t stride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
    const size_t pixelsAt = 14 + 40 + 4 * palette.size();
    std::vector<uint8_t> b(pixelsAt + stride * size_t(h), 0xEE);  // padding bytes are junk
    b[0] = 'B', b[1] = 'M';
    TBitmapTest_Put(b, 2, uint32_t(b.size()), 4);
    TBitmapTest_Put(b, 10, uint32_t(pixelsAt), 4);
    TBitmapTest_Put(b, 14, 40, 4);
    TBitmapTest_Put(b, 18, uint32_t(w), 4);
    TBitmapTest_Put(b, 22, uint32_t(topDown ? -h : h), 4);
    TBitmapTest_Put(b, 26, 1, 2);
    TBitmapTest_Put(b, 28, uint32_t(bits), 2);
    TBitmapTest_Put(b, 30, 0, 4);
    TBitmapTest_Put(b, 46, uint32_t(palette.size()), 4);
    for (size_t i = 0; i < palette.size(); ++i) TBitmapTest_Put(b, 54 + 4 * i, palette[i], 4);
    const size_t rowLen = rowBytes.size() / size_t(h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&b[pixelsAt + stride * size_t(y)], &rowBytes[size_t(y) * rowLen], rowLen);
    return b;
}
}  // namespace

// Mended: rows are read with the file's 4-byte stride and in the order its height's sign
// gives, and come out top first as red, green, blue.
TEST(TBitmapBmp, RowsFollowTheStrideAndTheRowOrder)
{
    // Two rows of three 24-bit pixels (9 bytes, padded to 12), stored as the file orders them.
    const std::vector<uint8_t> first = {1, 2, 3, 4, 5, 6, 7, 8, 9},
                               second = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top down" : "bottom up");
        std::vector<uint8_t> stored = topDown ? first : second;
        const std::vector<uint8_t>& other = topDown ? second : first;
        stored.insert(stored.end(), other.begin(), other.end());
        const std::vector<uint8_t> file = TBitmapTest_Bmp(3, 2, 24, topDown, stored);
        TBitmap b;
        ASSERT_TRUE(b.LoadFromBytes(file.data(), file.size()));
        EXPECT_EQ(b.GetFormat(), kBitmapFormat24);
        EXPECT_EQ(b.GetPitch(), 9);
        const uint8_t* px = b.Pixels();
        // The top row is `first`, each pixel's bytes turned from blue-green-red.
        EXPECT_EQ(std::vector<uint8_t>(px, px + 9), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
        EXPECT_EQ(px[9], 12);
    }
}

TEST(TBitmapBmp, EightBitImagesBecomeOpaque32BitThroughThePalette)
{
    // Index 2 lies past the two-entry palette: black.
    const std::vector<uint8_t> file = TBitmapTest_Bmp(3, 1, 8, false, {0, 1, 2}, {0x00112233u, 0x00AABBCCu});
    TBitmap b;
    ASSERT_TRUE(b.LoadFromBytes(file.data(), file.size()));
    EXPECT_EQ(b.GetFormat(), kBitmapFormat32);
    std::vector<uint32_t> px(3);
    std::memcpy(px.data(), b.Pixels(), 12);
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFF332211u, 0xFFCCBBAAu, 0xFF000000u}));
}

TEST(TBitmapBmp, DamagedFilesLoadNothing)
{
    const std::vector<uint8_t> good = TBitmapTest_Bmp(4, 4, 32, false, std::vector<uint8_t>(64, 7));
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        int bytes;
    };
    const Case cases[] = {
        {"not BM", 0, 'X', 1},         {"rows past the end", 22, 5, 4}, {"pixels past the end", 10, 4000, 4},
        {"width 0", 18, 0, 4},         {"20000 wide", 18, 20000, 4},    {"run-length compressed", 30, 1, 4},
        {"12 bits a pixel", 28, 12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = good;
        TBitmapTest_Put(file, c.at, c.value, c.bytes);
        TBitmap b;
        EXPECT_FALSE(b.LoadFromBytes(file.data(), file.size()));
        EXPECT_FALSE(b.HasPixels());
    }
    TBitmap b;
    EXPECT_TRUE(b.LoadFromBytes(good.data(), good.size()));
    EXPECT_FALSE(b.LoadFromBytes(good.data(), good.size() - 1));  // one byte short of the last row
}

TEST(TBitmapBlock, LockMakesTheBlockAndTheLoaderHandsOutCopies)
{
    TBitmap b;
    b.SetWidth(3);
    b.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* first = b.Lock(1, &row, &pitch);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pitch, 12);
    EXPECT_EQ(row, first + 12);
    EXPECT_EQ(first[0], 0);
    const uint32_t pixels[2] = {0x11223344u, 0x55667788u};
    BitmapLoader loader(pixels, 2, 1);
    EXPECT_FALSE(loader.IsMultiImage());
    EXPECT_EQ(loader.GetImageCount(), 1);
    EXPECT_EQ(loader.GetImage(1), nullptr);
    TBitmap* image = loader.GetImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFormat(), kBitmapFormat32);
    EXPECT_EQ(image->GetWidth(), 2);
    uint32_t got[2];
    std::memcpy(got, image->Pixels(), 8);
    EXPECT_EQ(got[1], pixels[1]);
    delete image;
}
