/*
 * Checks how UTF-8 text is decoded into UTF-16 units, searched and matched against a literal, and
 * how text is appended to a fixed-size buffer. Most checks run through tables whose rows are
 * traced, so a failure names its case. A stray or cut-off sequence must give the unit 0xFFFD,
 * after which decoding goes on with the text that follows it.
 */
#include "Files/javascript/Javascript_UTF16.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(UTF16String, UnitsOfValidTruncatedAndInvalidText)
{
    const struct
    {
        const char* name;
        const char* text;
        std::vector<uint16_t> want;
    } cases[] = {
        {"a, e acute, grinning face", "a\xC3\xA9\xF0\x9F\x98\x80", {0x61, 0xE9, 0xD83D, 0xDE00}},
        {"Cyrillic", "\xD0\x96", {0x416}},
        {"empty", "", {}},
        {"cut short at the end", "a\xF0\x9F\x98", {0x61, 0xFFFD}},
        {"stray continuation", "\x80z", {0xFFFD, 0x7A}},
        {"lead without continuation", "\xE2z", {0xFFFD, 0x7A}},
        {"stops at the NUL", "ab\0cd", {0x61, 0x62}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_UTF16String s(c.text);
        // Asserted rather than expected, because the loop below indexes Units() by the wanted
        // size.
        ASSERT_EQ(s.Length(), int32_t(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(s.Units()[i], c.want[i]) << i;
    }
    // The decoder moves the cursor past the four bytes it reads. Its result is the character the
    // table above wants as a pair: 0x1F600 less 0x10000 is 0xF600, which splits into 0x3D and
    // 0x200, giving 0xD83D and 0xDE00.
    const char* cursor = "\xF0\x9F\x98\x80!";
    EXPECT_EQ(JS_DecodeUtf8(&cursor), 0x1F600u);
    EXPECT_EQ(*cursor, '!');
}

TEST(UTF16String, IndexOfLimits)
{
    // The start is clamped to the text: -2 searches from 0, and an empty search from 9 answers 6,
    // the length.
    C_UTF16String text("abcabc");
    const struct
    {
        const char* search;
        int32_t start;
        int32_t want;
    } cases[] = {{"bc", 0, 1}, {"bc", 2, 4}, {"bc", 5, -1}, {"abcabcx", 0, -1}, {"", 3, 3},
                 {"", 9, 6},   {"c", 6, -1}, {"a", -2, 0},  {"cab", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " from " + std::to_string(c.start));
        EXPECT_EQ(text.IndexOf(C_UTF16String(c.search), c.start), c.want);
    }
}

TEST(UTF16String, MatchAtAndBoundedAppends)
{
    const struct
    {
        const char* text;
        int32_t position;
        const char* literal;
        int32_t end;  // -1: no match
    } cases[] = {{"hello", 1, "ell", 4}, {"hello", 3, "lo", 5}, {"hello", 4, "lo", -1},
                 {"hello", 0, "", 0},    {"hello", 9, "", -1},  {"hello", -1, "h", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.literal) + " at " + std::to_string(c.position));
        std::unique_ptr<TJSMatchRecord> m(JS_MatchAt(c.text, c.position, c.literal));
        if (c.end < 0) {
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->m_end, c.end);
        }
    }
    // The result counts the whole piece and its NUL, even when the piece is cut: "efghij" answers
    // 7, though after four characters only "efg" and the NUL fit in the 8 bytes.
    char buffer[8] = "";
    EXPECT_EQ(TextBuffer_Append(buffer, sizeof buffer, "abc"), 4);
    EXPECT_EQ(TextBuffer_AppendChar(buffer, sizeof buffer, 'd'), 2);
    EXPECT_EQ(TextBuffer_Append(buffer, sizeof buffer, "efghij"), 7);
    EXPECT_STREQ(buffer, "abcdefg") << "what does not fit is cut";
}
