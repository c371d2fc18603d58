/*
 * Checks the debug built-ins, the global variable built-ins and the layout of the game and
 * miscellaneous tables. For the debug output a recording console takes the place of the global one
 * while it lives, and the tests compare the pieces it collected. Other tests drive built-ins that
 * change process-wide flags, so they save the flags they need and restore them at the end. The
 * table tests look up names and compare positions and argument counts.
 */
#include "Files/Function/Function_Misc.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Function/Function_Game.h"
#include "Files/Runner/Runner_ErrorDialog.h"
#include "Main/Quillborn_Settings.h"
#include "harness/Harness_Call.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
// Keeps each Output of the debug console as one piece while it lives.
class CPieceConsole : public tagIConsole
{
public:
    // The old console is saved in the initialiser, before the body replaces the global pointer.
    // The destructor puts it back, so nested consoles must end in reverse order of their creation.
    CPieceConsole() : m_previous(g_debugConsole) { g_debugConsole = this; }
    ~CPieceConsole() override { g_debugConsole = m_previous; }
    // A copy would restore the old console when destroyed, while the original was still recording.
    CPieceConsole(const CPieceConsole&) = delete;
    CPieceConsole& operator=(const CPieceConsole&) = delete;
    // The attribute counts the implicit this as argument 1, so the format is argument 2 and its
    // values start at 3.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        // vsnprintf cuts anything longer than 8191 characters. The longest piece expected in these
        // tests has 1025.
        char text[8192];
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        pieces.emplace_back(text);
    }
    std::vector<std::string> pieces;

private:
    tagIConsole* m_previous;
};

// The first and last built-in of each topic table, with the table's length, in the order the
// families register them.
struct TFamilyTable
{
    const char* first;
    const char* last;
    int length;
};

// Checks each table by its two ends: the distance between them must match the length, and it must
// start after the end of the table before. Gaps between tables are allowed. previous restarts at
// -1 on each call, so the order between two calls isn't compared. A failed ASSERT leaves this
// helper but not the test that called it.
void FunctionMiscTest_ExpectTables(const std::vector<TFamilyTable>& tables)
{
    int32_t previous = -1;
    for (const TFamilyTable& t : tables) {
        SCOPED_TRACE(t.first);
        int32_t first = -1, last = -1;
        ASSERT_TRUE(Code_Function_Find(t.first, &first));
        ASSERT_TRUE(Code_Function_Find(t.last, &last));
        EXPECT_EQ(last - first + 1, t.length);
        EXPECT_GT(first, previous);
        previous = last;
    }
}
}  // namespace

// Mended: a global object made without slots (a data file that declares no globals) keeps what
// variable_global_set writes in its map; the getter and the existence test read it there.
TEST(VariableGlobal, ReadsWhatWasSetWhenTheGlobalObjectHasNoSlots)
{
    Harness_Start();
    CObjectWorld world(false, 0, 0);
    // Makes sure the precondition holds; with slots present the calls below wouldn't exercise the
    // map.
    ASSERT_EQ(world.Globals()->m_slotCount, 0);
    Test_CallBuiltin("variable_global_set", {Test_Str("vg_score"), Test_Real(12)});
    EXPECT_EQ(Test_Print(Test_CallBuiltin("variable_global_get", {Test_Str("vg_score")}).Get()), "12");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("variable_global_exists", {Test_Str("vg_score")}).Get()), "1");
    EXPECT_EQ(Test_CallBuiltin("variable_global_get", {Test_Str("vg_never_set")}).Get()->Kind(),
              VALUE_UNDEFINED);
    EXPECT_EQ(Test_Print(Test_CallBuiltin("variable_global_exists", {Test_Str("vg_never_set")}).Get()), "0");
}

