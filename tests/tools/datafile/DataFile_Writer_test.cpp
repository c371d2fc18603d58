/*
 * Checks the container writer at byte level and the errors of the manifest reader built around it.
 * Chunks are filled first, with strings and offsets noted as references; Build then lays out the
 * file and turns them into positions, so a reference may come before its target. A reference with
 * no target must make Build fail.
 */
#include "datafile/DataFile_Writer.h"

#include "datafile/DataFile_Manifest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Puts the value together from the lowest byte up, so the result does not depend on the byte order
// of the machine.
uint32_t WriterTest_U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}
}  // namespace

TEST(DataFileWriter, ContainerStringsAndOffsets)
{
    CDataFileWriter w;
    CChunkWriter& a = w.Chunk(DataFile_Tag("AAAA"));
    a.String("hello");
    a.String("hello");
    a.LocalOffset(12);
    // BBBB does not exist yet at this point; the offset is settled in Build.
    a.ChunkOffset(DataFile_Tag("BBBB"), 2);
    a.String("");
    w.Chunk(DataFile_Tag("BBBB")).Raw("xyz", 3);
    std::vector<uint8_t> file;
    std::string why;
    ASSERT_TRUE(w.Build(file, why)) << why;

    EXPECT_EQ(std::memcmp(file.data(), "FORM", 4), 0);
    EXPECT_EQ(WriterTest_U32(file, 4), file.size() - 8);
    const uint32_t aPayload = w.PayloadOffset(DataFile_Tag("AAAA"));
    // The FORM header and the chunk's own header take 8 bytes each.
    EXPECT_EQ(aPayload, 16u);
    // Both references name one stored text: its first byte, with its length just before it.
    const uint32_t hello = WriterTest_U32(file, aPayload);
    EXPECT_EQ(hello, WriterTest_U32(file, aPayload + 4));
    EXPECT_EQ(hello, w.StringOffset("hello"));
    EXPECT_EQ(WriterTest_U32(file, hello - 4), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + hello), "hello");
    // The third word holds the local offset: 12 counted from the payload at 16, so 28 in the file.
    EXPECT_EQ(WriterTest_U32(file, aPayload + 8), aPayload + 12);
    EXPECT_EQ(WriterTest_U32(file, aPayload + 12), w.PayloadOffset(DataFile_Tag("BBBB")) + 2);
    const uint32_t empty = WriterTest_U32(file, aPayload + 16);
    EXPECT_EQ(WriterTest_U32(file, empty - 4), 0u);
    EXPECT_EQ(file[empty], 0);
    // The string chunk came last, holding both texts.
    const uint32_t strg = w.PayloadOffset(DataFile_Tag("STRG"));
    EXPECT_GT(strg, w.PayloadOffset(DataFile_Tag("BBBB")));
    EXPECT_EQ(WriterTest_U32(file, strg), 2u);
    // The string list points at the length word, 4 bytes before the text that the other chunks
    // refer to.
    EXPECT_EQ(WriterTest_U32(file, strg + 4), hello - 4);
}

TEST(DataFileWriter, DanglingChunkOffsetFails)
{
    CDataFileWriter w;
    w.Chunk(DataFile_Tag("AAAA")).ChunkOffset(DataFile_Tag("NONE"), 0);
    std::vector<uint8_t> file;
    std::string why;
    EXPECT_FALSE(w.Build(file, why));
}

TEST(DataFileManifest, BadLinesNameTheirLine)
{
    const char* bad[] = {"gen8 nokey=1",           "gen8 width=wide", "optn layout=sideways",
                         "chunk TOOLONG",          "tpag 1 2 3",      "raw ABCD 0g",
                         "patch 99999 00",         "frobnicate",      "bgnd sky hue=1",
                         "bgnd sky frametime=soon"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<uint8_t> file;
        std::string why;
        EXPECT_FALSE(DataFile_BuildFromManifest(std::string("# first\n") + line + "\n", ".", file, why));
        // The patch case is picked out by its first letter and is expected to name the directive,
        // not a line. Another case starting with p would be checked the same way.
        EXPECT_NE(why.find(line[0] == 'p' ? "patch" : "line 2"), std::string::npos) << why;
    }
}
