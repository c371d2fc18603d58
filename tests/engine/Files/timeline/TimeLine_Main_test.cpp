// The timeline registry read from TMLN as our writer writes it, its edits (a deleted
// timeline leaves its slot empty and moves nothing), damaged chunks, and the timeline phase of
// the frame step running moments on instances.
#include "Files/timeline/TimeLine_Main.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Script/Script_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {
// The tests name timelines by their place here: walk is 0, the empty entry "-" is 1, spare is 2
// and selfish is 3. Adding an entry before one of them shifts those numbers.
const char* const kTimeLineTest_Manifest =
    "gen8 bv=15 rooms=0\n"
    "script fixture_moment_script\n"
    "timeline walk\n"
    "moment 0 qbs_Timeline_fixture_moment\n"
    "moment 1 qbs_Timeline_fixture_moment\n"
    "moment 2 qbs_Timeline_fixture_moment\n"
    "timeline -\n"
    "timeline spare\n"
    "moment 5 -\n"
    "timeline selfish\n"
    "moment 0 qbs_Timeline_fixture_delete_own\n"
    "moment 1 qbs_Timeline_fixture_edit_own\n";

// A loaded TMLN (and SCPT) file, a room of two instances of one object, and the instances'
// timeline records, which the test owns.
class TimeLines : public ::testing::Test
{
protected:
    TimeLines() : m_world(false), m_file(Test_FixtureCompiledLine() + kTimeLineTest_Manifest) {}
    void SetUp() override
    {
        // A pending room change keeps moments from running, so a value left over from elsewhere
        // would silence the phase.
        g_pendingRoomCode = kRoomNone;
        CompiledCode_Link();
        ASSERT_TRUE(Script_Load(m_file.Payload("SCPT"), m_file.Length("SCPT"), m_file.Image()));
        ASSERT_TRUE(Script_Prepare());
        ASSERT_TRUE(TimeLine_Load(m_file.Payload("TMLN"), m_file.Length("TMLN"), m_file.Image()));
        Object_Add("holder", kObjectNoParent);
        auto room = std::make_unique<CRoom>();
        // These ids are what the moments log, so "on 100001" means instance 0 of the fixture and
        // "on 100002" instance 1.
        for (int32_t id : {100001, 100002}) room->m_records.emplace_back().id = id;
        g_rooms.Add(std::move(room), "room");
        // The room has to be started before Instance() can find anything, since that walks the
        // active list of the current room.
        Room_StartRoom(0, true);
        for (int i = 0; i < 2; ++i) {
            m_states[i] = std::make_unique<PathTimelineState>();
            Instance(i)->m_pathTimeline = m_states[i].get();
        }
    }
    void TearDown() override
    {
        // The instances hold plain pointers to records that m_states owns, so they are detached
        // before the room and its instances are freed. The null check matters when an assertion in
        // SetUp fails before the room starts: TearDown still runs, and there may be no instance.
        for (int i = 0; i < 2; ++i)
            if (CInstance* instance = Instance(i)) instance->m_pathTimeline = nullptr;
        Room_FreeAll();
        Object_FreeAll();
        TimeLine_Init();
        Script_Free();
        g_pendingRoomCode = kRoomNone;
    }
    // Follows the active list i links from its head. The result is null when there is no current
    // room or the list is shorter than that.
    CInstance* Instance(int i) const
    {
        CRoom* room = Room_Current();
        CInstance* at = room ? room->m_active.head : nullptr;
        for (; at && i > 0; --i) at = at->m_next;
        return at;
    }
    // Starts instance i on a timeline.
    void Start(int i, int timeline, float position, float speed, bool loops = false)
    {
        PathTimelineState& s = *m_states[i];
        s.timelineIndex = timeline;
        // Both positions get the same value, so the first phase finds no earlier jump to catch up
        // on and begins at this position.
        s.timelinePosition = s.timelinePositionPrevious = position;
        s.timelineSpeed = speed;
        // The flags are only added, so starting an instance again without loops does not clear a
        // loop flag it already has.
        Instance(i)->m_instanceFlags |=
            kInstanceFlagTimelineRunning | (loops ? kInstanceFlagTimelineLoops : 0);
    }
    // Runs the phase once and answers what the moments logged.
    std::string Phase()
    {
        // The recorder lives for one call, so each answer holds the output of that phase alone.
        CConsoleRecorder log;
        Event_TimeLines();
        return log.Text();
    }

