/*
 * Builds small data files in memory and checks how the Form functions read them back.
 * Form_ReadDirectory comes first, since it yields the chunk references that the header, list,
 * language and string readers take together with the file's bytes. Good files are compared field
 * by field. Damaged ones are made by patching bytes at known offsets, and there the reader must
 * return false, in most tables with a reason that contains a given text.
 */
#include "Files/Runner/Runner_FormReader.h"

#include "datafile/DataFile_Chunks.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

namespace {
// A failed read is recorded but does not stop the test, because gtest's ASSERT macros cannot be
// used in a function that returns a value. The caller then gets whatever was listed so far.
std::vector<TChunkRef> FormReaderTest_Directory(const std::vector<uint8_t>& file)
{
    std::vector<TChunkRef> chunks;
    std::string why;
    EXPECT_TRUE(Form_ReadDirectory(file.data(), file.size(), chunks, why)) << why;
    return chunks;
}

// Returns a pointer into the caller's vector, so that vector must outlive it. The result is null
// when the tag is absent, and the tests below dereference it unchecked, so their manifests have to
// supply the chunk.
const TChunkRef* FormReaderTest_Find(const std::vector<TChunkRef>& chunks, uint32_t tag)
{
    for (const auto& c : chunks)
        if (c.tag == tag) return &c;
    return nullptr;
}
}  // namespace

TEST(FormDirectory, ListsChunksInFileOrder)
{
    const auto file = Test_DataFile(Test_MinimalManifest() + "chunk STAT\nraw ABCD 0102\n");
    const auto chunks = FormReaderTest_Directory(file);
    ASSERT_EQ(chunks.size(), 6u);  // GEN8 OPTN GLOB STAT ABCD STRG
    EXPECT_EQ(Form_TagText(chunks[0].tag), "GEN8");
    // The offset is that of the payload: 8 bytes of container header plus 8 bytes of chunk header
    // make 16.
    EXPECT_EQ(chunks[0].offset, 16u);
    EXPECT_EQ(Form_TagText(chunks[4].tag), "ABCD");
    EXPECT_EQ(chunks[4].length, 2u);
    EXPECT_EQ(file[chunks[4].offset + 1], 2);
}

