// ROOM records as our writer writes them, read back field by field, and broken ones refused.
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Record.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "fuzz/Fuzz_DataFile.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_Heap.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Objects.h"

#include <box2d/b2_world.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Loads the ROOM chunk of a built file through the real reader. The format number lives in the
// global g_loader and is set first, because Room_Load takes no format argument; it must match the
// bv in the manifest's gen8 line, which this helper does not read. The rooms land in the global
// registry, so a test whose load succeeds has to end with Room_FreeAll, or its rooms would still
// be there for the next test.
bool RoomLoadTest_Load(CLoadedFile& file, uint8_t bv)
{
    g_loader.header.bv = bv;
    return Room_Load(file.Payload("ROOM"), file.Length("ROOM"), file.Image());
}
}  // namespace

TEST(RoomLoad, ReadsSettingsBackgroundsViewsInstancesAndTiles)
{
    CObjectWorld world(false);
    CLoadedFile file(
        "gen8 bv=15\n"
        "room hall width=320 height=200 speed=50 persistent=1 colour=0x102030 caption=Hall views=1 "
        "cleardisplay=0 physics=1 gravityx=9.8 gravityy=-2.5 ptm=0.25\n"
        "view 1 visible=1 x=5 y=6 w=100 h=80 px=10 py=20 pw=200 ph=160 hborder=4 vborder=3 hspeed=2 vspeed=1 "
        "object=7\n"
        "background 2 visible=1 foreground=1 index=3 x=-4 y=8 htile=0 hspeed=2 vspeed=-1\n"
        "instance 12 34 0 100007 xscale=2 yscale=0.5 speed=0.25 index=3 colour=0x80FF0000 angle=45\n"
        "instance 1 1 -1 100008\n"
        "tile 16 32 4 1 2 8 9 1000 10000005 xscale=-1 colour=0x40123456\n");
    // Fatal on failure, since everything below reads the room this load makes.
    ASSERT_TRUE(RoomLoadTest_Load(file, 15));
    const CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_name, "hall");
    EXPECT_EQ(room->m_caption, "Hall");
    EXPECT_EQ(room->m_width, 320);
    EXPECT_EQ(room->m_speed, 50);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_colour, 0x102030u);
    EXPECT_TRUE(room->m_viewsEnabled);
    EXPECT_FALSE(room->m_clearViewBackground);
    EXPECT_FALSE(room->m_clearDisplay);
    EXPECT_TRUE(room->m_hasPhysicsWorld);
    EXPECT_EQ(room->m_gravityX, 9);  // whole numbers, toward zero
    // -2.5 becomes -2; rounding down would give -3, so the negative value is what tells the two
    // apart.
    EXPECT_EQ(room->m_gravityY, -2);
    EXPECT_FLOAT_EQ(room->m_pixelsToMetres, 0.25f);

    const TRoomView& v = room->m_views[1];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.x, 5);
    EXPECT_EQ(v.height, 80);
    EXPECT_EQ(v.portWidth, 200);
    EXPECT_EQ(v.hborder, 4);
    EXPECT_EQ(v.vspeed, 1);
    EXPECT_EQ(v.object, 7);
    // The manifest describes view 1 only. View 0 staying hidden shows that settings go to the slot
    // with the given number and not to the first free one.
    EXPECT_FALSE(room->m_views[0].visible);
    const TRoomBackground& b = room->m_backgrounds[2];
    EXPECT_TRUE(b.visible && b.foreground);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.x, -4);
    EXPECT_FALSE(b.tileH);
    // The manifest turns off htile and says nothing of vtile, so the two flags must differ here; a
    // reader that took both from one field would fail.
    EXPECT_TRUE(b.tileV);
    EXPECT_EQ(b.vspeed, -1);

    ASSERT_EQ(room->m_records.size(), 2u);
    const TRoomInstance& r = room->m_records[0];
    EXPECT_EQ(r.x, 12);
    EXPECT_EQ(r.id, 100007);
    EXPECT_EQ(r.xscale, 2);
    EXPECT_EQ(r.imageSpeed, 0.25f);
    EXPECT_EQ(r.imageIndex, 3);
    // The record keeps the packed colour whole, alpha in the top byte. It is split only when a
    // working copy makes the instance.
    EXPECT_EQ(r.colour, 0x80FF0000u);
    EXPECT_EQ(r.angle, 45);
    EXPECT_EQ(r.creationCode, nullptr);
    ASSERT_EQ(room->m_tileRecords.size(), 1u);
    EXPECT_EQ(room->m_tileRecords[0].depth, 1000);
    EXPECT_EQ(room->m_tileRecords[0].id, 10000005);
    EXPECT_EQ(room->m_tileRecords[0].xscale, -1);

    // The working copy: instances for records with an object (the blend and alpha split), the
    // runtime tiles from the records.
    CRoom copy;
    copy.CopyFrom(room, false, true);
    // Two records were read, but 100008 has -1 as its object and so makes no instance.
    ASSERT_EQ(copy.m_active.count, 1);
    const CInstance* i = copy.m_active.head;
    EXPECT_EQ(i->m_id, 100007);
    // 0x80FF0000 splits into the low three bytes, 0xFF0000, for the blend and the top byte, 0x80 =
    // 128, for the alpha: 128 / 255 is about 0.5.
    EXPECT_EQ(i->m_imageBlend, 0xFF0000u);
    EXPECT_FLOAT_EQ(i->m_imageAlpha, 128.0f / 255.0f);
    EXPECT_EQ(i->m_imageIndex, 3);
    // The record has scales of 2 and 0.5 and an angle of 45, so the instance must not be marked as
    // untransformed.
    EXPECT_EQ(i->m_instanceFlags & kInstanceFlagUntransformed, 0u);
    ASSERT_EQ(copy.m_newInstances.size(), 1u);
    ASSERT_EQ(copy.m_tiles.size(), 1u);
    // Tiles split their colour the same way: 0x40123456 gives the blend 0x123456 and the alpha
    // 0x40 = 64, about 0.25 of 255.
    EXPECT_EQ(copy.m_tiles[0].blend, 0x123456);
    EXPECT_FLOAT_EQ(copy.m_tiles[0].alpha, 64.0f / 255.0f);
    EXPECT_EQ(copy.m_tiles[0].x, 16);
    // Empties the registry only. The copy was never in it and goes at the end of the scope, before
    // the file and the object world declared ahead of it.
    Room_FreeAll();
}

