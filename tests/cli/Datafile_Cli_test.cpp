// Runs the built data-file tool on manifests.
#include "support/Support_Runner.h"
#include "support/Test_Images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {
// Runs the data-file tool as a separate process on manifests written into a temporary folder, then
// judges it by its exit code and the files it leaves. Both tests go through this helper, which
// quotes the two paths, puts the options in front unquoted so they can carry several words, and
// drops the tool's error stream. The first test covers a good build and three failing ones, the
// second the dependency list written beside the output.
int DatafileCli_Run(const std::string& manifest, const std::string& output, const std::string& options = "")
{
    const std::string command =
        "'" + Test_BinaryDir() + "/datafile' " + options + " '" + manifest + "' '" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // The raw status also encodes how the process ended, so an exit code of 1 arrives as 256 on
    // Linux and has to be unpacked. A shell that could not be started gives -1, which no expected
    // code equals.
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
    EXPECT_NE(built.find(std::string("\x01\x02\x03\x04", 4)),
              std::string::npos);  // the file's bytes, relative to the manifest

    ASSERT_TRUE(Test_WriteText(dir + "/bad.txt", "gen8 colour=blue\n"));
    EXPECT_EQ(DatafileCli_Run(dir + "/bad.txt", dir + "/bad.win"), 1);
    EXPECT_EQ(DatafileCli_Run(dir + "/absent.txt", dir + "/absent.win"), 1);
    // The manifest is the one that built above, so only the output's absent folder can cause this
    // failure.
    EXPECT_EQ(DatafileCli_Run(dir + "/good.txt", dir + "/no/such/folder/x.win"), 1);
}

TEST(DatafileCli, DepfileNamesEveryFileTheBuildOpened)
{
    const std::string dir = Test_TempDir("a folder");
    ASSERT_TRUE(Test_WriteFile(dir + "/tex.bin", {1, 2, 3, 4}));
    std::filesystem::create_directories(dir + "/sub");
    ASSERT_TRUE(Test_WriteFile(dir + "/sub/pic.png",
                               Test_EncodeRGBA(2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0})));
    ASSERT_TRUE(Test_WriteText(dir + "/sub/more.txt", "sprite spr image=pic.png\n"));
    ASSERT_TRUE(Test_WriteText(dir + "/main.txt",
                               Test_MinimalManifest() + "txtr file=tex.bin\ninclude sub/more.txt\n"));
    const std::string depfile = dir + "/out.win.d";
    ASSERT_EQ(DatafileCli_Run(dir + "/main.txt", dir + "/out.win", "--depfile '" + depfile + "'"), 0);
    std::string escaped;
    for (const char c : dir) escaped += c == ' ' ? std::string("\\ ") : std::string(1, c);
    // The manifest comes first, then the files in the order its lines name them; pic.png is found
    // beside more.txt, which names it, not beside main.txt.
    EXPECT_EQ(Test_ReadText(depfile), escaped + "/out.win: " + escaped + "/main.txt " + escaped +
                                          "/tex.bin " + escaped + "/sub/more.txt " + escaped +
                                          "/sub/pic.png\n");
    EXPECT_EQ(Test_ReadText(dir + "/out.win").substr(0, 4), "FORM");

    // A failed build leaves no depfile; a missing option value is a usage error.
    ASSERT_TRUE(Test_WriteText(dir + "/bad.txt", Test_MinimalManifest() + "sprite spr image=absent.png\n"));
    EXPECT_EQ(DatafileCli_Run(dir + "/bad.txt", dir + "/bad.win", "--depfile '" + dir + "/bad.win.d'"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.win.d"));
    // Code 2 keeps a usage error apart from a failed build, which gives 1.
    EXPECT_EQ(DatafileCli_Run(dir + "/main.txt", "", "--depfile"), 2);
}
