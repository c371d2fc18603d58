// The deck's passive objects: scenery, walls, floors, markers, grouping parents and the
// collision masks the ship, the pilot and the enemies test against. Their rooms give them
// sprites, masks, parents and depths; their one event runs the parent's PreCreate. And the dot
// probe, which remembers the instance of the probed object under its own position.
#include "game/common/Game_Code.h"

namespace {
void Decks_PreCreate(CInstance* self, CInstance* other, const char* name)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    // The engine finds the parent from the event and object being run, so no parent is named here.
    // If the parent's own PreCreate comes through this function too, the call repeats one level
    // up, and so on along the chain. For an object whose parents have no such event the call does
    // nothing.
    Game_Builtin<"event_inherited">(self, other);
}
}  // namespace

// Defines one complete event function from an object's name. The word is used twice, pasted into
// the identifier and turned into text for the frame, so the two cannot drift apart: obj_left gives
// the function qbs_Object_obj_left_PreCreate_0 and the string of the same spelling. The functions
// stand outside the unnamed namespace and are visible to the whole program, so a second row for an
// object, or a handwritten function of that name, would be a redefinition.
#define DECKS_PRECREATE(object)                                                                       \
    void qbs_Object_##object##_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**) \
    {                                                                                                 \
        Decks_PreCreate(self, other, "qbs_Object_" #object "_PreCreate_0");                           \
    }
// The order of the rows has no effect, and a row takes no semicolon because it expands to a whole
// function body. Which object is whose parent cannot be read from this list; grouping parents and
// their children stand here as equals. An object with further events, such as the dot in the last
// row, has those written out after the list.
DECKS_PRECREATE(obj_all_objects)
DECKS_PRECREATE(obj_all_objects_exceptwalls)
DECKS_PRECREATE(obj_master_wall)
DECKS_PRECREATE(obj_sides_master)
DECKS_PRECREATE(obj_corners_master)
DECKS_PRECREATE(obj_cornersNODIR_master)
DECKS_PRECREATE(obj_cornersNOWALL_master)
DECKS_PRECREATE(obj_master_floor)
DECKS_PRECREATE(obj_walk_land_parent_mask)
DECKS_PRECREATE(obj_walk_onable)
DECKS_PRECREATE(obj_land_on_able)
DECKS_PRECREATE(obj_bounce_ofable)
DECKS_PRECREATE(obj_just_for_show)
DECKS_PRECREATE(obj_left)
DECKS_PRECREATE(obj_top)
DECKS_PRECREATE(obj_bottom)
DECKS_PRECREATE(obj_right)
DECKS_PRECREATE(obj_leftside)
DECKS_PRECREATE(obj_bottomleft)
DECKS_PRECREATE(obj_leftside_cut)
DECKS_PRECREATE(obj_rightside_cut)
DECKS_PRECREATE(obj_cut_out_left_side)
DECKS_PRECREATE(obj_cut_out_right_side)
DECKS_PRECREATE(obj_cut_out_top_side)
DECKS_PRECREATE(obj_cut_out_bottom_side)
DECKS_PRECREATE(obj_topleftcorner)
DECKS_PRECREATE(obj_toprightcorner)
DECKS_PRECREATE(obj_bottomleftcorner)
DECKS_PRECREATE(obj_bottomrightcorner)
DECKS_PRECREATE(obj_topleftcorner_noD)
DECKS_PRECREATE(obj_topleftcorner_noU)
DECKS_PRECREATE(obj_topleftcorner_noR)
DECKS_PRECREATE(obj_bottomrightendLR)
DECKS_PRECREATE(obj_bottomrightendUD)
DECKS_PRECREATE(obj_toprightend)
DECKS_PRECREATE(obj_bottomleftcorner_noLR)
DECKS_PRECREATE(obj_corner_piece_TL)
DECKS_PRECREATE(obj_corner_piece_TR)
DECKS_PRECREATE(obj_corner_piece_BR)
DECKS_PRECREATE(obj_corner_piece_BL)
DECKS_PRECREATE(obj_corner_step_TRBL)
DECKS_PRECREATE(obj_corner_step_TLBR)
DECKS_PRECREATE(obj_corner_step_BRTL)
DECKS_PRECREATE(obj_corner_step_BLTR)
DECKS_PRECREATE(obj_floortopleftcorner)
DECKS_PRECREATE(obj_black_box_top_left_corner)
DECKS_PRECREATE(obj_black_box_top_right_corner)
DECKS_PRECREATE(obj_black_box_bottom_right_corner)
DECKS_PRECREATE(obj_black_box_bottom_left_corner)
DECKS_PRECREATE(obj_meteor_mess)
DECKS_PRECREATE(obj_meteor_floor)
DECKS_PRECREATE(obj_whole_in_deck)
DECKS_PRECREATE(obj_random_square)
DECKS_PRECREATE(obj_dotty_square)
DECKS_PRECREATE(obj_5by5blocks)
DECKS_PRECREATE(obj_5by2vertical)
DECKS_PRECREATE(obj_5by2rows)
DECKS_PRECREATE(obj_5by2incVertical)
DECKS_PRECREATE(obj_little_blocks2)
DECKS_PRECREATE(obj_4by2rows)
DECKS_PRECREATE(obj_spr_4_dotsonablock)
DECKS_PRECREATE(obj_ball_4_knobs)
DECKS_PRECREATE(obj_floatingcross)
DECKS_PRECREATE(obj_number2sign)
DECKS_PRECREATE(obj_80by80floor)
DECKS_PRECREATE(obj_80by80floor1)
DECKS_PRECREATE(obj_mini_atche)
DECKS_PRECREATE(obj_mini_atche_90deg)
DECKS_PRECREATE(obj_13minis1hutTRCorner)
DECKS_PRECREATE(obj_13minis1hutBRCorner)
DECKS_PRECREATE(obj_13minis1hutBLCorne)
DECKS_PRECREATE(obj_13minis1hutTLCorne)
DECKS_PRECREATE(obj_flatAlienBoundary)
DECKS_PRECREATE(obj_runway_top)
DECKS_PRECREATE(obj_runway_bottom)
DECKS_PRECREATE(obj_runway2_left_end)
DECKS_PRECREATE(obj_runway2_right_end)
DECKS_PRECREATE(obj_runway2_middle)
DECKS_PRECREATE(obj_level4_runway_middle)
DECKS_PRECREATE(obj_level4_top_runner)
DECKS_PRECREATE(obj_level4_middle_runner)
DECKS_PRECREATE(obj_level4_bottom_runner)
DECKS_PRECREATE(obj_halfhut_with_corners)
DECKS_PRECREATE(obj_dullhut)
DECKS_PRECREATE(obj_dullhut2)
DECKS_PRECREATE(obj_dullhut3)
DECKS_PRECREATE(obj_dullhut_withnipple)
DECKS_PRECREATE(obj_dullhut_withfortress)
DECKS_PRECREATE(obj_dullhut_withcross)
DECKS_PRECREATE(obj_topleft_withhut)
DECKS_PRECREATE(obj_topright_withhut)
DECKS_PRECREATE(obj_smallhutinmiddle)
DECKS_PRECREATE(obj_deck_hole)
DECKS_PRECREATE(obj_deck_hole_detector)
DECKS_PRECREATE(obj_deck_hole_boost_l2r)
DECKS_PRECREATE(obj_deck_hole_boost_r2l)
DECKS_PRECREATE(obj_deck_hole_outtie)
DECKS_PRECREATE(obj_warphole_direction_R2L)
DECKS_PRECREATE(obj_warphole_direction_L2R)
DECKS_PRECREATE(obj_warphole_direction_L2R_2)
DECKS_PRECREATE(obj_level4_warp_direction_left)
DECKS_PRECREATE(obj_level4_warp_direction_right)
DECKS_PRECREATE(obj_level4_small_square)
DECKS_PRECREATE(obj_level4_river_sprinkles)
DECKS_PRECREATE(obj_level4_river_sprinkles_wider)
DECKS_PRECREATE(obj_level4_diamond_whitedot)
DECKS_PRECREATE(obj_level4_target_whitedot)
DECKS_PRECREATE(obj_level4_diagonalTLBR)
DECKS_PRECREATE(obj_level4_diagonalTRBL)
DECKS_PRECREATE(obj_level4_fence_posts)
DECKS_PRECREATE(obj_level4_river_sprinkles_bridgeNS)
DECKS_PRECREATE(obj_level4_river_sprinkles_bridgeFULL)
DECKS_PRECREATE(obj_level4_river_sprinkles_bridge_top_end)
DECKS_PRECREATE(obj_level4_river_sprinkles_bridge_bottom_end)
DECKS_PRECREATE(obj_level4_river_sprinkles_bridge_small_side)
DECKS_PRECREATE(obj_level5_end_of_game_LS)
DECKS_PRECREATE(obj_level5_end_of_game_RS)
DECKS_PRECREATE(obj_level5_L_of_Leg)
DECKS_PRECREATE(obj_level5_E_of_Leg)
DECKS_PRECREATE(obj_level5_G_of_Leg)
DECKS_PRECREATE(obj_level5_nr_end_of_game)
DECKS_PRECREATE(obj_cheap_background)
DECKS_PRECREATE(obj_banner_bottom)
DECKS_PRECREATE(obj_wall_mask)
DECKS_PRECREATE(obj_walls_mask_01)
DECKS_PRECREATE(obj_walls_mask_05)
DECKS_PRECREATE(obj_walls_mask_02)
DECKS_PRECREATE(obj_walls_mask_03)
DECKS_PRECREATE(obj_walls_mask_04)
DECKS_PRECREATE(obj_walking_mask)
DECKS_PRECREATE(obj_walking_mask_01)
DECKS_PRECREATE(obj_walking_mask_02)
DECKS_PRECREATE(obj_walking_mask_03)
DECKS_PRECREATE(obj_walking_mask_04)
DECKS_PRECREATE(obj_walking_mask_05)
DECKS_PRECREATE(obj_landing_mask)
DECKS_PRECREATE(obj_landing_mask_01)
DECKS_PRECREATE(obj_landing_mask_02)
DECKS_PRECREATE(obj_landing_mask_03)
DECKS_PRECREATE(obj_landing_mask_04)
DECKS_PRECREATE(obj_landing_mask_05)
DECKS_PRECREATE(obj_sciencehut_mask)
DECKS_PRECREATE(obj_sciencehut_mask_01)
DECKS_PRECREATE(obj_sciencehut_mask_02)
DECKS_PRECREATE(obj_sciencehut_mask_03)
DECKS_PRECREATE(obj_sciencehut_mask_04)
DECKS_PRECREATE(obj_sciencehut_mask_05)
DECKS_PRECREATE(obj_dropthrough_mask)
DECKS_PRECREATE(obj_dropthrough_mask_01)
DECKS_PRECREATE(obj_dropthrough_mask_02)
DECKS_PRECREATE(obj_dropthrough_mask_03)
DECKS_PRECREATE(obj_dropthrough_mask_04)
DECKS_PRECREATE(obj_dropthrough_mask_05)
DECKS_PRECREATE(obj_circle)
DECKS_PRECREATE(obj_debug_positioner)
DECKS_PRECREATE(obj_single2by2Dot)
#undef DECKS_PRECREATE

void qbs_Object_obj_single2by2Dot_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_single2by2Dot_Create_0");
    frame.SetLine(1);
    // Until a first collision is recorded the value is 0, which differs from the -4 that the
    // collision event stores for a miss. Code that reads collided_id therefore has to allow for
    // both.
    Game_Set<"collided_id">(self, 0);
}

