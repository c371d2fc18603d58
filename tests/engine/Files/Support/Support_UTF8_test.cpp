/*
 * Checks the UTF-8 primitives: decoding, encoding, deleting, comparing and searching by code
 * point, and the StringBuilder that collects encoded text. Decoding never fails outright: a bad
 * sequence reads as U+FFFD and the pointer moves past the bytes that belonged to it, so a loop
 * over broken text still ends at the terminator. The tables therefore check how far a pointer
 * moved as well as the value it gave.
 */
#include "Files/Support/Support_UTF8.h"

#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>

TEST(UTF8DeleteChars, Table)
{
    struct Case
    {
        const char* text;
        int32_t position, count;
        const char* want;
    };
    // Positions count code points from 1. A count past the end removes the rest, while position 0,
    // a position behind the text or a count below 1 changes nothing.
    const Case cases[] = {
        {"abcde", 2, 3, "ae"},
        {"abcde", 4, 100, "abc"},
        {"abcde", 1, 5, ""},
        {"abcde", 1, 9, ""},
        {"abcde", 0, 1, "abcde"},
        {"abcde", 6, 1, "abcde"},
        {"abcde", 2, 0, "abcde"},
        {"abcde", 2, -1, "abcde"},
        {"", 1, 1, ""},
        {"a\xC3\xA9"
         "b",
         2, 1, "ab"},
        {"a\xC3\xA9"
         "b",
         1, 1,
         "\xC3\xA9"
         "b"},
        {"\xF0\x9F\x98\x80x\xE6\x97\xA5", 2, 1, "\xF0\x9F\x98\x80\xE6\x97\xA5"},
        // Behind the deleted run an overlong form comes out in its shortest form.
        {"xy\xC1\x81z", 1, 1, "yAz"},
        // A bad byte is moved as it stands: its U+FFFD would not fit in place.
        {"xy\x80\xFFz", 1, 1, "y\x80\xFFz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.position));
        std::string buffer(c.text);
        char* p = buffer.data();
        UTF8_DeleteChars(&p, c.position, c.count);
        // The text is edited in place, so the pointer must still be the start of the buffer.
        EXPECT_EQ(p, buffer.data());
        EXPECT_STREQ(p, c.want);
    }
    char* none = nullptr;
    UTF8_DeleteChars(&none, 1, 1);
    EXPECT_EQ(none, nullptr);
}

TEST(UTF8Decode, BadSequencesReadAsReplacementAndTheTerminatorStops)
{
    struct Case
    {
        const char* text;
        uint32_t want;
        size_t consumed;
    };
    const Case cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC1\x81", 0x41, 2},        // an overlong form keeps its value
        {"\x80\x41", 0xFFFD, 1},      // a stray continuation byte
        {"\xFF\x41", 0xFFFD, 1},      // a byte that starts nothing
        {"\xE2\x41\x42", 0xFFFD, 1},  // the lead without its continuation: A is next
        {"\xF0\x9F\x41", 0xFFFD, 2},  // cut short inside: the good part is consumed
        {"\xF0\x9F", 0xFFFD, 2},      // cut short by the NUL: stops on it
        {"\xE2", 0xFFFD, 1},
        {"\xF7\xBF\xBF\xBF", 0xFFFD, 4},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const char* p = c.text;
        EXPECT_EQ(UTF8_DecodeChar(&p), c.want);
        EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed);
    }
    // Each bad sequence counts as one character: F0 9F is cut short by the terminator and gives 1,
    // while E2 41 gives 2, the broken lead and the A.
    EXPECT_EQ(UTF8_Length("\xF0\x9F"), 1);
    EXPECT_EQ(UTF8_Length("a\xE2"), 2);
    EXPECT_EQ(UTF8_Length("\xE2\x41"), 2);
    EXPECT_EQ(UTF8_Length(nullptr), 0);
    EXPECT_EQ(UTF8_FirstCodePoint(nullptr), 0u);
}

