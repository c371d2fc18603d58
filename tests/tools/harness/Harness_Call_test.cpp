/*
 * Runs a small echo function through Harness_Call and checks the text line, error list and flags
 * that come back. As the function returns its first argument, the line shows how a word such as
 * r:2.5 became a value and was printed. The tests share one registration of it.
 */
#include "harness/Harness_Call.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#include <gtest/gtest.h>

namespace {
// Echoes its only argument back, and reads it as a real when asked by a second one.
void HarnessTest_Echo(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The number is dropped: the read is made for the type error it can raise, and the echo still
    // follows, so a result and an error can come back together.
    if (argc > 1) Arg_GetReal(args, 1);
    if (argc > 0) RValue::Assign(&result, &args[0]);
}

class HarnessCall : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The lookup keeps the name from being registered twice when the suite is set up again in
        // one process.
        int32_t id = -1;
        if (!Code_Function_Find("harness_test_echo", &id))
            Code_Function_Register("harness_test_echo", HarnessTest_Echo, -1, 0);
    }
    void TearDown() override { Error_SetTrap(nullptr); }
};
}  // namespace

TEST_F(HarnessCall, ArgumentWordsAndResultLines)
{
    struct Case
    {
        const char* word;
        const char* want;
    };
    // A line is the type name, a space and the value's text, so an empty string ends in the space
    // and u gives the word twice.
    const Case cases[] = {
        {"r:2.5", "number 2.50"},
        {"r:-0", "number 0"},
        {"i:-7", "int32 -7"},
        {"l:1099511627776", "int64 1099511627776"},
        {"b:1", "bool 1"},
        {"b:0", "bool 0"},
        {"s:h\xC3\xA9llo", "string h\xC3\xA9llo"},
        {"s:", "string "},
        {"u", "undefined undefined"},
        {"n", "null "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const THarnessResult r = Harness_Call({"harness_test_echo", c.word});
        EXPECT_EQ(r.line, c.want);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_FALSE(r.fatal);
    }
}

TEST_F(HarnessCall, RuntimeErrorsAreCollectedAndFatal)
{
    const THarnessResult r = Harness_Call({"harness_test_echo", "s:x", "s:abc"});
    EXPECT_EQ(r.line, "string x");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "harness_test_echo argument 2 incorrect type (string) expecting a Number (ZVGR)");
    EXPECT_TRUE(r.fatal);
    // The next call starts clean.
    EXPECT_TRUE(Harness_Call({"harness_test_echo", "r:1"}).errors.empty());
}

TEST_F(HarnessCall, BadWordsAndUnknownNames)
{
    THarnessResult r = Harness_Call({"harness_test_echo", "q:1"});
    EXPECT_EQ(r.line, "unknown");
    EXPECT_TRUE(r.fatal);
    r = Harness_Call({"not_registered_anywhere"});
    EXPECT_TRUE(r.unknown);
    EXPECT_EQ(Harness_SplitLine("  a\tb  c \r"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HarnessCall, ArrayWordsBuildRowsOfArgumentWords)
{
    // A bar parts rows and a comma parts cells, so the first word makes a row of two and a row of
    // one. A bare a: has no rows, but a leading bar makes an empty first one.
    EXPECT_EQ(Harness_Call({"harness_test_echo", "a:r:1,s:x|i:2"}).line, "array { { 1,x }, { 2 },  }");
    EXPECT_EQ(Harness_Call({"harness_test_echo", "a:"}).line, "array {  }");
    EXPECT_EQ(Harness_Call({"harness_test_echo", "a:|r:1"}).line, "array { {  }, { 1 },  }");
    const THarnessResult bad = Harness_Call({"harness_test_echo", "a:r:1,q:2"});
    EXPECT_EQ(bad.line, "unknown");
    EXPECT_TRUE(bad.fatal);
}
