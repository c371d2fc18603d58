// The action family: its 136 names, the high-score box and the particle slots the actions keep.
#include "Files/Function/Function_Action.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_VMMember.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Room/Room_Class.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"
#include "support/Test_Objects.h"
#include "support/Test_Room.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

TEST(ActionFamily, RegistersEachActionOnceFromSetRelativeOn)
{
    Harness_Start();
    size_t count = 0;
    std::set<std::string> names;
    for (TActionTable table : {ActionMotion_Table(), ActionGame_Table(), ActionDraw_Table()})
        for (size_t i = 0; i < table.count; ++i, ++count) names.insert(table.rows[i].name);
    EXPECT_EQ(count, 136u);
    EXPECT_EQ(names.size(), count);
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("action_set_relative", &first));
    EXPECT_STREQ(g_builtinTable[first + 135].m_name, "action_highscore");
}

TEST(ActionHighscore, TheBoxIs200SquareRoundTheRoomCentre)
{
    struct Case
    {
        int32_t w, h, box[4];
    };
    for (const Case& c : {Case{640, 480, {220, 140, 420, 340}}, Case{33, 21, {-84, -90, 116, 110}}}) {
        SCOPED_TRACE(c.w);
        int32_t box[4];
        Action_HighscoreBox(c.w, c.h, box);
        EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(c.box, c.box + 4));
    }
}

TEST(ActionParticles, SlotsFillOnUseAndEmptyWithTheSystem)
{
    Harness_Start();
    Action_ResetParticles();
    EXPECT_EQ(Action_ParticleSystem(), -1);
    Test_CallBuiltin("action_parttype_life", {Test_Real(3), Test_Real(1), Test_Real(2)});
    Test_CallBuiltin("action_partemit_create",
                     {Test_Real(15), Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(0), Test_Real(1)});
    EXPECT_GE(Action_ParticleSystem(), 0);
    EXPECT_GE(Action_ParticleTypeSlot(3), 0);
    EXPECT_GE(Action_ParticleEmitterSlot(15), 0);
    EXPECT_EQ(Action_ParticleTypeSlot(16), -1);
    Test_CallBuiltin("action_partsyst_destroy", {});
    EXPECT_EQ(Action_ParticleSystem(), -1);
    EXPECT_EQ(Action_ParticleTypeSlot(3), -1);
    EXPECT_EQ(Action_ParticleEmitterSlot(15), -1);
    // A new system starts with empty slots too.
    Test_CallBuiltin("action_parttype_life", {Test_Real(3), Test_Real(1), Test_Real(2)});
    Test_CallBuiltin("action_partsyst_create", {Test_Real(0)});
    EXPECT_EQ(Action_ParticleTypeSlot(3), -1);
}

// Mended: with the global object as self, as in a room's creation code, every action that acts
// on self acts on none instead of reading an instance that is not there (the sanitizer build
// catches such a read). Each action runs with numbers, and again with texts, as its arguments.
TEST(ActionFamily, NoActionReadsAnInstanceWhenSelfIsTheGlobalObject)
{
    Harness_Start();
    CObjectWorld world(false);
    CTestRoom room;
    CConsoleRecorder console;
    // These reach outside the process (a dialog, a browser, a wait, files) and never read self.
    const std::set<std::string> outside = {"action_message",  "action_webpage",   "action_sleep",
                                           "action_snapshot", "action_save_game", "action_load_game"};
    CInstance* self = VM_ObjectAsSelf(world.Globals());
    for (TActionTable table : {ActionMotion_Table(), ActionGame_Table(), ActionDraw_Table()})
        for (size_t i = 0; i < table.count; ++i) {
            const char* name = table.rows[i].name;
            if (outside.count(name)) continue;
            SCOPED_TRACE(name);
            int32_t id = -1;
            ASSERT_TRUE(Code_Function_Find(name, &id));
            for (const char* kind : {"number", "text"}) {
                std::vector<CValueHolder> values;
                for (int n = 0; n < 12; ++n)
                    values.push_back(std::strcmp(kind, "text") == 0 ? Test_Str("1") : Test_Real(1));
                std::vector<RValue*> args;
                for (CValueHolder& v : values) args.push_back(v.Get());
                CValueHolder result;
                VM_CallBuiltin(self, self, result.Get(), int(args.size()), id, args.data());
            }
            Test_CallBuiltin("action_set_relative", {Test_Real(i % 2)});
        }
    Test_CallBuiltin("action_set_relative", {Test_Real(0)});
    // The text and colour actions changed the drawing state: it goes back to a game's start.
    GR_Text_Reset();
}
