// The sprite registry read from SPRT as our writer writes it (both record forms), its name
// map, run-time adds, copies and deletes, and damaged chunks.
#include "Files/Sprite/Sprite_Main.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Files/Run/Run_Async.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/GpuEngine.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Console.h"
#include "support/Test_HttpServer.h"
#include "support/Test_Images.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {
// Position gives the index: hero is 0, the dash leaves slot 1 empty, shot is 2 and the second hero
// is 3. The tests below rely on the hole, the extended record, the repeated name, and the frame of
// -1, which has no texture-page entry.
const char* const kSpriteTest_Manifest =
    "gen8 bv=15\n"
    "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
    "tpag 16 0 8 8 4 4 8 8 16 16 0\n"
    "sprite hero width=16 height=16 xorigin=8 yorigin=8 bbox=1,2,14,15 collision=1 frames=0,1 masks=2\n"
    "sprite -\n"
    "sprite shot width=9 height=3 collision=2 mode=2 frames=1 masks=1 extended=1\n"
    "sprite hero width=4 height=4 frames=-1\n";

class SpriteRegistry : public ::testing::Test
{
protected:
    SpriteRegistry() : m_file(kSpriteTest_Manifest) {}
    void SetUp() override { ASSERT_TRUE(Load()); }
    void TearDown() override
    {
        // One test also loads the texture pages, so they are freed with the sprites; both
        // registries are global and would carry over into the next test.
        Sprite_Free();
        TXTR_Free();
    }
    bool Load() { return Sprite_Load(m_file.Payload("SPRT"), m_file.Length("SPRT"), m_file.Image()); }
    CLoadedFile m_file;
};
}  // namespace

TEST_F(SpriteRegistry, ChunkFillsTheRegistryInBothRecordForms)
{
    EXPECT_EQ(Sprite_Count(), 4);
    EXPECT_EQ(Sprite_CountUsed(), 3);
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    const CSprite* hero = Sprite_Data(0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->m_index, 0);
    EXPECT_STREQ(hero->m_name, "hero");
    EXPECT_EQ(hero->m_numFrames, 2);
    EXPECT_EQ(hero->m_xorigin, 8);
    EXPECT_EQ(hero->m_bboxLeft, 1);
    EXPECT_EQ(hero->m_bboxTop, 2);
    EXPECT_EQ(hero->m_bboxRight, 14);
    EXPECT_EQ(hero->m_bboxBottom, 15);
    EXPECT_TRUE(hero->m_precise);
    EXPECT_TRUE(hero->m_perFrameMasks);
    // One bit per pixel: a row of 16 pixels takes 2 bytes, 16 rows take 32, and the two masks 64.
    EXPECT_EQ(hero->m_packedMasks.size(), 2u * 16 * 2);
    EXPECT_EQ(hero->m_cullRadius, 12);  // sqrt(8² + 8²) rounded up
    // The frames name the file's texture-page entries.
    ASSERT_TRUE(
        TPAG_Load(m_file.Payload("TPAG"), m_file.Length("TPAG"), m_file.Image(), m_file.Bytes().size()));
    ASSERT_NE(hero->GetPageEntry(1), nullptr);
    EXPECT_EQ(hero->GetPageEntry(1)->xOffset, 4);
    EXPECT_EQ(hero->GetPageEntry(2), hero->GetPageEntry(0));  // frames wrap
    // The extended form outside a version-2 project has no frames of its own.
    const CSprite* shot = Sprite_Data(2);
    EXPECT_TRUE(shot->m_rotatedRectMask);
    EXPECT_FALSE(shot->m_precise);
    EXPECT_EQ(shot->m_bboxMode, 2);
    EXPECT_EQ(shot->m_numFrames, 0);
    EXPECT_EQ(Sprite_Data(3)->GetPageEntry(0), nullptr);  // a frame without an entry
    // Of two sprites with one name the first is found; the map answers in one step.
    EXPECT_EQ(Sprite_Find("hero"), 0);
    EXPECT_EQ(Sprite_Find("shot"), 2);
    EXPECT_EQ(Sprite_Find("Shot"), -1);
}

