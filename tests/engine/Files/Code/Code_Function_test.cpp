#include "Files/Code/Code_Function.h"

#include "Files/Code/Code_Value.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Support/Support_Compare.h"
#include "Main/Quillborn.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Each test gets an empty table of its own; the process-wide one is put back afterwards.
class FunctionTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_table = g_builtinTable;
        m_count = g_builtinCount;
        m_capacity = g_builtinCapacity;
        g_builtinTable = nullptr;
        g_builtinCount = g_builtinCapacity = 0;
    }
    void TearDown() override
    {
        Code_Function_Free();
        g_builtinTable = m_table;
        g_builtinCount = m_count;
        g_builtinCapacity = m_capacity;
    }
    BuiltinFunctionEntry* m_table = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

void FunctionTest_One(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 1);
}
void FunctionTest_Two(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 2);
}
void FunctionTest_Kind(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    // Reports the result's kind on entry and echoes the argument count.
    RValue_SetReal(&result, result.Kind() * 100 + argc);
}

// Records the count it was given and the kinds of its first four values.
int FunctionTest_seenCount = -1;
uint32_t FunctionTest_seenKinds[4] = {};
void FunctionTest_Probe(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    FunctionTest_seenCount = argc;
    for (int i = 0; i < 4; ++i) FunctionTest_seenKinds[i] = args[i].Kind();
}
}  // namespace

TEST_F(FunctionTableTest, GrowsBy500AndKeepsIndices)
{
    for (int i = 0; i < 501; ++i) {
        Code_Function_Register(("f" + std::to_string(i)).c_str(), FunctionTest_One, 0, 0);
        if (i == 0) EXPECT_EQ(g_builtinCapacity, 500);
    }
    EXPECT_EQ(g_builtinCapacity, 1000);
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("f0", &id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(Code_Function_Find("f500", &id));
    EXPECT_EQ(id, 500);
    EXPECT_EQ(g_builtinTable[500].m_id, -1);
}

TEST_F(FunctionTableTest, FirstOfTwoNamesWinsForFindAndReplace)
{
    Code_Function_Register("dup", FunctionTest_One, 1, 0);
    Code_Function_Register("dup", FunctionTest_One, 2, 1);
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("dup", &id));
    EXPECT_EQ(id, 0);
    Code_Function_Replace("dup", FunctionTest_Two);
    EXPECT_EQ(g_builtinTable[0].m_function, FunctionTest_Two);
    EXPECT_EQ(g_builtinTable[1].m_function, FunctionTest_One);
    Code_Function_Replace("nothing", FunctionTest_Two);  // no change, no message
    EXPECT_FALSE(Code_Function_Find("Dup", &id));        // names are case-sensitive
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Code_Function_Find("", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Code_Function_Find(nullptr, &id));
}

// Compiled calls keep what they found under a generation: a replaced function moves it, the
// function an entry already holds does not (so switching argument checks to what they are
// sends no call back to look its name up).
TEST_F(FunctionTableTest, ReplacingAFunctionMovesTheGenerationOnlyWhenItChanges)
{
    Code_Function_Register("swap", FunctionTest_One, 1, 0);
    const uint32_t before = g_builtinGeneration;
    Code_Function_Replace("swap", FunctionTest_One);
    EXPECT_EQ(g_builtinGeneration, before);
    Code_Function_Replace("swap", FunctionTest_Two);
    EXPECT_NE(g_builtinGeneration, before);
    EXPECT_NE(g_builtinGeneration, 0u);
}

TEST_F(FunctionTableTest, GetEntryWritesNothingOutOfRange)
{
    Code_Function_Register("only", FunctionTest_One, 3, 0);
    BuiltinFunctionEntry* entry = nullptr;
    TBuiltinFn fn = nullptr;
    int argc = 42;
    Code_Function_GetEntry(1, &entry, &fn, &argc);
    Code_Function_GetEntry(-1, &entry, &fn, &argc);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(argc, 42);
    Code_Function_GetEntry(0, &entry, &fn, &argc);
    EXPECT_STREQ(entry->m_name, "only");
    EXPECT_EQ(fn, FunctionTest_One);
    EXPECT_EQ(argc, 3);
}

TEST_F(FunctionTableTest, LongNamesAreCutAt63)
{
    const std::string name(80, 'n');
    Code_Function_Register(name.c_str(), FunctionTest_One, 0, 0);
    EXPECT_EQ(std::string(g_builtinTable[0].m_name), name.substr(0, 63));
}

