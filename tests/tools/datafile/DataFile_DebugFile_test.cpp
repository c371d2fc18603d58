/*
 * Assembles small bytecode listings with .line directives and checks the debug file built from
 * them. The assembler keeps the directives as line records on each code entry, and the builder
 * turns these into a FORM container with offset pairs, source text and instance names. Listings
 * without directives must give no file, and malformed directives must stop the assembler.
 */
#include "datafile/DataFile_DebugFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Copies the bytes out, so the position need not be aligned; the caller must leave four bytes
// after it.
uint32_t DebugFileTest_Word(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
}  // namespace

TEST(DataFileDebugFile, LineDirectivesGiveEachEntryItsPairsAndItsSourceText)
{
    TBytecodeProgram p;
    std::string why;
    ASSERT_TRUE(
        DataFile_Assemble(".code outer\n.line 2 a = 1 ; kept\n    push.i.e 1\n    popz.i\n"
                          ".line 4\n.line 3 b\n    push.i.e 2\n    popz.i\n"
                          ".code inner in=outer\n.line 1 c\n    push.i.e 4\n    popz.i\n"
                          ".code plain\n    push.i.e 3\n    popz.i\n",
                          15, p, why))
        << why;
    EXPECT_EQ(p.entries[0].lines.size(), 2u);  // the second directive at offset 8 replaced the first
    std::vector<uint8_t> file;
    ASSERT_TRUE(DataFile_BuildDebugFile(p, {{100001, "inst_100001"}}, file));
    ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    EXPECT_EQ(DebugFileTest_Word(file, 4), file.size() - 8);
    // DBGI: two entries; outer's pairs start its lines 2 and 3 ("\na = 1 ; kept\nb\n\n"), and
    // the nested entry's offset counts from the start of the buffer it shares.
    ASSERT_EQ(std::string(file.begin() + 8, file.begin() + 12), "DBGI");
    const std::vector<uint32_t> dbgi = {2, 0, 2, 0, 1, 8, 14, 1, 1, 16, 0};
    for (size_t i = 0; i < dbgi.size(); ++i) EXPECT_EQ(DebugFileTest_Word(file, 16 + 4 * i), dbgi[i]) << i;
    const std::string text(reinterpret_cast<const char*>(file.data()), file.size());
    EXPECT_NE(text.find(std::string("\na = 1 ; kept\nb\n\n", 17)), std::string::npos);
    EXPECT_NE(text.find("INST"), std::string::npos);
    EXPECT_NE(text.find("inst_100001"), std::string::npos);
    EXPECT_EQ(DataFile_DebugFilePath("out/game.win"), "out/game.zvdebug");
    // The dot belongs to the folder, so the suffix is added and nothing is cut off.
    EXPECT_EQ(DataFile_DebugFilePath("out.d/game"), "out.d/game.zvdebug");
}

TEST(DataFileDebugFile, CodeWithoutLinesGivesNoFileAndABadDirectiveFails)
{
    TBytecodeProgram p;
    std::string why;
    ASSERT_TRUE(DataFile_Assemble(".code plain\n    push.i.e 3\n    popz.i\n", 15, p, why));
    // Starts with a byte in it, to show that a refused build empties the vector.
    std::vector<uint8_t> file{1};
    EXPECT_FALSE(DataFile_BuildDebugFile(p, {}, file));
    EXPECT_TRUE(file.empty());
    // In turn: no number, a number below 1, a word for the number, and a directive before the
    // first .code.
    for (const char* bad :
         {".code a\n.line\n", ".code a\n.line 0 x\n", ".code a\n.line two\n", ".line 1\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DataFile_Assemble(bad, 15, p, why));
    }
}
