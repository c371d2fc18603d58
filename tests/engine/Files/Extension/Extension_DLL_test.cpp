/*
 * Defines functions of a small test library, calls them through the engine and checks what crosses
 * the boundary: argument order, mismatched kinds, text results, freed libraries and refused names.
 * Tests get an id from Define, run it with Call and compare the string Shown makes of the result.
 * Names resolve against the folder of gameFileName, so SetUp must point that at the library before
 * the first Define. The definition table, the loaded library and the runner settings outlive a
 * test, so TearDown clears or restores them.
 */
#include "Files/Extension/Extension_DLL.h"

#include "Files/Code/Code_Value.h"
#include "Main/Quillborn_Settings.h"
#include "support/Support_Runner.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The test library's folder is the program folder for these tests.
class ExternalCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedGame = g_runnerSettings.gameFileName;
        // Only the folder part matters for finding the library: x.dll resolves to this folder plus
        // x.so.
        g_runnerSettings.gameFileName = Test_BinaryDir() + "/tests/extension/game.win";
    }
    void TearDown() override
    {
        // The tests mostly define the library as zvext_test.dll; both names resolve to the same
        // shared object, so this one frees it too.
        DLL_Free("zvext_test.so");
        DLL_FreeTable();
        g_runnerSettings.gameFileName = m_savedGame;
        // Cleared here as well, so a test that leaves with the flag set cannot silence the calls
        // of the next one.
        g_runnerSettings.extSkip = false;
    }

    // kinds: one letter an argument, 'r' real or 's' text; the result likewise.
    static int32_t Define(const char* proc, const std::string& kinds, char result,
                          const char* library = "zvext_test.dll")
    {
        // One slot beyond the limit of 16, so 17 letters can be handed over to reach DLL_Define's
        // own count check. The loop stops at the end of the array, while the full length still
        // goes in as the count.
        bool text[kDLLMaxArguments + 1] = {};
        for (size_t i = 0; i < kinds.size() && i <= kDLLMaxArguments; ++i) text[i] = kinds[i] == 's';
        return DLL_Define(library, proc, false, int32_t(kinds.size()), text, result == 's');
    }
    static CValueHolder Call(int32_t id, const std::vector<CValueHolder>& args)
    {
        std::vector<RValue> raw;
        // DLL_Call wants the values side by side in one array, not a list of pointers. The holders
        // in args stay alive until the call is over.
        for (const CValueHolder& a : args) raw.push_back(*a.Get());
        CValueHolder result;
        DLL_Call(id, int32_t(raw.size()), raw.data(), result.Get());
        return result;
    }
    static std::string Shown(const CValueHolder& v)
    {
        // The kind goes in front so that a text which prints like a number cannot pass for a real.
        // Whatever is not a string gets "r:".
        return std::string(v.Get()->Kind() == VALUE_STRING ? "s:" : "r:") + Test_Print(v.Get());
    }

private:
    std::string m_savedGame;
};

std::vector<CValueHolder> ExternalCall_Reals(int n)
{
    // Each value equals its position counted from 1, so a swapped or lost argument shows in the
    // result.
    std::vector<CValueHolder> v;
    for (int i = 1; i <= n; ++i) v.push_back(Test_Real(i));
    return v;
}
}  // namespace

// The results give the order away: zvt_rr of 1 and 2 must be 12, not 21, and the four numeric
// kinds 1, 2, 3 and true must give 1231. Where texts go to a real result their lengths count: 10 +
// 2 + 20 + 3 is 35 for "ab" and "cde".
TEST_F(ExternalCall, EachSignatureFamilyPassesItsArgumentsInOrder)
{
    struct Case
    {
        const char* proc;
        const char* kinds;
        char result;
        std::vector<CValueHolder> args;
        const char* want;
    };
    const Case cases[] = {
        {"zvt_r0", "", 'r', {}, "r:42"},
        {"zvt_s0", "", 's', {}, "s:text from the library"},
        {"zvt_null_text", "", 's', {}, "s:"},
        {"zvt_rr", "rr", 'r', {Test_Real(1), Test_Real(2)}, "r:12"},
        {"zvt_rs", "rs", 'r', {Test_Real(3), Test_Str("four")}, "r:7"},
        {"zvt_sr", "sr", 's', {Test_Str("a"), Test_Real(2.5)}, "s:a:2.5"},
        {"zvt_ss", "ss", 's', {Test_Str("x"), Test_Str("y")}, "s:x+y"},
        {"zvt_rrrr", "rrrr", 'r', {Test_Real(1), Test_I32(2), Test_I64(3), Test_Bool(1)}, "r:1231"},
        {"zvt_srsr", "srsr", 's', {Test_Str("p"), Test_Real(1), Test_Str("q"), Test_Real(2)}, "s:p1q2"},
        {"zvt_rsrs", "rsrs", 'r', {Test_Real(10), Test_Str("ab"), Test_Real(20), Test_Str("cde")}, "r:35"},
        {"zvt_r5s", "rrrrr", 's', ExternalCall_Reals(5), "s:1,2,3,4,5"},
        // Sum of i * i for 1..16.
        {"zvt_r16", "rrrrrrrrrrrrrrrr", 'r', ExternalCall_Reals(16), "r:1496"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proc);
        const int32_t id = Define(c.proc, c.kinds, c.result);
        // Stops at a failed definition, because calling a negative id would merely answer 0 and
        // hide the cause.
        ASSERT_GE(id, 0);
        EXPECT_EQ(Shown(Call(id, c.args)), c.want);
    }
}

