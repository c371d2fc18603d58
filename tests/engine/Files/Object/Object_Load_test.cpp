/*
 * Loads an object chunk built from a text description and checks the resulting objects field by
 * field, for several format versions and for damaged bytes. TObjectLoadFile turns the text into a
 * file image and prepares the global loader state; Load then hands the chunk to Object_Load. Tests
 * may overwrite bytes of the image between these two steps, using Record to find an entry. A good
 * load must also link the objects, and a bad one must return false.
 */
#include "Files/Object/Object_Class.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Object 0 "wall" with physics and three shape points, a Step and a Collision event; object
// 1 "leaf" a child of it with a marked sprite word.
const char* const kObjectLoad_Objects =
    "object wall sprite=4 solid=1 visible=0 depth=-5 persistent=1 mask=2 physics=1 sensor=1 shape=2 "
    "density=0.75 restitution=0.25 group=3 lineardamping=0.5 angulardamping=0.125 friction=0.625 awake=0 "
    "kinematic=1 points=1,2,3,4,5,6\n"
    "event 3 0 11\n"
    "event 4 1 12\n"
    "object leaf parent=0 sprite=0x80000007\n"
    "event 7 10 13\n";

// Holds a file image and the global state that loading it needs. The image has to outlive the
// load, and tests may patch it before calling Load.
struct TObjectLoadFile
{
    explicit TObjectLoadFile(int bv, const std::string& more = "")
        : file("gen8 bv=" + std::to_string(bv) + "\n" + kObjectLoad_Objects + more)
    {
        // The events' code indices name compiled functions of the fixture table.
        CompiledCode_Link();
        // Object_Load gets no version argument, so the version is passed through the global header
        // and must agree with the one the image was written for.
        g_loader.header.bv = uint8_t(bv);
        g_objectSpriteMarker = false;
    }
    // The body runs before the file member is destroyed, so the objects are freed while the image
    // still exists. The globals are put back for later tests.
    ~TObjectLoadFile()
    {
        Object_Free();
        g_loader.header.bv = 0;
        g_objectSpriteMarker = false;
    }
    bool Load() { return Object_Load(file.Payload("OBJT"), file.Length("OBJT"), file.Image()); }
    // The record of entry i, from the chunk's list.
    uint32_t Record(uint32_t i)
    {
        // The chunk starts with a 4-byte count followed by 4-byte record offsets, so entry 1 is
        // read at byte 8. The result counts from the start of the image, and memcpy avoids any
        // demand on alignment.
        uint32_t at = 0;
        std::memcpy(&at, file.Payload("OBJT") + 4 + 4 * i, 4);
        return at;
    }
    CLoadedFile file;
};

// Gives -1 both for a missing event and for one without code, so a failed lookup shows as a
// mismatch and not as a crash.
int32_t ObjectLoad_CodeIndex(const CEvent* event)
{
    return event && event->m_code ? event->m_code->m_index : -1;
}
}  // namespace

TEST(ObjectLoad, RecordsOfEachFormatVersion)
{
    struct Row
    {
        int bv;
        bool physics;
        float friction;
        bool awake, kinematic;
    };
    // The text is the same for all rows. Version 5 yields no physics at all. Version 8 has physics
    // but keeps 0.2, awake and not kinematic in place of the text's friction=0.625, awake=0 and
    // kinematic=1, which take effect from 9 on.
    for (const Row& r : {Row{5, false, 0, false, false},
                         {8, true, 0.2f, true, false},
                         {9, true, 0.625f, false, true},
                         {15, true, 0.625f, false, true}}) {
        SCOPED_TRACE(r.bv);
        TObjectLoadFile f(r.bv);
        CConsoleRecorder console;
        ASSERT_TRUE(f.Load()) << console.Text();
        EXPECT_EQ(g_objects.Count(), 2);
        const CObject* wall = Object_FindByIndex(0);
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(wall->m_name, "wall");
        EXPECT_EQ(wall->m_sprite, 4);
        // Comparing all of the low three bits also demands that the remaining one is clear, not
        // just that these two are set.
        EXPECT_EQ(wall->Flags() & 7u, kObjectFlagSolid | kObjectFlagPersistent);
        EXPECT_EQ(wall->m_depth, -5);
        EXPECT_EQ(wall->m_mask, 2);
        // The event table sits after the points: its events are only found when every field
        // before it was read at the right place.
        EXPECT_EQ(ObjectLoad_CodeIndex(wall->GetOwnEvent(EVENT_STEP, 0)), 11);
        EXPECT_EQ(ObjectLoad_CodeIndex(wall->GetOwnEvent(EVENT_COLLISION, 1)), 12);
        EXPECT_EQ(wall->m_usesPhysics, r.physics);
        EXPECT_EQ(wall->m_pointCount, r.physics ? 3 : 0);
        EXPECT_FLOAT_EQ(wall->m_physicsFriction, r.friction);
        EXPECT_EQ(wall->m_awake, r.awake);
        EXPECT_EQ(wall->m_kinematic, r.kinematic);
        if (r.physics) {
            EXPECT_TRUE(wall->m_isSensor);
            EXPECT_EQ(wall->m_physicsShape, 2);
            EXPECT_EQ(wall->m_physicsGroup, 3);
            EXPECT_FLOAT_EQ(wall->m_density, 0.75f);
            EXPECT_FLOAT_EQ(wall->m_angularDamping, 0.125f);
            // The six numbers pair up as x and y, so the last point, index 2, is 5 and 6.
            ASSERT_EQ(wall->m_physicsPoints.size(), 3u);
            EXPECT_EQ(wall->m_physicsPoints[2].x, 5.0f);
            EXPECT_EQ(wall->m_physicsPoints[2].y, 6.0f);
        }
        // Linked after loading: the leaf inherits the wall's events.
        const CObject* leaf = Object_FindByIndex(1);
        EXPECT_EQ(leaf->m_parentObject, wall);
        EXPECT_EQ(ObjectLoad_CodeIndex(leaf->GetEvent(EVENT_STEP, 0)), 11);
        EXPECT_EQ(ObjectLoad_CodeIndex(leaf->GetEvent(EVENT_OTHER, 10)), 13);
        EXPECT_NE(console.Text().find("Collision Event time(microsecs)="), std::string::npos);
    }
}

