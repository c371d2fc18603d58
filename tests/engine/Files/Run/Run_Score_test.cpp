#include "Files/Run/Run_Score.h"

#include "os/FileWrite.h"
#include "support/Support_Runner.h"
#include "support/Test_SaveArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
class HighScoreTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HighScore_RegisterFunctions();
        HighScore_Clear();
        HighScore_Load();  // no save area: only clears the changed flag
    }
    static uint32_t U32(const std::vector<uint8_t>& b, size_t at)
    {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
};
}  // namespace

TEST_F(HighScoreTable, InsertionRules)
{
    HighScore_Add("neg", -5);  // below every 0 of a fresh table
    EXPECT_FALSE(HighScore_Changed());
    HighScore_Add("a", 100);
    HighScore_Add("b", 100);
    EXPECT_TRUE(HighScore_Changed());
    EXPECT_STREQ(HighScore_GetName(1), "a");
    EXPECT_STREQ(HighScore_GetName(2), "b");
    for (int i = 0; i < 10; ++i) HighScore_Add("high", 500 + i);
    HighScore_Load();
    HighScore_Add("low", 200);
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_EQ(HighScore_GetValue(1), 509);
    EXPECT_EQ(HighScore_GetValue(10), 500);
    EXPECT_STREQ(HighScore_GetName(0), "");
    EXPECT_EQ(HighScore_GetValue(11), 0);
}

TEST_F(HighScoreTable, FileLayout)
{
    for (int i = 0; i < 10; ++i) HighScore_Add("abcde", 10 - i);
    const std::vector<uint8_t> bytes = HighScore_Encode();
    ASSERT_EQ(bytes.size(), 168u);
    EXPECT_EQ(std::memcmp(bytes.data(), "HISC", 4), 0);
    EXPECT_EQ(U32(bytes, 4), 168u);
    EXPECT_EQ(U32(bytes, 8), 5u);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, "abcde\xF0\xF0\xF0", 8), 0);
    EXPECT_EQ(U32(bytes, 20), 10u);
}

TEST_F(HighScoreTable, DamagedFilesLeaveTheTable)
{
    HighScore_Add("keep", 7);
    std::vector<uint8_t> good = HighScore_Encode();
    struct Case
    {
        const char* name;
        size_t cut;  // bytes kept
        size_t at;   // byte changed (or npos)
        uint8_t value;
        bool ok;
    };
    const Case cases[] = {
        {"foreign magic", good.size(), 0, 'X', false},
        {"stored size above the bytes", good.size() - 1, std::string::npos, 0, false},
        {"whole", good.size(), std::string::npos, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b(good.begin(), good.begin() + long(c.cut));
        if (c.at != std::string::npos) b[c.at] = c.value;
        HighScore_Clear();
        EXPECT_EQ(HighScore_Decode(b.data(), b.size()), c.ok);
        EXPECT_STREQ(HighScore_GetName(1), c.ok ? "keep" : "<nobody>");
    }
    // A cut entry (size field patched to fit) ends the reading without reading past the end.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 14);
    cut[4] = 14;
    cut[5] = cut[6] = cut[7] = 0;
    HighScore_Clear();
    EXPECT_FALSE(HighScore_Decode(cut.data(), cut.size()));
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
}

TEST_F(HighScoreTable, LongNamesAreCutSoTheFileReadsBack)
{
    const std::string longName(300, 'n');
    HighScore_Add(longName.c_str(), 9);
    EXPECT_EQ(std::strlen(HighScore_GetName(1)), kHighScoreMaxName);
    const std::vector<uint8_t> bytes = HighScore_Encode();
    HighScore_Clear();
    ASSERT_TRUE(HighScore_Decode(bytes.data(), bytes.size()));
    EXPECT_EQ(HighScore_GetValue(1), 9);
    EXPECT_EQ(std::string(HighScore_GetName(1)), std::string(256, 'n'));
    // A cut never ends inside a UTF-8 sequence.
    std::string accents;
    while (accents.size() < 300) accents += "\xC3\xA9";
    accents.insert(0, "x");
    HighScore_Add(accents.c_str(), 10);
    EXPECT_EQ(std::strlen(HighScore_GetName(1)), 255u);
}

TEST_F(HighScoreTable, ClearedTablesAreSavedAndTheFileIsReadBack)
{
    CTestSaveArea files("ScoreGame");
    HighScore_Load();  // no file yet: the first table is written at the end
    HighScore_Add("first", 30);
    HighScore_SaveIfChanged();
    const std::string saved = CTestSaveArea::Slurp(files.Area() + "hiscore.dat");
    ASSERT_EQ(saved.size(), 8u + 16u + 9u * 16u);
    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "first");
    EXPECT_FALSE(HighScore_Changed());
    HighScore_SaveIfChanged();  // unchanged: the file stays as it is
    EXPECT_EQ(CTestSaveArea::Slurp(files.Area() + "hiscore.dat"), saved);
    // A clear is a change: the cleared table replaces the file.
    HighScore_Clear();
    HighScore_SaveIfChanged();
    HighScore_Add("x", 1);
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");
    EXPECT_EQ(HighScore_GetValue(1), 0);
}

TEST_F(HighScoreTable, AWriteThatFailsLeavesTheOldFileWhole)
{
    CTestSaveArea files("ScoreFailGame");
    HighScore_Load();
    HighScore_Add("first", 30);
    HighScore_SaveIfChanged();
    const std::string saved = CTestSaveArea::Slurp(files.Area() + "hiscore.dat");
    HighScore_Add("second", 40);
    FileWrite_SetFailAfterBytesForTest(20);
    HighScore_SaveIfChanged();
    FileWrite_SetFailAfterBytesForTest(-1);
    EXPECT_EQ(CTestSaveArea::Slurp(files.Area() + "hiscore.dat"), saved);
}

TEST_F(HighScoreTable, OnlyTheFileThisRunReadIsWritten)
{
    CTestSaveArea files("ScoreReadGame");
    HighScore_Add("player", 70);
    const std::vector<uint8_t> table = HighScore_Encode();
    const std::string path = files.Area() + "hiscore.dat";
    const std::string saved(table.begin(), table.end());
    CTestSaveArea::Put(path, saved);
    // A run whose data file was refused after its header: the start-up cleared the table but
    // never read the file, so the player's table stays.
    HighScore_Reset();
    HighScore_Clear();
    HighScore_Add("other", 5);
    HighScore_SaveIfChanged();
    EXPECT_EQ(CTestSaveArea::Slurp(path), saved);
    // After a read, a change is written over that file.
    HighScore_Reset();
    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "player");
    HighScore_Add("other", 5);
    HighScore_SaveIfChanged();
    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(2), "other");
    // A name that is there but cannot be read (a FIFO here) is never written over.
    std::filesystem::remove(path);
    ASSERT_TRUE(Test_MakeFifo(path));
    HighScore_Reset();
    HighScore_Load();
    HighScore_Add("third", 9);
    HighScore_SaveIfChanged();
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}