TEST_F(FunctionTableTest, CallReleasesTheResultAndChecksTheId)
{
    Code_Function_Register("kind", FunctionTest_Kind, -1, 0);
    CValueHolder result = Test_Str("released before the call");
    CValueHolder a = Test_Real(7);
    RValue* args[] = {a.Get(), a.Get()};
    VM_CallBuiltin(nullptr, nullptr, result.Get(), 2, 0, args);
    EXPECT_EQ(result.Get()->m_real, VALUE_UNDEFINED * 100 + 2);
    EXPECT_EQ(g_currentBuiltin, nullptr);  // restored after the call

    CErrorRecorder errors;
    VM_CallBuiltin(nullptr, nullptr, result.Get(), 0, 1, nullptr);
    VM_CallBuiltin(nullptr, nullptr, result.Get(), 0, -1, nullptr);
    EXPECT_EQ(errors.Text(),
              "unable to call built-in function with id 1 | unable to call built-in function with id -1");
    EXPECT_EQ(result.Get()->Kind(), VALUE_UNDEFINED);
}

TEST_F(FunctionTableTest, MissingValuesArriveUndefinedWithTheCallersCount)
{
    Code_Function_Register("probe", FunctionTest_Probe, 4, 0);
    CValueHolder result;
    CValueHolder a = Test_Str("a");
    CValueHolder b = Test_Real(2);
    RValue given[] = {*a.Get(), *b.Get()};  // borrowed bitwise, as the interpreter passes them
    Code_Function_Call(nullptr, nullptr, result.Get(), 2, 0, given);
    EXPECT_EQ(FunctionTest_seenCount, 2);
    EXPECT_EQ(FunctionTest_seenKinds[0], VALUE_STRING);
    EXPECT_EQ(FunctionTest_seenKinds[1], VALUE_REAL);
    EXPECT_EQ(FunctionTest_seenKinds[2], VALUE_UNDEFINED);
    EXPECT_EQ(FunctionTest_seenKinds[3], VALUE_UNDEFINED);
    Code_Function_Call(nullptr, nullptr, result.Get(), 0, 0, nullptr);
    EXPECT_EQ(FunctionTest_seenCount, 0);
    EXPECT_EQ(FunctionTest_seenKinds[0], VALUE_UNDEFINED);
}

TEST_F(FunctionTableTest, ArgumentChecksRebindTheVariants)
{
    Code_Function_Register("ds_grid_get", FunctionTest_One, 3, 0);
    Code_Function_SetVariants("ds_grid_get", FunctionTest_One, FunctionTest_Two);
    Code_Function_SetArgumentChecks(false);
    EXPECT_FALSE(g_argumentChecks);
    EXPECT_EQ(g_builtinTable[0].m_function, FunctionTest_Two);
    Code_Function_SetArgumentChecks(true);
    EXPECT_EQ(g_builtinTable[0].m_function, FunctionTest_One);
    // The grid's own pair back: a test after this one switches the checks of the real table.
    DS_GridRegisterVariants();
}

TEST(CodeOperandSize, ByDataType)
{
    const int sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(Code_OperandSize(t | 0x50), sizes[t]) << t;
}

TEST(CodeLines, FindTheLastPairAtOrBeforeTheOffset)
{
    const TLineEntry pairs[] = {{0, 0}, {8, 5}, {20, 9}};
    const TLineTable table{static_cast<int32_t>(sizeof pairs), pairs};
    EXPECT_EQ(Code_Function_FindLineEntry(&table, 9), &pairs[1]);
    EXPECT_EQ(Code_Function_FindLineEntry(&table, 100), &pairs[2]);
    const TLineTable late{static_cast<int32_t>(sizeof pairs) - 8, pairs + 1};
    EXPECT_EQ(Code_Function_FindLineEntry(&late, 3), nullptr);
    EXPECT_EQ(Code_Function_FindLineEntry(nullptr, 3), nullptr);
}

TEST(CodeLines, MapLineAndLineText)
{
    const char* text = "a = 1;\nb = 2;\nc = \xC3\xA9;\n";
    const TLineEntry third{0, 16};  // inside the third line
    EXPECT_EQ(Code_Function_MapLine(&third, text, nullptr), 3);
    EXPECT_STREQ(Code_Function_SourceLineText(&third, text), "c = \xC3\xA9;");
    EXPECT_EQ(Code_Function_MapLine(nullptr, text, nullptr), -1);
    EXPECT_STREQ(Code_Function_SourceLineText(nullptr, text), "<unknown source line>");
    const TLineEntry past{0, 1000};  // limited to the last character, the third line's newline
    EXPECT_EQ(Code_Function_MapLine(&past, text, nullptr), 3);

    // A "#line" directive on a following line (after its first character) renumbers: the
    // newlines before it plus its number less one, wherever the position lies after it.
    const char* directed = "x\n #line qbs_Object_obj_ship_Step_0 40\ny\nz";
    const TLineEntry inZ{0, 42};
    char* name = nullptr;
    EXPECT_EQ(Code_Function_MapLine(&inZ, directed, &name), 39);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "qbs_Object_obj_ship_Step_0");
    VM_Free(name);
}

