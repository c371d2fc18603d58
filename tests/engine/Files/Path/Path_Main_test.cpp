// The path registry read from PATH as our writer writes it, its growth rules, duplicate,
// assign and delete, and damaged chunks.
#include "Files/Path/Path_Main.h"

#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {
// Point lines belong to the path line above them, and a dash makes an empty slot that still takes
// an index. The indices are therefore square 0, empty 1, curve 2 and the second square 3.
const char* const kPathTest_Manifest =
    "gen8 bv=15\n"
    "path square closed=1\n"
    "point 0 0 100\npoint 10 0 100\npoint 10 10 100\npoint 0 10 100\n"
    "path -\n"
    "path curve kind=1 precision=2\n"
    "point 0 0 100\npoint 100 0 50\npoint 100 100 100\n"
    "path square\n"
    "point 5 5 100\n";

// Every test starts from a fresh load of the same four slots, and the registry, being shared, is
// freed after each one.
class PathRegistry : public ::testing::Test
{
protected:
    PathRegistry() : m_file(kPathTest_Manifest) {}
    void SetUp() override { ASSERT_TRUE(Load()); }
    void TearDown() override { Path_Free(); }
    // The image is passed beside the chunk because the entries in the chunk are offsets from the
    // start of the file.
    bool Load() { return Path_Load(m_file.Payload("PATH"), m_file.Length("PATH"), m_file.Image()); }
    CLoadedFile m_file;
};
}  // namespace

TEST_F(PathRegistry, ChunkFillsTheRegistry)
{
    // The count includes the empty slot, the used count does not.
    EXPECT_EQ(Path_Count(), 4);
    EXPECT_EQ(Path_CountUsed(), 3);
    EXPECT_EQ(Path_Capacity(), 4);
    EXPECT_STREQ(Path_Name(2), "curve");
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_EQ(Path_Find("square"), 0);  // the lower of two of a name
    const CPath* square = Path_Data(0);
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->GetClosed());
    EXPECT_FLOAT_EQ(square->GetLength(), 40);
    const CPath* curve = Path_Data(2);
    EXPECT_EQ(curve->GetKind(), 1);
    EXPECT_EQ(curve->GetPrecision(), 2);
    // A path record without closed=1 is open, whereas a newly made CPath is closed.
    EXPECT_FALSE(curve->GetClosed());
    EXPECT_EQ(curve->GetInternalCount(), 5);  // the ends and three midpoints
    EXPECT_FLOAT_EQ(curve->GetPoint(1).speed, 50);
}

TEST_F(PathRegistry, AddsGrowByHalfAndDuplicatesSizeToTheCount)
{
    EXPECT_EQ(Path_Add(), 4);
    // A full registry grows by half its capacity: 4 + 2 = 6, then 6 + 3 = 9. An add that still
    // fits leaves it alone.
    EXPECT_EQ(Path_Capacity(), 6);
    EXPECT_EQ(Path_Add(), 5);
    EXPECT_EQ(Path_Capacity(), 6);
    EXPECT_EQ(Path_Add(), 6);
    EXPECT_EQ(Path_Capacity(), 9);
    EXPECT_STREQ(Path_Name(6), "__newpath6");
    EXPECT_EQ(Path_Duplicate(2), 7);
    // Duplicating sets the capacity to exactly the new count, so it falls from 9 to 8 here.
    EXPECT_EQ(Path_Capacity(), 8);
    EXPECT_STREQ(Path_Name(7), "__newpath7");
    EXPECT_EQ(Path_Data(7)->GetInternalCount(), 5);
    // An empty slot and an index at the count both give -1.
    EXPECT_EQ(Path_Duplicate(1), -1);
    EXPECT_EQ(Path_Duplicate(8), -1);
    Path_Free();
    // Freeing starts the indices again at 0, but the capacity does not start again from a small
    // one.
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_EQ(Path_Capacity(), 11);
}

TEST_F(PathRegistry, AssignAndDelete)
{
    CErrorRecorder errors;
    EXPECT_FALSE(Path_Assign(0, 0));
    EXPECT_EQ(errors.Text(), "ERROR: Can not assign a path to itself!");
    // The refused self-assignment must leave all four points in place.
    EXPECT_EQ(Path_Data(0)->GetCount(), 4);
    errors.Clear();
    EXPECT_FALSE(Path_Assign(0, 1));  // an empty source
    EXPECT_FALSE(Path_Assign(4, 0));  // a destination out of range
    EXPECT_TRUE(Path_Assign(1, 2));   // an empty destination gets a path
    EXPECT_EQ(Path_Data(1)->GetKind(), 1);
    EXPECT_TRUE(Path_Assign(3, 0));
    EXPECT_STREQ(Path_Name(3), "square");
    EXPECT_FLOAT_EQ(Path_Data(3)->GetLength(), 40);
    // The recorder was cleared after the self-assignment, so this shows that the other two
    // refusals fail silently.
    EXPECT_EQ(errors.Text(), "");
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    // Deleting empties slot 0 without moving the others, so the search by name now reaches the
    // second square.
    EXPECT_EQ(Path_Find("square"), 3);
    EXPECT_EQ(Path_Data(2)->GetKind(), 1);  // nothing moved
    // The freed slot 0 is not reused; a new path goes to the end.
    EXPECT_EQ(Path_Add(), 4);
}

TEST_F(PathRegistry, DamagedChunksFailWithTheirReason)
{
    std::vector<uint8_t>& bytes = m_file.Bytes();
    // The chunk starts with the entry count, followed by the file offset of the first record. In a
    // record the name offset is at 0 and the point count at 16, and the cases below overwrite
    // these words.
    const size_t chunk = size_t(m_file.Payload("PATH") - m_file.Image());
    uint32_t record = 0;
    std::memcpy(&record, bytes.data() + chunk + 4, 4);
    auto put = [&](size_t at, uint32_t v) { m_file.PutWord(at, v); };
    const uint32_t past = uint32_t(bytes.size());
    const std::vector<TChunkDamage> cases = {
        {"count too large", [&] { put(chunk, 0x40000000); }, "PATH: the entry count runs past the chunk\n"},
        {"record past the end", [&] { put(chunk + 4, past); }, "PATH: entry 0 lies outside the file\n"},
        {"point count too large", [&] { put(record + 16, 0x7fffffff); }, "PATH: entry 0 could not be read\n"},
        {"name past the end", [&] { put(record, past + 8); },
         "PATH: the name of entry 0 lies outside the file\n"},
    };
    // After each failed load the registry must be empty, with no entries left half read.
    Test_EachDamage(
        m_file, cases, [&] { return Load(); }, [] { EXPECT_EQ(Path_Count(), 0); });
}

TEST(PathRecord, PrecisionFromTheFileCannotMakeTheCurveEndless)
{
    // Points far apart and a precision far above 8: the curve is subdivided as at 8.
    CLoadedFile file(
        "gen8\npath wild kind=1 closed=0 precision=1000000\n"
        "point 0 0 100\npoint 1e30 0 100\npoint 1e30 1e30 100\n");
    ASSERT_TRUE(Path_Load(file.Payload("PATH"), file.Length("PATH"), file.Image()));
    // The file's precision is stored as it stands, unlike one given to SetPrecision, so the limit
    // has to hold while subdividing: 2^8 - 1 = 255 midpoints plus two ends. Points this far apart
    // never stop the halving by being close.
    EXPECT_EQ(Path_Data(0)->GetPrecision(), 1000000);
    EXPECT_EQ(Path_Data(0)->GetInternalCount(), 2 + 255);
    Path_Free();
}
