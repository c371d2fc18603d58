// The background registry read from BGND as our writer writes it: names, sizes from the
// texture-page entries, empty slots, the tileset fields of version-2 projects, and damaged
// chunks; backgrounds made while the game runs, their textures and page entries.
#include "Files/Background/Background_Main.h"

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/PNG_Writer.h"
#include "Files/Graphics_API/TexturesM.h"
#include "support/GpuEngine.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_HttpServer.h"
#include "support/Test_Images.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Run/Run_Async.h"
#include "Main/Quillborn_Settings.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

// Loads the manifest's page entries and backgrounds afresh for each test. The manifest gives slot
// 0 "sky", 1 empty, 2 "tiles", 3 "old", 4 a second "sky" and 5 "bare"; the tests address them by
// these numbers.
class BackgroundRegistry : public ::testing::Test
{
protected:
    BackgroundRegistry() : m_file(kBackgroundTest_Manifest) {}
    void SetUp() override
    {
        // Page entries go in before the backgrounds, whose m_page and size come from them. A
        // failed assertion here makes gtest skip the test body, so the bodies can rely on a loaded
        // registry.
        ASSERT_TRUE(
            TPAG_Load(m_file.Payload("TPAG"), m_file.Length("TPAG"), m_file.Image(), m_file.Bytes().size()));
        ASSERT_TRUE(Load(true));
    }
    void TearDown() override { Background_Free(); }
    bool Load(bool version2)
    {
        // The project version is loader state rather than an argument, so it is set ahead of each
        // load. A test can load the same bytes again under the other version.
        g_loader.version2 = version2;
        return Background_Load(m_file.Payload("BGND"), m_file.Length("BGND"), m_file.Image());
    }
    CLoadedFile m_file;
};

// Expected values are given as a plain brace list, so the order of these fields decides which
// number is compared with which member.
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
    // Compares addresses: the background points at the loaded page entry itself, not at an equal
    // one.
    EXPECT_EQ(sky->m_page, TPAG_Get(0));
    EXPECT_TRUE(sky->GetTransparent());
    EXPECT_FALSE(sky->GetSmooth());
    EXPECT_TRUE(sky->GetPreload());
    const CBackground* tiles = Background_Data(2);
    EXPECT_EQ(tiles->GetWidth(), 8);
    EXPECT_FALSE(tiles->GetTransparent());
    EXPECT_TRUE(tiles->GetSmooth());
    EXPECT_FALSE(tiles->GetPreload());
    // "bare" names no page entry, which is valid: the background exists, with a null page and zero
    // size.
    EXPECT_EQ(Background_Data(5)->m_page, nullptr);
    EXPECT_EQ(Background_Data(5)->GetWidth(), 0);

    // By exact name, the first of two; an empty slot's "" is not a name.
    EXPECT_EQ(Background_Find("sky"), 0);
    EXPECT_EQ(Background_Find("Sky"), -1);
    EXPECT_EQ(Background_Find(""), -1);
    EXPECT_EQ(Background_Find(nullptr), -1);
    CValueHolder found;
    EXPECT_TRUE(Asset_FindByName("bare", found.Get()));
    // The lookup yields the slot number, 5, so the empty slot 1 counts here too.
    EXPECT_EQ(found.Get()->m_real, 5);

    // Empties this registry along with the others. TearDown still calls Background_Free
    // afterwards, so freeing an already empty registry has to work.
    Registries_Free();
    EXPECT_EQ(Background_Count(), 0);
    EXPECT_FALSE(Asset_FindByName("bare", found.Get()));
}

