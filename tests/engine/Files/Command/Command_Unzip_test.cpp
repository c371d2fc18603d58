/*
 * Runs Command_UnzipFile on small archives built on the spot and checks the files it writes, the
 * paths it puts in the caller's name slots and the text it prints. The name buffer is one flat
 * block in which entry i owns the bytes from i times the stride; it is filled with 'x' beforehand
 * so that an untouched slot shows. The result counts the archive's entries, refused ones included,
 * and is 0 when the archive cannot be opened. The size limits are shared state, so the test that
 * lowers them uses a scope object to restore them.
 */
#include "Files/Command/Command_Unzip.h"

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
void CommandUnzipTest_MakeZip(const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 means libzip neither copies nor frees the bytes. They are read when
        // zip_close writes the archive, so entries has to outlive that call, which it does as the
        // caller's argument.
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
    // The .bin content is built with an explicit length so that its zero byte survives. The last
    // two names contain dot parts but still resolve inside the folder, to out/c.txt and out/d.txt,
    // so they are extracted.
    CommandUnzipTest_MakeZip(zip, {{"a.txt", "alpha"},
                                   {"sub/", ""},
                                   {"sub/b.bin", std::string("b\0b", 3)},
                                   {"./c.txt", "see"},
                                   {"sub/../d.txt", "dee"}});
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
    // The slot keeps the spelling from the archive, "./" included, while the file itself is found
    // at out/c.txt.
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
    // Room for the folder, a slash and 20 more bytes, the terminator among them. ok.txt needs 7 of
    // those and fits; the 40 letters of longName do not.
    const int stride = int(out.size() + 1 + 20);
    std::vector<char> names(size_t(stride) * 6, 'x');
    CConsoleRecorder console;
    EXPECT_EQ(Command_UnzipFile(zip.c_str(), out.c_str(), names.data(), stride, 6), 6);
    EXPECT_EQ(Test_ReadText(out + "/ok.txt"), "6");
    for (const char* escaped : {"/nest/up.txt", "/up2.txt", "/nest/up3.txt", "/abs.txt"})
        EXPECT_FALSE(std::filesystem::exists(base + escaped)) << escaped;
    EXPECT_FALSE(std::filesystem::exists(out + "/" + longName));
    // A skipped entry still owns its slot and gets an empty string there, so ok.txt, entry 5,
    // stays at slot 5 and slots can be matched to entries by index.
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(&names[size_t(i) * size_t(stride)], "") << i;
    EXPECT_STREQ(&names[size_t(5) * size_t(stride)], (out + "/ok.txt").c_str());
    const std::string& text = console.Text();
    EXPECT_NE(text.find("UNZIP: skipping entry outside the target folder: ../up.txt\n"), std::string::npos);
    EXPECT_NE(text.find("UNZIP: skipping entry outside the target folder: " + base + "/abs.txt\n"),
              std::string::npos);
    EXPECT_NE(text.find("UNZIP: skipping entry whose name is too long: " + longName + "\n"),
              std::string::npos);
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
    // The next check compares the whole console text, so the message about the missing archive has
    // to go first.
    console.Clear();
    // The result is 1 although nothing was written: it counts entries, and the failure shows only
    // in the console text.
    EXPECT_EQ(Command_UnzipFile(zip.c_str(), (base + "/file").c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(console.Text(), "UNZIP: Failed to write compressed file entry :o\n");
}

// Lowers the limits for one test and puts them back after it.
class CUnzipLimitsScope
{
public:
    // m_saved is initialised before the body runs, so it holds the limits that were in force
    // before the new ones are set.
    explicit CUnzipLimitsScope(const TUnzipLimits& limits) : m_saved(Command_UnzipLimits())
    {
        Command_UnzipSetLimits(limits);
    }
    // Runs on an early return too, so a failed ASSERT does not leave the lowered limits to later
    // tests.
    ~CUnzipLimitsScope() { Command_UnzipSetLimits(m_saved); }

private:
    TUnzipLimits m_saved;
};

// Mended: an archive may not expand without bound. The ratio row runs at the real limits
// (2 MiB of zeros packs to a few kilobytes); the size rows lower them to keep the archive small.
TEST(CommandUnzip, EntriesPastTheSizeLimitsAreNotExtracted)
{
    struct Case
    {
        const char* name;
        TUnzipLimits limits;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<bool> extracted;
        const char* message;  // the console line, with %s for the archive
    };
    TUnzipLimits small;
    // The 5000-byte entry passes 4096 but stays under 7000 in all, and the 3000-byte ones stay
    // under 4096, so each size row meets just one of the two limits.
    small.entryBytes = 4096;
    // Two entries of 3000 make 6000 and fit; the third would make 9000. d.txt with its one byte
    // would still fit, but the first entry past the total ends the extraction, so it is left out
    // as well.
    small.totalBytes = 7000;
    const std::string zeros(size_t(2) << 20, '\0');
    const Case cases[] = {
        {"expands too many times",
         TUnzipLimits(),
         {{"bomb.bin", zeros}, {"ok.txt", "fine"}},
         {false, true},
         "UNZIP: %s: bomb.bin expands to 2097152 bytes from "},
        {"one entry too large",
         small,
         {{"big.bin", std::string(5000, 'b')}, {"ok.txt", "fine"}},
         {false, true},
         "UNZIP: %s: big.bin expands to 5000 bytes, more than the 4096 one entry may have; not extracted\n"},
        {"the archive too large in all",
         small,
         {{"a.bin", std::string(3000, 'a')},
          {"b.bin", std::string(3000, 'b')},
          {"c.bin", std::string(3000, 'c')},
          {"d.txt", "d"}},
         {true, true, false, false},
         "UNZIP: %s: the archive expands to more than 7000 bytes in all; c.bin and the entries after it are "
         "not "
         "extracted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnzipLimitsScope scope(c.limits);
        const std::string base = Test_TempDir("zip");
        const std::string zip = base + "/in.zip";
        const std::string out = base + "/out";
        CommandUnzipTest_MakeZip(zip, c.entries);
        constexpr int kStride = 256;
        std::vector<char> names(kStride * c.entries.size(), 'x');
        CConsoleRecorder console;
        EXPECT_EQ(Command_UnzipFile(zip.c_str(), out.c_str(), names.data(), kStride, int(c.entries.size())),
                  int(c.entries.size()));
        // The text is searched for, not compared whole, so the first row can stop at "from " and
        // leave out the packed size, which depends on the compressor.
        std::string want = c.message;
        want.replace(want.find("%s"), 2, zip);
        EXPECT_NE(console.Text().find(want), std::string::npos) << console.Text();
        for (size_t i = 0; i < c.entries.size(); ++i) {
            SCOPED_TRACE(c.entries[i].first);
            const std::string path = out + "/" + c.entries[i].first;
            EXPECT_EQ(std::filesystem::exists(path), c.extracted[i]);
            if (c.extracted[i]) EXPECT_EQ(Test_ReadText(path), c.entries[i].second);
            EXPECT_STREQ(&names[i * kStride], c.extracted[i] ? path.c_str() : "");
        }
    }
}

// Mended: a link already in the target folder never carries an entry outside it, whether it
// stands for a folder on the way or for the file itself, and a hard link is not cut.
TEST(CommandUnzip, NeverWritesThroughALinkInTheFolder)
{
    const std::string base = Test_TempDir("zip");
    const std::string outside = base + "/outside";
    const std::string out = base + "/out";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(out + "/real");
    ASSERT_TRUE(Test_WriteText(outside + "/kept.txt", "keep me"));
    ASSERT_TRUE(Test_WriteText(outside + "/hard.txt", "keep me too"));
    std::filesystem::create_directory_symlink(outside, out + "/dir");
    std::filesystem::create_symlink(outside + "/kept.txt", out + "/file.txt");
    // A hard link is a second name for the same file, not a symbolic link: opening it for writing
    // and cutting it to zero length would destroy outside/hard.txt although the path stays inside
    // out.
    std::filesystem::create_hard_link(outside + "/hard.txt", out + "/hard.txt");
    const std::string zip = base + "/in.zip";
    // The second name reduces to dir/sub/new.txt, which still passes through the linked folder.
    // real/ok.txt touches no link and shows that refusals do not stop the rest.
    CommandUnzipTest_MakeZip(zip, {{"dir/new.txt", "1"},
                                   {"real/../dir/sub/new.txt", "2"},
                                   {"file.txt", "3"},
                                   {"hard.txt", "4"},
                                   {"real/ok.txt", "5"}});
    CConsoleRecorder console;
    EXPECT_EQ(Command_UnzipFile(zip.c_str(), out.c_str(), nullptr, 0, 0), 5);
    EXPECT_FALSE(std::filesystem::exists(outside + "/new.txt"));
    // Making the folder sub for the second entry would already have followed the link, even if the
    // file itself were then refused.
    EXPECT_FALSE(std::filesystem::exists(outside + "/sub"));
    EXPECT_EQ(Test_ReadText(outside + "/kept.txt"), "keep me");
    EXPECT_EQ(Test_ReadText(outside + "/hard.txt"), "keep me too");
    EXPECT_EQ(Test_ReadText(out + "/real/ok.txt"), "5");
    for (const char* entry : {"dir/new.txt", "real/../dir/sub/new.txt", "file.txt", "hard.txt"})
        EXPECT_NE(console.Text().find("UNZIP: " + zip + ": " + entry + " would be written through a link"),
                  std::string::npos)
            << entry << "\n"
            << console.Text();
}

}  // namespace
