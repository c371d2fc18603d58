// The take-kard question: it waits for Y or N while the panel offers the hut's kard. Y puts
// the kard into the first free row of the ship's kard holder (row 0 or row 1; with neither
// free the kard stays in the hut) and, while the ship carries no scientist, the stunned
// scientist follows the pilot; N sets him aside until the pilot has walked away. Y wins over
// N, and either answer ends the question.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/huts/Huts_Common.h"

namespace {
constexpr int kKeyY = 89, kKeyN = 78;

bool Question_Held(CInstance* self, CInstance* other, int key)
{
    return Game_True(Game_Builtin<"keyboard_check">(self, other, {key}));
}

// The first free row of the holder, 0 or 1; -1 when both are taken.
int Question_FreeRow(int32_t ship)
{
    for (int row = 0; row < 2; ++row)
        if (Game_Eq(Game_GetOf<"kards_holding">(ship, Game_Index2(row, 0)), "")) return row;
    return -1;
}

void Question_Take(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    const int32_t controller = Game_Obj<"myglobal">();
    const int32_t ship = Game_Obj<"obj_player">();
    frame.SetLine(2);
    Game_With(self, other, Game_Obj<"obj_scientist_stunned">(), [&] {
        const CValueHolder hutId = Game_GetOf<"hut_in_id">(controller);
        const int32_t hut = int32_t(Game_Real(hutId));
        Game_SetOf<"scientist">(hut, 0);
        const int row = Question_FreeRow(ship);
        if (row >= 0) {
            Game_SetOf<"kards_holding">(ship, Game_GetOf<"letter_position">(hut), Game_Index2(row, 0));
            Game_SetOf<"kards_holding">(ship, Game_GetOf<"kard_number">(hut), Game_Index2(row, 1));
            Game_SetOf<"kard_number">(hut, "9999");
            Game_SetOf<"kards_holding">(ship, hutId, Game_Index2(row, 2));
        }
        if (Game_Eq(Game_GetOf<"scientist">(ship), 0))
            Game_Builtin<"instance_change">(self, other,
                                            {Game_Obj<"obj_scientist_walk_hut_follower_inside">(), 0});
    });
    frame.SetLine(3);
    Game_SetOf<"walking_player_can_move">(controller, 1);
    const bool free = Game_Eq(Game_GetOf<"have_scientist_on_ship">(controller), 0) &&
                      Game_Eq(Game_GetOf<"have_scientist_walking">(controller), 0);
    Game_SetOf<"have_scientist_walking">(controller, free ? 1 : 0);
    frame.SetLine(4);
    Game_SetOf<"scientist_dead">(int32_t(Game_Real(Game_GetOf<"hut_in_id">(controller))), 1);
}
}  // namespace

void qbs_Object_obj_allow_move_and_question_Create_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_allow_move_and_question_Create_0");
}

void qbs_Object_obj_allow_move_and_question_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_allow_move_and_question_Step_0");
    frame.SetLine(1);
    if (Question_Held(self, other, kKeyY)) {
        Question_Take(self, other, frame);
        frame.SetLine(5);
        Game_Builtin<"instance_destroy">(self, other);
        return;
    }
    frame.SetLine(6);
    if (!Question_Held(self, other, kKeyN)) return;
    frame.SetLine(7);
    if (Game_Eq(Game_GetOf<"scientist">(Game_Obj<"obj_player">()), 0)) {
        Huts_ChangeAll(self, other, Game_Obj<"obj_scientist_stunned">(),
                       Game_Obj<"obj_scientist_stunned_temp_for_move">(), true);
        Game_SetOf<"walking_player_can_move">(Game_Obj<"myglobal">(), 1);
    }
    frame.SetLine(8);
    Game_Builtin<"instance_destroy">(self, other);
}

void qbs_Object_obj_allow_move_and_question_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                        RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_allow_move_and_question_PreCreate_0");
}
