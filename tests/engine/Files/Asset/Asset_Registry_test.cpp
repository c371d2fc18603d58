/*
 * Builds small chunk images in memory and loads them into an asset registry to pin down its index
 * rules, then checks lookup of scripts and constants by name. AssetTest_List writes an image and
 * reports where its payload starts; AssetTest_Load hands both to LoadList with a reader for the
 * test record. The name lookups work on process-wide script and constant tables, so those tests
 * empty what they filled.
 */
#include "Files/Asset/Asset_Registry.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Value.h"
#include "Files/Script/Script_Main.h"
#include "datafile/DataFile_Writer.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
struct AssetTest_Thing
{
    uint32_t word = 0;
};

// A chunk list of named records {name, word}; a null name writes an empty entry.
std::vector<uint8_t> AssetTest_List(const std::vector<const char*>& names, uint32_t& payload)
{
    CDataFileWriter w;
    CChunkWriter& c = w.Chunk(DataFile_Tag("THNG"));
    c.U32(uint32_t(names.size()));
    // Records start after the count and one offset per name, empty entries included. Four names
    // give 4 + 16 = 20, so the three real records of {"a", null, "b", "a"} sit at 20, 28 and 36.
    uint32_t record = uint32_t(4 + 4 * names.size());
    for (const char* n : names) {
        if (n) {
            c.LocalOffset(record);
            record += 8;
        } else {
            c.U32(0);
        }
    }
    uint32_t i = 0;
    for (const char* n : names) {
        // Counted before the null check, so a record's word is its list index plus one: "b" at
        // index 2 holds 3.
        ++i;
        if (!n) continue;
        c.String(n);
        c.U32(i);
    }
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(w.Build(bytes, why)) << why;
    payload = w.PayloadOffset(DataFile_Tag("THNG"));
    return bytes;
}

bool AssetTest_Load(CAssetRegistry<AssetTest_Thing>& r, const std::vector<uint8_t>& bytes, uint32_t payload)
{
    std::string why;
    const uint8_t* image = bytes.data();
    return r.LoadList(
        image + payload, uint32_t(bytes.size() - payload), image, bytes.size(),
        [&](AssetTest_Thing& t, uint32_t at) {
            // Skips the four-byte name reference and reads the low byte of the word, which is
            // enough for the small numbers AssetTest_List writes.
            t.word = uint32_t(image[at + 4]);
            return true;
        },
        why);
}
}  // namespace

TEST(AssetRegistry, EmptyEntriesKeepTheirIndexAndDuplicatesResolveByKind)
{
    uint32_t payload = 0;
    const auto bytes = AssetTest_List({"a", nullptr, "b", "a"}, payload);
    CAssetRegistry<AssetTest_Thing> r;
    ASSERT_TRUE(AssetTest_Load(r, bytes, payload));
    EXPECT_EQ(r.Count(), 4);
    EXPECT_EQ(r.CountUsed(), 3);
    EXPECT_FALSE(r.Exists(1));
    EXPECT_STREQ(r.Name(1), "<undefined>");
    EXPECT_EQ(r.Data(2)->word, 3u);  // the entry after the empty one is still index 2
    EXPECT_EQ(r.FindLowest("a"), 0);
    EXPECT_EQ(r.FindHighest("a"), 3);
    EXPECT_EQ(r.FindLowest("A"), -1);
    // An asset added after a deletion takes the next index, not the emptied one.
    EXPECT_TRUE(r.Delete(0));
    EXPECT_FALSE(r.Delete(0));
    EXPECT_EQ(r.FindLowest("a"), 3);
    EXPECT_EQ(r.Add(std::make_unique<AssetTest_Thing>(), "c"), 4);
    // Five indexes exist by now, 0 to 4, so -1 and 5 lie just outside on either side.
    for (int bad : {-1, 5}) {
        EXPECT_EQ(r.Data(bad), nullptr);
        EXPECT_FALSE(r.Exists(bad));
        EXPECT_STREQ(r.Name(bad), "<undefined>");
    }
}

TEST(AssetRegistry, DamagedListsAreRefused)
{
    uint32_t payload = 0;
    struct Case
    {
        const char* name;
        size_t at;  // payload-relative byte to overwrite with 0xff
    };
    const Case cases[] = {{"count past the chunk", 3}, {"record offset past the file", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = AssetTest_List({"a"}, payload);
        // Bytes 3 and 7 are the top bytes of the little-endian count and of the first record
        // offset. The count 1, for example, becomes 0x7F000001.
        bytes[payload + c.at] = 0x7f;
        CAssetRegistry<AssetTest_Thing> r;
        EXPECT_FALSE(AssetTest_Load(r, bytes, payload));
    }
}

TEST(AssetFindByName, ScriptsThenNothing)
{
    CLoadedFile file("gen8\nscript first 0\nscript second 1\n");
    ASSERT_TRUE(Script_Load(file.Payload("SCPT"), file.Length("SCPT"), file.Image()));
    // Starts as a string so that the checks show the result being replaced, on a miss too, where
    // it becomes -1.
    CValueHolder result = Test_Str("old");
    EXPECT_TRUE(Asset_FindByName("second", result.Get()));
    EXPECT_EQ(Test_Print(result.Get()), "1");
    EXPECT_FALSE(Asset_FindByName("third", result.Get()));
    EXPECT_EQ(Test_Print(result.Get()), "-1");
    Script_Free();
}

TEST(AssetFindByName, ConstantsByExactNameLatestFirst)
{
    // Must be read before the table is emptied, or the test could not tell whether a runtime had
    // filled it.
    const bool hadConstants = g_constantCount > 0;
    Code_Constant_Free();
    Code_Constant_AddReal("c_speed", 3);
    Code_Constant_AddString("c_name", "ship");
    Code_Constant_AddReal("c_speed", 5);
    CValueHolder result;
    EXPECT_TRUE(Asset_FindByName("c_speed", result.Get()));
    EXPECT_EQ(Test_Print(result.Get()), "5");
    EXPECT_TRUE(Asset_FindByName("c_name", result.Get()));
    EXPECT_EQ(Test_Print(result.Get()), "ship");
    EXPECT_FALSE(Asset_FindByName("C_SPEED", result.Get()));
    EXPECT_EQ(Test_Print(result.Get()), "-1");
    Code_Constant_Free();
    // A runtime started before the test gets its own constants back.
    if (hadConstants) Code_Constant_Init();
}