    CObjectWorld m_world;
    CLoadedFile m_file;
    std::unique_ptr<PathTimelineState> m_states[2];
};
}  // namespace

TEST_F(TimeLines, ChunkFillsTheRegistryWithNamesInTheImage)
{
    // The count includes the empty entry, while the used count leaves it out: 4 slots, 3
    // timelines.
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(TimeLine_CountUsed(), 3);
    EXPECT_STREQ(TimeLine_Name(0), "walk");
    // The name is the data file's own text, not a copy.
    const uint8_t* name = reinterpret_cast<const uint8_t*>(TimeLine_Name(0));
    EXPECT_GE(name, m_file.Image());
    EXPECT_LT(name, m_file.Image() + m_file.Bytes().size());
    // The empty entry keeps its index and the entries after it keep theirs.
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_Name(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("spare"), 2);
    // Names compare by exact letter case.
    EXPECT_EQ(TimeLine_Find("Spare"), -1);
    EXPECT_EQ(TimeLine_Data(4), nullptr);
    EXPECT_EQ(TimeLine_Data(-1), nullptr);
    const CTimeLine* walk = TimeLine_Data(0);
    ASSERT_EQ(walk->GetMomentCount(), 3);
    EXPECT_EQ(walk->GetMomentTime(2), 2);
    ASSERT_NE(walk->GetAction(0)->event, nullptr);
    // A moment without an event body has an event with no code.
    EXPECT_EQ(TimeLine_Data(2)->GetAction(0)->event->m_code, nullptr);
    EXPECT_TRUE(TimeLine_Prepare());
}

TEST_F(TimeLines, DeleteEmptiesTheSlotInPlaceAndAddTakesTheNextIndex)
{
    // The addresses are kept to show that a deletion leaves the other timeline objects where they
    // are, not merely that their indices still work.
    const CTimeLine* spare = TimeLine_Data(2);
    const CTimeLine* selfish = TimeLine_Data(3);
    EXPECT_TRUE(TimeLine_Delete(0));
    // Nothing moved: the others keep their index, object and name.
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(TimeLine_Data(2), spare);
    EXPECT_EQ(TimeLine_Data(3), selfish);
    EXPECT_STREQ(TimeLine_Name(3), "selfish");
    EXPECT_EQ(TimeLine_Find("walk"), -1);
    EXPECT_EQ(TimeLine_Find("selfish"), 3);
    // Deletion answers false for a slot already emptied, for one that was empty in the file, and
    // for an index one past the end.
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Delete(1));
    EXPECT_FALSE(TimeLine_Delete(4));
    // Slots 0 and 1 are empty by now, yet the new timeline goes to the end: an emptied index is
    // not handed out again, so an old index cannot come to mean another timeline. The default name
    // is built from the new index.
    EXPECT_EQ(TimeLine_Add(), 4);
    EXPECT_STREQ(TimeLine_Name(4), "__newtimeline4");
    EXPECT_EQ(TimeLine_Find("__newtimeline4"), 4);
    EXPECT_EQ(TimeLine_Data(4)->GetMomentCount(), 0);
    // Three were loaded, one was deleted and one added.
    EXPECT_EQ(TimeLine_CountUsed(), 3);
}

TEST_F(TimeLines, ForwardRunsEachMomentOnceAndInstancesWithoutARunningTimelineRunNothing)
{
    // Going forward, a phase covers the steps from the old position up to, but not including, the
    // new one. From 0 at speed 1 the first phase covers 0 to 1 and runs moment 0; moment 1 waits
    // for the second phase, so no moment on a boundary runs twice.
    Start(0, 0, 0, 1);
    m_states[1]->timelineIndex = 0;  // not running
    EXPECT_EQ(Phase(), "moment 0 of walk on 100001\n");
    EXPECT_EQ(Phase(), "moment 1 of walk on 100001\n");
    EXPECT_FLOAT_EQ(m_states[0]->timelinePosition, 2);
    EXPECT_FLOAT_EQ(m_states[0]->timelinePositionPrevious, 1);
    EXPECT_EQ(Phase(), "moment 2 of walk on 100001\n");
    EXPECT_EQ(Phase(), "");  // past the end, not looping
    EXPECT_FLOAT_EQ(m_states[0]->timelinePosition, 4);
    // A fast timeline runs every moment it passes, in order.
    Start(1, 0, 0, 2.5f);
    EXPECT_EQ(Phase(),
              "moment 0 of walk on 100002\nmoment 1 of walk on 100002\nmoment 2 of walk on 100002\n");
}

