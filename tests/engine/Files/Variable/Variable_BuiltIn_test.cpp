/*
 * Checks the table of built-in variables: adding entries, finding them by name, reading and
 * writing through their callbacks, and its limit of 500. An entry's index is its id, given in the
 * order of adding, and a null setter makes the entry read-only. The table is global, so the
 * fixture empties it before each of its tests and puts the normal entries back afterwards.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Code/Code_Value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
double VariableTest_stored = 0;
// The index is added to the stored value, so a single number shows that both the getter and its
// index argument were reached.
bool VariableTest_Get(CInstance*, int32_t index, RValue* out)
{
    RValue_SetReal(out, VariableTest_stored + index);
    return true;
}
bool VariableTest_Set(CInstance*, int32_t, RValue* value)
{
    VariableTest_stored = value->m_real;
    return true;
}

// Each test starts from an empty table and leaves the start-up registrations behind.
class BuiltinVariables : public ::testing::Test
{
protected:
    void SetUp() override { Variable_BuiltIn_Free(); }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Init();
    }
};
}  // namespace

TEST_F(BuiltinVariables, FindByExactNameAndName)
{
    Variable_BuiltIn_Add("x", VariableTest_Get, VariableTest_Set);
    Variable_BuiltIn_Add("bbox_left", VariableTest_Get, nullptr);
    // Entries below this count belong to instances and those from it on are global, so the next
    // one added gets exactly this index.
    g_builtinInstanceVariableCount = g_builtinVariableCount;
    Variable_BuiltIn_Add("argument_relative", VariableTest_Get, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("X"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), g_builtinInstanceVariableCount);
    EXPECT_STREQ(Variable_BuiltIn_GetName(1), "bbox_left");
    // The count is one past the last entry, so it is already out of range.
    EXPECT_STREQ(Variable_BuiltIn_GetName(g_builtinVariableCount), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_GetName(-1), "<unknown built-in variable>");
}

TEST_F(BuiltinVariables, ReadOnlyVariablesRefuseWrites)
{
    Variable_BuiltIn_Add("x", VariableTest_Get, VariableTest_Set);
    Variable_BuiltIn_Add("bbox_left", VariableTest_Get, nullptr);
    EXPECT_TRUE(g_builtinVariables[0].m_settable);
    EXPECT_FALSE(g_builtinVariables[1].m_settable);
    VariableTest_stored = 0;
    RValue v;
    v.m_real = 5;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    // The refusal must come before anything is stored: the value stays 0 until the write to entry
    // 0 succeeds.
    EXPECT_FALSE(Variable_BuiltIn_Set(1, nullptr, 0, &v));
    EXPECT_EQ(VariableTest_stored, 0);
    EXPECT_TRUE(Variable_BuiltIn_Set(0, nullptr, 0, &v));
    RValue out;
    RValue_InitUnset(&out);
    EXPECT_TRUE(Variable_BuiltIn_Get(1, nullptr, 2, &out));
    // 5 was stored through entry 0, and index 2 is added by the getter.
    EXPECT_EQ(out.m_real, 7);
    EXPECT_FALSE(Variable_BuiltIn_Get(99, nullptr, 0, &out));
}

TEST_F(BuiltinVariables, TheFiveHundredAndFirstIsRefused)
{
    std::vector<std::string> names;
    // All names are built before the first is added: a growing vector moves its strings, and the
    // c_str() of a short string can move with it.
    for (int i = 0; i < 501; ++i) names.push_back("v" + std::to_string(i));
    for (const std::string& n : names) Variable_BuiltIn_Add(n.c_str(), VariableTest_Get, nullptr);
    EXPECT_EQ(g_builtinVariableCount, 500);
    EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
    // The extra entry is dropped without disturbing v499, the last one that fits.
    EXPECT_EQ(Variable_BuiltIn_Find("v500"), -1);
    Variable_BuiltIn_Free();  // before the names go
}

TEST(BuiltinGlobalNames, MembershipIsExact)
{
    EXPECT_EQ(kBuiltinGlobalNameCount, 126);
    EXPECT_TRUE(Variable_BuiltIn_IsGlobalName("view_camera"));
    EXPECT_TRUE(Variable_BuiltIn_IsGlobalName("quillborn_version"));
    EXPECT_FALSE(Variable_BuiltIn_IsGlobalName("working_directory"));
    EXPECT_FALSE(Variable_BuiltIn_IsGlobalName("Room"));
    EXPECT_FALSE(Variable_BuiltIn_IsGlobalName("x"));
}
