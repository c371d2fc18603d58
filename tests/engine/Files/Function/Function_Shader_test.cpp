/*
 * Holds one stretch of the built-in table, from shader_set to view_set_surface_id, to an exact
 * order and exact argument counts. The expected list runs through the shader, texture, vertex,
 * camera and view names as a single block, because the families are registered one after another.
 * The test finds only the first name by lookup and compares the rest by their distance from it, so
 * one added or missing entry shifts the comparisons after it. A count of -1 stands for calls
 * without a fixed number of arguments. Both spellings, such as vertex_colour and vertex_color, are
 * entries of their own.
 */
#include "Files/Function/Function_Shader.h"

#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The shaders family and the graphics families registered right after it, in order.
const std::vector<std::pair<const char*, int>> kShaderFamilyList = {
    {"shader_set", 1},
    {"shader_get_name", 1},
    {"shader_reset", 1},
    {"shader_current", 0},
    {"shader_get_uniform", 2},
    {"shader_get_sampler_index", 2},
    {"shader_set_uniform_i", -1},
    {"shader_set_uniform_i_array", 2},
    {"shader_set_uniform_f", -1},
    {"shader_set_uniform_f_array", 2},
    {"shader_set_uniform_matrix", 1},
    {"shader_set_uniform_matrix_array", 2},
    {"shader_is_compiled", 1},
    {"shaders_are_supported", 0},
    {"texture_set_stage", 2},
    {"texture_get_texel_width", 1},
    {"texture_get_texel_height", 1},
    {"vertex_format_begin", 0},
    {"vertex_format_add_position", 0},
    {"vertex_format_add_position_3d", 0},
    {"vertex_format_add_colour", 0},
    {"vertex_format_add_color", 0},
    {"vertex_format_add_normal", 0},
    {"vertex_format_add_textcoord", 0},
    {"vertex_format_add_texcoord", 0},
    {"vertex_format_add_custom", 2},
    {"vertex_format_end", 0},
    {"vertex_format_delete", 1},
    {"vertex_create_buffer", 0},
    {"vertex_create_buffer_ext", 1},
    {"vertex_create_buffer_from_buffer", 2},
    {"vertex_create_buffer_from_buffer_ext", 4},
    {"vertex_delete_buffer", 1},
    {"vertex_begin", 2},
    {"vertex_end", 1},
    {"vertex_position", 3},
    {"vertex_position_3d", 4},
    {"vertex_colour", 3},
    {"vertex_color", 3},
    {"vertex_argb", 2},
    {"vertex_texcoord", 3},
    {"vertex_normal", 4},
    {"vertex_float1", 2},
    {"vertex_float2", 3},
    {"vertex_float3", 4},
    {"vertex_float4", 5},
    {"vertex_ubyte4", 5},
    {"vertex_submit", 3},
    {"vertex_freeze", 1},
    {"vertex_get_number", 1},
    {"vertex_get_buffer_size", 1},
    {"camera_create", 0},
    {"camera_create_view", 4},
    {"camera_destroy", 1},
    {"camera_apply", 1},
    {"camera_get_active", 0},
    {"camera_get_default", 0},
    {"camera_set_default", 1},
    {"camera_set_view_mat", 2},
    {"camera_set_proj_mat", 2},
    {"camera_set_update_script", 2},
    {"camera_set_begin_script", 2},
    {"camera_set_end_script", 2},
    {"camera_set_view_pos", 3},
    {"camera_set_view_size", 3},
    {"camera_set_view_speed", 3},
    {"camera_set_view_border", 3},
    {"camera_set_view_angle", 2},
    {"camera_set_view_target", 2},
    {"camera_get_view_mat", 1},
    {"camera_get_proj_mat", 1},
    {"camera_get_update_script", 1},
    {"camera_get_begin_script", 1},
    {"camera_get_end_script", 1},
    {"camera_get_view_x", 1},
    {"camera_get_view_y", 1},
    {"camera_get_view_width", 1},
    {"camera_get_view_height", 1},
    {"camera_get_view_speed_x", 1},
    {"camera_get_view_speed_y", 1},
    {"camera_get_view_border_x", 1},
    {"camera_get_view_border_y", 1},
    {"camera_get_view_angle", 1},
    {"camera_get_view_target", 1},
    {"view_get_camera", 1},
    {"view_get_visible", 1},
    {"view_get_xport", 1},
    {"view_get_yport", 1},
    {"view_get_wport", 1},
    {"view_get_hport", 1},
    {"view_get_surface_id", 1},
    {"view_set_camera", 2},
    {"view_set_visible", 2},
    {"view_set_xport", 2},
    {"view_set_yport", 2},
    {"view_set_wport", 2},
    {"view_set_hport", 2},
    {"view_set_surface_id", 2},
};
}  // namespace

// When names are registered on purpose, the list above has to change in the same place, or every
// later row is compared with the wrong entry.
TEST(ShaderFamily, RegistersItsNamesInOrder)
{
    // The built-in table is filled by starting the harness, so this comes before the lookup.
    Harness_Start();
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("shader_set", &first));
    // Stops the test before the loop can read entries past the registered ones.
    ASSERT_LE(first + int32_t(kShaderFamilyList.size()), g_builtinCount);
    for (size_t i = 0; i < kShaderFamilyList.size(); ++i) {
        // Puts the expected name into each failure message, which shows where a shift begins.
        SCOPED_TRACE(kShaderFamilyList[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        // Compares the characters; a plain equality check on two C strings would compare their
        // addresses.
        EXPECT_STREQ(e.m_name, kShaderFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kShaderFamilyList[i].second);
    }
}
