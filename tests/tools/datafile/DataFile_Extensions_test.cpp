/*
 * Builds a data file with one extension from manifest text and walks its EXTN chunk record by
 * record. The path goes from the package to its file and on to the functions, each step following
 * a count and a list of offsets from the start of the image.
 */
#include "datafile/DataFile_Extensions.h"

#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>

TEST(ExtensionChunk, PackagesFilesAndFunctionsInTheirRecordLayout)
{
    CLoadedFile file(
        "gen8 bv=15\n"
        "extension pkg second=two\n"
        "extfile lib.dll init=start_it kind=1\n"
        "extfunction fn_measure id=7 return=1 args=1,2 external=measure_raw\n"
        "extfunction fn_plain id=2\n");
    const size_t chunk = file.ChunkAt("EXTN");
    auto text = [&](size_t at) {
        const uint32_t offset = file.Word(at);
        return offset == 0 ? std::string("<none>")
                           : std::string(reinterpret_cast<const char*>(file.Image() + offset));
    };
    ASSERT_EQ(file.Word(chunk), 1u);
    const size_t pkg = file.Word(chunk + 4);
    EXPECT_EQ(text(pkg), "pkg");
    EXPECT_EQ(text(pkg + 4), "two");
    EXPECT_EQ(text(pkg + 8), "<none>");
    ASSERT_EQ(file.Word(pkg + 12), 1u);
    // The file list follows its count at 12, so the first file's offset is at 16.
    const size_t lib = file.Word(pkg + 16);
    EXPECT_EQ(text(lib), "lib.dll");
    EXPECT_EQ(text(lib + 4), "<none>");  // no finalisation function
    EXPECT_EQ(text(lib + 8), "start_it");
    EXPECT_EQ(file.Word(lib + 12), 1u);
    ASSERT_EQ(file.Word(lib + 16), 2u);
    const size_t fn = file.Word(lib + 20);
    EXPECT_EQ(text(fn), "fn_measure");
    EXPECT_EQ(file.Word(fn + 4), 7u);
    EXPECT_EQ(file.Word(fn + 12), 1u);
    EXPECT_EQ(text(fn + 16), "measure_raw");
    // The argument types follow their count directly, one word each: 1 at 24 and 2 at 28.
    ASSERT_EQ(file.Word(fn + 20), 2u);
    EXPECT_EQ(file.Word(fn + 24), 1u);
    EXPECT_EQ(file.Word(fn + 28), 2u);
    const size_t plain = file.Word(lib + 24);
    EXPECT_EQ(text(plain + 16), "fn_plain");  // the export defaults to the name
    EXPECT_EQ(file.Word(plain + 20), 0u);
}