TEST(SpriteRecord, VersionTwoRecordsCarryTheirSpeedAndFrameCount)
{
    CLoadedFile file(
        "gen8 bv=15 major=2\ntpag 0 0 8 8 0 0 8 8 8 8 0\n"
        "sprite spin width=8 height=8 extended=1 speed=12.5 speedtype=1 frames=0,0,0\n"
        "sprite still width=8 height=8\n");
    // This global decides how extended records are read, so it is set before the load and cleared
    // afterwards for the tests that expect the older reading.
    g_loader.version2 = true;
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    EXPECT_EQ(Sprite_Data(0)->m_numFrames, 3);
    EXPECT_FLOAT_EQ(Sprite_Data(0)->m_playbackSpeed, 12.5f);
    EXPECT_EQ(Sprite_Data(0)->m_speedType, 1);
    // The manifest gives this sprite neither frames nor a speed: it comes out with no frames and a
    // speed of 30.
    EXPECT_EQ(Sprite_Data(1)->m_numFrames, 0);
    EXPECT_FLOAT_EQ(Sprite_Data(1)->m_playbackSpeed, 30);
    g_loader.version2 = false;
    Sprite_Free();
}

TEST_F(SpriteRegistry, AddsCopiesAndDeletes)
{
    // The new sprite goes at the end, at the old count of 4, although slot 1 is empty; its name is
    // made from that index.
    const int empty = Sprite_AddEmpty();
    EXPECT_EQ(empty, 4);
    EXPECT_EQ(Sprite_Find("__newsprite4"), 4);
    EXPECT_STREQ(Sprite_Data(4)->m_name, "__newsprite4");
    // A copy takes the frames of its source but gets an index and a name of its own. Copying the
    // empty slot 1 gives -1 and adds no slot.
    EXPECT_EQ(Sprite_Duplicate(0), 5);
    EXPECT_EQ(Sprite_Data(5)->m_numFrames, 2);
    EXPECT_EQ(Sprite_Data(5)->m_index, 5);
    EXPECT_STREQ(Sprite_Data(5)->m_name, "__newsprite5");
    EXPECT_EQ(Sprite_Duplicate(1), -1);
    // Assign: the source must exist and the destination be in range; an empty slot is filled.
    EXPECT_FALSE(Sprite_Assign(0, 1));
    // Slots 0 to 5 exist by now, so 6 is the first index out of range; assigning does not extend
    // the registry.
    EXPECT_FALSE(Sprite_Assign(6, 0));
    EXPECT_TRUE(Sprite_Assign(1, 2));
    EXPECT_EQ(Sprite_Data(1)->m_width, 9);
    // Assigning over a used slot keeps the slot's name: 0 is still hero, now 9 wide like shot.
    EXPECT_TRUE(Sprite_Assign(0, 2));
    EXPECT_STREQ(Sprite_Name(0), "hero");
    EXPECT_EQ(Sprite_Data(0)->m_width, 9);
    // Delete empties the slot; the other sprite of the name becomes the one found.
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_Find("hero"), 3);
    // Slot 0 is empty now, yet the next index is 6: deleting neither shortens the registry nor
    // offers the index again, so the other sprites keep theirs.
    EXPECT_EQ(Sprite_AddEmpty(), 6);
}

