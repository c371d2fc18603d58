/*
 * Checks number formatting and the text routines, whose positions count from 1 in code points
 * rather than bytes, String_ByteAt excepted.
 */
#include "Files/Support/Support_String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

TEST(StringFormat, KeepsThePointUnderAnyProcessLocale)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(String_Format(3.14159, 4, 2), "   3.14");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(String_Format(-0.5, 0, 1), "-0.5");
}

TEST(StringFormat, BoundsScriptGivenWidths)
{
    // Width and decimals are each cut to 4096; the 2 extra characters are the leading digit and
    // the point.
    EXPECT_EQ(String_Format(1, 2000000000, 0).size(), 4096u);
    EXPECT_EQ(String_Format(1, 0, 2000000000).size(), 4096u + 2u);
}

TEST(StringRoutines, CodePointPositions)
{
    EXPECT_EQ(String_Copy("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, 5), "\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(String_Insert("!", "\xC3\xA9t\xC3\xA9", 3), "\xC3\xA9t!\xC3\xA9");
    EXPECT_EQ(String_Pos("\xC3\xA9", "t\xC3\xA9t\xC3\xA9"), 2);
    EXPECT_EQ(String_OrdAt("a\xF0\x9F\x98\x80", 2), 0x1F600);
    EXPECT_EQ(String_ByteAt("a\xF0\x9F\x98\x80", 2), 0xF0);
    EXPECT_EQ(String_Replace("x\xC3\xA9x\xC3\xA9", "\xC3\xA9", "e", true), "xexe");
    // A lone "#" becomes a carriage return and line feed here, and "\#" stays as it is, backslash
    // included.
    EXPECT_EQ(String_HashToNewline("#\\##"), "\r\n\\#\r\n");
}
