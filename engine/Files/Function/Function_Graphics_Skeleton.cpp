// The skeleton members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Function.h"

#include <iterator>

namespace {
// TODO(skeletons): the skeleton members over the skeletal runtime.
const TBuiltinReg kGraphicsSkeletonRows[] = {
    {"skeleton_animation_set", FunctionGraphics_Undefined, 1},
    {"skeleton_animation_get", FunctionGraphics_EmptyString, 0},
    {"skeleton_animation_get_ext", FunctionGraphics_EmptyString, 1},
    {"skeleton_animation_mix", FunctionGraphics_Undefined, 3},
    {"skeleton_animation_set_ext", FunctionGraphics_Undefined, 2},
    {"skeleton_animation_get_duration", FunctionGraphics_Zero, 1},
    {"skeleton_animation_get_frames", FunctionGraphics_Zero, 1},
    {"skeleton_animation_clear", FunctionGraphics_Undefined, 1},
    {"skeleton_skin_set", FunctionGraphics_Undefined, 2},
    {"skeleton_skin_get", FunctionGraphics_EmptyString, 2},
    {"skeleton_attachment_set", FunctionGraphics_Undefined, 2},
    {"skeleton_attachment_get", FunctionGraphics_EmptyString, 2},
    {"skeleton_attachment_create", FunctionGraphics_MinusOne, 8},
    {"skeleton_attachment_create_colour", FunctionGraphics_MinusOne, 10},
    {"skeleton_attachment_create_color", FunctionGraphics_MinusOne, 10},
    {"skeleton_collision_draw_set", FunctionGraphics_Undefined, 1},
    {"skeleton_bone_data_get", FunctionGraphics_Zero, 2},
    {"skeleton_bone_data_set", FunctionGraphics_Undefined, 2},
    {"skeleton_bone_state_get", FunctionGraphics_Zero, 2},
    {"skeleton_bone_state_set", FunctionGraphics_Undefined, 2},
    {"draw_skeleton", FunctionGraphics_Undefined, 11},
    {"draw_skeleton_time", FunctionGraphics_Undefined, 11},
    {"draw_skeleton_instance", FunctionGraphics_Undefined, 11},
    {"draw_skeleton_collision", FunctionGraphics_Undefined, 9},
    {"skeleton_animation_list", FunctionGraphics_Undefined, 2},
    {"skeleton_skin_list", FunctionGraphics_Undefined, 2},
    {"skeleton_bone_list", FunctionGraphics_Undefined, 2},
    {"skeleton_slot_list", FunctionGraphics_Undefined, 2},
    {"skeleton_slot_data", FunctionGraphics_Undefined, 2},
    {"skeleton_slot_data_instance", FunctionGraphics_Undefined, 1},
    {"skeleton_slot_colour_set", FunctionGraphics_Undefined, 3},
    {"skeleton_slot_color_set", FunctionGraphics_Undefined, 3},
    {"skeleton_slot_colour_get", FunctionGraphics_Zero, 1},
    {"skeleton_slot_color_get", FunctionGraphics_Zero, 1},
    {"skeleton_slot_alpha_get", FunctionGraphics_Zero, 1},
    {"skeleton_animation_get_frame", FunctionGraphics_Zero, 1},
    {"skeleton_animation_set_frame", FunctionGraphics_Undefined, 2},
    {"skeleton_get_minmax", FunctionGraphics_Zero, 0},
    {"skeleton_get_num_bounds", FunctionGraphics_Zero, 0},
    {"skeleton_get_bounds", FunctionGraphics_Zero, 1},
    {"skeleton_find_slot", FunctionGraphics_MinusOne, 3},
};
}  // namespace

const TGraphicsTable kGraphicsSkeletonBuiltins = {kGraphicsSkeletonRows, std::size(kGraphicsSkeletonRows)};