TEST_F(BackgroundRegistry, TilesetFieldsOnlyInVersion2ProjectsAboveTilesetVersion1)
{
    const CBackground* tiles = Background_Data(2);
    // The frame time needs more than 32 bits, so a reader that dropped its upper half would return
    // 5 and fail here.
    BackgroundTest_ExpectTileset(*tiles, {16, 8, 2, 1, 4, 2, 3, 0x100000005});
    // Entry [tile x frames per tile + frame]; outside the table nothing is drawn.
    EXPECT_EQ(tiles->GetTileFrame(0, 1), 1u);
    EXPECT_EQ(tiles->GetTileFrame(2, 1), 5u);
    EXPECT_EQ(tiles->GetTileFrame(3, 0), 0u);
    // Tile 1 has frames 0 and 1. Without a check on the frame itself, 1 x 2 + 2 = 4 would still
    // fall inside the six-entry table and return the first frame of tile 2.
    EXPECT_EQ(tiles->GetTileFrame(1, 2), 0u);
    EXPECT_EQ(tiles->GetTileFrame(-1, 0), 0u);
    // "old" carries tileset version 1, so its fields stay zero even in a version-2 project.
    BackgroundTest_ExpectTileset(*Background_Data(3), {0, 0, 0, 0, 0, 0, 0, 0});

    // The same bytes are loaded as an older project: the tileset fields are now left at zero,
    // while the size, which comes from the page entry, is still 8. The background is fetched again
    // rather than used through the pointer from before the reload.
    ASSERT_TRUE(Load(false));
    tiles = Background_Data(2);
    BackgroundTest_ExpectTileset(*tiles, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(tiles->GetTileFrame(0, 0), 0u);
    EXPECT_EQ(tiles->GetWidth(), 8);
}

TEST_F(BackgroundRegistry, DamagedChunksFailWithTheirReason)
{
    const size_t chunk = m_file.ChunkAt("BGND");
    // The chunk starts with its entry count, followed by one file offset per entry. Entry 0 is
    // therefore at chunk + 4 and entry 2 at chunk + 4 + 2 x 4 = chunk + 12.
    const uint32_t sky = m_file.Word(chunk + 4), tiles = m_file.Word(chunk + 12);
    // The file size is the first offset that lies outside the file. An offset of past - 8 is still
    // inside, but leaves just eight bytes for a whole record.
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
    // A refused chunk must leave nothing registered. With entry 2 damaged, entries 0 and 1 before
    // it were sound, and the count still has to be 0.
    Test_EachDamage(
        m_file, cases, [&] { return Load(true); }, [] { EXPECT_EQ(Background_Count(), 0); });
}

namespace {
// Runs on the null GPU engine so that backgrounds made during a test can create textures and page
// entries without a real device.
class BackgroundRunTime : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        // Backgrounds go first because they hold textures of the engine that the base class then
        // takes down. The base call is needed as this override replaces it.
        Background_Free();
        GpuNullEngineTest::TearDown();
    }
    // A run-time background's own page entry shows its whole texture.
    static void ExpectOwnImage(const CBackground& b, int w, int h)
    {
        EXPECT_EQ(b.GetWidth(), w);
        EXPECT_EQ(b.GetHeight(), h);
        // A failed assertion leaves just this helper, not the test that called it. The one on
        // m_page below guards the reads through that pointer.
        ASSERT_GE(b.m_textureId, 0);
        EXPECT_TRUE(GR_Texture_Exists(b.m_textureId));
        ASSERT_NE(b.m_page, nullptr);
        EXPECT_EQ(b.m_pageOwned, 1);
        // The entry must name the background's current texture, so an entry left over from an
        // earlier texture fails here.
        EXPECT_EQ(b.m_page->tp, b.m_textureId);
        EXPECT_EQ(b.m_page->x, 0);
        EXPECT_EQ(b.m_page->w, w);
        EXPECT_EQ(b.m_page->h, h);
        EXPECT_EQ(b.m_page->originalWidth, w);
        // GetTexture returns the address of the page entry as an integer, not the texture id.
        EXPECT_EQ(b.GetTexture(), reinterpret_cast<intptr_t>(b.m_page));
    }
};
}  // namespace

