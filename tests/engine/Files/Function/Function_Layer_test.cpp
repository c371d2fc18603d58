/*
 * Checks how the layer, tilemap and tile built-ins sit in the shared table g_builtinTable. One
 * test finds the first name and walks the table beside an ordered list, so that names, order and
 * argument counts are all compared by position. The other looks names up one at a time and
 * compares their function pointers, to show that certain names lead to the same function. Both
 * call Harness_Start before they read the table.
 */
#include "Files/Function/Function_Layer.h"

#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The room-layer family in registration order, with each name's argument count.
const std::vector<std::pair<const char*, int>> kLayerFamilyList = {
    {"layer_get_id", 1},
    {"layer_get_id_at_depth", 1},
    {"layer_get_depth", 1},
    {"layer_create", 2},
    {"layer_destroy", 1},
    {"layer_set_visible", 2},
    {"layer_get_visible", 1},
    {"layer_exists", 1},
    {"layer_x", 2},
    {"layer_y", 2},
    {"layer_get_x", 1},
    {"layer_get_y", 1},
    {"layer_hspeed", 2},
    {"layer_vspeed", 2},
    {"layer_get_hspeed", 1},
    {"layer_get_vspeed", 1},
    {"layer_script_begin", 2},
    {"layer_script_end", 2},
    {"layer_shader", 2},
    {"layer_get_script_begin", 1},
    {"layer_get_script_end", 1},
    {"layer_get_shader", 1},
    {"layer_set_target_room", 1},
    {"layer_get_target_room", 0},
    {"layer_reset_target_room", 0},
    {"layer_get_all", 0},
    {"layer_get_all_elements", 1},
    {"layer_get_name", 1},
    {"layer_depth", 2},
    {"layer_get_element_layer", 1},
    {"layer_get_element_type", 1},
    {"layer_element_move", 2},
    {"layer_force_draw_depth", 2},
    {"layer_is_draw_depth_forced", 0},
    {"layer_get_forced_depth", 0},
    {"layer_destroy_instances", 1},
    {"layer_add_instance", 2},
    {"layer_has_instance", 2},
    {"instance_activate_layer", 1},
    {"instance_deactivate_layer", 1},
    {"layer_instance_get_instance", 1},
    {"layer_background_get_id", 1},
    {"layer_background_exists", 2},
    {"layer_background_create", 2},
    {"layer_background_destroy", 1},
    {"layer_background_visible", 2},
    {"layer_background_htiled", 2},
    {"layer_background_vtiled", 2},
    {"layer_background_xscale", 2},
    {"layer_background_yscale", 2},
    {"layer_background_stretch", 2},
    {"layer_background_blend", 2},
    {"layer_background_alpha", 2},
    {"layer_background_index", 2},
    {"layer_background_speed", 2},
    {"layer_background_sprite", 2},
    {"layer_background_change", 2},
    {"layer_background_get_visible", 1},
    {"layer_background_get_sprite", 1},
    {"layer_background_get_htiled", 1},
    {"layer_background_get_vtiled", 1},
    {"layer_background_get_xscale", 1},
    {"layer_background_get_yscale", 1},
    {"layer_background_get_stretch", 1},
    {"layer_background_get_blend", 1},
    {"layer_background_get_alpha", 1},
    {"layer_background_get_index", 1},
    {"layer_background_get_speed", 1},
    {"draw_tilemap", 3},
    {"draw_tile", 5},
    {"layer_sprite_get_id", 2},
    {"layer_sprite_exists", 2},
    {"layer_sprite_create", 4},
    {"layer_sprite_destroy", 1},
    {"layer_sprite_change", 2},
    {"layer_sprite_index", 2},
    {"layer_sprite_speed", 2},
    {"layer_sprite_xscale", 2},
    {"layer_sprite_yscale", 2},
    {"layer_sprite_angle", 2},
    {"layer_sprite_blend", 2},
    {"layer_sprite_alpha", 2},
    {"layer_sprite_x", 2},
    {"layer_sprite_y", 2},
    {"layer_sprite_get_sprite", 1},
    {"layer_sprite_get_index", 1},
    {"layer_sprite_get_speed", 1},
    {"layer_sprite_get_xscale", 1},
    {"layer_sprite_get_yscale", 1},
    {"layer_sprite_get_angle", 1},
    {"layer_sprite_get_blend", 1},
    {"layer_sprite_get_alpha", 1},
    {"layer_sprite_get_x", 1},
    {"layer_sprite_get_y", 1},
    {"layer_tile_exists", 2},
    {"layer_tile_create", 8},
    {"layer_tile_destroy", 1},
    {"layer_tile_change", 2},
    {"layer_tile_xscale", 2},
    {"layer_tile_yscale", 2},
    {"layer_tile_blend", 2},
    {"layer_tile_alpha", 2},
    {"layer_tile_x", 2},
    {"layer_tile_y", 2},
    {"layer_tile_region", 5},
    {"layer_tile_visible", 2},
    {"layer_tile_get_sprite", 1},
    {"layer_tile_get_xscale", 1},
    {"layer_tile_get_yscale", 1},
    {"layer_tile_get_blend", 1},
    {"layer_tile_get_alpha", 1},
    {"layer_tile_get_x", 1},
    {"layer_tile_get_y", 1},
    {"layer_tile_get_region", 1},
    {"layer_tile_get_visible", 1},
    {"layer_tilemap_get_id", 1},
    {"layer_tilemap_exists", 2},
    {"layer_tilemap_create", 6},
    {"layer_tilemap_destroy", 1},
    {"tilemap_tileset", 2},
    {"tilemap_x", 2},
    {"tilemap_y", 2},
    {"tilemap_set", 4},
    {"tilemap_set_at_pixel", 4},
    {"tileset_get_texture", 1},
    {"tileset_get_uvs", 1},
    {"tileset_get_name", 1},
    {"tilemap_get_tileset", 1},
    {"tilemap_get_tile_width", 1},
    {"tilemap_get_tile_height", 1},
    {"tilemap_get_width", 1},
    {"tilemap_get_height", 1},
    {"tilemap_set_width", 2},
    {"tilemap_set_height", 2},
    {"tilemap_get_x", 1},
    {"tilemap_get_y", 1},
    {"tilemap_get", 3},
    {"tilemap_get_at_pixel", 3},
    {"tilemap_get_cell_x_at_pixel", 3},
    {"tilemap_get_cell_y_at_pixel", 3},
    {"tilemap_clear", 2},
    {"tilemap_set_global_mask", 1},
    {"tilemap_get_global_mask", 0},
    {"tilemap_set_mask", 2},
    {"tilemap_get_mask", 1},
    {"tilemap_get_frame", 1},
    {"tile_set_empty", 1},
    {"tile_set_index", 2},
    {"tile_set_flip", 2},
    {"tile_set_mirror", 2},
    {"tile_set_rotate", 2},
    {"tile_get_empty", 1},
    {"tile_get_index", 1},
    {"tile_get_flip", 1},
    {"tile_get_mirror", 1},
    {"tile_get_rotate", 1},
};

