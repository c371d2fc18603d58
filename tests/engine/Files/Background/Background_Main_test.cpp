// The background registry read from BGND as our writer writes it: names, sizes from the
// texture-page entries, empty slots, the tileset fields of version-2 projects, and damaged
// chunks.
#include "Files/Background/Background_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
// Page entry 0 is trimmed: its stored image is 32 x 16 of an untrimmed 64 x 48 frame.
const char* const kBackgroundTest_Manifest =
    "gen8 major=2\n"
    "tpag 0 0 32 16 4 8 32 16 64 48 0\n"
    "tpag 0 0 8 8 0 0 8 8 8 8 0\n"
    "bgnd sky transparent=1 tpag=0\n"
    "bgnd -\n"
    "bgnd tiles smooth=1 preload=0 tpag=1 tilever=2 tilew=16 tileh=8 borderx=2 bordery=1 columns=4 "
    "frames=2 count=3 frametime=0x100000005 table=0,1,2,3,4,5\n"
    "bgnd old tpag=1 tilever=1\n"
    "bgnd sky\n"
    "bgnd bare\n";

class BackgroundRegistry : public ::testing::Test
{
protected:
    BackgroundRegistry() : m_file(kBackgroundTest_Manifest) {}
    void SetUp() override
    {
        ASSERT_TRUE(
            TPAG_Load(m_file.Payload("TPAG"), m_file.Length("TPAG"), m_file.Image(), m_file.Bytes().size()));
        ASSERT_TRUE(Load(true));
    }
    void TearDown() override { Background_Free(); }
    bool Load(bool version2)
    {
        g_loader.version2 = version2;
        return Background_Load(m_file.Payload("BGND"), m_file.Length("BGND"), m_file.Image());
    }
    CLoadedFile m_file;
};

struct TTilesetFields
{
    int32_t tileWidth, tileHeight, borderX, borderY, columns, framesPerTile, tileCount;
    int64_t frameTime;
};
void BackgroundTest_ExpectTileset(const CBackground& b, const TTilesetFields& want)
{
    EXPECT_EQ(b.m_tileWidth, want.tileWidth);
    EXPECT_EQ(b.m_tileHeight, want.tileHeight);
    EXPECT_EQ(b.m_borderX, want.borderX);
    EXPECT_EQ(b.m_borderY, want.borderY);
    EXPECT_EQ(b.m_columns, want.columns);
    EXPECT_EQ(b.m_framesPerTile, want.framesPerTile);
    EXPECT_EQ(b.m_tileCount, want.tileCount);
    EXPECT_EQ(b.m_frameTime, want.frameTime);
}
}  // namespace

TEST_F(BackgroundRegistry, ChunkFillsTheRegistry)
{
    ASSERT_EQ(Background_Count(), 6);
    EXPECT_STREQ(Background_Name(0), "sky");
    EXPECT_STREQ(Background_Name(2), "tiles");
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    EXPECT_STREQ(Background_Name(6), "<undefined>");
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Data(1), nullptr);
    EXPECT_EQ(Background_Data(-1), nullptr);
    EXPECT_EQ(Background_Data(6), nullptr);

    // The size is the page entry's untrimmed frame; without an entry it stays 0.
    const CBackground* sky = Background_Data(0);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetWidth(), 64);
    EXPECT_EQ(sky->GetHeight(), 48);
    EXPECT_EQ(sky->m_page, TPAG_Get(0));
    EXPECT_TRUE(sky->GetTransparent());
    EXPECT_FALSE(sky->GetSmooth());
    EXPECT_TRUE(sky->GetPreload());
    const CBackground* tiles = Background_Data(2);
    EXPECT_EQ(tiles->GetWidth(), 8);
    EXPECT_FALSE(tiles->GetTransparent());
    EXPECT_TRUE(tiles->GetSmooth());
    EXPECT_FALSE(tiles->GetPreload());
    EXPECT_EQ(Background_Data(5)->m_page, nullptr);
    EXPECT_EQ(Background_Data(5)->GetWidth(), 0);

    // By exact name, the first of two; an empty slot's "" is not a name.
    EXPECT_EQ(Background_Find("sky"), 0);
    EXPECT_EQ(Background_Find("Sky"), -1);
    EXPECT_EQ(Background_Find(""), -1);
    EXPECT_EQ(Background_Find(nullptr), -1);
    CValueHolder found;
    EXPECT_TRUE(Asset_FindByName("bare", found.Get()));
    EXPECT_EQ(found.Get()->m_real, 5);

    Registries_Free();
    EXPECT_EQ(Background_Count(), 0);
    EXPECT_FALSE(Asset_FindByName("bare", found.Get()));
}

TEST_F(BackgroundRegistry, TilesetFieldsOnlyInVersion2ProjectsAboveTilesetVersion1)
{
    const CBackground* tiles = Background_Data(2);
    BackgroundTest_ExpectTileset(*tiles, {16, 8, 2, 1, 4, 2, 3, 0x100000005});
    // Entry [tile x frames per tile + frame]; outside the table nothing is drawn.
    EXPECT_EQ(tiles->GetTileFrame(0, 1), 1u);
    EXPECT_EQ(tiles->GetTileFrame(2, 1), 5u);
    EXPECT_EQ(tiles->GetTileFrame(3, 0), 0u);
    EXPECT_EQ(tiles->GetTileFrame(1, 2), 0u);
    EXPECT_EQ(tiles->GetTileFrame(-1, 0), 0u);
    BackgroundTest_ExpectTileset(*Background_Data(3), {0, 0, 0, 0, 0, 0, 0, 0});

    ASSERT_TRUE(Load(false));
    tiles = Background_Data(2);
    BackgroundTest_ExpectTileset(*tiles, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(tiles->GetTileFrame(0, 0), 0u);
    EXPECT_EQ(tiles->GetWidth(), 8);
}

TEST_F(BackgroundRegistry, DamagedChunksFailWithTheirReason)
{
    const size_t chunk = m_file.ChunkAt("BGND");
    const uint32_t sky = m_file.Word(chunk + 4), tiles = m_file.Word(chunk + 12);
    const uint32_t past = uint32_t(m_file.Bytes().size());
    auto put = [&](size_t at, uint32_t v) { m_file.PutWord(at, v); };
    const std::vector<TChunkDamage> cases = {
        {"count too large", [&] { put(chunk, 0x40000000); }, "BGND: the entry count runs past the chunk\n"},
        {"record past the end", [&] { put(chunk + 4, past); }, "BGND: entry 0 lies outside the file\n"},
        {"record cut short", [&] { put(chunk + 4, past - 8); }, "BGND: entry 0 could not be read\n"},
        {"name past the end", [&] { put(sky, past + 8); },
         "BGND: the name of entry 0 lies outside the file\n"},
        {"tile table past the end", [&] { put(tiles + 48, 0x10000000); },
         "BGND: entry 2 could not be read\n"},
        {"negative tile count", [&] { put(tiles + 48, 0xFFFFFFFF); }, "BGND: entry 2 could not be read\n"},
    };
    Test_EachDamage(
        m_file, cases, [&] { return Load(true); }, [] { EXPECT_EQ(Background_Count(), 0); });
}
