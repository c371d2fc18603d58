/*
 * Checks that the file, folder, ini, zip and buffer built-ins do not follow symbolic links out of
 * the save area or the program folder, and that a file search leaves out the temporary files of
 * writes. The fixture plants the links and a folder for them to lead to, and each case calls a
 * built-in and compares its printed result. A snapshot of that outer folder, taken before the
 * first case, is compared after each one. The table runs twice over the same tree, once for each
 * way of resolving paths, so a case must leave nothing behind that changes a later one.
 */
#include "Files/Function/Function_File.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "harness/Harness_Call.h"
#include "os/Folders.h"
#include "support/Test_Console.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;

// A save area and a program folder with symbolic links planted in them, all leading to the
// folder "outside/" beside them, which holds a file, an ini file and a folder with a file.
class FileLinks : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        m_files = std::make_unique<CTestSaveArea>("LinkGame");
        // Derived from the program folder, so the save area has to be created first. The path must
        // keep its final slash, because names are appended to it directly and Outside() cuts it
        // off by length.
        m_outside = Folders_FullPath(m_files->Program() + "../outside/");
        fs::create_directories(m_outside + "dir");
        CTestSaveArea::Put(m_outside + "secret.txt", "secret");
        CTestSaveArea::Put(m_outside + "secret.ini", "[s]\nk=outside\n");
        CTestSaveArea::Put(m_outside + "dir/inner.txt", "inner");
        const std::string& area = m_files->Area();
        fs::create_symlink(m_outside, area + "out");
        fs::create_symlink(m_outside + "secret.txt", area + "file.txt");
        fs::create_symlink(m_outside + "new.txt", area + "gone.txt");  // dangling: a write would create it
        fs::create_directories(area + "sub");
        // A link one folder down catches a check that looks only at the first part of a path.
        fs::create_symlink(m_outside, area + "sub/deep");
        fs::create_symlink(m_outside, m_files->Program() + "pout");
        CTestSaveArea::Put(area + "plain.txt", "plain");
        int error = 0;
        zip_t* archive = zip_open((area + "a.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        static const char kEntry[] = "zipped";
        // One is taken off sizeof to leave out the terminating zero, so the entry holds 6 bytes.
        // libzip does not copy the data and reads it when the archive is closed; the array is
        // static and outlives that, and the final 0 tells libzip not to free it.
        zip_source_t* source = zip_source_buffer(archive, kEntry, sizeof kEntry - 1, 0);
        ASSERT_GE(zip_file_add(archive, "z.txt", source, ZIP_FL_ENC_UTF_8), 0);
        // zip_close is what writes the archive to disk, so a.zip is not usable before this
        // succeeds.
        ASSERT_EQ(zip_close(archive), 0);
    }
    void TearDown() override
    {
        // The switch, the open search, the open ini file and the buffers do not belong to the
        // fixture object, so they are reset by hand here or they would carry over into the next
        // test.
        Folders_SetPartWalkForTest(false);
        Test_CallBuiltin("file_find_close", {});
        Test_CallBuiltin("ini_close", {});
        Buffer_FreeAll();
        m_files.reset();
        fs::remove_all(m_outside);
    }
    // Every name below outside/ with its bytes.
    std::string Outside() const
    {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(m_outside)) {
            // The common prefix is cut off, which gives lines such as "secret.txt=secret", while a
            // folder gives just its name. A created, deleted, renamed or rewritten file therefore
            // changes the text.
            all += entry.path().string().substr(m_outside.size());
            if (entry.is_regular_file()) all += "=" + CTestSaveArea::Slurp(entry.path().string());
            all += "\n";
        }
        return all;
    }
    static std::string Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        // Results are compared as printed text, so numbers, strings and undefined all fit the one
        // "want" column of the table.
        const CValueHolder r = Test_CallBuiltin(name, args);
        return Test_Print(r.Get());
    }

    std::unique_ptr<CTestSaveArea> m_files;
    std::string m_outside;
};

// Joins the names found, each followed by a space, until an empty name ends the search. The search
// is not closed here; that is left to TearDown or to the calling test.
std::string FileLinks_Find(const char* mask, int attributes)
{
    std::string names;
    CValueHolder r = Test_CallBuiltin("file_find_first", {Test_Str(mask), Test_Real(attributes)});
    for (std::string name = Test_Print(r.Get()); !name.empty();) {
        names += name + " ";
        r = Test_CallBuiltin("file_find_next", {});
        name = Test_Print(r.Get());
    }
    return names;
}
}  // namespace

