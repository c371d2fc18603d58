#include "datafile/DataFile_Code.h"

#include <gtest/gtest.h>

TEST(CompiledManifest, ReadsFunctionsAndRefusesWhatWouldDrift)
{
    TCompiledManifest m;
    std::string why;
    ASSERT_TRUE(
        DataFile_ReadCompiledManifest("# comment\nfunction qbs_Script_a A\nfunction qbs_Script_b B\n"
                                      "variable v\nbuiltinvariable x\nbuiltin show_message\n",
                                      m, why))
        << why;
    EXPECT_EQ(m.IndexOf("qbs_Script_b"), 1);
    EXPECT_EQ(m.IndexOf("qbs_Script_c"), -1);
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"a code name twice", "function qbs_Script_a A\nfunction qbs_Script_a B\n"},
        {"a function without its C++ name", "function qbs_Script_a\n"},
        {"an unknown directive", "functoin qbs_Script_a A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DataFile_ReadCompiledManifest(c.text, m, why));
        EXPECT_NE(why.find("line "), std::string::npos);
    }
}

TEST(CompiledManifest, UnwrittenFunctionsGetAnEmptyBodyInTheTable)
{
    TCompiledManifest m;
    std::string why;
    ASSERT_TRUE(
        DataFile_ReadCompiledManifest("function qbs_Script_a Script_a\n"
                                      "function qbs_Script_b Script_b unwritten\n",
                                      m, why))
        << why;
    const std::string source = DataFile_CompiledTableSource(m, "test.manifest");
    EXPECT_EQ(source.find("void Script_a(CInstance*, CInstance*, RValue*, int, RValue**) {}"),
              std::string::npos);
    EXPECT_NE(source.find("void Script_b(CInstance*, CInstance*, RValue*, int, RValue**) {}"),
              std::string::npos);
    EXPECT_NE(source.find("{\"qbs_Script_b\", Script_b}"), std::string::npos);
    EXPECT_FALSE(DataFile_ReadCompiledManifest("function qbs_Script_c Script_c later\n", m, why));
}
