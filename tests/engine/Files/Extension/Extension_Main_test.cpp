/*
 * Loads an extension chunk built from a text manifest and checks lookup by name, calls by id and
 * the single line each damaged record prints. Extension_Load reads the records and
 * Extension_Prepare makes their functions callable, so the order is load, prepare, call. Scripts
 * reach a function under its id plus kExtensionFunctionIdBase, while Extension_Call and
 * Extension_FindFunction use the bare id. Some tests overwrite words of the file image, which has
 * to happen before the load that should see them.
 */
#include "Files/Extension/Extension_Main.h"

#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_DLL.h"
#include "Main/Quillborn_Settings.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Three packages naming the test library: the engine maker's, whose function has the largest
// id, is dropped; the third declares a name the first declares too.
const char* const kExtensionMain_Manifest =
    "gen8 bv=17\n"
    "extension zvtest\n"
    "extfile zvext_test.dll init=zvt_init final=zvt_final\n"
    "extfunction zvt_rr id=3 args=2,2\n"
    "extfunction zvt_dup id=1\n"
    "extfunction zvt_big id=9 external=zvt_r0\n"
    "extension ZuvoGames\n"
    "extfile zvext_test.dll init=zvt_maker_init\n"
    "extfunction zvt_maker id=20 external=zvt_r0\n"
    "extension zvother\n"
    "extfile zvext_test.dll\n"
    "extfunction zvt_dup id=2 external=zvt_dup2\n";

class ExtensionPackages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedGame = g_runnerSettings.gameFileName;
        g_runnerSettings.gameFileName = Test_BinaryDir() + "/tests/extension/game.win";
    }
    void TearDown() override
    {
        // The packages go first, while the library their functions live in is still loaded.
        Extension_Free();
        DLL_Free("zvext_test.so");
        DLL_FreeTable();
        g_runnerSettings.gameFileName = m_savedGame;
    }
    // Asks m_file for the chunk at each call, so words changed beforehand are what gets read.
    bool Load() { return Extension_Load(m_file.Payload("EXTN"), m_file.Length("EXTN"), m_file.Image()); }
    static std::string CallById(int32_t id, std::vector<CValueHolder> args)
    {
        std::vector<RValue*> pointers;
        // The VM takes one pointer per argument, unlike the flat array of DLL_Call. They point
        // into args, which must not be resized before the call.
        for (CValueHolder& a : args) pointers.push_back(a.Get());
        CValueHolder result;
        // The id given here already includes kExtensionFunctionIdBase.
        VM_CallExtensionFunction(nullptr, nullptr, result.Get(), int(args.size()), id, pointers.data());
        return Test_Print(result.Get());
    }

    CLoadedFile m_file{kExtensionMain_Manifest};

private:
    std::string m_savedGame;
};
}  // namespace

// The kept ids are 1, 2, 3 and 9, so the tables run from 0 to 9 and the count is 10. Counting the
// dropped id 20 would make it 21.
TEST_F(ExtensionPackages, PreparedFunctionsAreFoundByNameAndCalledById)
{
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Extension_Prepare());
    // The engine maker's package is gone: its id no longer sizes the tables.
    EXPECT_EQ(Extension_FunctionCount(), 10);
    EXPECT_EQ(Extension_FindFunction("zvt_maker"), -1);
    EXPECT_EQ(Extension_FindFunction("zvt_dup"), 1);  // the earlier package's
    EXPECT_EQ(Extension_FindFunction("zvt_nothing"), -1);
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("zvt_rr", &id));
    EXPECT_EQ(id, kExtensionFunctionIdBase + 3);
    EXPECT_EQ(CallById(id, {Test_Real(4), Test_Real(5)}), "45");
    // The later package's zvt_dup loses the name but keeps its id, and still runs its own export,
    // zvt_dup2.
    EXPECT_EQ(CallById(kExtensionFunctionIdBase + 2, {}), "2");
    EXPECT_EQ(CallById(kExtensionFunctionIdBase + 9, {}), "42");
    // Ids between the used ones, and past the largest, call nothing.
    CValueHolder result;
    for (int unused : {0, 4, 8, 10, -1}) {
        SCOPED_TRACE(unused);
        EXPECT_FALSE(Extension_Call(unused, 0, nullptr, result.Get()));
    }
    // The return value tells whether there was a function to call; the function's answer is in
    // result.
    EXPECT_TRUE(Extension_Call(1, 0, nullptr, result.Get()));
    EXPECT_EQ(Test_Print(result.Get()), "1");
}

