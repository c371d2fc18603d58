#include "Files/Support/Support_Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

TEST(SupportCrc32, IsTheComplementOfTheUsualCrc)
{
    CRC32_BuildTable();
    EXPECT_EQ(Support_Crc32String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Support_Crc32("abc", 3), 0xCADBBE3Du);
    // Every byte value and a longer run agree with zlib's CRC-32, inverted.
    unsigned char bytes[1000];
    for (int i = 0; i < 1000; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    EXPECT_EQ(Support_Crc32(bytes, 1000), ~static_cast<uint32_t>(crc32(0, bytes, 1000)));
    // Every length that ends in a different mix of eight-byte, four-byte and single steps,
    // from starts on every alignment, for blocks and for texts alike.
    for (int start = 0; start < 8; ++start)
        for (int n = 0; n <= 40; ++n) {
            const uint32_t want = ~static_cast<uint32_t>(crc32(0, bytes + start, static_cast<uInt>(n)));
            EXPECT_EQ(Support_Crc32(bytes + start, n), want) << start << " " << n;
            char text[48];
            for (int i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (start + i) % 26);
            text[n] = 0;
            EXPECT_EQ(
                Support_Crc32String(text),
                ~static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(n))))
                << start << " " << n;
        }
}

TEST(SupportCrc32, EmptyInputsGiveTheInitialValue)
{
    EXPECT_EQ(Support_Crc32("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32(nullptr, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32String(nullptr), 0xFFFFFFFFu);
}
