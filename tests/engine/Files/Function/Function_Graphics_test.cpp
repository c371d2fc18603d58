/*
 * Checks the graphics functions that scripts can call, from their place in the built-in table to
 * what a few of them do. The long list is the expected table: one test walks it beside the
 * registered entries, and another compares the function pointers behind differing spellings. The
 * remaining tests call script functions or the engine helpers below them, and read back GPU state,
 * returned values or reported errors. There is no fixture, so each test starts the harness itself,
 * and those that change shared state, such as the GPU state block or the fonts, put it back at
 * their end.
 */
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Object/Instance_Class.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The graphics family in registration order: each group gathers its members, spelling pairs
// (color/colour) are two names of one function.
const std::vector<std::pair<const char*, int>> kGraphicsFamilyList = {
    // Display
    {"display_get_width", 0},
    {"display_get_height", 0},
    {"display_get_colordepth", 0},
    {"display_get_frequency", 0},
    {"display_get_orientation", 0},
    {"display_set_size", 2},
    {"display_set_colordepth", 1},
    {"display_set_frequency", 1},
    {"display_set_all", 4},
    {"display_test_all", 4},
    {"display_reset", 2},
    {"display_mouse_get_x", 0},
    {"display_mouse_get_y", 0},
    {"display_mouse_set", 2},
    {"display_get_windows_vertex_buffer_method", 0},
    {"display_get_windows_alternate_sync", 0},
    {"display_set_windows_vertex_buffer_method", 1},
    {"display_set_windows_alternate_sync", 1},
    {"display_set_ui_visibility", 1},
    {"display_set_timing_method", 1},
    {"display_get_timing_method", 0},
    {"display_set_sleep_margin", 1},
    {"display_get_sleep_margin", 0},
    // Window
    {"window_set_visible", 1},
    {"window_get_visible", 0},
    {"window_set_fullscreen", 1},
    {"window_get_fullscreen", 0},
    {"window_set_showborder", 1},
    {"window_get_showborder", 0},
    {"window_set_showicons", 1},
    {"window_get_showicons", 0},
    {"window_set_stayontop", 1},
    {"window_get_stayontop", 0},
    {"window_set_sizeable", 1},
    {"window_get_sizeable", 0},
    {"window_set_caption", 1},
    {"window_get_caption", 0},
    {"window_set_cursor", 1},
    {"window_get_cursor", 0},
    {"window_set_color", 1},
    {"window_set_colour", 1},
    {"window_get_color", 0},
    {"window_get_colour", 0},
    {"window_set_min_width", 1},
    {"window_set_max_width", 1},
    {"window_set_min_height", 1},
    {"window_set_max_height", 1},
    {"window_set_position", 2},
    {"window_set_size", 2},
    {"window_set_rectangle", 4},
    {"window_center", 0},
    {"window_default", 0},
    {"window_get_x", 0},
    {"window_get_y", 0},
    {"window_get_width", 0},
    {"window_get_height", 0},
    {"window_get_visible_rects", 4},
    {"window_mouse_get_x", 0},
    {"window_mouse_get_y", 0},
    {"window_mouse_set", 2},
    {"window_view_mouse_get_x", 1},
    {"window_view_mouse_get_y", 1},
    {"window_view_mouse_set", 3},
    {"window_views_mouse_get_x", 0},
    {"window_views_mouse_get_y", 0},
    {"window_views_mouse_set", 2},
    // Screen capture
    {"screen_save", 1},
    {"screen_save_part", 5},
    // Draw state
    {"draw_enable_drawevent", 1},
    {"draw_getpixel", 2},
    {"draw_getpixel_ext", 2},
    {"draw_set_color", 1},
    {"draw_set_colour", 1},
    {"draw_set_alpha", 1},
    {"draw_get_color", 0},
    {"draw_get_colour", 0},
    {"draw_get_alpha", 0},
    {"draw_set_blend_mode", 1},
    {"draw_set_blend_mode_ext", 2},
    {"draw_set_color_write_enable", 4},
    {"draw_set_colour_write_enable", 4},
    {"draw_set_alpha_test", 1},
    {"draw_set_alpha_test_ref_value", 1},
    {"draw_get_alpha_test", 0},
    {"draw_get_alpha_test_ref_value", 0},
    {"draw_get_circle_precision", 0},
    {"draw_set_circle_precision", 1},
    {"draw_get_font", 0},
    {"draw_set_font", 1},
    {"draw_get_halign", 0},
    {"draw_set_halign", 1},
    {"draw_get_valign", 0},
    {"draw_set_valign", 1},
    {"shader_enable_corner_id", 1},
    {"draw_enable_skeleton_blendmodes", 1},
    {"draw_get_enable_skeleton_blendmodes", 0},
    {"draw_enable_swf_aa", 1},
    {"draw_set_swf_aa_level", 1},
    {"draw_get_swf_aa_level", 0},
    // Colour
    {"make_color", 3},
    {"make_colour", 3},
    {"make_color_rgb", 3},
    {"make_colour_rgb", 3},
    {"make_color_hsv", 3},
    {"make_colour_hsv", 3},
    {"color_get_red", 1},
    {"colour_get_red", 1},
    {"color_get_green", 1},
    {"colour_get_green", 1},
    {"color_get_blue", 1},
    {"colour_get_blue", 1},
    {"color_get_hue", 1},
    {"colour_get_hue", 1},
    {"color_get_saturation", 1},
    {"colour_get_saturation", 1},
    {"color_get_value", 1},
    {"colour_get_value", 1},
    {"merge_color", 3},
    {"merge_colour", 3},
    // Shapes and clear
    {"draw_clear", 1},
    {"draw_clear_alpha", 2},
    {"draw_point", 2},
    {"draw_line", 4},
    {"draw_line_width", 5},
    {"draw_rectangle", 5},
    {"draw_roundrect", 5},
    {"draw_roundrect_ext", 7},
    {"draw_triangle", 7},
    {"draw_circle", 4},
    {"draw_ellipse", 5},
    {"draw_arrow", 5},
    {"draw_button", 5},
    {"draw_healthbar", 11},
    {"draw_path", 4},
    {"draw_point_color", 3},
    {"draw_point_colour", 3},
    {"draw_line_color", 6},
    {"draw_line_colour", 6},
    {"draw_line_width_color", 7},
    {"draw_line_width_colour", 7},
    {"draw_rectangle_color", 9},
    {"draw_rectangle_colour", 9},
    {"draw_roundrect_color", 7},
    {"draw_roundrect_colour", 7},
    {"draw_roundrect_color_ext", 9},
    {"draw_roundrect_colour_ext", 9},
    {"draw_triangle_color", 10},
    {"draw_triangle_colour", 10},
    {"draw_circle_color", 6},
    {"draw_circle_colour", 6},
    {"draw_ellipse_color", 7},
    {"draw_ellipse_colour", 7},
    // Primitive builder
    {"draw_primitive_begin", 1},
    {"draw_primitive_begin_texture", 2},
    {"draw_primitive_end", 0},
    {"draw_vertex", 2},
    {"draw_vertex_color", 4},
    {"draw_vertex_colour", 4},
    {"draw_vertex_texture", 4},
    {"draw_vertex_texture_color", 6},
    {"draw_vertex_texture_colour", 6},
    // Texture queries
    {"sprite_get_uvs", 2},
    {"background_get_uvs", 2},
    {"font_get_uvs", 2},
    {"sprite_get_texture", 2},
    {"background_get_texture", 1},
    {"font_get_texture", 1},
    // Textures
    {"texture_exists", 1},
    {"texture_set_interpolation", 1},
    {"texture_set_interpolation_ext", 2},
    {"texture_set_blending", 1},
    {"texture_set_repeat", 1},
    {"texture_set_repeat_ext", 2},
    {"texture_get_width", 1},
    {"texture_get_height", 1},
    {"texture_preload", 1},
    {"texture_set_priority", 2},
    {"texture_global_scale", 1},
    {"texture_get_uvs", 1},
    // Text
    {"string_width", 1},
    {"string_height", 1},
    {"string_width_ext", 3},
    {"string_height_ext", 3},
    {"draw_text", 3},
    {"draw_text_ext", 5},
    {"draw_text_transformed", 6},
    {"draw_text_ext_transformed", 8},
    {"draw_text_color", 8},
    {"draw_text_colour", 8},
    {"draw_text_transformed_color", 11},
    {"draw_text_transformed_colour", 11},
    {"draw_text_ext_color", 10},
    {"draw_text_ext_colour", 10},
    {"draw_text_ext_transformed_color", 13},
    {"draw_text_ext_transformed_colour", 13},
    // Sprites
    {"collision_shape", 9},
    {"draw_self", 0},
    {"draw_sprite", 4},
    {"draw_shape", 12},
    {"draw_shape_string", 11},
    {"draw_sprite_ext", 9},
    {"draw_sprite_pos", 11},
    {"draw_sprite_stretched", 6},
    {"draw_sprite_stretched_ext", 8},
    {"draw_sprite_part", 8},
    {"draw_sprite_part_ext", 12},
    {"draw_sprite_general", 16},
    {"draw_sprite_tiled", 4},
    {"draw_sprite_tiled_ext", 8},
    // Backgrounds
    {"draw_background", 3},
    {"draw_background_ext", 8},
    {"draw_background_stretched", 5},
    {"draw_background_stretched_ext", 7},
    {"draw_background_part", 7},
    {"draw_background_part_ext", 11},
    {"draw_background_general", 15},
    {"draw_background_tiled", 3},
    {"draw_background_tiled_ext", 7},
    // Legacy tiles
    {"tile_get_x", 1},
    {"tile_get_y", 1},
    {"tile_get_left", 1},
    {"tile_get_top", 1},
    {"tile_get_width", 1},
    {"tile_get_height", 1},
    {"tile_get_depth", 1},
    {"tile_get_visible", 1},
    {"tile_get_xscale", 1},
    {"tile_get_yscale", 1},
    {"tile_get_blend", 1},
    {"tile_get_alpha", 1},
    {"tile_get_background", 1},
    {"tile_set_visible", 2},
    {"tile_set_background", 2},
    {"tile_set_region", 5},
    {"tile_set_position", 3},
    {"tile_set_depth", 2},
    {"tile_set_scale", 3},
    {"tile_set_blend", 2},
    {"tile_set_alpha", 2},
    {"tile_get_count", 0},
    {"tile_get_id", 1},
    {"tile_get_ids", 0},
    {"tile_get_ids_at_depth", 1},
    {"tile_add", 8},
    {"tile_exists", 1},
    {"tile_delete", 1},
    {"tile_layer_hide", 1},
    {"tile_layer_show", 1},
    {"tile_layer_delete", 1},
    {"tile_layer_shift", 3},
    {"tile_layer_find", 3},
    {"tile_layer_delete_at", 3},
    {"tile_layer_depth", 2},
    // Surfaces
    {"surface_create", 2},
    {"surface_create_ext", 3},
    {"surface_create_special", 3},
    {"surface_resize", 3},
    {"surface_free", 1},
    {"surface_exists", 1},
    {"surface_get_width", 1},
    {"surface_get_height", 1},
    {"surface_get_texture", 1},
    {"surface_get_target", 0},
    {"surface_set_target", 1},
    {"surface_get_target_ext", 1},
    {"surface_set_target_ext", 2},
    {"surface_reset_target", 0},
    {"surface_depth_disable", 1},
    {"surface_get_depth_disable", 0},
    {"draw_surface", 3},
    {"draw_surface_ext", 8},
    {"draw_surface_stretched", 5},
    {"draw_surface_stretched_ext", 7},
    {"draw_surface_part", 7},
    {"draw_surface_part_ext", 11},
    {"draw_surface_general", 15},
    {"draw_surface_tiled", 3},
    {"draw_surface_tiled_ext", 7},
    {"surface_save", 2},
    {"surface_save_part", 6},
    {"surface_getpixel", 3},
    {"surface_getpixel_ext", 3},
    {"surface_copy", 4},
    {"surface_copy_part", 8},
    // Skeletons
    {"skeleton_animation_set", 1},
    {"skeleton_animation_get", 0},
    {"skeleton_animation_get_ext", 1},
    {"skeleton_animation_mix", 3},
    {"skeleton_animation_set_ext", 2},
    {"skeleton_animation_get_duration", 1},
    {"skeleton_animation_get_frames", 1},
    {"skeleton_animation_clear", 1},
    {"skeleton_skin_set", 2},
    {"skeleton_skin_get", 2},
    {"skeleton_attachment_set", 2},
    {"skeleton_attachment_get", 2},
    {"skeleton_attachment_create", 8},
    {"skeleton_attachment_create_colour", 10},
    {"skeleton_attachment_create_color", 10},
    {"skeleton_collision_draw_set", 1},
    {"skeleton_bone_data_get", 2},
    {"skeleton_bone_data_set", 2},
    {"skeleton_bone_state_get", 2},
    {"skeleton_bone_state_set", 2},
    {"draw_skeleton", 11},
    {"draw_skeleton_time", 11},
    {"draw_skeleton_instance", 11},
    {"draw_skeleton_collision", 9},
    {"skeleton_animation_list", 2},
    {"skeleton_skin_list", 2},
    {"skeleton_bone_list", 2},
    {"skeleton_slot_list", 2},
    {"skeleton_slot_data", 2},
    {"skeleton_slot_data_instance", 1},
    {"skeleton_slot_colour_set", 3},
    {"skeleton_slot_color_set", 3},
    {"skeleton_slot_colour_get", 1},
    {"skeleton_slot_color_get", 1},
    {"skeleton_slot_alpha_get", 1},
    {"skeleton_animation_get_frame", 1},
    {"skeleton_animation_set_frame", 2},
    {"skeleton_get_minmax", 0},
    {"skeleton_get_num_bounds", 0},
    {"skeleton_get_bounds", 1},
    {"skeleton_find_slot", 3},
};
}  // namespace