// The backgrounds' sizes come from the page table, which the file holds after the rooms; the
// scales are set once everything is read.
TEST(RoomLoad, StretchedBackgroundsFitTheRoomOnceTheBackgroundSizesAreKnown)
{
    CObjectWorld world(false);
    CLoadedFile file(
        "gen8 bv=15\n"
        "tpag 0 0 320 240 0 0 320 240 320 240 0\n"
        "tpag 0 0 0 0 0 0 0 0 0 0 0\n"
        "bgnd wide tpag=0\n"
        "bgnd blank tpag=1\n"
        "room r width=640 height=480\n"
        "background 0 index=0 stretch=1\n"
        "background 1 index=0\n"
        "background 2 index=7 stretch=1\n"
        "background 3 index=1 stretch=1\n");
    ASSERT_TRUE(RoomLoadTest_Load(file, 15));
    // The page table is loaded before the backgrounds because they name their entries by index
    // (tpag=0, tpag=1). Both come after the rooms, as in a real file.
    ASSERT_TRUE(TPAG_Load(file.Payload("TPAG"), file.Length("TPAG"), file.Image(), file.Bytes().size()));
    ASSERT_TRUE(Background_Load(file.Payload("BGND"), file.Length("BGND"), file.Image()));
    EXPECT_EQ(Room_Data(0)->m_backgrounds[0].xscale, 1);  // not before the sizes are known
    ASSERT_TRUE(Room_Prepare());
    const TRoomBackground* b = Room_Data(0)->m_backgrounds;
    // The room is 640 by 480 and the background 320 by 240, so both scales are 640 / 320 = 480 /
    // 240 = 2.
    EXPECT_EQ(b[0].xscale, 2);
    EXPECT_EQ(b[0].yscale, 2);
    // Not stretched, a missing background, and one of size 0 keep their scales.
    for (int n : {1, 2, 3}) {
        // Background 1 has no stretch setting, 2 names index 7 where only 0 and 1 exist, and 3
        // uses the page entry of size 0, where dividing the room's size by it would give no finite
        // scale.
        EXPECT_EQ(b[n].xscale, 1) << n;
        EXPECT_EQ(b[n].yscale, 1) << n;
    }
    Background_Free();
    Room_FreeAll();
}