TEST(UTF8Encode, ShortestForms)
{
    // 0x7FF is the last code point of two bytes, 0x800 the first of three and 0xFFFF the last of
    // three.
    const struct
    {
        uint32_t cp;
        const char* want;
    } cases[] = {{0x41, "A"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0xFFFF, "\xEF\xBF\xBF"},
                 {0x1F600, "\xF0\x9F\x98\x80"}};
    for (const auto& c : cases) {
        // The buffer starts zeroed, so the comparison finds a terminator whether or not the
        // encoder writes one.
        char buffer[8] = {0};
        char* p = buffer;
        UTF8_EncodeChar(&p, c.cp);
        EXPECT_STREQ(buffer, c.want);
        // The distance the pointer moved has to match the length that callers can ask for
        // beforehand.
        EXPECT_EQ(p - buffer, UTF8_EncodedLength(c.cp));
    }
}

TEST(UTF8Compare, ByCodePoint)
{
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
    // The answer is the difference of the first two code points that differ, so its size has a
    // meaning and not just its sign.
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 3), -'c');  // the shorter text's end counts as 0
    EXPECT_EQ(UTF8_CompareN("x", "y", 0), 0);
    // The count is in code points: 1 covers both bytes of the first text, and the answer is 233 -
    // 101 = 132.
    EXPECT_EQ(UTF8_CompareN("\xC3\xA9", "e", 1), 0xE9 - 'e');
    EXPECT_EQ(UTF8_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("\xC3\x89", "\xC3\xA9"), 0xC9 - 0xE9);  // ASCII letters only
    EXPECT_EQ(UTF8_CompareNoCase("ab", "abc"), -'c');
}

TEST(UTF8Find, ForwardsAndBackwards)
{
    const char* path = "dir/sub\\file.txt";
    // Offset 7 is the backslash: whichever of the two separators comes last wins.
    EXPECT_EQ(UTF8_FindLastOfEither(path, '/', '\\'), path + 7);
    EXPECT_EQ(UTF8_FindLastOfEither("none", '/', '\\'), nullptr);
    const char* text = "\xE6\x97\xA5/\xE6\x9C\xAC";
    // The wanted character may be wider than a byte; the result points at its first byte, behind 3
    // bytes and the slash.
    EXPECT_EQ(UTF8_FindLastOfEither(text, '/', 0x672C), text + 4);
    const char* hello = "hello";
    EXPECT_EQ(UTF8_FindString(hello, "ll"), hello + 2);
    EXPECT_EQ(UTF8_FindString("", "a"), nullptr);
    EXPECT_EQ(UTF8_FindString("abc", "z"), nullptr);
}

TEST(StringBuilder, GrowsByHalfAndKeepsItsText)
{
    StringBuilder b{};
    b.Append("ab", 2);
    EXPECT_STREQ(b.m_text, "ab");
    const int32_t first = b.m_capacity;
    // Two bytes of text need a third for the terminator.
    EXPECT_GE(first, 3);
    std::string want = "ab";
    for (int i = 0; i < 100; ++i) {
        b.AppendChar(0xE9);
        want += "\xC3\xA9";
    }
    EXPECT_EQ(std::string(b.m_text, static_cast<size_t>(b.m_length)), want);
    // Strictly greater, because the terminator is not part of m_length.
    EXPECT_GT(b.m_capacity, b.m_length);
    StringBuilder_Free(&b);
    EXPECT_EQ(b.m_text, nullptr);
}

TEST(CommonWideToNarrow, KeepsTheLowBytes)
{
    // 0x20AC loses its high byte and becomes AC. The result is single bytes, not UTF-8, and the
    // caller frees it.
    const uint16_t wide[] = {'a', 0x00E9, 0x20AC, 0};
    char* narrow = Common_WideToNarrow(wide);
    EXPECT_STREQ(narrow, "a\xE9\xAC");
    MemoryManager::Free(narrow);
}