TEST_F(TimeLines, BackwardRunsEachMomentItPassesOnceLatestFirst)
{
    // Going backward, the starting step is included and the one reached is not: from 2 to 1 runs
    // moment 2, and moment 1 follows in the next phase.
    Start(0, 0, 2, -1);
    EXPECT_EQ(Phase(), "moment 2 of walk on 100001\n");
    EXPECT_EQ(Phase(), "moment 1 of walk on 100001\n");
    EXPECT_EQ(Phase(), "moment 0 of walk on 100001\n");
    EXPECT_EQ(Phase(), "");
    // From 2 to -3 the phase passes steps 2, 1 and 0, in that order.
    Start(1, 0, 2, -5);
    EXPECT_EQ(Phase(),
              "moment 2 of walk on 100002\nmoment 1 of walk on 100002\nmoment 0 of walk on 100002\n");
}

TEST_F(TimeLines, StoppedTimelineRunsWhatAPositionChangeSkippedAndNothingBackwards)
{
    // At speed 0 the phase works from the gap between the previous and the current position. From
    // 0 to 2 it runs moments 0 and 1; moment 2, at the position itself, stays unrun.
    Start(0, 0, 0, 0);
    m_states[0]->timelinePositionPrevious = 0;
    m_states[0]->timelinePosition = 2;  // set forward by game code
    EXPECT_EQ(Phase(), "moment 0 of walk on 100001\nmoment 1 of walk on 100001\n");
    // The previous position has caught up with the current one, so the same gap is not run again
    // by the next phase.
    EXPECT_FLOAT_EQ(m_states[0]->timelinePositionPrevious, 2);
    m_states[0]->timelinePosition = 0;  // set backwards
    EXPECT_EQ(Phase(), "");
    EXPECT_FLOAT_EQ(m_states[0]->timelinePosition, 0);
}

TEST_F(TimeLines, LoopingTimelinesWrapAtTheirEnds)
{
    // The position goes from 2 to 3, past the last moment at step 2, and wraps to 0. Moment 0 is
    // not run by the phase that wraps but by the next one.
    Start(0, 0, 2, 1, true);
    EXPECT_EQ(Phase(), "moment 2 of walk on 100001\n");
    EXPECT_FLOAT_EQ(m_states[0]->timelinePosition, 0);
    EXPECT_EQ(Phase(), "moment 0 of walk on 100001\n");
    Start(1, 0, 0, -1, true);
    // Instance 0 moves on from 1 to 2 and runs moment 1. Instance 1 runs moment 0 on its way from
    // 0 to -1, which wraps to 2, the step of the last moment.
    EXPECT_EQ(Phase(), "moment 1 of walk on 100001\nmoment 0 of walk on 100002\n");
    EXPECT_FLOAT_EQ(m_states[1]->timelinePosition, 2);
}

TEST_F(TimeLines, MomentsMayDeleteOrEditTheirOwnTimeline)
{
    // Both instances run the timeline whose first moment deletes it: the second finds it gone.
    Start(0, 3, 0, 1);
    Start(1, 3, 0, 1);
    // Instance 0 comes first in the active list, so its moment empties slot 3 before instance 1 is
    // handled in the same phase. The phase therefore has to look the timeline up again for each
    // instance.
    EXPECT_EQ(Phase(), "moment 0 of selfish on 100001\n");
    EXPECT_FALSE(TimeLine_Exists(3));
    // Both instances still hold index 3, which now names an empty slot; that has to pass without
    // output.
    EXPECT_EQ(Phase(), "");
}