TEST_F(ExternalCall, ValuesOfTheOtherKindArriveAsNullAndZero)
{
    const int32_t isNull = Define("zvt_is_null", "s", 'r');
    const int32_t seen = Define("zvt_real_seen", "r", 'r');
    EXPECT_EQ(Shown(Call(isNull, {Test_Real(5)})), "r:1");  // a number for a text
    EXPECT_EQ(Shown(Call(isNull, {Test_Undef()})), "r:1");
    // An empty text still arrives as a pointer, so the library can tell it from a value that was
    // no text at all.
    EXPECT_EQ(Shown(Call(isNull, {Test_Str("")})), "r:0");
    // The text is not parsed: a result of 12 here would mean a conversion had crept in.
    EXPECT_EQ(Shown(Call(seen, {Test_Str("12")})), "r:0");  // a text for a real
    EXPECT_EQ(Shown(Call(seen, {Test_Undef()})), "r:0");
    // Other numeric kinds do count as reals, and the sign survives the conversion.
    EXPECT_EQ(Shown(Call(seen, {Test_I64(-7)})), "r:-7");
}

TEST_F(ExternalCall, TextResultsAreCopiedBeforeTheCallReturns)
{
    const int32_t id = Define("zvt_sr", "sr", 's');
    const CValueHolder first = Call(id, {Test_Str("first"), Test_Real(1)});
    const CValueHolder second = Call(id, {Test_Str("second"), Test_Real(2)});
    // Read only after the second call has run: a result still pointing at the library's text would
    // show "s:second:2" here.
    EXPECT_EQ(Shown(first), "s:first:1");  // the library's own text now holds the second
    EXPECT_EQ(Shown(second), "s:second:2");
}

TEST_F(ExternalCall, CallsThatMatchNoDefinitionGiveZero)
{
    const int32_t id = Define("zvt_rr", "rr", 'r');
    const int32_t text = Define("zvt_s0", "", 's');
    // A wrong argument count, one short or one over, is answered with 0 instead of being passed on
    // to a function that expects two.
    EXPECT_EQ(Shown(Call(id, {Test_Real(1)})), "r:0");
    EXPECT_EQ(Shown(Call(id, {Test_Real(1), Test_Real(2), Test_Real(3)})), "r:0");
    // Ids above and below the table are answered the same way as a count that does not fit.
    EXPECT_EQ(Shown(Call(id + 100, {})), "r:0");
    EXPECT_EQ(Shown(Call(-1, {})), "r:0");
    g_runnerSettings.extSkip = true;  // "-ext": nothing is called, texts included
    EXPECT_EQ(Shown(Call(id, {Test_Real(1), Test_Real(2)})), "r:0");
    EXPECT_EQ(Shown(Call(text, {})), "r:0");
    g_runnerSettings.extSkip = false;
    // Skipping leaves the definitions in place, so the same id works again once the flag is down.
    EXPECT_EQ(Shown(Call(id, {Test_Real(1), Test_Real(2)})), "r:12");
}

TEST_F(ExternalCall, AFreedLibraryAnswersZeroUntilDefinedAgain)
{
    const int32_t a = Define("zvt_rr", "rr", 'r');
    const int32_t b = Define("zvt_r0", "", 'r');
    // Both definitions share this library, so one free silences both ids.
    DLL_Free("zvext_test.dll");  // the name the definitions used
    EXPECT_EQ(Shown(Call(a, {Test_Real(1), Test_Real(2)})), "r:0");
    EXPECT_EQ(Shown(Call(b, {})), "r:0");
    const int32_t again = Define("zvt_r0", "", 'r');
    EXPECT_EQ(Shown(Call(again, {})), "r:42");
    // The new definition must have an id of its own: it answers 42 while the old id for the same
    // function stays at 0.
    EXPECT_EQ(Shown(Call(b, {})), "r:0");
    DLL_Free((Test_BinaryDir() + "/tests/extension/zvext_test.so").c_str());  // the stored path
    EXPECT_EQ(Shown(Call(again, {})), "r:0");
}

