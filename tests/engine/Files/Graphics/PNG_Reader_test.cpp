#include "Files/Graphics/PNG_Reader.h"

#include "support/Test_Images.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// A PNG that is its signature and IHDR only, stating the given size.
std::vector<uint8_t> PNGReaderTest_Header(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// Mended: a stated size past the limit is refused from the header alone, before decoding.
TEST(PngReader, RefusesAnImagePastThePixelLimitFromItsHeader)
{
    struct Case
    {
        uint32_t width, height;
        bool accepted;
    };
    const Case cases[] = {{8192, 8192, true},  {16384, 4096, true}, {16384, 16384, false},
                          {8193, 8192, false}, {16385, 1, false},   {0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint8_t> header = PNGReaderTest_Header(c.width, c.height);
        int w = -7, h = -7;
        EXPECT_EQ(PNG_ReadHeader(header.data(), header.size(), w, h), c.accepted);
        int dw = 0, dh = 0;
        EXPECT_EQ(PNG_Decode(header.data(), header.size(), dw, dh, false), nullptr);
        EXPECT_EQ(dw, -1);
    }
}
}  // namespace

// Every colour type comes out as 8-bit RGBA: grey spread to three channels, palettes with
// their tRNS alphas, an alpha of 255 where the file has none; 16-bit samples are reduced and
// interlaced images read whole.
TEST(PngReader, EveryColourTypeDecodesToRgba)
{
    struct Case
    {
        const char* name;
        int type, depth;
        bool interlaced;
        std::vector<uint8_t> rows, palette, trns;
        uint32_t first, second;  // the two pixels of the 2 x 1 image
    };
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false, {0x10, 0xF0}, {}, {}, 0xFF101010u, 0xFFF0F0F0u},
        {"grey with alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         false,
         {0x20, 0x80, 0x30, 0xFF},
         {},
         {},
         0x80202020u,
         0xFF303030u},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}, 0xFF030201u, 0xFF060504u},
        {"rgba", PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, 0x04030201u, 0x08070605u},
        {"palette with tRNS",
         PNG_COLOR_TYPE_PALETTE,
         8,
         false,
         {0, 1},
         {9, 8, 7, 6, 5, 4},
         {0x40},
         0x40070809u,
         0xFF040506u},
        {"palette",
         PNG_COLOR_TYPE_PALETTE,
         8,
         false,
         {1, 0},
         {9, 8, 7, 6, 5, 4},
         {},
         0xFF040506u,
         0xFF070809u},
        {"16-bit rgba",
         PNG_COLOR_TYPE_RGBA,
         16,
         false,
         {1, 0, 2, 0, 3, 0, 0xFF, 0xFF, 4, 0, 5, 0, 6, 0, 0x80, 0},
         {},
         {},
         0xFF030201u,
         0x80060504u},
        {"interlaced rgb", PNG_COLOR_TYPE_RGB, 8, true, {1, 2, 3, 4, 5, 6}, {}, {}, 0xFF030201u, 0xFF060504u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file =
            Test_EncodePNG(2, 1, c.type, c.depth, c.interlaced, c.rows, c.palette, c.trns);
        int w = 0, h = 0;
        const uint32_t* px = PNG_Decode(file.data(), file.size(), w, h, false);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(px[0], c.first);
        EXPECT_EQ(px[1], c.second);
        PNG_Release();
    }
}

TEST(PngReader, ALargerInterlacedImageKeepsItsRowsInPlace)
{
    // 9 x 9 grey, each pixel its own index: every interlace pass has rows to place.
    std::vector<uint8_t> rows(81);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 3);
    const std::vector<uint8_t> file = Test_EncodePNG(9, 9, PNG_COLOR_TYPE_GRAY, 8, true, rows);
    int w = 0, h = 0;
    const uint32_t* px = PNG_Decode(file.data(), file.size(), w, h, false);
    ASSERT_NE(px, nullptr);
    for (size_t i = 0; i < 81; ++i) ASSERT_EQ(px[i], 0xFF000000u | uint32_t(i * 3) * 0x010101u) << i;
    PNG_Release();
}
