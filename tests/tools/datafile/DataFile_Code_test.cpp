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
