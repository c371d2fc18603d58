// The matrix members against the back end's matrices, on the null GPU.
#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
// The frustum functions need matrices to work from but no real drawing, so the null GPU is enough.
class MatrixBuiltinsNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
// Runs one builtin from text: the first word is its name, the others are arguments with a type
// prefix, "r:" for a real and "a:" for an array of such items. The result comes back as printed
// text. An error fails the test but does not stop it.
std::string Line(const std::vector<std::string>& words)
{
    const THarnessResult r = Harness_Call(words);
    EXPECT_TRUE(r.errors.empty()) << words[0];
    return r.line;
}
}  // namespace

// An identity view and a 640 x 480 orthographic projection put the left plane at x = -320.
TEST_F(MatrixBuiltinsNull, FrustumFollowsTheViewAndProjection)
{
    // Slot 0 takes the view and slot 1 the projection, each as 16 numbers.
    Line({"matrix_set", "r:0", "a:r:1,r:0,r:0,r:0,r:0,r:1,r:0,r:0,r:0,r:0,r:1,r:0,r:0,r:0,r:0,r:1"});
    // The scales are 2 / 640 = 0.003125 and 2 / 480 = 0.0041666667, so x from -320 to 320 maps to
    // -1 to 1. Depth is z * 0.005 + 0.5, which takes -100 to 0 and 100 to 1.
    Line({"matrix_set", "r:1",
          "a:r:0.003125,r:0,r:0,r:0,r:0,r:0.0041666667,r:0,r:0,r:0,r:0,r:0.005,r:0,r:0,r:0,r:0.5,r:1"});
    // Printing keeps two decimals, so 0.003125 shows as 0.00 and whole numbers show none. The line
    // proves the layout and the 0.5 offset, not the exact scales; the sphere cases below depend on
    // those.
    EXPECT_EQ(Line({"matrix_get", "r:1"}), "array { { 0.00,0,0,0,0,0.00,0,0,0,0,0.00,0,0,0,0.50,1 },  }");
    // Has to follow both matrix_set calls and come before the sphere tests, which use the planes
    // worked out here.
    EXPECT_EQ(Line({"frustum_build"}), "number 0");
    // The spheres move along x only, with y and z at 0, so the left and right planes decide. A
    // point at -320.5 is half a unit outside and gives 0; with radius 1 the sphere reaches back to
    // -319.5 and gives 1. At -10000 a radius of 1 does not help.
    const struct
    {
        // The centre's x and the radius in the harness's argument form, and the printed result
        // expected for them.
        const char *x, *r, *inside;
    } cases[] = {
        {"r:0", "r:1", "number 1"},      {"r:-10000", "r:1", "number 0"}, {"r:-319.5", "r:0", "number 1"},
        {"r:-320.5", "r:0", "number 0"}, {"r:-320.5", "r:1", "number 1"}, {"r:319.5", "r:0", "number 1"},
        {"r:320.5", "r:0", "number 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line({"frustum_test_sphere", c.x, "r:0", "r:0", c.r}), c.inside) << c.x << " " << c.r;
}

namespace {
// The family's registration in a legacy project, in order: the legacy 3D, light and model
// members first, then the matrix members and utilities every project has (an id is the
// position in the table).
const std::vector<std::pair<const char*, int>> kD3DLegacyFamilyList = {
    {"d3d_start", 0},
    {"d3d_end", 0},
    {"d3d_set_perspective", 1},
    {"d3d_set_hidden", 1},
    {"d3d_set_depth", 1},
    {"d3d_set_zwriteenable", 1},
    {"d3d_set_culling", 1},
    {"d3d_set_shading", 1},
    {"d3d_set_fog", 4},
    {"d3d_primitive_begin", 1},
    {"d3d_primitive_begin_texture", 2},
    {"d3d_primitive_end", 0},
    {"d3d_vertex", 3},
    {"d3d_vertex_color", 5},
    {"d3d_vertex_colour", 5},
    {"d3d_vertex_texture", 5},
    {"d3d_vertex_texture_color", 7},
    {"d3d_vertex_texture_colour", 7},
    {"d3d_vertex_normal", 6},
    {"d3d_vertex_normal_color", 8},
    {"d3d_vertex_normal_colour", 8},
    {"d3d_vertex_normal_texture", 8},
    {"d3d_vertex_normal_texture_color", 10},
    {"d3d_vertex_normal_texture_colour", 10},
    {"d3d_draw_block", 9},
    {"d3d_draw_cylinder", 11},
    {"d3d_draw_cone", 11},
    {"d3d_draw_ellipsoid", 10},
    {"d3d_draw_wall", 9},
    {"d3d_draw_floor", 9},
    {"d3d_set_projection", 9},
    {"d3d_set_projection_ext", 13},
    {"d3d_set_projection_ortho", 5},
    {"d3d_set_projection_perspective", 5},
    {"d3d_transform_set_identity", 0},
    {"d3d_transform_set_translation", 3},
    {"d3d_transform_set_scaling", 3},
    {"d3d_transform_set_rotation_x", 1},
    {"d3d_transform_set_rotation_y", 1},
    {"d3d_transform_set_rotation_z", 1},
    {"d3d_transform_set_rotation_axis", 4},
    {"d3d_transform_add_translation", 3},
    {"d3d_transform_add_scaling", 3},
    {"d3d_transform_add_rotation_x", 1},
    {"d3d_transform_add_rotation_y", 1},
    {"d3d_transform_add_rotation_z", 1},
    {"d3d_transform_add_rotation_axis", 4},
    {"d3d_transform_stack_clear", 0},
    {"d3d_transform_stack_empty", 0},
    {"d3d_transform_stack_push", 0},
    {"d3d_transform_stack_pop", 0},
    {"d3d_transform_stack_top", 0},
    {"d3d_transform_stack_discard", 0},
    {"d3d_transform_vertex", 3},
    {"d3d_light_define_ambient", 1},
    {"d3d_light_define_direction", 5},
    {"d3d_light_define_point", 6},
    {"d3d_light_enable", 2},
    {"d3d_set_lighting", 1},
    {"d3d_model_create", 0},
    {"d3d_model_destroy", 1},
    {"d3d_model_clear", 1},
    {"d3d_model_load", 2},
    {"d3d_model_save", 2},
    {"d3d_model_load_buffer", 2},
    {"d3d_model_save_buffer", 2},
    {"d3d_model_draw", 5},
    {"d3d_model_primitive_begin", 2},
    {"d3d_model_primitive_end", 1},
    {"d3d_model_vertex", 4},
    {"d3d_model_vertex_color", 6},
    {"d3d_model_vertex_colour", 6},
    {"d3d_model_vertex_texture", 6},
    {"d3d_model_vertex_texture_color", 8},
    {"d3d_model_vertex_texture_colour", 8},
    {"d3d_model_vertex_normal", 7},
    {"d3d_model_vertex_normal_color", 9},
    {"d3d_model_vertex_normal_colour", 9},
    {"d3d_model_vertex_normal_texture", 9},
    {"d3d_model_vertex_normal_texture_color", 11},
    {"d3d_model_vertex_normal_texture_colour", 11},
    {"d3d_model_block", 9},
    {"d3d_model_cylinder", 11},
    {"d3d_model_cone", 11},
    {"d3d_model_ellipsoid", 10},
    {"d3d_model_wall", 9},
    {"d3d_model_floor", 9},
    {"Zuvo_EnableAlphaBlend", 1},
    {"draw_enable_alphablend", 1},
    {"matrix_get", 1},
    {"matrix_set", 2},
    {"matrix_build_identity", 0},
    {"matrix_build", 9},
    {"matrix_build_lookat", 9},
    {"matrix_build_projection_ortho", 4},
    {"matrix_build_projection_perspective", 4},
    {"matrix_build_projection_perspective_fov", 4},
    {"matrix_multiply", 2},
    {"matrix_transform_vertex", 4},
    {"frustum_build", 0},
    {"frustum_test_sphere", 4},
    {"draw_texture_flush", 0},
    {"draw_flush", 0},
};

// Only the function table is examined, so the harness is started but no GPU fixture is needed.
class D3DFamilyLegacy : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
}  // namespace

// Anchors on d3d_start and compares by distance from it: d3d_end must be at first + 1,
// d3d_set_perspective at first + 2, and so on through the matrix and flush functions at the end.
TEST_F(D3DFamilyLegacy, RegistersItsNamesInOrder)
{
    int32_t first = -1;
    // A fatal check, because first stays -1 when the name is not found and would then be used as a
    // table index.
    ASSERT_TRUE(Code_Function_Find("d3d_start", &first));
    for (size_t i = 0; i < kD3DLegacyFamilyList.size(); ++i) {
        // Puts the expected name into every failure, so a shifted run of entries can be traced to
        // the row where it began.
        SCOPED_TRACE(kD3DLegacyFamilyList[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + static_cast<int32_t>(i)];
        EXPECT_STREQ(e.m_name, kD3DLegacyFamilyList[i].first);
        // Counts are compared as well as names, since an entry can keep its place and still take a
        // different number of arguments.
        EXPECT_EQ(e.m_argCount, kD3DLegacyFamilyList[i].second);
    }
    // A legacy project has none of the version-2 names.
    int32_t id = -1;
    // The lookup reports a missing name through its return value, so absence is checked with false
    // rather than with an id.
    EXPECT_FALSE(Code_Function_Find("draw_light_get", &id));
    EXPECT_FALSE(Code_Function_Find("gpu_set_fog", &id));
}