// The manifest asks for physics and a gravity of 3, yet at bv 5 the room has neither: the format
// number decides, not what the manifest wishes for.
TEST(RoomLoad, OlderFormatsHaveNoPhysicsAndAnEmptyInstanceListMakesNothing)
{
    CObjectWorld world(false);
    CLoadedFile file("gen8 bv=5\nroom empty physics=1 gravityx=3\n");
    ASSERT_TRUE(RoomLoadTest_Load(file, 5));
    const CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->m_hasPhysicsWorld);
    EXPECT_EQ(room->m_gravityX, 0);
    EXPECT_TRUE(room->m_records.empty());
    CRoom copy;
    copy.CopyFrom(room, false, true);
    EXPECT_EQ(copy.m_active.count, 0);
    EXPECT_TRUE(copy.m_newInstances.empty());
    Room_FreeAll();
}

TEST(RoomLoad, ARoomWithPhysicsMakesItsWorldAndItsCopiesTheirs)
{
    CObjectWorld world(false);
    CLoadedFile file(
        "gen8 bv=15\n"
        "room hall speed=50 physics=1 gravityx=9.8 gravityy=-2.5 ptm=0.25\n"
        "room flat physics=1 ptm=0\n"
        "room plain physics=0\n");
    CConsoleRecorder console;
    ASSERT_TRUE(RoomLoadTest_Load(file, 15));
    const CRoom* hall = Room_Data(0);
    ASSERT_NE(hall->m_physicsWorld, nullptr);
    EXPECT_FLOAT_EQ(hall->m_physicsWorld->GetPixelToMetre(), 0.25f);
    EXPECT_EQ(hall->m_physicsWorld->GetUpdateSpeed(), 50);
    // An exact comparison is fine here, as the room's gravity has already been cut to whole
    // numbers.
    EXPECT_EQ(hall->m_physicsWorld->Library()->GetGravity(), b2Vec2(9, -2));  // whole numbers
    // A scale that is not a positive number would make every length nothing or infinite.
    ASSERT_NE(Room_Data(1)->m_physicsWorld, nullptr);
    EXPECT_FLOAT_EQ(Room_Data(1)->m_physicsWorld->GetPixelToMetre(), 0.1f);
    // The whole console text is compared, so this also shows that the rooms hall and plain load
    // without a message.
    EXPECT_EQ(console.Text(), "ROOM: room flat: physics scale 0 is not a positive number; 0.1 is used\n");
    EXPECT_EQ(Room_Data(2)->m_physicsWorld, nullptr);
    // A working copy gets a world of its own with the same settings.
    CRoom copy;
    copy.CopyFrom(hall, false, true);
    ASSERT_NE(copy.m_physicsWorld, nullptr);
    // With a shared world, bodies made in the working copy would turn up in the loaded room's
    // world as well.
    EXPECT_NE(copy.m_physicsWorld, hall->m_physicsWorld);
    EXPECT_EQ(copy.m_physicsWorld->GetUpdateSpeed(), 50);
    EXPECT_EQ(copy.m_physicsWorld->Library()->GetGravity(), b2Vec2(9, -2));
    Room_FreeAll();
}

TEST(RoomLoad, ABrokenRecordFailsTheChunkAndKeepsNoRooms)
{
    CObjectWorld world(false);
    CLoadedFile file("gen8 bv=15\nroom hall\ninstance 1 2 0 100001\n");
    // Point the instance list's first entry past the end of the file.
    uint8_t* chunk = file.Bytes().data() + (file.Payload("ROOM") - file.Image());
    uint32_t record = 0, list = 0;
    // Follows the offsets by hand: the word at chunk + 4 leads to the first room's record, and the
    // word at record + 48 to its instance list, whose first entry is at list + 4. The offsets
    // count from the start of the file. memcpy avoids reading through a misaligned pointer.
    std::memcpy(&record, chunk + 4, 4);
    std::memcpy(&list, file.Bytes().data() + record + 48, 4);
    // The file's size is the smallest offset that lies outside it.
    const uint32_t past = uint32_t(file.Bytes().size());
    std::memcpy(file.Bytes().data() + list + 4, &past, 4);
    EXPECT_FALSE(RoomLoadTest_Load(file, 15));
    EXPECT_EQ(Room_Count(), 0);
}