TEST(FormDirectory, MalformedContainersAreRefused)
{
    struct Case
    {
        const char* name;
        // A manifest line added after the minimal manifest, so it damages a file that would
        // otherwise be well formed.
        const char* breakage;
        const char* why;
    };
    // The GEN8 chunk header stands at offset 8; its length field at 12.
    const Case cases[] = {
        {"not FORM", "patch 0 4d524f46", "no FORM container"},
        {"byte appended", "append 00", "does not match the file size"},
        {"cut short", "truncate 20", "does not match the file size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Test_DataFile(Test_MinimalManifest() + c.breakage + "\n");
        std::vector<TChunkRef> chunks;
        std::string why;
        EXPECT_FALSE(Form_ReadDirectory(file.data(), file.size(), chunks, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(FormDirectory, ChunkRunningPastTheContainerNamesTheChunk)
{
    auto file = Test_DataFile(Test_MinimalManifest());
    // Keep the container length right but let the first chunk claim more than there is.
    file[12] = 0xff;
    // The length is stored low byte first, so these two bytes alone make the claim at least 65535
    // bytes.
    file[13] = 0xff;
    std::vector<TChunkRef> chunks;
    std::string why;
    EXPECT_FALSE(Form_ReadDirectory(file.data(), file.size(), chunks, why));
    EXPECT_NE(why.find("chunk GEN8 at offset 8"), std::string::npos) << why;

    // The container length of 4 agrees with the 12-byte file, so the size check passes. The four
    // bytes that remain hold a tag but no length, which is the error wanted here.
    const std::vector<uint8_t> headerCut = {'F', 'O', 'R', 'M', 4, 0, 0, 0, 'G', 'E', 'N', '8'};
    EXPECT_FALSE(Form_ReadDirectory(headerCut.data(), headerCut.size(), chunks, why));
    EXPECT_NE(why.find("cut short"), std::string::npos) << why;
    EXPECT_FALSE(Form_ReadDirectory(nullptr, 0, chunks, why));
}

TEST(FormHeader, FieldsAndRoomOrderForEachVersion)
{
    struct Case
    {
        int bv, major;
        // Counted from the start of the GEN8 payload, not of the file: 0x80 stands at file offset
        // 16 + 128 = 144.
        uint32_t roomOrderAt;
    };
    const Case cases[] = {{7, 1, 0x24},  {8, 1, 0x64},  {10, 1, 0x68}, {11, 1, 0x70},
                          {12, 1, 0x78}, {13, 1, 0x7c}, {14, 1, 0x80}, {16, 2, 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bv);
        CDataFileWriter w;
        TGen8Desc d;
        d.bv = uint8_t(c.bv);
        d.majorVersion = c.major;
        d.gameName = "Name";
        d.displayName = "Shown";
        d.windowWidth = 320;
        d.windowHeight = 200;
        d.infoFlags = 0x8001;
        d.gameId = 77;
        d.roomOrder = {3, 1, 2};
        d.gameSpeed = 30;
        DataFile_WriteGEN8(w, d);
        std::vector<uint8_t> file;
        std::string why;
        ASSERT_TRUE(w.Build(file, why));
        const auto chunks = FormReaderTest_Directory(file);
        TGameHeader h;
        ASSERT_TRUE(Form_ReadHeader(file.data(), file.size(), chunks[0], h, why)) << why;
        EXPECT_EQ(Form_RoomOrderOffset(c.bv), c.roomOrderAt);
        EXPECT_EQ(h.roomOrder, (std::vector<uint32_t>{3, 1, 2}));
        EXPECT_EQ(h.gameId, 77u);
        EXPECT_STREQ(h.configName, "Default");
        // Before version 8 the header has no such fields. The reader must then give its defaults,
        // not the 320 and 0x8001 set in the description above.
        if (c.bv >= 8) {
            EXPECT_STREQ(h.gameName, "Name");
            EXPECT_EQ(h.windowWidth, 320u);
            EXPECT_EQ(h.infoFlags, 0x8001u);
        } else {
            EXPECT_EQ(h.gameName, nullptr);
            EXPECT_EQ(h.windowWidth, 800u);
            EXPECT_EQ(h.infoFlags, 2u);
        }
        EXPECT_STREQ(h.displayName, c.bv >= 10 ? "Shown" : "Made with Quillborn: Vantor");
        EXPECT_EQ(h.usedFeatures, c.bv >= 12 ? ~uint64_t(0) : ~uint64_t(0));
        EXPECT_EQ(h.field7c, 6502u);
        // Both conditions count: version 14 with major 1 has no game speed, version 16 with major
        // 2 has one.
        EXPECT_EQ(h.hasGameSpeed, c.bv >= 14 && c.major >= 2);
        if (h.hasGameSpeed) EXPECT_FLOAT_EQ(h.gameSpeed, 30.0f);
    }
}

TEST(FormHeader, BadFieldsAreRefused)
{
    struct Case
    {
        const char* name;
        // Patched values are little-endian, so ffffff0f is a count of 268435455 rooms and 00000080
        // is the id 2147483648. In the game speed case the file is written as major 1, without a
        // speed, and then patched to say 2, so the reader looks for a field that is not there.
        std::string manifest;
        const char* why;
    };
    // The GEN8 payload starts at 16: the configuration name's offset stands at 24; the room
    // order count of a version-15 header at 16 + 0x80.
    const Case cases[] = {
        {"string offset past the end", Test_MinimalManifest() + "patch 24 ffffff7f\n", "outside the file"},
        {"string without its end", Test_MinimalManifest() + "chunk STRG\nraw ZZZZ 41\n", "outside the file"},
        {"room count too large", Test_MinimalManifest() + "patch 144 ffffff0f\n", "room order runs past"},
        {"header cut short", "raw GEN8 000f00000000000000000000\n", "too short"},
        {"game speed missing", "gen8 bv=14 major=1\npatch 60 02000000\n", "game speed"},
        // New ids continue above the header's last ones, which must leave room for them.
        {"no instance ids left", Test_MinimalManifest() + "patch 28 ffffff7f\n",
         "GEN8: the last instance id 2147483647 leaves no ids for new instances"},
        {"no tile ids left", Test_MinimalManifest() + "patch 32 00000080\n",
         "GEN8: the last tile id 2147483648 leaves no ids for new tiles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Test_DataFile(c.manifest);
        // This offset depends on the size of the finished file, so it cannot be written in the
        // manifest.
        if (std::string(c.name) == "string without its end") {
            // Point the configuration name at the file's last byte, which is not a NUL.
            const uint32_t at = uint32_t(file.size() - 1);
            for (int i = 0; i < 4; ++i) file[24 + i] = uint8_t(at >> (8 * i));
        }
        std::vector<TChunkRef> chunks;
        std::string why;
        // The damage lies inside the chunks, so the directory must still be readable; only the
        // header reader may refuse the file.
        ASSERT_TRUE(Form_ReadDirectory(file.data(), file.size(), chunks, why)) << why;
        TGameHeader h;
        EXPECT_FALSE(Form_ReadHeader(file.data(), file.size(), chunks[0], h, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(FormChunks, ListsAndStringsAreCheckedAgainstTheImage)
{
    auto file = Test_DataFile(Test_MinimalManifest() +
                              "qben 5,6\nlangkey hello\nlanguage en GB Hello\n"
                              "tpag 0 0 8 8 0 0 8 8 8 8 0\ntxtr flags=1 raw=2x2\n");
    auto chunks = FormReaderTest_Directory(file);
    std::vector<uint32_t> list;
    std::string why;
    // The references hold offsets into the file, so they stay usable when single bytes are changed
    // further down.
    ASSERT_TRUE(Form_ReadU32List(file.data(), *FormReaderTest_Find(chunks, Form_Tag("QBEN")), list, why));
    EXPECT_EQ(list, (std::vector<uint32_t>{5, 6}));

    TLanguageTable lang;
    ASSERT_TRUE(Form_ReadLanguages(file.data(), file.size(), *FormReaderTest_Find(chunks, Form_Tag("LANG")),
                                   lang, why));
    ASSERT_EQ(lang.languages.size(), 1u);
    EXPECT_STREQ(lang.keys[0], "hello");
    EXPECT_STREQ(lang.languages[0].region, "GB");
    EXPECT_STREQ(lang.languages[0].texts[0], "Hello");
    EXPECT_EQ(lang.current, 0);

    std::vector<const char*> strings;
    ASSERT_TRUE(Form_ReadStrings(file.data(), file.size(), *FormReaderTest_Find(chunks, Form_Tag("STRG")),
                                 strings, why));
    EXPECT_STREQ(strings[0], "Default");

    // Counts larger than their chunks, and offsets outside the file, are refused.
    const TChunkRef qben = *FormReaderTest_Find(chunks, Form_Tag("QBEN"));
    // The chunk holds a count and two entries, 12 bytes in all; a count of 3 would need 16.
    file[qben.offset] = 3;
    EXPECT_FALSE(Form_ReadU32List(file.data(), qben, list, why));
    const TChunkRef lang0 = *FormReaderTest_Find(chunks, Form_Tag("LANG"));
    file[lang0.offset + 8] = 200;
    EXPECT_FALSE(Form_ReadLanguages(file.data(), file.size(), lang0, lang, why));
    // The table still held the language from the good read, so a failed read has to reset the
    // current index.
    EXPECT_EQ(lang.current, -1);
    const TChunkRef strg = *FormReaderTest_Find(chunks, Form_Tag("STRG"));
    // The string offsets follow the 4-byte count. Setting the high byte of the first one moves it
    // to 0x7f000000 or beyond, far outside the file.
    file[strg.offset + 4 + 3] = 0x7f;
    EXPECT_FALSE(Form_ReadStrings(file.data(), file.size(), strg, strings, why));
}

TEST(FormChunks, LanguageCountsBelowOneGiveNoTable)
{
    const auto file = Test_DataFile(Test_MinimalManifest() + "langkey hello\n");
    const auto chunks = FormReaderTest_Directory(file);
    TLanguageTable lang;
    std::string why;
    ASSERT_TRUE(Form_ReadLanguages(file.data(), file.size(), *FormReaderTest_Find(chunks, Form_Tag("LANG")),
                                   lang, why));
    // The chunk has a key but no language. That is no error, yet the key is not kept either.
    EXPECT_TRUE(lang.keys.empty());
    EXPECT_EQ(lang.current, -1);
}