// Mended: a link already in the save area (or the program folder) was followed by the file
// built-ins, so they deleted, created, changed and read files outside it.
TEST_F(FileLinks, NoBuiltinReachesOutsideThroughAPlantedLink)
{
    struct Case
    {
        const char* name;
        // Kept as a callable so that building the table runs nothing and each case runs afresh in
        // both passes.
        std::function<std::string()> call;
        const char* want;
    };
    // What refusal looks like depends on the built-in: "0", "-1", an empty listing or "undefined".
    // The listing of "*" also checks the cases before it, as a stray m.txt or c.txt in the save
    // area would appear there, in the second pass too.
    const Case cases[] = {
        {"file_exists through a folder link",
         [] { return Call("file_exists", {Test_Str("out/secret.txt")}); }, "0"},
        {"file_exists of a file link", [] { return Call("file_exists", {Test_Str("file.txt")}); }, "0"},
        {"file_exists in the program folder",
         [] { return Call("file_exists", {Test_Str("pout/secret.txt")}); }, "0"},
        {"file_delete", [] { return Call("file_delete", {Test_Str("out/secret.txt")}); }, "0"},
        {"file_rename from outside",
         [] {
             return Call("file_rename", {Test_Str("out/secret.txt"), Test_Str("m.txt")});
         },
         "0"},
        {"file_rename to outside",
         [] {
             return Call("file_rename", {Test_Str("plain.txt"), Test_Str("out/p.txt")});
         },
         "0"},
        {"directory_create", [] { return Call("directory_create", {Test_Str("out/made")}); }, "0"},
        {"directory_create below a deeper link",
         [] { return Call("directory_create", {Test_Str("sub/deep/made")}); }, "0"},
        {"directory_destroy", [] { return Call("directory_destroy", {Test_Str("out/dir")}); }, "undefined"},
        {"zip_unzip into a link",
         [] {
             return Call("zip_unzip", {Test_Str("a.zip"), Test_Str("out")});
         },
         "0"},
        {"file_text_open_read", [] { return Call("file_text_open_read", {Test_Str("out/secret.txt")}); },
         "-1"},
        {"file_text_open_read of a file link",
         [] { return Call("file_text_open_read", {Test_Str("file.txt")}); }, "-1"},
        {"buffer_load", [] { return Call("buffer_load", {Test_Str("sub/deep/secret.txt")}); }, "-1"},
        {"ini_open reads and writes nothing",
         [] {
             // The result of ini_open is not looked at. The refusal shows in the read, which gives
             // the default "none" instead of "outside", and in the snapshot, which would change if
             // the write reached the file.
             Call("ini_open", {Test_Str("out/secret.ini")});
             const std::string value =
                 Call("ini_read_string", {Test_Str("s"), Test_Str("k"), Test_Str("none")});
             Call("ini_write_string", {Test_Str("s"), Test_Str("k"), Test_Str("changed")});
             Call("ini_close", {});
             return value;
         },
         "none"},
        {"file_copy from outside",
         [] {
             return Call("file_copy", {Test_Str("out/secret.txt"), Test_Str("c.txt")});
         },
         "-1"},
        {"file_copy to outside",
         [] {
             return Call("file_copy", {Test_Str("plain.txt"), Test_Str("out/c.txt")});
         },
         "-1"},
        {"file_find_first through a link", [] { return FileLinks_Find("out/*", 16); }, ""},
        {"file_find_first lists no link", [] { return FileLinks_Find("*", 16); }, "a.zip plain.txt sub "},
        {"file_text_open_write through a dangling link",
         [] { return Call("file_text_open_write", {Test_Str("gone.txt")}); }, "-1"},
        {"file_bin_open for writing",
         [] {
             return Call("file_bin_open", {Test_Str("out/b.bin"), Test_Real(1)});
         },
         "-1"},
        {"buffer_save",
         [] {
             // A new buffer is made on each call and left for Buffer_FreeAll in TearDown.
             const int32_t b = Buffer_Create(4, BUFFER_GROW, 1);
             return Call("buffer_save", {Test_Real(b), Test_Str("out/b.bin")});
         },
         "0"},
    };
    const std::string before = Outside();
    // Both ways of resolving a path have to give the same answers. The trace names the one in use,
    // so a failure in just one of them can be told apart.
    for (const bool partWalk : {false, true}) {
        Folders_SetPartWalkForTest(partWalk);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (partWalk ? " (part by part)" : " (openat2)"));
            CConsoleRecorder console;
            EXPECT_EQ(c.call(), c.want);
            EXPECT_EQ(Outside(), before);
        }
    }
    // The refused calls must also leave their own side alone: the link is neither removed nor
    // replaced, and plain.txt, the source of a refused rename and a refused copy, keeps its
    // content.
    EXPECT_TRUE(fs::is_symlink(m_files->Area() + "out"));
    EXPECT_EQ(CTestSaveArea::Slurp(m_files->Area() + "plain.txt"), "plain");
}

TEST(FileFind, TemporaryFilesOfWritesAreNeverListed)
{
    Harness_Start();
    CTestSaveArea files("FindTempGame");
    // The prefix alone does not hide a file: the two names with numbers after it are left out,
    // while ".zvtmp-kept" is listed like an ordinary file.
    for (const char* name : {".zvtmp-1-0", ".zvtmp-99999999-3", "keep.txt", ".zvtmp-kept"})
        CTestSaveArea::Put(files.Area() + name, "x");
    EXPECT_EQ(FileLinks_Find("*", 0), ".zvtmp-kept keep.txt ");
    // This test does not use the fixture, so no TearDown closes the search for it.
    Test_CallBuiltin("file_find_close", {});
}