TEST_F(TimeLines, MomentThatReplacesItsOwnEventRunsTheScriptNextTime)
{
    // Speed 0 with a previous position of 1 and a position of 2 makes moment 1 due and nothing
    // else. Writing the same two positions again later replays exactly that moment.
    Start(0, 3, 1, 0);
    m_states[0]->timelinePositionPrevious = 1;
    m_states[0]->timelinePosition = 2;
    EXPECT_EQ(Phase(), "moment 1 of selfish on 100001\n");
    // The moment has put script 0, the only one in the manifest, in place of its own event. The
    // run in progress still finished as the old event; the replay below logs the script instead.
    ASSERT_EQ(TimeLine_Data(3)->GetAction(1)->script, 0);
    m_states[0]->timelinePosition = 2;
    m_states[0]->timelinePositionPrevious = 1;
    EXPECT_EQ(Phase(), "script on 100001\n");
    // While a room change is pending no moment runs.
    g_pendingRoomCode = 0;
    // This makes moment 1 due once more, so the empty output comes from the pending room and not
    // from a lack of moments.
    m_states[0]->timelinePositionPrevious = 1;
    EXPECT_EQ(Phase(), "");
}

TEST_F(TimeLines, DamagedChunksFailWithTheirReason)
{
    // Places are kept as offsets into the file image, because the words stored in the chunk are
    // such offsets too.
    const size_t chunk = size_t(m_file.Payload("TMLN") - m_file.Image());
    std::vector<uint8_t>& bytes = m_file.Bytes();
    auto word = [&](size_t at) { return m_file.Word(at); };
    auto put = [&](size_t at, uint32_t v) { m_file.PutWord(at, v); };
    // The chunk starts with the entry count, followed by one offset per entry. An entry holds its
    // name offset at 0, its moment count at 4 and the event offset of its first moment at 12; that
    // event holds its action offset at 4.
    const size_t record = word(chunk + 4);
    const size_t body = word(record + 12);
    // The file size is the first offset outside the file. The cases with past - 2 and past - 8
    // start inside it but are too close to the end for the record to fit, so checking the start
    // alone would not catch them.
    const uint32_t past = uint32_t(bytes.size());
    const std::vector<TChunkDamage> cases = {
        {"count too large", [&] { put(chunk, 1000); }, "TMLN: the entry count runs past the chunk\n"},
        {"record past the end", [&] { put(chunk + 4, past); }, "TMLN: entry 0 lies outside the file\n"},
        {"moment count too large", [&] { put(record + 4, 0x10000000); },
         "TMLN: the moments of entry 0 lie outside the file\n"},
        {"event body past the end", [&] { put(record + 12, past - 2); },
         "TMLN: the moments of entry 0 lie outside the file\n"},
        {"action record past the end", [&] { put(body + 4, past - 8); },
         "TMLN: the moments of entry 0 lie outside the file\n"},
        {"name past the end", [&] { put(record, past); },
         "TMLN: the name of entry 0 lies outside the file\n"},
        {"code index naming no entry", [&] { put(word(body + 4) + 32, 999999); },
         "TMLN: timeline walk: moment 0: its code 999999 names no code entry\n"},
    };
    // The last case reads the action offset only when it runs, after an earlier case has
    // overwritten that word, so the bytes must be whole again between cases. After each failed
    // load the registry has to be empty, not partly filled.
    Test_EachDamage(
        m_file, cases,
        [&] { return TimeLine_Load(m_file.Payload("TMLN"), m_file.Length("TMLN"), m_file.Image()); },
        [] { EXPECT_EQ(TimeLine_Count(), 0); });
}

