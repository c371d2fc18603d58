/*
 * Checks how the code-related chunks of a data file are loaded: function references patched into
 * bytecode, old opcodes remapped, code entries matched with compiled functions, and variable ids
 * checked against their table. The patch tests build a small file in memory, load its script
 * names, run FUNC_Load and read the operands back from the same buffer. The loader state in
 * g_loader points into that buffer, so it has to be reset before the buffer goes away.
 */
#include "Files/Code/Code_Load.h"

#include "Files/Code/Code_Compiled.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Script/Script_Main.h"
#include "datafile/DataFile_Writer.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Assembles a little-endian word byte by byte, so neither the host's byte order nor the alignment
// of the address matters.
uint32_t LoadTest_U32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A file with one script "scr_a" (so the name resolves to id 100000), a FUNC chunk with one
// reference, and a CODE chunk holding two instructions whose operands chain 8 bytes apart.
struct LoadTest_Func
{
    const char* name = "scr_a";
    uint32_t count = 2;
    uint32_t first = 0;  // in the bytecode chunk
    bool firstPastEnd = false;
    bool intoNames = false;  // the first occurrence lies in the script chunk
    // Stored in the first operand as the way to the second occurrence: 4 bytes of instruction plus
    // 4 of operand make 8.
    uint32_t secondDistance = 8;
};

class FunctionPatchTest : public ::testing::Test
{
protected:
    // The order matters: payload offsets are read after the file is built, the loader is then
    // pointed at the bytes, and Script_Load comes last so that the name is known before Patch
    // looks it up.
    void Build(const LoadTest_Func& f)
    {
        CDataFileWriter w;
        CChunkWriter& scpt = w.Chunk(DataFile_Tag("SCPT"));
        scpt.U32(1);
        // The script entry begins right after the count and this offset, 4 bytes each, so at 8.
        scpt.LocalOffset(8);
        scpt.String("scr_a");
        scpt.U32(0);
        CChunkWriter& func = w.Chunk(DataFile_Tag("FUNC"));
        func.U32(1);
        func.String(f.name);
        func.U32(f.count);
        if (f.firstPastEnd)
            func.U32(0x7ffffff0);
        else if (f.intoNames)
            func.ChunkOffset(DataFile_Tag("SCPT"), 4);
        else
            func.ChunkOffset(DataFile_Tag("CODE"), f.first);
        func.U32(0);  // no code locals
        CChunkWriter& code = w.Chunk(DataFile_Tag("CODE"));
        code.U32(0x45000000);
        code.U32(f.secondDistance);
        code.U32(0x45000000);
        // The last operand of the chain leads nowhere; its odd value shows whether it was
        // overwritten.
        code.U32(0xdeadbeef);
        std::string why;
        ASSERT_TRUE(w.Build(m_bytes, why)) << why;
        m_func = w.PayloadOffset(DataFile_Tag("FUNC"));
        m_code = w.PayloadOffset(DataFile_Tag("CODE"));
        m_scpt = w.PayloadOffset(DataFile_Tag("SCPT"));
        g_loader.image = m_bytes.data();
        g_loader.size = m_bytes.size();
        g_loader.newFormats = true;
        ASSERT_TRUE(Script_Load(m_bytes.data() + m_scpt, 8, m_bytes.data()));
    }
    bool Patch()
    {
        // The 8 bytes taken off are the CODE chunk's header, which lies between the two payloads.
        const uint32_t length = uint32_t(m_code - m_func - 8);
        return FUNC_Load(m_bytes.data() + m_func, length, m_bytes.data());
    }
    // Occurrence i starts at 8 * i and its operand 4 bytes later, so operand 1 is at offset 12 of
    // the chunk.
    uint32_t Operand(int i) const { return LoadTest_U32(m_bytes.data() + m_code + 8 * i + 4); }
    void TearDown() override
    {
        Script_Free();
        Test_ResetLoader();
    }

    std::vector<uint8_t> m_bytes;
    uint32_t m_func = 0, m_code = 0, m_scpt = 0;
};
}  // namespace

