#include "Files/IO/IO_Unzip.h"

#include "Files/IO/LoadSave.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {
// Writes an archive with the given (name, content) entries; a name ending in '/' is a folder.
void CommandUnzipTest_MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(CommandUnzip, ExtractsFilesAndNamesThem)
{
    const std::string base = Test_TempDir("zip");
    const std::string zip = base + "/in.zip";
    const std::string out = base + "/out";
    CommandUnzipTest_MakeZip(zip, {{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.bin", std::string("b\0b", 3)},
                                   {"./c.txt", "see"}, {"sub/../d.txt", "dee"}});
    constexpr int kStride = 128;
    std::vector<char> names(kStride * 4, 'x');
    CConsoleRecorder console;
    EXPECT_EQ(Command_UnzipFile(zip.c_str(), out.c_str(), names.data(), kStride, 4), 5);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(Test_ReadText(out + "/a.txt"), "alpha");
    EXPECT_EQ(Test_ReadText(out + "/sub/b.bin"), std::string("b\0b", 3));
    EXPECT_EQ(Test_ReadText(out + "/c.txt"), "see");
    EXPECT_EQ(Test_ReadText(out + "/d.txt"), "dee");
    // Only the first count entries are named.
    EXPECT_STREQ(&names[0], (out + "/a.txt").c_str());
    EXPECT_STREQ(&names[kStride], (out + "/sub/").c_str());
    EXPECT_STREQ(&names[kStride * 3], (out + "/./c.txt").c_str());
}

// Mended: names that are absolute or climb out of the target folder are refused, and a name
// too long for its slot is skipped rather than cut into another path.
TEST(CommandUnzip, RefusesEntriesOutsideTheFolderAndOverlongNames)
{
    const std::string base = Test_TempDir("zip");
    const std::string zip = base + "/in.zip";
    const std::string out = base + "/nest/out";
    const std::string longName(40, 'n');
    CommandUnzipTest_MakeZip(zip, {{"../up.txt", "1"},
                                   {"sub/../../up2.txt", "2"},
                                   {"..\\up3.txt", "3"},
                                   {base + "/abs.txt", "4"},
                                   {longName, "5"},
                                   {"ok.txt", "6"}});
    const int stride = int(out.size() + 1 + 20);
    std::vector<char> names(size_t(stride) * 6, 'x');
    CConsoleRecorder console;
    EXPECT_EQ(Command_UnzipFile(zip.c_str(), out.c_str(), names.data(), stride, 6), 6);
    EXPECT_EQ(Test_ReadText(out + "/ok.txt"), "6");
    for (const char* escaped : {"/nest/up.txt", "/up2.txt", "/nest/up3.txt", "/abs.txt"})
        EXPECT_FALSE(std::filesystem::exists(base + escaped)) << escaped;
    EXPECT_FALSE(std::filesystem::exists(out + "/" + longName));
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(&names[size_t(i) * size_t(stride)], "") << i;
    EXPECT_STREQ(&names[size_t(5) * size_t(stride)], (out + "/ok.txt").c_str());
    const std::string& text = console.Text();
    EXPECT_NE(text.find("UNZIP: skipping entry outside the target folder: ../up.txt\n"), std::string::npos);
    EXPECT_NE(text.find("UNZIP: skipping entry outside the target folder: " + base + "/abs.txt\n"),
              std::string::npos);
    EXPECT_NE(text.find("UNZIP: skipping entry whose name is too long: " + longName + "\n"), std::string::npos);
}

TEST(CommandUnzip, MissingArchiveAndUnwritableTarget)
{
    const std::string base = Test_TempDir("zip");
    CConsoleRecorder console;
    EXPECT_EQ(Command_UnzipFile((base + "/none.zip").c_str(), base.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(console.Text(), "Unable to open " + base + "/none.zip for decompression\n");
    // A target folder that is a file cannot take the entry.
    const std::string zip = base + "/in.zip";
    CommandUnzipTest_MakeZip(zip, {{"a.txt", "alpha"}});
    ASSERT_TRUE(Test_WriteText(base + "/file", "x"));
    console.Clear();
    EXPECT_EQ(Command_UnzipFile(zip.c_str(), (base + "/file").c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(console.Text(), "UNZIP: Failed to write compressed file entry :o\n");
}

}  // namespace