TEST(ShowDebugMessage, LongTextsGoOutInPiecesOf1023Bytes)
{
    Harness_Start();
    struct TCase
    {
        size_t length;
        std::vector<size_t> pieces;  // the length of each Output, its line end included
    };
    // Up to 1024 bytes go out whole with the line end, hence 1025 for 1024. Longer texts are cut
    // every 1023 bytes: 1025 leaves 2 bytes plus the line end, 3 in all. 2047 leaves 1 after two
    // full pieces, so the last is 2, while 2046 divides evenly and its second piece is 1023 + 1.
    const TCase cases[] = {
        {0, {1}}, {1024, {1025}}, {1025, {1023, 3}}, {2047, {1023, 1023, 2}}, {2046, {1023, 1024}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A repeating alphabet makes a lost, doubled or swapped byte at a cut visible. 1023 % 26
        // is 9, so the second piece starts with 'j' and not with 'a'.
        for (size_t i = 0; i < c.length; ++i) text[i] = char('a' + i % 26);
        // A new console for each case, so that the pieces of the case before aren't counted.
        CPieceConsole console;
        Test_CallBuiltin("show_debug_message", {Test_Str(text.c_str())});
        std::vector<size_t> lengths;
        std::string joined;
        for (const std::string& p : console.pieces) {
            lengths.push_back(p.size());
            joined += p;
        }
        EXPECT_EQ(lengths, c.pieces);
        EXPECT_EQ(joined, text + "\n");
    }
}

TEST(ShowDebugMessage, PrintsOtherValuesAsTheValuePrinterDoes)
{
    Harness_Start();
    CPieceConsole console;
    Test_CallBuiltin("show_debug_message", {Test_Real(2.5)});
    Test_CallBuiltin("show_debug_message", {Test_Undef()});
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(console.pieces, (std::vector<std::string>{"2.50\n", "undefined\n"}));
}

TEST(DebugEvent, MatchesEachCommandByItsLeadingCharacters)
{
    Harness_Start();
    // These flags belong to the whole process, so their values are kept and put back at the end of
    // the test.
    const bool trace = g_runnerSettings.vmTrace, mirror = Console_OutputDebug(), breaks = g_breakOnError;
    {
        CPieceConsole console;
        Test_CallBuiltin("debug_event", {Test_Str("DumpMe")});
        Test_CallBuiltin("debug_event", {Test_Str("DumpMemoryNow")});
        // One character too short to match, so it prints nothing: only the two commands before it
        // leave a piece. Extra characters after the command, as in "DumpMemoryNow", do no harm.
        Test_CallBuiltin("debug_event", {Test_Str("DumpM")});
        ASSERT_EQ(console.pieces.size(), 2u);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(console.pieces[0].rfind("Total memory used = ", 0), 0u) << console.pieces[0];
    }
    // Starts from false so that the lower-case command, which must not match, would be noticed if
    // it switched tracing on.
    g_runnerSettings.vmTrace = false;
    Test_CallBuiltin("debug_event", {Test_Str("vmtraceon")});
    EXPECT_FALSE(g_runnerSettings.vmTrace);
    Test_CallBuiltin("debug_event", {Test_Str("VMTraceOn")});
    EXPECT_TRUE(g_runnerSettings.vmTrace);
    Test_CallBuiltin("debug_event", {Test_Str("VMTraceOff")});
    EXPECT_FALSE(g_runnerSettings.vmTrace);
    Test_CallBuiltin("debug_event", {Test_Str("VMBadRefsIgnore")});
    EXPECT_TRUE(Misc_IgnoreBadRefs());
    Test_CallBuiltin("debug_event", {Test_Str("VMBadRefsCrash")});
    EXPECT_FALSE(Misc_IgnoreBadRefs());
    Test_CallBuiltin("debug_event", {Test_Str("OutputDebugOn")});
    EXPECT_TRUE(Console_OutputDebug());
    Test_CallBuiltin("debug_event", {Test_Str("OutputDebugOff")});
    EXPECT_FALSE(Console_OutputDebug());
    g_breakOnError = false;
    Test_CallBuiltin("debug_event", {Test_Str("BreakOnError")});
    EXPECT_TRUE(g_breakOnError);
    g_runnerSettings.vmTrace = trace;
    Console_SetOutputDebug(mirror);
    g_breakOnError = breaks;
}

TEST(ShowDebugOverlay, SetsAndClearsTheOverlayBit)
{
    Harness_Start();
    // The word holds other display flags too, so the whole of it is saved, and the checks mask out
    // the overlay bit.
    const uint32_t saved = g_debugDisplayFlags;
    Test_CallBuiltin("show_debug_overlay", {Test_Bool(0)});
    EXPECT_EQ(g_debugDisplayFlags & kDebugDisplayOverlay, 0u);
    Test_CallBuiltin("show_debug_overlay", {Test_Bool(1)});
    EXPECT_EQ(g_debugDisplayFlags & kDebugDisplayOverlay, kDebugDisplayOverlay);
    g_debugDisplayFlags = saved;
}

TEST(BuiltinFamilies, GameAndMiscTablesRegisterInTheirOrder)
{
    Harness_Start();
    FunctionMiscTest_ExpectTables({
        {"instance_create", "instance_deactivate_region_special", 19},
        {"collision_point", "rectangle_in_triangle", 30},
        {"motion_add", "mp_grid_to_ds_grid", 37},
        {"room_goto", "transition_exists", 15},
    });
    // A separate call, so these tables are ordered among themselves. The 49 date entries, for
    // example, must run without a gap from the first name to the last.
    FunctionMiscTest_ExpectTables({
        {"show_debug_message", "extension_get_string", 12},
        {"event_inherited", "event_user", 4},
        {"date_create_datetime", "date_get_timezone", 49},
        {"alarm_get", "game_set_speed", 4},
        {"external_define", "external_free", 21},
        {"debug_get_callstack", "window_handle", 8},
    });
}

TEST(BuiltinFamilies, ArgumentCountsOfTheBuiltinsThatTakeAnyNumber)
{
    Harness_Start();
    // A count of -1 marks a built-in that takes any number of arguments. The three with fixed
    // counts show that the numbered variants don't share it.
    const std::pair<const char*, int> counts[] = {
        {"instance_destroy", -1}, {"place_empty", -1},   {"game_end", -1},        {"external_define", -1},
        {"external_call", -1},    {"external_call8", 9}, {"external_define4", 7}, {"external_define5", 3},
    };
    for (const auto& [name, count] : counts) {
        SCOPED_TRACE(name);
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(name, &id));
        EXPECT_EQ(g_builtinTable[id].m_argCount, count);
    }
}