// Looks a name up in the whole table, so it also works for names outside this family's list. An
// unknown name gives nullptr, and the starting id of -1 is never used as an index because the
// table is read only when the lookup succeeds. Callers that compare two results must check for
// null first, since two unknown names would compare equal.
TBuiltinFn LayerFamily_Function(const char* name)
{
    int32_t id = -1;
    return Code_Function_Find(name, &id) ? g_builtinTable[id].m_function : nullptr;
}
}  // namespace

// Only the first name is searched for; every other entry is expected at a fixed distance from it.
// For example, layer_get_depth is third in the list, so it has to be at first + 2. A change to the
// registration order or to an argument count needs the same change in the list.
TEST(LayerFamily, RegistersEveryNameInOrderWithItsCount)
{
    Harness_Start();
    int32_t first = -1;
    // This name has to stay the same as the first one in kLayerFamilyList, because the list is
    // laid over the table from the index found here. The assertion ends the test when the name is
    // missing, before first is used in an index.
    ASSERT_TRUE(Code_Function_Find("layer_get_id", &first));
    // Compares the end of the block, one past its last entry, with the number of registered
    // built-ins, so a table that ends too early fails here instead of being read past its count.
    ASSERT_LE(first + int32_t(kLayerFamilyList.size()), g_builtinCount);
    for (size_t i = 0; i < kLayerFamilyList.size(); ++i) {
        // Adds the expected name to each failure message in this pass, which is needed for the
        // argument count check, whose own output would show just two numbers.
        SCOPED_TRACE(kLayerFamilyList[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        // Compares the text, not the pointers: the table's name and the list's name are separate
        // pointers. A mismatch does not end the loop, so one missing name makes the later entries
        // fail as well; the first failure is the one to follow.
        EXPECT_STREQ(e.m_name, kLayerFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kLayerFamilyList[i].second);
    }
}

// Names that share another name's function: the background change and sprite setters, and the
// tileset queries, which are the background queries of the graphics family.
TEST(LayerFamily, SharedNamesUseOneFunction)
{
    Harness_Start();
    // The first pair lies wholly inside this family. In the other two the right-hand name is not
    // in the list above, so these pairs are found by name and not by distance from the family's
    // start.
    const std::pair<const char*, const char*> pairs[] = {
        {"layer_background_change", "layer_background_sprite"},
        {"tileset_get_texture", "background_get_texture"},
        {"tileset_get_uvs", "background_get_uvs"},
    };
    // The bindings refer to the two names in the pair without copying it.
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a);
        // Without this, a pair in which neither name is registered would pass, as nullptr equals
        // nullptr. Checking one side is enough: if only the second name is missing, the comparison
        // below fails.
        ASSERT_NE(LayerFamily_Function(a), nullptr);
        EXPECT_EQ(LayerFamily_Function(a), LayerFamily_Function(b));
    }
}
