// Runs the built data-file tool on manifests.
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
int DatafileCli_Run(const std::string& manifest, const std::string& output)
{
    const std::string command = "'" + Test_BinaryDir() + "/datafile' '" + manifest + "' '" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}
}  // namespace

TEST(DatafileCli, BuildsTheManifestOrFailsClearly)
{
    const std::string dir = Test_TempDir("tool");
    ASSERT_TRUE(Test_WriteFile(dir + "/tex.bin", {1, 2, 3, 4}));
    ASSERT_TRUE(Test_WriteText(dir + "/good.txt", Test_MinimalManifest() + "txtr file=tex.bin\n"));
    EXPECT_EQ(DatafileCli_Run(dir + "/good.txt", dir + "/good.win"), 0);
    const std::string built = Test_ReadText(dir + "/good.win");
    EXPECT_EQ(built.substr(0, 4), "FORM");
    EXPECT_NE(built.find(std::string("\x01\x02\x03\x04", 4)), std::string::npos);  // the file's bytes, relative to the manifest

    ASSERT_TRUE(Test_WriteText(dir + "/bad.txt", "gen8 colour=blue\n"));
    EXPECT_EQ(DatafileCli_Run(dir + "/bad.txt", dir + "/bad.win"), 1);
    EXPECT_EQ(DatafileCli_Run(dir + "/absent.txt", dir + "/absent.win"), 1);
    EXPECT_EQ(DatafileCli_Run(dir + "/good.txt", dir + "/no/such/folder/x.win"), 1);
}