TEST(RoomLoad, ACodeIndexWithNoCodeEntryFailsTheChunkNamingTheRoom)
{
    struct Case
    {
        const char* name;
        const char* manifest;
        // Text that must occur somewhere in the console output; it names the room and, for an
        // instance, its id.
        const char* line;
    };
    const Case cases[] = {
        {"room creation code", "room hall code=999999\n",
         "room hall: its creation code 999999 names no code entry"},
        {"instance creation code", "room hall\ninstance 1 2 0 100001 999999\n",
         "room hall: instance 100001: its creation code 999999 names no code entry"},
        {"instance pre-creation code", "room hall\ninstance 1 2 0 100001 precode=999999\n",
         "room hall: instance 100001: its pre-creation code 999999 names no code entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The world, file and capture are made anew for each case, so the text searched below
        // holds this case's messages only.
        CObjectWorld world(false);
        CLoadedFile file(std::string("gen8 bv=15\n") + c.manifest);
        CConsoleCapture capture;
        EXPECT_FALSE(RoomLoadTest_Load(file, 15));
        EXPECT_NE(capture.Text().find(c.line), std::string::npos) << capture.Text();
        EXPECT_EQ(Room_Count(), 0);
    }
}

// Mended: a room whose layers were built, refused with the chunk, gave its layers and elements
// to no pool, so each load made the pools refill in larger batches. Loads of the same refused
// chunk, and of the input that found it, now run flat.
TEST(RoomLoad, ARefusedChunkGivesBackWhatItsRoomsBuilt)
{
    CObjectWorld world(false);
    // The first room is sound and builds its layers; the second has a code index with no entry.
    // The refusal therefore comes when there is already something to give back.
    CLoadedFile file(
        "gen8 bv=15\n"
        "room built version=2\n"
        "layer tiles type=tiles w=4 h=4 cells=1,2,3,4\n"
        "layer assets type=assets\n"
        "layertile 0 0 0 0 0 8 8 0 1\n"
        "layersprite s 0 1 2\n"
        "layer things type=instances instances=1,2,3\n"
        "room refused code=999999\n");
    std::ifstream seed(ZV_SOURCE_DIR
                       "/tests/fuzz/seeds/fuzz_room_chunks/oom-6c62a8355801be16c0116401f71c2f180d32eff6",
                       std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(seed)),
                                     std::istreambuf_iterator<char>());
    // A seed file that cannot be opened reads as empty, and the test would then pass without
    // trying that input.
    ASSERT_FALSE(input.empty());
    CConsoleRecorder console;
    const auto load = [&] {
        EXPECT_FALSE(RoomLoadTest_Load(file, 15));
        Fuzz_WalkDataFile(
            input.data(), input.size(),
            [](const std::string& tag, const uint8_t* chunk, uint32_t length, const uint8_t* image) {
                if (tag == "ROOM") EXPECT_FALSE(Room_Load(chunk, length, image));
            });
        EXPECT_EQ(Room_Count(), 0);
    };
    // One load before measuring lets the pools take their first batches, which they may keep;
    // without it they would count as growth.
    load();
    const size_t before = Test_HeapInUse();
    // At 10 KB kept per load, a hundred loads would add about 1000 KB, far over the 64 KB allowed,
    // while a single load's loss would be hidden by the allowance.
    for (int i = 0; i < 100; ++i) load();
    // Each load used to keep about 10 KB; a little room is left for the allocator's own use.
    EXPECT_LT(Test_HeapInUse(), before + 64 * 1024);
}

// Mended: a record holding the last id would leave no ids for the instances or tiles made later.
TEST(RoomLoad, RecordsWithTheLastIdAreRefused)
{
    CObjectWorld world(false);
    struct Case
    {
        const char* line;
        const char* why;
    };
    // 2147483647 is the largest int32_t, so no positive id can follow it. Instances and tiles
    // count their ids separately, hence a case for each.
    const Case cases[] = {
        {"instance 1 2 0 2147483647\n",
         "instance 0 has the id 2147483647, which leaves no ids for new instances"},
        {"tile 16 32 4 1 2 8 9 1000 2147483647\n",
         "tile 0 has the id 2147483647, which leaves no ids for new tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CLoadedFile file(std::string("gen8 bv=15\nroom hall\n") + c.line);
        CConsoleRecorder console;
        EXPECT_FALSE(RoomLoadTest_Load(file, 15));
        // Searches for the reason only, since the message may carry more around it; the full text
        // is printed if the search fails.
        EXPECT_NE(console.Text().find(c.why), std::string::npos) << console.Text();
        EXPECT_EQ(Room_Count(), 0);
    }
}