// Each operand of the chain but the last holds the distance to the next, so it has to be read
// before the id replaces it.
TEST_F(FunctionPatchTest, EveryOccurrenceOfTheChainGetsTheId)
{
    Build({});
    CErrorRecorder errors;
    ASSERT_TRUE(Patch());
    EXPECT_EQ(Operand(0), 100000u);
    EXPECT_EQ(Operand(1), 100000u);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(FunctionPatchTest, NoOccurrencesPatchNothing)
{
    LoadTest_Func f;
    f.count = 0;
    Build(f);
    ASSERT_TRUE(Patch());
    EXPECT_EQ(Operand(0), 8u);
    EXPECT_EQ(Operand(1), 0xdeadbeefu);
}

// The load error is reported through the recorder while FUNC_Load still returns true, and the
// operand receives -1, which reads back as 0xffffffff.
TEST_F(FunctionPatchTest, UnknownNameIsAFatalLoadErrorAndPatchesMinusOne)
{
    LoadTest_Func f;
    f.name = "no_such_function";
    Build(f);
    CErrorRecorder errors;
    ASSERT_TRUE(Patch());
    EXPECT_EQ(errors.Text(), "Error on load\nUnable to find function no_such_function\n");
    EXPECT_EQ(Operand(0), 0xffffffffu);
}

// Each case breaks one rule of the chain: where it starts, how many links it claims, or how far a
// step goes. All of them must end in the same message and a false result.
TEST_F(FunctionPatchTest, BadChainsStopTheLoadWithoutWritingOutside)
{
    struct Case
    {
        const char* name;
        LoadTest_Func func;
    };
    LoadTest_Func pastEnd;
    pastEnd.firstPastEnd = true;
    LoadTest_Func tooMany;
    tooMany.count = 0xffffffffu;
    LoadTest_Func standsStill;
    standsStill.secondDistance = 0;
    standsStill.count = 3;
    LoadTest_Func leaves;
    leaves.secondDistance = 0x7fffff00;
    LoadTest_Func intoNames;
    intoNames.intoNames = true;
    intoNames.count = 1;
    const Case cases[] = {
        {"first occurrence past the end", pastEnd},        {"more occurrences than the file holds", tooMany},
        {"a step of 0 before the last", standsStill},      {"a step out of the file", leaves},
        {"an occurrence outside the bytecode", intoNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.func);
        const std::vector<uint8_t> before = m_bytes;
        CErrorRecorder errors;
        EXPECT_FALSE(Patch());
        EXPECT_EQ(errors.Text(), "Error on load\nBad reference chain for scr_a\n");
        EXPECT_EQ(m_bytes.size(), before.size());
        // TearDown runs once for the whole test, but Build loads the scripts again in every round,
        // so each round frees its own.
        Script_Free();
    }
}

TEST(OldOpcodes, RemapKeepsHighBitsAndStepsOverOperands)
{
    // The opcode sits in the top byte of each little-endian word, below its high bits: 0x41 is
    // 0x40 with opcode 1 and becomes 0x45, the same 0x40 with opcode 5. The second half of the
    // operand reads as 0x1f070605 and would look like an instruction if the walk did not step over
    // it.
    uint8_t code[] = {
        0x00, 0x00, 0x00, 0x13,  // compare opcode 19
        0x00, 0x00, 0x00, 0x41,  // opcode 1 with an 8-byte operand (type 0)
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
        0x07, 0x1f, 0x00, 0x00, 0x00, 0xbf,  // opcode 31 with the high bits 0xa0
    };
    Code_RemapOldOpcodes(code, sizeof code);
    EXPECT_EQ(LoadTest_U32(code), 0x15000300u);  // opcode 21, comparison kind 3
    EXPECT_EQ(LoadTest_U32(code + 4), 0x45000000u);
    EXPECT_EQ(LoadTest_U32(code + 12), 0x1f070605u);  // the operand is left alone
    EXPECT_EQ(LoadTest_U32(code + 16), 0xbf000000u);

    // A debugger string (type 7) carries a 4-byte operand, as the interpreter steps it.
    uint8_t debugString[] = {0x00, 0x00, 0x07, 0x40, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13};
    Code_RemapOldOpcodes(debugString, sizeof debugString);
    EXPECT_EQ(LoadTest_U32(debugString + 4), 0x00000013u);
    // Reached only if the walk skips exactly one operand word; a step of 8 bytes would pass this
    // compare and leave it as 0x13000000.
    EXPECT_EQ(LoadTest_U32(debugString + 8), 0x15000300u);
}

TEST(CompiledCodeNames, CodeEntriesMustBeTheCompiledFunctionsOfTheirIndex)
{
    CompiledCode_Link();
    {
        CLoadedFile file("gen8\n" + Test_FixtureCompiledLine());
        CErrorRecorder errors;
        EXPECT_TRUE(Code_Load(file.Payload("CODE"), file.Length("CODE"), file.Image()));
        EXPECT_EQ(errors.Text(), "");
    }
    const std::string dir = Test_TempDir("code");
    ASSERT_TRUE(Test_WriteText(dir + "/other.compiled",
                               "function qbs_Script_fixture_hello A\nfunction qbs_Script_renamed B\n"));
    CLoadedFile file("gen8\ncompiled " + dir + "/other.compiled\n");
    CErrorRecorder errors;
    // The first name matches and the second does not, so agreement at index 0 is not enough; the
    // error gives the name that the file asks for.
    EXPECT_FALSE(Code_Load(file.Payload("CODE"), file.Length("CODE"), file.Image()));
    EXPECT_EQ(errors.Text(), "Error on load\nUnable to find function qbs_Script_renamed\n");
}

TEST(VariableChunk, ShortChunksAreSkippedAndIdsStayInsideTheirTable)
{
    {
        // The payload has 8 bytes, less than the three counts of 12 bytes, and is skipped with
        // success.
        CLoadedFile file("gen8\nraw VARI 0100000002000000\n");
        EXPECT_TRUE(VARI_Load(file.Payload("VARI"), file.Length("VARI"), file.Image()));
    }
    // The header announces one instance variable, so 0 is the sole valid id; 1 equals the count
    // and -2 is negative.
    for (int32_t id : {0, 1, -2}) {
        SCOPED_TRACE(id);
        CDataFileWriter w;
        CChunkWriter& vari = w.Chunk(DataFile_Tag("VARI"));
        for (uint32_t count : {0u, 1u, 0u}) vari.U32(count);  // globals, instances, locals
        vari.String("speed");
        vari.I32(-1);
        vari.I32(id);
        vari.U32(0);
        vari.U32(0);
        std::vector<uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(w.Build(bytes, why)) << why;
        g_loader.image = bytes.data();
        g_loader.size = bytes.size();
        g_loader.newFormats = true;
        const uint32_t at = w.PayloadOffset(DataFile_Tag("VARI"));
        CConsoleCapture console;
        // The length of 32 is three counts plus one entry of five words: 12 + 20.
        EXPECT_EQ(VARI_Load(bytes.data() + at, 32, bytes.data()), id == 0);
        // The byte vector ends with this round, and the loader must not keep pointing into it.
        Test_ResetLoader();
    }
}