TEST_F(SpriteRegistry, AddFromAMissingFileLeavesTheRegistryAsItWas)
{
    EXPECT_EQ(Sprite_Add("no such sprite.png", 1, false, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_AddAlpha("no such sprite.png", 1, false, false, 0, 0), -1);
    // A failed add leaves no trace: the count is unchanged, and the name the next new sprite would
    // get is not in the map.
    EXPECT_EQ(Sprite_Count(), 4);
    EXPECT_EQ(Sprite_Find("__newsprite4"), -1);
    EXPECT_FALSE(Sprite_Replace(0, "no such sprite.png", 1, false, false, false, false, 0, 0));
    // Index 4 is one past the last slot; slot 1 below is in range but empty.
    EXPECT_FALSE(Sprite_Replace(4, "no such sprite.png", 1, false, false, false, false, 0, 0));
    EXPECT_FALSE(Sprite_ReplaceAlpha(1, "no such sprite.png", 1, false, false, 0, 0));
    EXPECT_FALSE(Sprite_Exists(1));  // nothing was made for a file that is not there
    EXPECT_EQ(Sprite_Data(0)->m_numFrames, 2);
    struct Case
    {
        const char* path;
        bool url;
    };
    // The prefix is compared with its case and up to the slashes: capitals do not match, and
    // neither does a longer word that begins with http.
    const Case cases[] = {{"http://host/a.png", true},
                          {"https://host/a.png", true},
                          {"HTTP://host/a.png", false},
                          {"httpx://a", false},
                          {"a.png", false}};
    for (const Case& c : cases) EXPECT_EQ(Sprite_IsUrl(c.path), c.url) << c.path;
}

TEST_F(SpriteRegistry, DamagedChunksFailWithTheirReason)
{
    std::vector<uint8_t>& bytes = m_file.Bytes();
    const size_t chunk = size_t(m_file.Payload("SPRT") - m_file.Image());
    uint32_t record = 0;
    // The chunk starts with the entry count, followed by the entries' file offsets, so the word at
    // +4 leads to hero's record.
    std::memcpy(&record, bytes.data() + chunk + 4, 4);
    auto put = [&](size_t at, uint32_t v) { m_file.PutWord(at, v); };
    const uint32_t past = uint32_t(bytes.size());
    // Offsets in the record follow from hero's two frames: the frame count at 56, page entries at
    // 60 and 64, and so the mask count at 68. Values such as past - 2 start inside the file but
    // leave too few bytes for what should be there, so checking the start alone would let them
    // through.
    const std::vector<TChunkDamage> cases = {
        {"count too large", [&] { put(chunk, 0x40000000); }, "SPRT: the entry count runs past the chunk\n"},
        {"record past the end", [&] { put(chunk + 4, past - 2); }, "SPRT: entry 0 lies outside the file\n"},
        {"frame count too large", [&] { put(record + 56, 0x20000000); }, "SPRT: entry 0 could not be read\n"},
        {"page entry past the end", [&] { put(record + 60, past - 10); },
         "SPRT: entry 0 could not be read\n"},
        {"mask count too large", [&] { put(record + 68, 0x1000); }, "SPRT: entry 0 could not be read\n"},
        {"name past the end", [&] { put(record, past + 1); },
         "SPRT: the name of entry 0 lies outside the file\n"},
    };
    // SetUp has already filled the registry, so a count of 0 shows that neither the earlier
    // sprites nor a part of the new ones remain after a failed load.
    Test_EachDamage(
        m_file, cases, [&] { return Load(); },
        [] {
            EXPECT_EQ(Sprite_Count(), 0);
            EXPECT_EQ(Sprite_Find("hero"), -1);
        });
}

TEST(AssetLookup, AnyNameIsAskedOfTheRegistriesInTheirOrder)
{
    // The empty entries push shared to 1 among the sprites and 2 among the paths, and plan to 2,
    // so the index shows which registry answered and that holes are counted.
    CLoadedFile file(
        "gen8 bv=15\nsprite - \nsprite shared\npath - \npath route\npath shared\nfont face\n"
        "timeline - \ntimeline - \ntimeline plan\nsound beep\n");
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    ASSERT_TRUE(Path_Load(file.Payload("PATH"), file.Length("PATH"), file.Image()));
    ASSERT_TRUE(Font_Load(file.Payload("FONT"), file.Length("FONT"), file.Image()));
    ASSERT_TRUE(TimeLine_Load(file.Payload("TMLN"), file.Length("TMLN"), file.Image()));
    ASSERT_TRUE(Sound_Init(file.Payload("SOND"), file.Length("SOND"), file.Image()));
    struct Case
    {
        const char* name;
        double index;
        bool found;
    };
    const Case cases[] = {{"shared", 1, true}, {"route", 1, true}, {"face", 0, true},
                          {"plan", 2, true},   {"beep", 0, true},  {"nothing", -1, false}};
    // "shared" is sprite 1 and path 2: the sprite registry answers first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is written on a miss too: the unknown name gives false and the value -1.
        CValueHolder result;
        EXPECT_EQ(Asset_FindByName(c.name, result.Get()), c.found);
        EXPECT_EQ(result.Get()->m_real, c.index);
    }
    Sprite_Free();
    Path_Free();
    Font_Init();
    TimeLine_Free();
    Sound_Free();
}

