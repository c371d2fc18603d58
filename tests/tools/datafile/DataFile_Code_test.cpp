/*
 * Checks how a manifest of compiled functions is read, from a string or from disk, and how C++
 * table source is made from it. The reader fills a TCompiledManifest; IndexOf then gives a
 * function's place in it, and the table writer takes the same object. Refusals are judged by the
 * reason string, which has to lead back to a line and, for an include, to a file.
 */
#include "datafile/DataFile_Code.h"

#include "support/Support_Runner.h"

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
    // Positions start at 0 and count functions, so the comment line ahead of them does not shift
    // qbs_Script_b from 1. An unknown name gives -1.
    EXPECT_EQ(m.IndexOf("qbs_Script_b"), 1);
    EXPECT_EQ(m.IndexOf("qbs_Script_c"), -1);
    struct Case
    {
        const char* name;
        const char* text;
    };
    // The misspelt directive has to stop the read: if it were skipped, its function would be
    // missing and later ones would move up an index.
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
    // Script_a is not marked unwritten, so the table must not define it: an empty body here would
    // clash with the real one.
    EXPECT_EQ(source.find("void Script_a(CInstance*, CInstance*, RValue*, int, RValue**) {}"),
              std::string::npos);
    EXPECT_NE(source.find("void Script_b(CInstance*, CInstance*, RValue*, int, RValue**) {}"),
              std::string::npos);
    EXPECT_NE(source.find("{\"qbs_Script_b\", Script_b}"), std::string::npos);
    // The word after the C++ name must be a known marker; another word fails the read instead of
    // being ignored.
    EXPECT_FALSE(DataFile_ReadCompiledManifest("function qbs_Script_c Script_c later\n", m, why));
}

// A manifest may include another of its folder: its lines stand in the include's place, so the
// code entries keep one order; damage in it is named with its file, and it includes no other.
TEST(CompiledManifest, AnIncludedFileReadsInItsPlace)
{
    const std::string dir = Test_TempDir("compiled_include");
    ASSERT_TRUE(Test_WriteText(dir + "/events.manifest", "function qbs_Object_b B\nvariable w\n"));
    ASSERT_TRUE(Test_WriteText(dir + "/main.manifest",
                               "function qbs_Script_a A\ninclude events.manifest\nfunction qbs_Script_c C\n"
                               "variable v\n"));
    TCompiledManifest m;
    std::string why;
    ASSERT_TRUE(DataFile_ReadCompiledManifestFile(dir + "/main.manifest", m, why)) << why;
    EXPECT_EQ(m.IndexOf("qbs_Script_a"), 0);
    EXPECT_EQ(m.IndexOf("qbs_Object_b"), 1);
    EXPECT_EQ(m.IndexOf("qbs_Script_c"), 2);
    // The include stands before "variable v" in main.manifest, so its w comes first, just as
    // qbs_Object_b took index 1 between the two scripts.
    EXPECT_EQ(m.variables, (std::vector<std::string>{"w", "v"}));

    struct Case
    {
        const char* name;
        const char* included;
    };
    const Case cases[] = {
        {"damage in the included file", "function qbs_Object_b\n"},
        {"an include inside an include", "include other.manifest\n"},
        {"a name the including file has too", "function qbs_Script_a A2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Test_WriteText(dir + "/events.manifest", c.included));
        EXPECT_FALSE(DataFile_ReadCompiledManifestFile(dir + "/main.manifest", m, why));
        EXPECT_NE(why.find(dir + "/events.manifest: line 1: cannot read"), std::string::npos) << why;
    }
    // A file that cannot be opened is reported at the include line of the manifest that asked for
    // it, with the folder put before its name.
    ASSERT_TRUE(Test_WriteText(dir + "/main.manifest", "include missing.manifest\n"));
    EXPECT_FALSE(DataFile_ReadCompiledManifestFile(dir + "/main.manifest", m, why));
    EXPECT_NE(why.find("line 1: cannot read " + dir + "/missing.manifest"), std::string::npos) << why;
}
