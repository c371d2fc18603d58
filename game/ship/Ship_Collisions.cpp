// The ship's two collisions: the launch pad throws it rightwards while it flies above the deck,
// and a scenery wall turns it back unless walls are switched off (F10).
#include "game/common/Game_Code.h"

namespace {
constexpr double kShipLaunchSpeed = 12;
// The ship is put this far above the pad's origin when a launch begins.
constexpr double kShipLaunchLift = 5;
}  // namespace

void qbs_Object_obj_player_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d301(CInstance* self, CInstance* other,
                                                                          RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d301");
    frame.SetLine(1);
    if (!Game_Lt(Game_Get<"depth">(self), 0)) return;
    frame.SetLine(2);
    if (Game_Eq(Game_Get<"just_hit">(self), 0)) {
        Game_Set<"x">(self, Game_Get<"x">(other));
        Game_Set<"y">(self, Game_Real(Game_Get<"y">(other)) - kShipLaunchLift);
        Game_Set<"just_hit">(self, 1);
    }
    frame.SetLine(3);
    Game_Set<"direction">(self, 0);
    Game_Set<"image_angle">(self, Game_Get<"direction">(self));
    Game_Set<"speed">(self, kShipLaunchSpeed);
}

void qbs_Object_obj_player_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d302(CInstance* self, CInstance*,
                                                                          RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d302");
    frame.SetLine(1);
    if (!Game_Eq(Game_GetOf<"fly_thru_walls">(Game_Obj<"myglobal">()), 0)) return;
    frame.SetLine(2);
    Game_Set<"speed_previous">(self, Game_Get<"speed">(self));
    Game_Set<"bounced">(self, 1);
    Game_Set<"speed">(self, Game_Real(Game_Get<"speed">(self)) * -1);
}
