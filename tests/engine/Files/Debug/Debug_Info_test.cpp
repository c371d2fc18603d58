/*
 * Builds a debug file from a tiny assembled program, loads it into the global loader and looks up
 * source lines, texts and instance names. One test reads the intact tables; the other overwrites
 * one 32-bit field per row and checks the printed line and whether entry 0 still has its line
 * table. Both call DebugInfo_Free before the file bytes go away.
 */
#include "Files/Debug/Debug_Info.h"

#include "Files/Code/Code_Function.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFile_DebugFile.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// The debug file of a two-entry program, as the data-file tool writes it.
std::vector<uint8_t> DebugInfoTest_File()
{
    TBytecodeProgram p;
    std::string why;
    EXPECT_TRUE(
        DataFile_Assemble(".code a\n.line 3 x = 1\n    push.i.e 1\n    popz.i\n.line 4 y = 2\n"
                          "    push.i.e 2\n    popz.i\n.code b\n.line 1 z\n    push.i.e 3\n    popz.i\n",
                          15, p, why))
        << why;
    std::vector<uint8_t> file;
    EXPECT_TRUE(DataFile_BuildDebugFile(p, {{100007, "inst_100007"}}, file));
    return file;
}

void DebugInfoTest_Load(std::vector<uint8_t>& file)
{
    // Cleared first so that a table this load leaves out cannot be answered from an earlier load.
    g_loader.debugInfo = g_loader.debugScripts = g_loader.debugInstances = nullptr;
    g_loader.debugInfoSize = g_loader.debugScriptsSize = g_loader.debugInstancesSize = 0;
    g_loader.debugInstanceCount = 0;
    DebugFile_Load(file.data(), file.size());
}

size_t DebugInfoTest_Find(const std::vector<uint8_t>& file, const char* tag)
{
    // The size is passed because the file holds zero bytes, at which a plain C string would end.
    const std::string text(reinterpret_cast<const char*>(file.data()), file.size());
    return text.find(tag);
}

void DebugInfoTest_Put(std::vector<uint8_t>& file, size_t at, uint32_t v)
{
    std::memcpy(file.data() + at, &v, 4);
}
}  // namespace

TEST(DebugInfo, TheToolsTablesGiveTheLinesOfCodePositions)
{
    std::vector<uint8_t> file = DebugInfoTest_File();
    DebugInfoTest_Load(file);
    const TLineTable* a = DebugInfo_LineTable(0);
    ASSERT_NE(a, nullptr);
    const char* text = DebugInfo_SourceText(0);
    ASSERT_NE(text, nullptr);
    struct TCase
    {
        int32_t pc;
        int line;
        // Positions 4 and 12 are not where a line starts; they belong to the last line entry
        // before them.
        const char* source;
    } cases[] = {{0, 3, "x = 1"}, {4, 3, "x = 1"}, {8, 4, "y = 2"}, {12, 4, "y = 2"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pc);
        const TLineEntry* pair = Code_Function_FindLineEntry(a, c.pc);
        EXPECT_EQ(Code_Function_MapLine(pair, text, nullptr), c.line);
        EXPECT_STREQ(Code_Function_SourceLineText(pair, text), c.source);
    }
    EXPECT_NE(DebugInfo_LineTable(1), nullptr);
    EXPECT_EQ(DebugInfo_LineTable(2), nullptr);
    EXPECT_STREQ(DebugInfo_InstanceName(100007), "inst_100007");
    EXPECT_EQ(DebugInfo_InstanceName(100008), nullptr);
    DebugInfo_Free();
}

// A damaged table is left out with its line; what lies before it still serves.
TEST(DebugInfo, DamagedTablesAreLeftOutWithALine)
{
    struct TCase
    {
        const char* name;
        const char* tag;
        int64_t field;  // bytes after the chunk's count (-4: the count)
        uint32_t value;
        const char* line;
        bool firstLines;
    };
    // A count of 3 sends the reader on to entry 2 in a chunk of two entries. A source length of 2
    // ends inside the text, where no terminator stands.
    const TCase cases[] = {
        {"pair count past the chunk", "DBGI", 4, 1000000, "DBGI: entry 0 runs past the end of the chunk",
         false},
        {"entry count past the chunk", "DBGI", -4, 3, "DBGI: entry 2 runs past the end of the chunk", true},
        {"source length past the chunk", "SCPT", 4, 1000000, "SCPT: source 0 runs past the end of the chunk",
         true},
        {"source without its end", "SCPT", 4, 2, "SCPT: source 0 runs past the end of the chunk", true},
        {"name length past the chunk", "INST", 4, 99999, "INST: name 0 runs past the end of the chunk", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = DebugInfoTest_File();
        const size_t chunk = DebugInfoTest_Find(file, c.tag);
        ASSERT_NE(chunk, std::string::npos);
        // The 12 bytes are the tag, one more word and the count. Field -4 therefore lands on the
        // count at chunk + 8, and field 4 on the second word after the count, at chunk + 16.
        DebugInfoTest_Put(file, size_t(int64_t(chunk) + 12 + c.field), c.value);
        CConsoleRecorder console;
        DebugInfoTest_Load(file);
        EXPECT_NE(console.Text().find(c.line), std::string::npos) << console.Text();
        EXPECT_EQ(DebugInfo_LineTable(0) != nullptr, c.firstLines);
        DebugInfo_Free();
    }
}