TEST_F(ExtensionPackages, NameLookupsBeforePreparationSkipTheEngineMaker)
{
    ASSERT_TRUE(Load());
    // The records are still loaded at this point, so the lookup itself has to pass over that
    // package.
    EXPECT_EQ(Extension_FindFunction("zvt_maker"), -1);
    EXPECT_EQ(Extension_FindFunction("zvt_rr"), 3);
}

TEST_F(ExtensionPackages, EmptySlotsAreSkipped)
{
    const size_t chunk = m_file.ChunkAt("EXTN");
    // The chunk holds the package count and then one file offset per package, so the first is at
    // +4 and the third at +12.
    const size_t first = m_file.Word(chunk + 4);
    // An offset of 0 marks an empty slot. The counts stay as they were, so the loader has to step
    // over it.
    m_file.PutWord(first + 16, 0);  // the first package's only file
    m_file.PutWord(chunk + 12, 0);  // the third package
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_FindFunction("zvt_rr"), -1);
    // Both declarations are gone: one with the first package's file, the other with the third
    // package.
    EXPECT_EQ(Extension_FindFunction("zvt_dup"), -1);
    EXPECT_EQ(Extension_FunctionCount(), 1);  // no function left: one entry, for id 0
}

TEST_F(ExtensionPackages, DamagedRecordsFailTheChunkWithOneLine)
{
    const size_t chunk = m_file.ChunkAt("EXTN");
    // Follows the offsets down to the first function: package, file, function. In each list the
    // count is the word just before the first offset, which is why the cases damage chunk, pkg +
    // 12 and file + 16.
    const size_t pkg = m_file.Word(chunk + 4);
    const size_t file = m_file.Word(pkg + 16);
    const size_t fn = m_file.Word(file + 20);
    const uint32_t size = uint32_t(m_file.Bytes().size());
    // Returns a closure instead of writing at once, so that the damage is done when its case runs.
    // The position and value are captured by copy because the parameters are gone by then.
    auto put = [&](size_t at, uint32_t v) { return [this, at, v] { m_file.PutWord(at, v); }; };
    const std::string where = "EXTN: package 0 file 0 function 0: ";
    const std::string argCount = where + "its count runs past the end of the file\n";
    const std::string badName = where + "a text does not end inside the file\n";
    // Ids are read as signed: 0x7fffffff is 2147483647, over the limit, and 0xffffffff is -1,
    // under it.
    const std::string bigId = where + "its id 2147483647 is outside 0 to 1048576\n";
    const std::string negativeId = where + "its id -1 is outside 0 to 1048576\n";
    // A record that starts inside the file is not enough: at size - 4 a single word is left, too
    // little for a package, so the check must cover the whole record.
    const std::vector<TChunkDamage> cases = {
        {"package count too large", put(chunk, 0x40000000),
         "EXTN: the package count runs past the end of the chunk\n"},
        {"package past the end", put(chunk + 4, size), "EXTN: package 0: the record lies outside the file\n"},
        {"package at the last word", put(chunk + 4, size - 4),
         "EXTN: package 0: the record lies outside the file\n"},
        {"file count too large", put(pkg + 12, 0x7fffffff),
         "EXTN: package 0: its count runs past the end of the file\n"},
        {"file past the end", put(pkg + 16, 0xfffffff0),
         "EXTN: package 0 file 0: the record lies outside the file\n"},
        {"function count too large", put(file + 16, 0x10000000),
         "EXTN: package 0 file 0: its count runs past the end of the file\n"},
        {"argument count too large", put(fn + 20, 0xffffffff), argCount.c_str()},
        {"name past the end", put(fn, size + 8), badName.c_str()},
        {"name without its end",
         [&] {
             m_file.Bytes().back() = 'A';  // the file's last text loses its end
             // This position is inside the file, so checking the start alone would accept it; the
             // search for the end must stop at the last byte.
             m_file.PutWord(fn, size - 1);
         },
         badName.c_str()},
        {"package text past the end", put(pkg + 8, size),
         "EXTN: package 0: a text does not end inside the file\n"},
        {"id too large", put(fn + 4, 0x7fffffff), bigId.c_str()},
        {"negative id", put(fn + 4, 0xffffffff), negativeId.c_str()},
    };
    Test_EachDamage(
        m_file, cases, [&] { return Load(); },
        [] {
            // A failed load keeps nothing, not even what was read before the damaged record.
            EXPECT_EQ(Extension_FindFunction("zvt_rr"), -1);
            EXPECT_EQ(Extension_FunctionCount(), 0);
        });
}
