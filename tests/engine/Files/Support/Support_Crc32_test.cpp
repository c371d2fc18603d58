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
}

TEST(SupportCrc32, EmptyInputsGiveTheInitialValue)
{
    EXPECT_EQ(Support_Crc32("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32(nullptr, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Support_Crc32String(nullptr), 0xFFFFFFFFu);
}