namespace {
// Sprites fetched from the tests' server, on the null GPU.
class SpriteDownload : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        Sprite_Free();
        GpuNullEngineTest::TearDown();
    }
    // Waits for n image events and returns the n-th, counted from 1. If they do not come it
    // returns an empty event, so the caller's checks fail instead of the index running past the
    // list.
    CAsyncEventCatcher::TEvent Loaded(size_t n)
    {
        if (!m_events.PumpResults(kAsyncImageLoaded, n)) return {};
        return m_events.Results(kAsyncImageLoaded)[n - 1];
    }
    CTestHttpServer m_server;
    CAsyncEventCatcher m_events{kAsyncImageLoaded};
};
}  // namespace

// A URL gives the sprite's index at once; the image and its image-loaded event come with the
// download. An answer other than 200, or one that does not decode, leaves the sprite empty and
// reports the failure status.
TEST_F(SpriteDownload, AUrlFillsTheSpriteWhenItsDownloadEnds)
{
    const std::vector<uint32_t> px(6 * 3, 0xFF00FF00u);
    const std::vector<uint8_t> png = Test_EncodeRGBA(6, 3, px);
    m_server.Add("/pic.png", 200, std::string(png.begin(), png.end()));
    m_server.Add("/gone.png", 404, "not here");
    m_server.Add("/junk.png", 200, "not an image");
    const int index = Sprite_Add(m_server.Url("/pic.png").c_str(), 1, false, false, false, false, 2, 1);
    ASSERT_EQ(index, 0);
    // The index can be used already, but the sprite has no frame until the wait below sees the
    // download through.
    EXPECT_EQ(Sprite_Data(index)->m_numFrames, 0);
    auto e = Loaded(1);
    // The whole map is compared, so an extra key would fail as well; id is the sprite's index as
    // text.
    EXPECT_EQ(
        e.map,
        (std::map<std::string, std::string>{
            {"filename", m_server.Url("/pic.png")}, {"id", "0"}, {"http_status", "200"}, {"status", "0"}}));
    EXPECT_EQ(Sprite_Data(index)->m_numFrames, 1);
    EXPECT_EQ(Sprite_Data(index)->m_width, 6);
    EXPECT_EQ(Sprite_Data(index)->m_xorigin, 2);
    EXPECT_STREQ(Sprite_Data(index)->m_name, "__newsprite0");

    // Replacing from a URL returns false, as no image is there yet, but the download does start:
    // its event is the second one. The 404 leaves the 6-wide picture in place.
    EXPECT_FALSE(
        Sprite_Replace(index, m_server.Url("/gone.png").c_str(), 1, false, false, false, false, 0, 0));
    e = Loaded(2);
    EXPECT_EQ(e.Get("http_status"), "404");
    EXPECT_EQ(e.Get("status"), "-1");  // a body came, but no image was loaded
    EXPECT_EQ(Sprite_Data(index)->m_width, 6);

    m_console.m_text.clear();
    const int junk = Sprite_Add(m_server.Url("/junk.png").c_str(), 1, false, false, false, false, 0, 0);
    e = Loaded(3);
    EXPECT_EQ(e.Get("status"), "-1");  // mended: an image that does not decode is a failure
    EXPECT_EQ(Sprite_Data(junk)->m_numFrames, 0);
    EXPECT_NE(
        m_console.m_text.find("Failed to decode data in Sprite_Add " + m_server.Url("/junk.png") + "\n"),
        std::string::npos)
        << m_console.m_text;
}