namespace {
// Every built-in of the families, called as the harness and the interpreter call them. Called
// with zeros, the setters change settings a later test starts from, the adders add resources
// and the asynchronous calls leave requests waiting: the tear-down puts all of that back.
class BuiltinArgumentCounts : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        m_epsilon = Math_GetEpsilon();
        m_precision = DS_GetPrecision();
        m_fontAntialias = Font_GetFileAntialias();
        m_pacing = g_framePacing;
        m_gui = Display_GUISettings();
        m_timer = g_FrameTimer;
    }
    void TearDown() override
    {
        Math_SetEpsilon(m_epsilon);
        DS_SetPrecision(m_precision);
        Font_SetFileAntialias(m_fontAntialias);
        g_framePacing = m_pacing;       // the timing method among them
        Display_GUISettings() = m_gui;  // the GUI layer's size and maximising
        g_FrameTimer = m_timer;         // game_set_speed's rate
        // game_change asked for another game file: a later test's game would stop after its
        // first frame to run it.
        g_nextGameRequest = TNextGameRequest();
        // The rooms, instances and objects the calls made go as a game's end takes them, and
        // the numbering starts again: a later test's first object is 0 and its first instance
        // 100001.
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        g_pendingRoomCode = kRoomNone;  // room_goto and its like asked for a change of room
        // The dialogs and transfers asked for: none may answer in a later test's frames.
        Async_FreeRequests();
        InputQuery_Reset();
        // The sounds, streams and sync groups made (each group's own thread with it), as an
        // audio test's end takes them.
        Audio_Shutdown();
        Audio_State() = TAudioState{};
    }
    CErrorRecorder m_errors;
    double m_epsilon = 0;
    double m_precision = 0;
    bool m_fontAntialias = true;
    TFramePacing m_pacing;
    TGUISettings m_gui;
    FrameTimer m_timer;
};

std::vector<CValueHolder> FunctionTest_Zeros(int count, bool undefined = false)
{
    std::vector<CValueHolder> values;
    for (int i = 0; i < count; ++i) values.push_back(undefined ? Test_Undef() : Test_Real(0));
    return values;
}

void FunctionTest_CallWith(int32_t id, std::vector<CValueHolder>& values)
{
    std::vector<RValue> given;
    for (CValueHolder& v : values) given.push_back(*v.Get());
    CValueHolder result;
    Code_Function_Call(nullptr, nullptr, result.Get(), static_cast<int>(given.size()), id,
                       given.empty() ? nullptr : given.data());
}
}  // namespace

TEST_F(BuiltinArgumentCounts, NoBuiltinReadsPastTheValuesItIsGiven)
{
    ASSERT_GT(g_builtinCount, 0);
    for (int32_t id = 0; id < g_builtinCount; ++id) {
        SCOPED_TRACE(g_builtinTable[id].m_name);
        const int count = g_builtinTable[id].m_argCount;
        // None, one too many, and for the variadic ones one and three values; each as zeros
        // and as undefined values.
        std::vector<int> counts = {0, count + 1};
        if (count < 0) counts = {0, 1, 3};
        for (int n : counts) {
            for (bool undefined : {false, true}) {
                std::vector<CValueHolder> values = FunctionTest_Zeros(n, undefined);
                FunctionTest_CallWith(id, values);
            }
        }
    }
}

TEST_F(BuiltinArgumentCounts, OwnCountChecksAndGetterReportsStay)
{
    struct TCase
    {
        const char* name;
        int values;
        const char* error;  // the first report of the call
    };
    const TCase cases[] = {
        {"camera_create", 1, "camera_create() - doesn't take any arguments"},
        {"vertex_format_begin", 1, "vertex_format_begin(): Illegal argument count"},
        {"string_length", 0, "string_length argument 1 incorrect type (undefined) expecting a String (ZVGS)"},
        {"real", 0, "REAL argument is undefined"},
        {"string_copy", 0, "string_copy argument 1 incorrect type (undefined) expecting a String (ZVGS)"},
        {"point_distance", 0,
         "point_distance argument 1 incorrect type (undefined) expecting a Number (ZVGF)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id));
        m_errors.Clear();
        std::vector<CValueHolder> values = FunctionTest_Zeros(c.values);
        FunctionTest_CallWith(id, values);
        bool found = false;
        for (const std::string& e : m_errors.Texts()) found = found || e == c.error;
        EXPECT_TRUE(found) << m_errors.Text();
    }
}
