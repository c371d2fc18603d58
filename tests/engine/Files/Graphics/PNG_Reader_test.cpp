#include "Files/Graphics/PNG_Reader.h"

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
    const Case cases[] = {{8192, 8192, true}, {16384, 4096, true}, {16384, 16384, false}, {8193, 8192, false},
                          {16385, 1, false}, {0, 5, false}};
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