void qbs_Object_obj_single2by2Dot_Alarm_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    // Nothing is done and the alarm is not set again, so a firing leaves collided_id as it was.
    CStackFrameScope frame("qbs_Object_obj_single2by2Dot_Alarm_0");
}

// The probed object: the colliding instance when its shape holds the dot's own position,
// else no instance (-4). The last collision of a step decides.
void qbs_Object_obj_single2by2Dot_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d304(CInstance* self,
                                                                                 CInstance* other, RValue*,
                                                                                 int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_single2by2Dot_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d304");
    frame.SetLine(1);
    // A collision event means that the two masks overlap somewhere, which is a wider test than the
    // one wanted here. The dot may touch an instance with its edge while its own x and y lie
    // outside that shape; then this gives -4. Passing the id of other, not an object index, limits
    // the test to the instance of this very collision, so a second instance of the same object
    // under the point is not reported in its place.
    const CValueHolder hit = Game_Builtin<"instance_position">(
        self, other, {Game_Get<"x">(self), Game_Get<"y">(self), Game_Get<"id">(other)});
    // Stored on a miss as well as on a hit. If the dot overlaps two instances in one step and
    // holds its position in the first alone, the first event stores that id and the second
    // overwrites it with -4; in the reverse order the id remains. No event of the dot here clears
    // the value when the collisions stop, so the last result stays.
    Game_Set<"collided_id">(self, hit);
}

void qbs_Object_obj_single2by2Dot_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d305(CInstance*, CInstance*,
                                                                                 RValue*, int, RValue**)
{
    // The name differs from the event above in its last digit alone, but it belongs to a collision
    // with another object. The body leaves collided_id untouched, so such a contact neither
    // records an instance nor wipes out one already found.
    CStackFrameScope frame("qbs_Object_obj_single2by2Dot_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d305");
}

void qbs_Object_obj_single2by2Dot_Draw_73(CInstance*, CInstance*, RValue*, int, RValue**)
{
    // This is Draw End, not the Draw event itself. An empty Draw event would suppress the engine's
    // default drawing of the sprite; an empty Draw End does not.
    CStackFrameScope frame("qbs_Object_obj_single2by2Dot_Draw_73");
}
