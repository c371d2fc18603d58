// JPEG and GIF decoding from memory: component counts, transparency and palettes, damaged
// files and images past the size caps.
#include "Files/Graphics_API/JPEG_Main.h"

#include "support/Test_Images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
// Within the lossy codec's error of a flat image at the best quality.
void JPEGTest_Near(uint32_t got, uint32_t want)
{
    for (int b = 0; b < 4; ++b) {
        const int g = int((got >> (8 * b)) & 0xFF), w = int((want >> (8 * b)) & 0xFF);
        EXPECT_LE(std::abs(g - w), 3) << "byte " << b << " of " << std::hex << got << " against " << want;
    }
}
}  // namespace

TEST(JpegDecode, OneThreeAndFourComponents)
{
    struct Case
    {
        const char* name;
        int components;
        std::vector<uint8_t> sample;  // one pixel's samples, the whole 8 x 8 image of it
        uint32_t want;
    };
    const Case cases[] = {
        {"grey", 1, {0x80}, 0xFF808080u},
        {"rgb", 3, {200, 100, 50}, 0xFF3264C8u},
        // CMYK samples come through as they are, the fourth in the alpha byte.
        {"cmyk", 4, {10, 20, 30, 40}, 0x281E140Au},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> samples;
        for (int i = 0; i < 64; ++i) samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        const std::vector<uint8_t> file = Test_EncodeJPEG(8, 8, c.components, samples);
        ASSERT_TRUE(JPEG_IsJPEG(file.data(), file.size()));
        int w = 0, h = 0;
        const std::vector<uint32_t> px = JPEG_Decode(file.data(), file.size(), w, h);
        ASSERT_EQ(px.size(), 64u);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 8);
        JPEGTest_Near(px[0], c.want);
        JPEGTest_Near(px[63], c.want);
    }
}

// Mended: a damaged file ends the decode with nothing instead of ending the process, and a
// file that stops early never reads past its end.
TEST(JpegDecode, DamagedAndOversizedFilesGiveNothing)
{
    // Noise, so that the scan is most of the file.
    std::vector<uint8_t> samples(64 * 64 * 3);
    uint32_t seed = 7;
    for (uint8_t& v : samples) v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::vector<uint8_t> good = Test_EncodeJPEG(64, 64, 3, samples);
    std::vector<uint8_t> huge = good, badPrecision = good;
    // The frame header's height and width: walk the segments to the start-of-frame.
    for (size_t at = 2; at + 8 < huge.size(); at += 2 + size_t(huge[at + 2] << 8 | huge[at + 3]))
        if (huge[at + 1] == 0xC0) {
            huge[at + 5] = 0x7F, huge[at + 6] = 0xFF, huge[at + 7] = 0x7F, huge[at + 8] = 0xFF;
            badPrecision[at + 4] = 3;  // the library refuses it through its error exit
            break;
        }
    const std::vector<uint8_t> header(good.begin(), good.begin() + 3);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"only FF D8 FF", header}, {"3-bit samples", badPrecision}, {"32767 x 32767", huge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        EXPECT_TRUE(JPEG_Decode(c.bytes.data(), c.bytes.size(), w, h).empty());
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }
    // Cut in the middle of the scan: what arrived is decoded, the rest filled, nothing read past.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 3 / 4));
    int w = 0, h = 0;
    const std::vector<uint32_t> partial = JPEG_Decode(cut.data(), cut.size(), w, h);
    EXPECT_EQ(partial.size(), 64u * 64u);
}

TEST(GifDecode, FirstImageWithTransparencyAndEitherPalette)
{
    const std::vector<uint8_t> global = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    const std::vector<uint8_t> local = {1, 2, 3, 4, 5, 6};
    TTestGifImage first;
    first.width = 2, first.height = 2;
    first.raster = {0, 1, 2, 0};
    first.transparent = 0;
    TTestGifImage second = first;  // never decoded
    second.raster = {3, 3, 3, 3};
    second.transparent = -1;
    {
        const std::vector<uint8_t> file = Test_EncodeGIF(2, 2, global, {first, second});
        int w = 0, h = 0;
        const std::vector<uint32_t> px = GIF_Decode(file.data(), file.size(), w, h);
        ASSERT_EQ(px.size(), 4u);
        EXPECT_EQ(px, (std::vector<uint32_t>{0x000000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x000000FFu}));
    }
    {
        // No global map: the first image's own one.
        TTestGifImage own = first;
        own.palette = local;
        own.raster = {1, 1, 0, 1};
        own.transparent = -1;
        const std::vector<uint8_t> file = Test_EncodeGIF(2, 2, {}, {own});
        int w = 0, h = 0;
        const std::vector<uint32_t> px = GIF_Decode(file.data(), file.size(), w, h);
        EXPECT_EQ(px, (std::vector<uint32_t>{0xFF060504u, 0xFF060504u, 0xFF030201u, 0xFF060504u}));
    }
    {
        // An image smaller than the screen lands at its place; the rest stays clear.
        TTestGifImage small;
        small.left = 1, small.top = 1, small.width = 1, small.height = 1;
        small.raster = {2};
        const std::vector<uint8_t> file = Test_EncodeGIF(3, 2, global, {small});
        int w = 0, h = 0;
        const std::vector<uint32_t> px = GIF_Decode(file.data(), file.size(), w, h);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(px, (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFF0000u, 0}));
    }
}

TEST(GifDecode, DamagedAndOversizedFilesGiveNothing)
{
    TTestGifImage image;
    image.width = image.height = 4;
    image.raster.assign(16, 1);
    const std::vector<uint8_t> good = Test_EncodeGIF(4, 4, {0, 0, 0, 255, 255, 255}, {image});
    std::vector<uint8_t> huge = good;
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // a 65535 x 65535 screen
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 20);
    const std::vector<uint8_t> noImage = Test_EncodeGIF(4, 4, {0, 0, 0, 255, 255, 255}, {});
    for (const auto& bytes : {huge, cut, noImage, std::vector<uint8_t>{'G', 'I', 'F', '8'}}) {
        int w = 0, h = 0;
        EXPECT_TRUE(GIF_Decode(bytes.data(), bytes.size(), w, h).empty());
        EXPECT_EQ(w, -1);
    }
}
