// The hut's inhabitants: a scientist or an alien wanders over the floor one way at a time,
// keeps off the terminals and their shadows, turns at the floor's edge, at a terminal and now
// and then at random. Both stand still while the game's debugging switch is on. The older,
// larger and faster scientist walker goes on walking regardless; no code makes one.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/huts/Huts_Common.h"

namespace {
struct TWanderer
{
    const int* sprites;  // by way: left, right, up, down
    double speed;
    bool frozenWhileDebugging;
    bool startsFacingRight;  // else it keeps its object's own sprite until it first walks
    double scale;            // 0 keeps the object's own
};

constexpr TWanderer kScientist = {kHutsScientistSprites, 1, true, true, 0};
constexpr TWanderer kAlien = {kHutsAlienSprites, 1, true, false, 0};
constexpr TWanderer kOlder = {kHutsScientistSprites, 3, false, true, 2};
constexpr double kTurnChance = 9.5;

// A new way, each of the four equally likely (the old one among them).
void Wanderer_Turn(CInstance* self, CInstance* other)
{
    Game_Set<"walk_direction">(self, Game_Builtin<"irandom_range">(self, other, {1, 4}));
}

// One way's block: a move unless a computer object is ahead, and a turn at the floor's edge
// or at a terminal.
void Wanderer_Block(CInstance* self, CInstance* other, const TWanderer& who, int w)
{
    const THutsWay& way = kHutsWays[w];
    const double speed = Game_Real(Game_GetVar(self, way.speed()));
    if (!Huts_MeetsAhead(self, other, way, speed, Game_Obj<"obj_computer_objects">())) {
        if (!Huts_StepOnFloor(self, other, way)) Wanderer_Turn(self, other);
        Game_Set<"sprite_index">(self, who.sprites[w]);
        Game_Set<"image_speed">(self, 1);
    }
    for (int k = 0; k < 3; ++k) {
        if (!Huts_MeetsAhead(self, other, way, speed, Huts_Terminal(k))) continue;
        Wanderer_Turn(self, other);
        break;
    }
}

void Wanderer_Create(CInstance* self, CInstance* other, const TWanderer& who, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    if (who.startsFacingRight) Game_Set<"sprite_index">(self, kHutsScientistSprites[1]);
    frame.SetLine(2);
    if (who.scale != 0) {
        Game_Set<"image_xscale">(self, who.scale);
        Game_Set<"image_yscale">(self, who.scale);
    }
    frame.SetLine(3);
    Game_Set<"walkspd">(self, who.speed);
    frame.SetLine(4);
    Wanderer_Turn(self, other);
}

void Wanderer_Step(CInstance* self, CInstance* other, const TWanderer& who, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Huts_SetGaps(self);
    frame.SetLine(2);
    Huts_SetSpeeds(self);
    frame.SetLine(3);
    if (who.frozenWhileDebugging && Game_Ne(Game_GetOf<"debugging">(Game_Obj<"myglobal">()), 0)) return;
    frame.SetLine(4);
    for (int w = 0; w < 4; ++w)
        if (Game_Eq(Game_Get<"walk_direction">(self), w + 1)) Wanderer_Block(self, other, who, w);
    frame.SetLine(5);
    Game_Set<"random_change">(self, Game_Builtin<"random">(self, other, {10}));
    if (Game_Gt(Game_Get<"random_change">(self), kTurnChance)) Wanderer_Turn(self, other);
}
}  // namespace

void qbs_Object_obj_scientist_walk_hut_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Wanderer_Create(self, other, kScientist, "qbs_Object_obj_scientist_walk_hut_Create_0");
}

void qbs_Object_obj_scientist_walk_hut_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Wanderer_Step(self, other, kScientist, "qbs_Object_obj_scientist_walk_hut_Step_0");
}

void qbs_Object_obj_scientist_walk_hut_Keyboard_16(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_walk_hut_Keyboard_16");
}

void qbs_Object_obj_scientist_walk_hut_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_walk_hut_PreCreate_0");
}

void qbs_Object_obj_alien_walk1_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Wanderer_Create(self, other, kAlien, "qbs_Object_obj_alien_walk1_Create_0");
}

void qbs_Object_obj_alien_walk1_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Wanderer_Step(self, other, kAlien, "qbs_Object_obj_alien_walk1_Step_0");
}

void qbs_Object_obj_alien_walk1_Keyboard_16(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_alien_walk1_Keyboard_16");
}

void qbs_Object_obj_alien_walk1_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_alien_walk1_PreCreate_0");
}

void qbs_Object_obj_scientist_walk_delme_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Wanderer_Create(self, other, kOlder, "qbs_Object_obj_scientist_walk_delme_Create_0");
}

void qbs_Object_obj_scientist_walk_delme_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Wanderer_Step(self, other, kOlder, "qbs_Object_obj_scientist_walk_delme_Step_0");
}

void qbs_Object_obj_scientist_walk_delme_Keyboard_16(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_walk_delme_Keyboard_16");
}

void qbs_Object_obj_scientist_walk_delme_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                     RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_walk_delme_PreCreate_0");
}