// The list and the table must agree row by row, so a function added to the family needs a row at
// the same position in the list, with its argument count.
TEST(GraphicsFamily, RegistersEveryNameInOrderWithItsCount)
{
    Harness_Start();
    // A second record of the list's length: a row dropped or added by accident fails here, with a
    // plainer message than a run of shifted names would give.
    ASSERT_EQ(kGraphicsFamilyList.size(), 325u);
    int32_t first = -1;
    // The family's start is looked up by its first name, so functions registered ahead of it may
    // come and go without touching this test. That name has to remain the first of the family.
    ASSERT_TRUE(Code_Function_Find("display_get_width", &first));
    // The loop below reads the table without a check of its own. If the family began at 100, its
    // last row would be at 424, so the table would need at least 425 entries.
    ASSERT_LE(first + int32_t(kGraphicsFamilyList.size()), g_builtinCount);
    // The rows must follow each other without a gap. One extra or missing entry shifts those
    // behind it, so the first name reported is the place to look and the later failures mostly
    // follow from it.
    for (size_t i = 0; i < kGraphicsFamilyList.size(); ++i) {
        SCOPED_TRACE(kGraphicsFamilyList[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        // Compares the characters; the two names are separate strings, and their addresses would
        // say nothing.
        EXPECT_STREQ(e.m_name, kGraphicsFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kGraphicsFamilyList[i].second);
    }
}

// Samples from several groups of the family, not the full set of pairs.
TEST(GraphicsFamily, SpellingPairsShareOneFunction)
{
    Harness_Start();
    // The first pair differs in two ways, the spelling and the _rgb ending, and still has to lead
    // to one function.
    const std::pair<const char*, const char*> pairs[] = {
        {"make_color", "make_colour_rgb"},
        {"draw_set_color", "draw_set_colour"},
        {"draw_rectangle_color", "draw_rectangle_colour"},
        {"merge_color", "merge_colour"},
        {"draw_vertex_texture_color", "draw_vertex_texture_colour"},
        {"draw_text_ext_color", "draw_text_ext_colour"},
    };
    for (const auto& [a, b] : pairs) {
        int32_t ia = -1, ib = -1;
        // Both lookups have to succeed before the table is read, because an index left at -1 would
        // point in front of it.
        ASSERT_TRUE(Code_Function_Find(a, &ia) && Code_Function_Find(b, &ib)) << a;
        // Compares the function pointers themselves, so two separate functions that behave alike
        // would not pass.
        EXPECT_EQ(g_builtinTable[ia].m_function, g_builtinTable[ib].m_function) << a;
    }
}

// The blend members set the four blend states of the GPU state block, and the colour write
// mask is one bit a channel.
TEST(GraphicsFamily, BlendAndWriteMaskMembersSetTheRenderStates)
{
    Harness_Start();
    // Starting from the defaults keeps values set by an earlier test out of the checks. The same
    // call at the end keeps this test's values from the next one.
    g_GPUState.SetDefaults();
    // Each argument must arrive unchanged in two states: the 2 in states 6 and 34, the 7 in states
    // 7 and 35. Two different numbers are used so that swapped arguments would be noticed.
    Test_CallBuiltin("draw_set_blend_mode_ext", {Test_Real(2), Test_Real(7)});
    EXPECT_EQ(g_GPUState.GetRenderState(6), 2u);
    EXPECT_EQ(g_GPUState.GetRenderState(34), 2u);
    EXPECT_EQ(g_GPUState.GetRenderState(7), 7u);
    EXPECT_EQ(g_GPUState.GetRenderState(35), 7u);
    // The single mode number is not stored as it stands but turned into a pair of factors: mode 1
    // gives 5 in state 6 and 2 in state 7. Both differ from the values set just before, so
    // leftovers cannot pass.
    Test_CallBuiltin("draw_set_blend_mode", {Test_Real(1)});  // bm_add
    EXPECT_EQ(g_GPUState.GetRenderState(6), 5u);
    EXPECT_EQ(g_GPUState.GetRenderState(7), 2u);
    Test_CallBuiltin("draw_set_colour_write_enable",
                     {Test_Real(1), Test_Real(0), Test_Real(1), Test_Real(0)});
    // The first argument is bit 0 and the third is bit 2, so 1, 0, 1, 0 gives 1 + 4 = 5. Bits
    // taken in the reverse order would give 8 + 2 = 10.
    EXPECT_EQ(g_GPUState.GetRenderState(24), 5u);
    g_GPUState.SetDefaults();
}

// A frame below 0 means the instance's image, cut down to a whole frame; others are kept.
TEST(GraphicsFamily, NegativeFramesTakeTheInstanceImage)
{
    Harness_Start();
    CInstance self(0, 0, 100001, -1, false);
    // Chosen to tell cutting from rounding: 2.7 cut down is 2, rounded it would be 3.
    self.m_imageIndex = 2.7f;
    // Two negative frames show that the size of the negative number does not matter. The 0 is the
    // border: it counts as a given frame and is not replaced by the image's 2.
    struct Case
    {
        double frame;
        int32_t want;
    } cases[] = {{-1, 2}, {-5, 2}, {0, 0}, {3, 3}};
    for (const Case& c : cases) {
        // The holder is a named variable so that the value it owns is still there while the
        // pointer from Get is in use.
        const CValueHolder arg = Test_Real(c.frame);
        EXPECT_EQ(FunctionGraphics_Frame(&self, arg.Get(), 0), c.want) << c.frame;
    }
    // Global code runs with the global object as self (a plain script object handed over as an
    // instance pointer), which has no image: the frame stays as given.
    ZVObjectBase global;
    // The cast changes the pointer's type and nothing else, and no m_imageIndex lies behind it.
    // The function therefore has to tell an instance from another object before it reads the
    // image, and the expected result is the -1 that was passed in.
    const CValueHolder minusOne = Test_Real(-1);
    EXPECT_EQ(FunctionGraphics_Frame(reinterpret_cast<CInstance*>(&global), minusOne.Get(), 0), -1);
}

// These entries are called directly instead of through the script table. A missing sprite must be
// reported as text and the call must return.
TEST(GraphicsFamily, DirectSpriteEntriesReportUnknownSprites)
{
    Harness_Start();
    // The recorder has to exist before the calls whose errors it is meant to catch.
    CErrorRecorder errors;
    // No instance is needed here: the frame is given as 0, and the sprite is named by its number.
    // The text is compared whole, including the line break that ends this message and is absent
    // from the one below.
    GR_Draw_Sprite(nullptr, 777, 0, 0, 0);
    EXPECT_EQ(errors.Text(), "Unable to render sprite 777\n");
    // The recorder collects what it is given, so without this the second comparison would also see
    // the first message.
    errors.Clear();
    CInstance self(0, 0, 100001, -1, false);
    GR_Draw_Self(&self);  // no sprite: reported, the game goes on
    EXPECT_EQ(errors.Text(), "Trying to draw non-existing sprite.");
}

// Covers the two helpers that build array results, one for plain numbers and one for numbers and
// strings mixed. Both results are a single row that keeps the order of the input.
TEST(GraphicsFamily, ArrayResultsHoldTheirItemsInOrder)
{
    Harness_Start();
    CValueHolder reals, mixed;
    // A fraction, a negative and a whole number, so that the sign, the decimals and the order all
    // show in the printed row.
    const double values[] = {0.25, -3, 7};
    Function_ReturnRealArray(*reals.Get(), 3, values);
    EXPECT_EQ(Test_Print(reals.Get()), "{ { 0.25,-3,7 },  }");
    // The text decides the kind of an item: with one, the item becomes a string and its number is
    // left out; with a null pointer, the number is used. So the first item gives none and the
    // second gives 2.
    const TMixedArrayItem items[] = {{"none", 0}, {nullptr, 2}};
    Function_ReturnMixedArray(*mixed.Get(), 2, items);
    EXPECT_EQ(Test_Print(mixed.Get()), "{ { none,2 },  }");
    // The printed row shows none,2 without telling a string from a number, so the kinds are
    // checked on the stored items.
    EXPECT_EQ(mixed.Get()->m_arr->m_rows[0].m_items[0].Kind(), VALUE_STRING);
    EXPECT_EQ(mixed.Get()->m_arr->m_rows[0].m_items[1].Kind(), VALUE_REAL);
}

TEST(GraphicsFamily, FontTextureQueriesReportMissingFontsAndDefaultToTheWholeTexture)
{
    Harness_Start();
    // An id with no font behind it. The number of errors is asserted before the first one is read,
    // since indexing an empty list would be undefined.
    THarnessResult missing = Harness_Call({"font_get_uvs", "r:4321"});
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], "trying to get texture from non-existing font");
    // The same id through the texture query; here only the number of errors is checked, not the
    // wording.
    missing = Harness_Call({"font_get_texture", "r:4321"});
    ASSERT_EQ(missing.errors.size(), 1u);
    // A font without a page entry covers its whole texture.
    const int font = Font_Add("no-such-font.ttf", 12, false, false, 32, 127);
    const THarnessResult uvs = Harness_Call({"font_get_uvs", "r:" + std::to_string(font)});
    EXPECT_TRUE(uvs.errors.empty());
    // A font answers with four values, the corners alone, where sprites and textures answer with
    // eight. The corners 0,0 and 1,1 span the whole texture.
    EXPECT_EQ(uvs.line, "array { { 0,0,1,1 },  }");
    // The font was added to the engine and not to this test, so it would otherwise stay there for
    // the tests that follow.
    Font_Delete(font);
}
