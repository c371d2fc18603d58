// The input log and the depfile text of the data-file writer.
#include "datafile/DataFile_Inputs.h"

#include "support/Support_Runner.h"

#include <gtest/gtest.h>

// Spaces and # get a backslash and $ is doubled; otherwise a path would be split, cut short or
// expanded when the depfile is read. The path is also normalised, so /d/sub/../up.png comes out as
// /d/up.png.
TEST(DataFileInputs, DepfileEscapesWhatMakeAndNinjaRead)
{
    struct TCase
    {
        std::string path, written;
    };
    const TCase cases[] = {
        {"/d/plain.png", "/d/plain.png"},  {"/d/two words.png", "/d/two\\ words.png"},
        {"/d/#1.png", "/d/\\#1.png"},      {"/d/$x.png", "/d/$$x.png"},
        {"/d/sub/../up.png", "/d/up.png"},
    };
    for (const TCase& c : cases) {
        std::string text, why;
        ASSERT_TRUE(DataFile_DepfileText("/o/out.win", {c.path}, text, why)) << c.path;
        EXPECT_EQ(text, "/o/out.win: " + c.written + "\n") << c.path;
    }
    std::string text, why;
    // A line break would end the rule in the middle of a name, so it is refused in an input as
    // well as in the target.
    EXPECT_FALSE(DataFile_DepfileText("/o/out.win", {"/d/a\nb.png"}, text, why));
    EXPECT_FALSE(DataFile_DepfileText("/o/out\r.win", {}, text, why));
}

TEST(DataFileInputs, LogKeepsEachOpenedFileOnceAndNestsByScope)
{
    const std::string dir = Test_TempDir("inputs");
    ASSERT_TRUE(Test_WriteText(dir + "/a.txt", "a"));
    std::string text;
    const CDataFileInputLog outer;
    EXPECT_TRUE(DataFile_ReadInput(dir + "/a.txt", text));
    EXPECT_FALSE(DataFile_ReadInput(dir + "/absent.txt", text));  // never opened, so not a dependency
    {
        // While this log lives it records the reads. Its end makes the outer log current again,
        // and the read after the block must not list a.txt there a second time.
        const CDataFileInputLog inner;
        EXPECT_TRUE(DataFile_ReadInput(dir + "/a.txt", text));
        EXPECT_EQ(inner.Paths(), std::vector<std::string>{dir + "/a.txt"});
    }
    EXPECT_TRUE(DataFile_ReadInput(dir + "/a.txt", text));
    EXPECT_EQ(text, "a");
    EXPECT_EQ(outer.Paths(), std::vector<std::string>{dir + "/a.txt"});
}