TEST_F(BackgroundRunTime, NewBackgroundsAreNamedByIndexAndDeletedSlotsAreNotReused)
{
    // Declarators in one declaration are initialised from left to right, so a gets index 0 and b
    // index 1.
    const int a = Background_AddNew(), b = Background_AddNew();
    EXPECT_EQ(a, 0);
    EXPECT_STREQ(Background_Name(b), "__newbackground1");
    EXPECT_EQ(Background_Find("__newbackground1"), 1);
    Background_Data(a)->CreateFromColour(4, 2, 0x0000FF, false);
    ExpectOwnImage(*Background_Data(a), 4, 2);
    // Kept aside because the deleted background can no longer be asked for its id, and the test
    // must see that its texture went with it.
    const int texture = Background_Data(a)->m_textureId;
    // The tileset record of a run-time background draws from its own page entry.
    EXPECT_EQ(Background_Tileset(a)->page, Background_Data(a)->m_page);

    EXPECT_TRUE(Background_Delete(a));
    EXPECT_FALSE(Background_Exists(a));
    EXPECT_FALSE(GR_Texture_Exists(texture));
    EXPECT_STREQ(Background_Name(a), "<undefined>");
    EXPECT_FALSE(Background_Delete(a));
    EXPECT_EQ(Background_Tileset(a), nullptr);
    // Slot 0 is free by now, yet the new background gets 2. An old index held by a game therefore
    // never starts to mean a background added later.
    EXPECT_EQ(Background_AddNew(), 2);
}

TEST_F(BackgroundRunTime, AssignAndDuplicateCopyTheImageIntoTexturesOfTheirOwn)
{
    const int source = Background_AddNew(), empty = Background_AddNew(), target = Background_AddNew();
    Background_Data(source)->CreateGradient(8, 4, 0xFF0000, 0x00FF00, 0, true);
    // Set after the image is made, so the copy below can show that the field stays behind: its
    // tile width is 0, not 4.
    Background_Data(source)->m_tileWidth = 4;
    EXPECT_TRUE(Background_Delete(empty));

    // From an empty slot or into one past the table: false, nothing changed.
    EXPECT_FALSE(Background_Assign(target, empty));
    EXPECT_EQ(Background_Data(target)->GetWidth(), 0);
    EXPECT_FALSE(Background_Assign(99, source));
    EXPECT_FALSE(Background_Assign(target, -1));

    // Into a deleted slot: it gets a background again. Tileset fields stay behind.
    ASSERT_TRUE(Background_Assign(empty, source));
    const CBackground* copy = Background_Data(empty);
    ExpectOwnImage(*copy, 8, 4);
    // A shared texture would be lost to both backgrounds as soon as one of them was deleted.
    EXPECT_NE(copy->m_textureId, Background_Data(source)->m_textureId);
    EXPECT_TRUE(copy->GetPreload());
    EXPECT_EQ(copy->m_tileWidth, 0);
    ASSERT_NE(copy->GetBitmap(), nullptr);
    EXPECT_EQ(copy->GetBitmap()->At(0, 0), Background_Data(source)->GetBitmap()->At(0, 0));

    const int twin = Background_Duplicate(source);
    // Assigning into deleted slot 1 refilled it without lengthening the table, so the duplicate
    // takes index 3, right after the target at 2.
    EXPECT_EQ(twin, 3);
    ExpectOwnImage(*Background_Data(twin), 8, 4);
    EXPECT_EQ(Background_Duplicate(77), -1);

    // Start-up makes every run-time background's texture again.
    Background_InitTextures();
    ExpectOwnImage(*Background_Data(twin), 8, 4);
    ExpectOwnImage(*Background_Data(source), 8, 4);
}

TEST_F(BackgroundRunTime, TheSignatureChoosesTheDecoderAndUndecodableBytesLeaveTheBackground)
{
    const std::vector<uint32_t> pixels(6 * 3, 0xFF00FF00u);
    std::vector<uint8_t> png;
    std::string why;
    ASSERT_TRUE(PNG_Encode(pixels.data(), 6, 3, png, why)) << why;
    CBackground* b = Background_Data(Background_AddNew());
    // PNG bytes under a .jpg name still decode, so the bytes decide and not the extension.
    EXPECT_TRUE(b->DecodeImage("photo.jpg", png.data(), png.size(), false, false, false, true));
    ExpectOwnImage(*b, 6, 3);
    EXPECT_EQ(b->GetBitmap()->At(5, 2), 0xFF00FF00u);

    // Earlier output is dropped because the message is compared as a whole, not searched for.
    m_console.m_text.clear();
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0, 'G', 'I', 'F', '8'};
    EXPECT_FALSE(b->DecodeImage("broken.png", junk, sizeof junk, false, false, false, true));
    EXPECT_EQ(m_console.m_text, "Failed to decode background data in broken.png\n");
    // The 6 x 3 image decoded before is still in place, so a failed decode does not clear the
    // background first.
    EXPECT_EQ(b->GetWidth(), 6);
}

