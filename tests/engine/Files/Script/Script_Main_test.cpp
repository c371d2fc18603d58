/*
 * Checks the script registry from loading the SCPT chunk to running scripts. The fixture's tests
 * go through Script_Load, then where needed Script_Prepare, which binds scripts to their code and
 * runs the global code, and then Script_Perform. Two tests work without the fixture: one points
 * g_scriptArguments at its own values, the other takes a bytecode file through the whole loader.
 * Registry, loader state, argument binding and last error text are globals, so the tests clear or
 * restore what they touch.
 */
#include "Files/Script/Script_Main.h"

#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Record.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Class.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"
#include "harness/Harness_Call.h"

#include <gtest/gtest.h>

namespace {
// A file whose SCPT lists the given script lines, bound to the compiled test functions.
class ScriptRegistryTest : public ::testing::Test
{
protected:
    void Load(const std::string& lines)
    {
        CompiledCode_Link();
        m_file = std::make_unique<CLoadedFile>("gen8\n" + Test_FixtureCompiledLine() + lines);
        ASSERT_TRUE(Script_Load(m_file->Payload("SCPT"), m_file->Length("SCPT"), m_file->Image()));
    }
    void TearDown() override
    {
        // The registry goes before the file, because script names point into the file's image.
        Script_Free();
        m_file.reset();
    }
    std::unique_ptr<CLoadedFile> m_file;
};
}  // namespace

TEST_F(ScriptRegistryTest, IndicesNamesAndFind)
{
    // "-" makes an empty entry at index 1. The last line names its function separately, so entry 3
    // shares its name with entry 0 but has a code index of its own.
    Load("script fixture_sum\nscript -\nscript fixture_hello\nscript fixture_sum qbs_Script_fixture_outer\n");
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_FALSE(Script_Exists(1));  // an empty entry keeps its index
    EXPECT_STREQ(Script_Name(1), "<undefined>");
    EXPECT_STREQ(Script_Name(2), "fixture_hello");
    EXPECT_STREQ(Script_Name(4), "<undefined>");
    EXPECT_STREQ(Script_Name(-1), "<undefined>");
    EXPECT_EQ(Script_Data(4), nullptr);
    EXPECT_EQ(Script_Find("fixture_sum"), 3);  // the later script of a name wins
    EXPECT_EQ(Script_Find("fixture_hello"), 2);
    EXPECT_EQ(Script_Find("Fixture_Hello"), -1);
    EXPECT_EQ(Script_Data(3)->CodeIndex(), 1);
}

TEST_F(ScriptRegistryTest, DamagedListsFailWithTheirReason)
{
    Load("script fixture_sum\n");
    // The chunk starts with the entry count, followed by the file offsets of the records; a
    // record's first word is its name offset.
    const size_t chunk = m_file->ChunkAt("SCPT");
    const uint32_t record = m_file->Word(chunk + 4);
    const uint32_t past = uint32_t(m_file->Bytes().size());
    auto put = [&](size_t at, uint32_t v) { m_file->PutWord(at, v); };
    // 0x40000000 offsets of 4 bytes come to 0x100000000, which is 0 in 32 bits, so a size check
    // done in 32 bits would let this count through. "past" is the first offset outside the file,
    // while past - 4 lies inside it but leaves only half of the 8-byte record, hence the different
    // message.
    const std::vector<TChunkDamage> cases = {
        {"count too large", [&] { put(chunk, 0x40000000); }, "SCPT: the entry count runs past the chunk\n"},
        {"record past the end", [&] { put(chunk + 4, past); }, "SCPT: entry 0 lies outside the file\n"},
        {"record cut by the end", [&] { put(chunk + 4, past - 4); }, "SCPT: entry 0 could not be read\n"},
        {"name past the end", [&] { put(record, past + 8); }, "SCPT: entry 0 could not be read\n"},
    };
    // The last callback expects an empty registry, although the good list loaded above had one
    // entry.
    Test_EachDamage(
        *m_file, cases,
        [&] { return Script_Load(m_file->Payload("SCPT"), m_file->Length("SCPT"), m_file->Image()); },
        [] { EXPECT_EQ(Script_Count(), 0); });
}

TEST_F(ScriptRegistryTest, PrepareBindsScriptsAndRunsGlobalCodeWithTheGlobalObject)
{
    Load("script fixture_hello\nglob qbs_Script_fixture_hello,qbs_Script_fixture_hello\n");
    // Script 0 is listed twice and must run twice: repeats are not folded.
    const std::vector<uint32_t> list = {0, 0};
    g_loader.globalInitScripts = list;
    // Has to come before Script_Prepare, since that call already runs the global code.
    Loader_BindCompiledVariables();
    CConsoleCapture console;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_Data(0)->CompiledEntry(), &g_compiledFunctionTable[0]);
    EXPECT_EQ(console.Text(),
              "fixture_hello ran with the global object as self\n"
              "fixture_hello ran with the global object as self\n");
}

TEST_F(ScriptRegistryTest, ScriptWithoutCodeStopsThePreparation)
{
    // The code index 99999 passes Script_Load and is refused only when Script_Prepare looks for
    // the code.
    Load("script fixture_hello\nscript broken 99999\n");
    RefString::Release(g_errorLastText);
    g_errorLastText = nullptr;
    CErrorRecorder errors;
    EXPECT_FALSE(Script_Prepare());
    EXPECT_EQ(errors.Text(), "COMPILATION ERROR in Script: broken\n");
}

