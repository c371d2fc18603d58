/*
 * Checks how a CScript reads its entry from a data file image and links to a compiled function.
 * ScriptTest_File builds a small image with one entry and one name, and Load gets the entry's
 * address with the image's start and size as limits. Linking is a separate step after Load and
 * uses the global compiled function table, which one test replaces and puts back.
 */
#include "Files/Script/Script_Class.h"

#include "Files/Code/Code_Compiled.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The entry sits at byte 8, name offset first and code index after it. The name sits at 20, and
// its 7 bytes include the terminator.
std::vector<uint8_t> ScriptTest_File(uint32_t nameOffset, int32_t codeIndex)
{
    std::vector<uint8_t> file(32, 0);
    std::memcpy(&file[8], &nameOffset, 4);
    std::memcpy(&file[12], &codeIndex, 4);
    std::memcpy(&file[20], "scr_go", 7);
    return file;
}
}  // namespace

TEST(ScriptRecord, LoadReadsTheNameInPlaceAndTheCodeIndex)
{
    const std::vector<uint8_t> file = ScriptTest_File(20, 3);
    CScript script;
    ASSERT_TRUE(script.Load(&file[8], file.data(), file.size()));
    // The name is a pointer into the image, not a copy, so the image must outlive its use.
    EXPECT_EQ(script.Name(), reinterpret_cast<const char*>(&file[20]));
    EXPECT_STREQ(script.Name(), "scr_go");
    EXPECT_EQ(script.CodeIndex(), 3);
    EXPECT_EQ(script.GetCode(), nullptr);

    // A name offset of 0 means "no name" and is not an error.
    const std::vector<uint8_t> unnamed = ScriptTest_File(0, 1);
    ASSERT_TRUE(script.Load(&unnamed[8], unnamed.data(), unnamed.size()));
    EXPECT_EQ(script.Name(), nullptr);
}

TEST(ScriptRecord, DamagedEntriesAreRefused)
{
    const std::vector<uint8_t> pastEnd = ScriptTest_File(4000, 0);
    CScript script;
    EXPECT_FALSE(script.Load(&pastEnd[8], pastEnd.data(), pastEnd.size()));
    EXPECT_EQ(script.Name(), nullptr);
    std::vector<uint8_t> unterminated = ScriptTest_File(20, 0);
    // Fills bytes 20 to 31, so that no terminator is left before the image ends.
    std::memset(&unterminated[20], 'a', 12);
    EXPECT_FALSE(script.Load(&unterminated[8], unterminated.data(), unterminated.size()));
    EXPECT_FALSE(
        script.Load(&unterminated[28], unterminated.data(), unterminated.size()));  // entry runs past
}

TEST(ScriptRecord, LinkCodeStaysInsideTheTable)
{
    const TCompiledFunction table[] = {{"qbs_Script_a", nullptr}, {"qbs_Script_b", nullptr}};
    const TCompiledFunction* savedTable = g_compiledFunctionTable;
    const int32_t savedCount = g_compiledFunctionCount;
    g_compiledFunctionTable = table;
    g_compiledFunctionCount = 2;
    // With two table entries, 1 is the last valid index and 2 is the count itself. Load accepts
    // all three values; the range check belongs to LinkCode.
    for (int32_t index : {1, 2, -1}) {
        SCOPED_TRACE(index);
        const std::vector<uint8_t> file = ScriptTest_File(20, index);
        CScript script;
        ASSERT_TRUE(script.Load(&file[8], file.data(), file.size()));
        EXPECT_EQ(script.LinkCode(), index == 1);
        EXPECT_EQ(script.CompiledEntry(), index == 1 ? &table[1] : nullptr);
    }
    g_compiledFunctionTable = savedTable;
    g_compiledFunctionCount = savedCount;
}

TEST(ScriptRecord, SourceIsAlwaysANewEmptyText)
{
    CScript script("s");
    char* a = script.GetSource();
    char* b = script.GetSource();
    EXPECT_STREQ(a, "");
    EXPECT_NE(a, b);
    // Each call hands over a new allocation, which the caller must free.
    MemoryManager::Free(a);
    MemoryManager::Free(b);
}