TEST(TimeLineBuiltins, EditAndInspectTimelinesByIndex)
{
    Harness_Start();
    CErrorRecorder errors;
    // The index comes back as a real and is used as given, since the registry need not be empty
    // when this test starts.
    const int t = int(Test_CallBuiltin("timeline_add", {}).Get()->m_real);
    EXPECT_EQ(Test_Print(Test_CallBuiltin("timeline_get_name", {Test_Real(t)}).Get()),
              "__newtimeline" + std::to_string(t));
    EXPECT_EQ(Test_CallBuiltin("timeline_exists", {Test_Real(t)}).Get()->m_real, 1);
    // An existing timeline without moments answers 0, whereas a missing one answers -1 below.
    EXPECT_EQ(Test_CallBuiltin("timeline_max_moment", {Test_Real(t)}).Get()->m_real, 0);
    for (int step : {30, 10, 20})
        Test_CallBuiltin("timeline_moment_add_script", {Test_Real(t), Test_Real(step), Test_Real(step)});
    // Step 20 already has a moment, so the size stays 3 and its script becomes 7. This differs
    // from CTimeLine::AddMoment, which leaves an existing moment alone.
    Test_CallBuiltin("timeline_moment_add_script", {Test_Real(t), Test_Real(20), Test_Real(7)});
    EXPECT_EQ(Test_CallBuiltin("timeline_size", {Test_Real(t)}).Get()->m_real, 3);
    EXPECT_EQ(TimeLine_Data(t)->GetAction(1)->script, 7);
    EXPECT_EQ(Test_CallBuiltin("timeline_max_moment", {Test_Real(t)}).Get()->m_real, 30);
    Test_CallBuiltin("timeline_moment_clear", {Test_Real(t), Test_Real(30)});
    EXPECT_EQ(Test_CallBuiltin("timeline_max_moment", {Test_Real(t)}).Get()->m_real, 20);
    Test_CallBuiltin("timeline_clear", {Test_Real(t)});
    EXPECT_EQ(Test_CallBuiltin("timeline_size", {Test_Real(t)}).Get()->m_real, 0);
    EXPECT_EQ(Test_CallBuiltin("timeline_delete", {Test_Real(t)}).Get()->m_real, 1);
    // The recorder is checked here and again after the missing-timeline calls, so the single
    // message there can only come from the second delete and not from a getter.
    EXPECT_EQ(errors.Text(), "");
    // A missing timeline: getters -1, the name "<undefined>", and delete reports.
    EXPECT_EQ(Test_CallBuiltin("timeline_size", {Test_Real(t)}).Get()->m_real, -1);
    EXPECT_EQ(Test_CallBuiltin("timeline_max_moment", {Test_Real(t)}).Get()->m_real, -1);
    EXPECT_EQ(Test_CallBuiltin("timeline_exists", {Test_Real(t)}).Get()->m_real, 0);
    EXPECT_EQ(Test_Print(Test_CallBuiltin("timeline_name", {Test_Real(t)}).Get()), "<undefined>");
    EXPECT_EQ(Test_CallBuiltin("timeline_delete", {Test_Real(t)}).Get()->m_real, 0);
    EXPECT_EQ(errors.Text(), "Trying to delete non-existing timeline.");
    // The old moment-add does nothing but say so; the result stays as it was.
    CConsoleRecorder log;
    EXPECT_EQ(
        Test_CallBuiltin("timeline_moment_add", {Test_Real(t), Test_Real(1), Test_Str("x")}).Get()->Kind(),
        VALUE_UNDEFINED);
    EXPECT_EQ(log.Text(), "timeline_moment_add :: deprecated function\n");
    // Empties the registry so the slots made here do not reach later tests.
    TimeLine_Init();
}

TEST(TimeLineBuiltins, RegisteredInOrder)
{
    Harness_Start();
    const std::pair<const char*, int> kList[] = {
        {"timeline_name", 1},
        {"timeline_exists", 1},
        {"timeline_get_name", 1},
        {"timeline_delete", 1},
        {"timeline_clear", 1},
        {"timeline_size", 1},
        {"timeline_max_moment", 1},
        {"timeline_add", 0},
        {"timeline_moment_clear", 2},
        {"timeline_moment_add", 3},
        {"timeline_moment_add_script", 3},
    };
    // Only the first name is looked up; the others are expected right behind it in the table, in
    // this order and with nothing in between.
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("timeline_name", &first));
    for (size_t i = 0; i < std::size(kList); ++i) {
        SCOPED_TRACE(kList[i].first);
        EXPECT_STREQ(g_builtinTable[first + int32_t(i)].m_name, kList[i].first);
        EXPECT_EQ(g_builtinTable[first + int32_t(i)].m_argCount, kList[i].second);
    }
}