TEST_F(ScriptRegistryTest, PerformConsumesItsArguments)
{
    Load("script fixture_sum\nscript fixture_callstack\n");
    ASSERT_TRUE(Script_Prepare());
    RValue args[3];
    for (RValue& a : args) RValue_InitUnset(&a);
    RValue_SetReal(&args[0], 1.5);
    RValue_CreateString(&args[1], "ignored");
    RValue_SetReal(&args[2], 2);
    CValueHolder result;
    // 1.5 + 2 gives 3.50, with the string left out of the sum. Afterwards the three argument slots
    // are undefined, the string's too, so the caller has nothing left to free.
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 3, result.Get(), args));
    EXPECT_EQ(Test_Print(result.Get()), "3.50");
    for (const RValue& a : args) EXPECT_EQ(a.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(g_scriptArguments.m_values, nullptr);  // the binding is restored
    // With two scripts loaded, index 2 is the first one out of range.
    EXPECT_FALSE(Script_Perform(2, nullptr, nullptr, 0, result.Get(), nullptr));
    EXPECT_FALSE(Script_Perform(-1, nullptr, nullptr, 0, result.Get(), nullptr));
}

TEST_F(ScriptRegistryTest, CallStackFromAnEventThroughAScript)
{
    Load("script fixture_callstack\n");
    ASSERT_TRUE(Script_Prepare());
    CCode step(6, 0);
    CValueHolder stack;
    Code_Execute(&step, nullptr, nullptr, stack.Get(), 0);
    ASSERT_EQ(Array_Length(stack.Get()), 3);
    EXPECT_STREQ(RValue_GetStringPtr(Array_ElementPtr(stack.Get(), 0)), "qbs_Script_fixture_callstack:5");
    EXPECT_STREQ(RValue_GetStringPtr(Array_ElementPtr(stack.Get(), 1)), "qbs_Object_fixture_step_3_0:10");
    EXPECT_EQ(Test_Print(Array_ElementPtr(stack.Get(), 2)), "0");
    // An empty trace list shows that both frames were taken off again.
    EXPECT_EQ(g_stackTraceHead, nullptr);
}

TEST(ScriptArguments, AccessBeyondTheCountIsReportedAndChangesNothing)
{
    CValueHolder a = Test_Real(1), b = Test_Str("two");
    RValue values[2] = {*a.Get(), *b.Get()};
    const TScriptArguments saved = g_scriptArguments;
    // With a count of 2 only indices 0 and 1 are valid; the loop below tries the first index past
    // them, one far past them and a negative one.
    g_scriptArguments = {values, 2};
    CErrorRecorder errors;
    CValueHolder five = Test_Real(5);
    EXPECT_TRUE(Script_SetArgument(0, five.Get(), kArrayNoIndex));
    EXPECT_EQ(Test_Print(&values[0]), "5");
    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"at the count", 2}, Case{"beyond it", 15}, Case{"negative", -1}}) {
        SCOPED_TRACE(c.name);
        errors.Clear();
        EXPECT_FALSE(Script_SetArgument(c.index, five.Get(), kArrayNoIndex));
        EXPECT_EQ(errors.Text(), "illegal access of argument, argument is not provided to script");
        errors.Clear();
        CValueHolder out;
        EXPECT_FALSE(Script_GetArgument(c.index, out.Get()));
        EXPECT_EQ(errors.Text(), "illegal access of argument, argument is not provided to script");
        // A refused read leaves the output undefined.
        EXPECT_EQ(out.Get()->Kind(), VALUE_UNDEFINED);
    }
    CValueHolder out;
    EXPECT_TRUE(Script_GetArgument(1, out.Get()));
    EXPECT_EQ(Test_Print(out.Get()), "two");
    EXPECT_EQ(Test_Print(&values[1]), "two");
    // Slot 0 was replaced through Script_SetArgument and is freed by hand; slot 1 still holds the
    // value taken from b.
    RValue_Free(&values[0]);
    g_scriptArguments = saved;
}

TEST(ScriptPerformBytecode, AFailingScriptNamesItselfInTheErrorText)
{
    Harness_Start();
    const std::string dir = Test_TempDir("script_perform_bytecode");
    // "inner" fails because it reads a variable that was never set; "fine" returns its first
    // argument.
    ASSERT_TRUE(Test_WriteText(dir + "/s.asm",
                               ".code inner\n    push.v self.nosuch\n    popz.v\n"
                               ".code fine\n    push.v arg.#0\n    ret.v\n"));
    std::vector<uint8_t> bytes = Test_DataFile(
        "gen8 bv=15 major=1 name=T display=T width=64 height=64 flags=0 rooms=0\n"
        "bytecode " +
        dir + "/s.asm\nscript inner inner\nscript fine fine\n");
    std::string why;
    ASSERT_TRUE(Loader_PreScan(bytes.data(), bytes.size(), why)) << why;
    ASSERT_TRUE(Loader_ProcessChunks(bytes.data(), bytes.size()));
    ASSERT_TRUE(Script_Prepare());
    RValue result;
    RValue_InitUnset(&result);
    RValue args[1];
    RValue_CreateString(&args[0], "back");
    // A script that runs: its value comes back and its argument is consumed.
    EXPECT_TRUE(Script_Perform(Script_Find("fine"), nullptr, nullptr, 1, &result, args));
    EXPECT_STREQ(RValue_GetStringPtr(&result), "back");
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(Script_Perform(Script_Find("inner"), nullptr, nullptr, 0, &result, nullptr));
    ASSERT_NE(g_errorLastText, nullptr);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the script's name line.
    EXPECT_EQ(std::string(g_errorLastText->m_text).rfind("In script inner:\n", 0), 0u)
        << g_errorLastText->m_text;
    RValue_Free(&result);
    Script_Free();
    // Set back to true for the tests that run compiled functions.
    g_codeIsCompiled = true;
    Test_ResetLoader();
}