TEST_F(ExternalCall, DefinitionFailuresPrintTheirLine)
{
    struct Case
    {
        const char* name;
        const char* library;
        const char* proc;
        // A std::string, since one case builds its 17 letters at run time.
        std::string kinds;
        const char* line;
    };
    const std::string missingPath = Test_BinaryDir() + "/tests/extension/zv_missing.so";
    // The message names the resolved .so path, not the .dll name that was asked for. Both strings
    // are kept in variables because the case holds just a pointer to the text.
    const std::string missing = "LoadLibraryA failed with error code 2\n" + missingPath +
                                ": cannot open shared object file: No such file or directory\n";
    // Up to four arguments may mix reals and texts; from five on they must all be reals, so
    // "rrrrs" is refused while the first test passes "rrrrr". A missing export gives -1 without
    // printing a line.
    const Case cases[] = {
        {"17 arguments", "zvext_test.dll", "zvt_r16", std::string(17, 'r'),
         "ERROR :: DLL_Define :: function zvt_r16 has too many parameters (limit 16) - has 17\n"},
        {"5 with a text", "zvext_test.dll", "zvt_r5s", "rrrrs",
         "ERROR :: DLL_Define :: function zvt_r5s has more than 4 parameters and they are not all numbers\n"},
        {"missing library", "zv_missing.dll", "zvt_r0", "", missing.c_str()},
        {"missing export", "zvext_test.dll", "zvt_no_such_export", "", ""},
        // Only files of the program folder load: never by a path, never from another folder.
        {"parent folder", "../zvext_test.so", "zvt_r0", "",
         "ERROR :: DLL_Define :: refusing library '../zvext_test.so': only files of the program folder "
         "load\n"},
        {"absolute path", "/tmp/x.so", "zvt_r0", "",
         "ERROR :: DLL_Define :: refusing library '/tmp/x.so': only files of the program folder load\n"},
        {"sub-folder", "sub/x.so", "zvt_r0", "",
         "ERROR :: DLL_Define :: refusing library 'sub/x.so': only files of the program folder load\n"},
        {"backslash", "sub\\x.dll", "zvt_r0", "",
         "ERROR :: DLL_Define :: refusing library 'sub\\x.dll': only files of the program folder load\n"},
        {"dots", "..", "zvt_r0", "",
         "ERROR :: DLL_Define :: refusing library '..': only files of the program folder load\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so that the lines of one are not compared with the next.
        CConsoleRecorder log;
        EXPECT_EQ(Define(c.proc, c.kinds, 'r', c.library), -1);
        EXPECT_EQ(log.Text(), c.line);
    }
}

TEST_F(ExternalCall, NamesResolveToSharedObjectsOfTheProgramFolder)
{
    const std::string folder = Test_BinaryDir() + "/tests/extension/";
    struct Case
    {
        const char* name;
        const char* want;  // below the program folder; null when refused
    };
    // The suffix is matched in either case and only at the very end: X.DLL becomes X.so with its
    // stem unchanged, while x.dll.txt stays as it is. Two dots refuse a name even without a
    // separator.
    const Case cases[] = {
        {"x.dll", "x.so"},          {"X.DLL", "X.so"},    {"x.so", "x.so"},     {"x", "x"},
        {"x.dll.txt", "x.dll.txt"}, {"a/x.dll", nullptr}, {"..x.dll", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        EXPECT_EQ(DLL_ResolvePath(c.name, path), c.want != nullptr);
        if (c.want) EXPECT_EQ(path, folder + c.want);
    }
}

TEST_F(ExternalCall, RegisterCallbacksLetsTheLibraryPostAnEventFromItsThread)
{
    // The catcher has to exist before the event is posted.
    CAsyncEventCatcher catcher({70});
    // Must come before the post, so that the library has its callbacks by then. The test needs no
    // id from it.
    ASSERT_GE(Define("RegisterCallbacks", "", 'r'), 0);
    const int32_t post = Define("zvt_post_event", "rs", 'r');
    const CValueHolder map = Call(post, {Test_Real(3.5), Test_Str("from the thread")});
    // The kind is checked first, because m_real has a meaning only for a real.
    ASSERT_EQ(map.Get()->Kind(), VALUE_REAL);
    EXPECT_GE(map.Get()->m_real, 0);
    // The event comes from another thread, so the test waits for one to arrive; without the
    // assertion, events[0] could index an empty list.
    ASSERT_TRUE(catcher.PumpResults(70, 1));
    const auto events = catcher.Results(70);
    const auto& event = events[0];
    // Numbers reach the event as text with two decimals: 3.5 becomes "3.50".
    EXPECT_EQ(event.Get("value"), "3.50");
    EXPECT_EQ(event.Get("text"), "from the thread");
    EXPECT_EQ(event.Get("extra"), "7");
    EXPECT_EQ(event.Get("note"), "added");
}