TEST_F(BackgroundRunTime, AnImageLargerThanTheLargestTextureBecomesRedAtTheClampedSize)
{
    const int saved = GR_D3D_GetMaxTextureSize();
    // The limit is process-wide. Lowering it to 64 lets a small 100 x 10 image count as too large.
    GR_D3D_SetMaxTextureSize(64);
    const std::vector<uint32_t> pixels(100 * 10, 0xFFFFFFFFu);
    CBackground* b = Background_Data(Background_AddNew());
    m_console.m_text.clear();
    b->CreateFromPixels(pixels.data(), 100, 10, false, false, false, true);
    // Put back before the checks, so later tests get the earlier limit whatever the checks find.
    GR_D3D_SetMaxTextureSize(saved);
    EXPECT_EQ(m_console.m_text,
              "Error creating background: image width or height exceeds maximum texture size of 64\n");
    // Each side is clamped on its own: the width drops from 100 to 64, while the height of 10 fits
    // and stays.
    ExpectOwnImage(*b, 64, 10);
    // The last pixel of the clamped image is opaque red instead of the white that was passed in.
    EXPECT_EQ(b->GetBitmap()->At(63, 9), 0xFF0000FFu);
}

TEST_F(BackgroundRunTime, FilesThatCannotBeFoundAddNothing)
{
    EXPECT_EQ(Background_AddFromFile(nullptr, false, false, false), -1);
    EXPECT_EQ(Background_AddFromFile("no such file.png", false, false, false), -1);
    EXPECT_EQ(Background_AddAlphaFromFile("no such file.png", false), -1);
    // A failed add must not leave an empty background behind, which would shift the index of the
    // next one.
    EXPECT_EQ(Background_Count(), 0);
    EXPECT_FALSE(Background_Replace(0, "no such file.png", false, false, false));
}

// A URL gives an empty background at once; its image comes with the download's image-loaded
// event. Only a 200 with a body is decoded; one that does not decode says so and reports the
// failure status.
TEST_F(BackgroundRunTime, AUrlFillsTheBackgroundWhenItsDownloadEnds)
{
    CTestHttpServer server;
    // Set up before the first request so that no image-loaded event can be missed.
    CAsyncEventCatcher events{kAsyncImageLoaded};
    const std::vector<uint32_t> px(5 * 4, 0xFF0000FFu);
    const std::vector<uint8_t> png = Test_EncodeRGBA(5, 4, px);
    server.Add("/a.png", 200, std::string(png.begin(), png.end()));
    server.Add("/junk.png", 200, "junk");
    // The URL string is a temporary that dies at the end of this statement, well before the
    // download is finished.
    const int fetched = Background_AddFromFile(server.Url("/a.png").c_str(), false, false, false);
    EXPECT_EQ(fetched, 0);
    // Still empty, because the image arrives with the results pumped below.
    EXPECT_EQ(Background_Data(fetched)->GetWidth(), 0);
    ASSERT_TRUE(events.PumpResults(kAsyncImageLoaded, 1));
    const auto e = events.Results(kAsyncImageLoaded)[0];
    EXPECT_EQ(e.map,
              (std::map<std::string, std::string>{
                  {"filename", server.Url("/a.png")}, {"id", "0"}, {"http_status", "200"}, {"status", "0"}}));
    ExpectOwnImage(*Background_Data(fetched), 5, 4);
    m_console.m_text.clear();
    // The answer is false for a URL even though the download goes ahead; its outcome comes with
    // the second event.
    EXPECT_FALSE(Background_Replace(fetched, server.Url("/junk.png").c_str(), false, false, false));
    // The number is a running total, so 2 waits for one event beyond the first, and the new one is
    // at index 1.
    ASSERT_TRUE(events.PumpResults(kAsyncImageLoaded, 2));
    EXPECT_EQ(events.Results(kAsyncImageLoaded)[1].Get("status"), "-1");
    EXPECT_EQ(m_console.m_text, "Failed to decode data in Sprite_Add " + server.Url("/junk.png") + "\n");
    ExpectOwnImage(*Background_Data(fetched), 5, 4);
}