TEST(ObjectLoad, TheSpriteWordsMarkerBit)
{
    struct Row
    {
        const char* word;
        int32_t sprite;
        bool marker;
    };
    // The top bit counts as a marker in 0x80000007 and is then taken off, leaving 7. In 0x90000007
    // and -1 further high bits are set as well; there the word is kept whole and no marker is
    // raised.
    for (const Row& r : {Row{"0x80000007", 7, true},
                         {"7", 7, false},
                         {"0x90000007", int32_t(0x90000007u), false},
                         {"-1", -1, false}}) {
        SCOPED_TRACE(r.word);
        TObjectLoadFile f(9, std::string("object probe sprite=") + r.word + "\n");
        g_objectSpriteMarker = false;
        // Only the probe's word may set the marker: the leaf's is cleared first.
        std::memset(f.file.Bytes().data() + f.Record(1) + 4, 0, 4);
        ASSERT_TRUE(f.Load());
        // The probe follows wall and leaf in the file, so its index is 2.
        EXPECT_EQ(Object_FindByIndex(2)->m_sprite, r.sprite);
        EXPECT_EQ(g_objectSpriteMarker, r.marker);
    }
}

TEST(ObjectLoad, DamagedRecordsFailTheChunk)
{
    struct Row
    {
        const char* name;
        uint32_t offset;  // from the wall's record
        uint32_t value;
    };
    // Each row overwrites one 4-byte word. The offsets fit a version 9 wall with its three points:
    // the event table comes after the points, so changing their number moves 104 and 108.
    const Row rows[] = {
        {"point count past the chunk", 64, 0x10000000u},
        {"event table count too large", 104, 0x7FFFFFFFu},
        {"event list outside the file", 108, 0xFFFFFF00u},
        {"name outside the file", 0, 0xFFFFFFF0u},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TObjectLoadFile f(9);
        std::memcpy(f.file.Bytes().data() + f.Record(0) + r.offset, &r.value, 4);
        CConsoleRecorder console;
        EXPECT_FALSE(f.Load());
        EXPECT_NE(console.Text().find("OBJT: "), std::string::npos);
        EXPECT_FALSE(Object_Exists(0));
    }
    {
        // An event whose code index names no code entry refuses the chunk, naming the object.
        TObjectLoadFile bad(9, "object lost\nevent 3 2 999999\n");
        CConsoleRecorder console;
        EXPECT_FALSE(bad.Load());
        EXPECT_NE(console.Text().find("OBJT: object lost: event 3 2: its code 999999 names no code entry\n"),
                  std::string::npos)
            << console.Text();
        // The wall itself was sound and came before the refused object, yet it must be gone too.
        EXPECT_FALSE(Object_Exists(0));
    }
    TObjectLoadFile f(9);
    const uint32_t huge = 0x40000000u;
    // The first word of the chunk is the entry count. At 4 bytes an entry, 0x40000000 entries take
    // 2^32 bytes, which wraps to 0 in 32 bits, so a careless length check would let it through.
    std::memcpy(f.file.Bytes().data() + (f.file.Payload("OBJT") - f.file.Image()), &huge, 4);
    EXPECT_FALSE(f.Load());
}
