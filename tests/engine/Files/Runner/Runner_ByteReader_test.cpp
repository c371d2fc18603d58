/*
 * Runs a table of text positions through StringAt and checks that text comes back only when its
 * terminating zero lies inside the block. Each case gives a fresh reader the same five bytes with
 * its own block size, so a shorter size hides bytes that still exist in the array.
 */
#include "Files/Runner/Runner_ByteReader.h"

#include <gtest/gtest.h>

#include <string>

TEST(ByteReaderStringAt, TextMustEndInsideTheBlock)
{
    // "ab\0" then "cd" with no terminator before the end of the block.
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 'd'};
    struct Case
    {
        const char* name;
        size_t size, pos;
        const char* want;  // null: refused
    };
    const Case cases[] = {
        {"text at the start", sizeof bytes, 0, "ab"},
        {"inside a text", sizeof bytes, 1, "b"},
        {"empty text", sizeof bytes, 2, ""},
        {"terminator past the end", sizeof bytes, 3, nullptr},
        {"last byte without terminator", sizeof bytes, 4, nullptr},
        {"position at the end", sizeof bytes, 5, nullptr},
        {"position far past the end", sizeof bytes, size_t(1) << 40, nullptr},
        {"terminator is the last byte of a shorter block", 3, 0, "ab"},
        {"block cut before the terminator", 2, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteReader r(bytes, c.size);
        const char* got = r.StringAt(c.pos);
        if (!c.want) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got), c.want);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(got), bytes + c.pos);  // points into the block
        }
        // StringAt is told where to look, so a lookup must leave the reader's own position at 0.
        EXPECT_EQ(r.Pos(), 0u);
    }
    // A null block is refused even though its stated size is 100.
    EXPECT_EQ(CByteReader(nullptr, 100).StringAt(0), nullptr);
}
