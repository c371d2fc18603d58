// The particle family: its names and argument counts in registration order, between the 3D
// family and the miscellaneous one.
#include "Files/Function/Function_Particle.h"

#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The row number is the offset from "part_type_create", so rows can't be sorted or regrouped:
// "part_system_create" stands at offset 34 and "effect_clear" at 63. The color and colour
// spellings are separate entries with the same argument counts, and a change to one spelling's
// count needs the same change in the other row.
const std::vector<std::pair<const char*, int>> kParticleFamilyList = {
    {"part_type_create", 0},
    {"part_type_destroy", 1},
    {"part_type_exists", 1},
    {"part_type_clear", 1},
    {"part_type_shape", 2},
    {"part_type_sprite", 5},
    {"part_type_size", 5},
    {"part_type_scale", 3},
    {"part_type_life", 3},
    {"part_type_step", 3},
    {"part_type_death", 3},
    {"part_type_speed", 5},
    {"part_type_direction", 5},
    {"part_type_orientation", 6},
    {"part_type_gravity", 3},
    {"part_type_color_mix", 3},
    {"part_type_color_rgb", 7},
    {"part_type_color_hsv", 7},
    {"part_type_color1", 2},
    {"part_type_color2", 3},
    {"part_type_color3", 4},
    {"part_type_color", 4},
    {"part_type_colour_mix", 3},
    {"part_type_colour_rgb", 7},
    {"part_type_colour_hsv", 7},
    {"part_type_colour1", 2},
    {"part_type_colour2", 3},
    {"part_type_colour3", 4},
    {"part_type_colour", 4},
    {"part_type_alpha1", 2},
    {"part_type_alpha2", 3},
    {"part_type_alpha3", 4},
    {"part_type_alpha", 4},
    {"part_type_blend", 2},
    {"part_system_create", 0},
    {"part_system_destroy", 1},
    {"part_system_exists", 1},
    {"part_system_clear", 1},
    {"part_system_draw_order", 2},
    {"part_system_depth", 2},
    {"part_system_position", 3},
    {"part_system_automatic_update", 2},
    {"part_system_automatic_draw", 2},
    {"part_system_update", 1},
    {"part_system_drawit", 1},
    {"part_system_create_layer", 2},
    {"part_system_get_layer", 1},
    {"part_system_layer", 2},
    {"part_particles_create", 5},
    {"part_particles_create_color", 6},
    {"part_particles_create_colour", 6},
    {"part_particles_clear", 1},
    {"part_particles_count", 1},
    {"part_emitter_create", 1},
    {"part_emitter_destroy", 2},
    {"part_emitter_destroy_all", 1},
    {"part_emitter_exists", 2},
    {"part_emitter_clear", 2},
    {"part_emitter_region", 8},
    {"part_emitter_burst", 4},
    {"part_emitter_stream", 4},
    {"effect_create_below", 5},
    {"effect_create_above", 5},
    {"effect_clear", 0},
};
}  // namespace

// Finds the first name and compares the table with the list from there, entry by entry. EXPECT
// inside the loop lets one run show each entry that differs.
TEST(ParticleFamily, RegistersItsNamesInOrder)
{
    Harness_Start();
    // The loop runs as far as the list does, so a row lost from the list's end would otherwise
    // shorten the check without a failure.
    ASSERT_EQ(kParticleFamilyList.size(), 64u);
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("part_type_create", &first));
    // Keeps the loop inside the table: the last index read is first + 63, which must be below
    // g_builtinCount. The size is cast so that both sides of the comparison are signed.
    ASSERT_LE(first + int32_t(kParticleFamilyList.size()), g_builtinCount);
    for (size_t i = 0; i < kParticleFamilyList.size(); ++i) {
        SCOPED_TRACE(kParticleFamilyList[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        EXPECT_STREQ(e.m_name, kParticleFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kParticleFamilyList[i].second);
    }
}
