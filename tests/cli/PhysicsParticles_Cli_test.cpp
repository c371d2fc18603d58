// The physics particles of the real runner on the GL device: small physics games whose draw
// events draw their particles, the particles and bodies made through the call harness, the
// frames read back and compared with stored images (tests/golden/physics/).
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Three sprites on the white page: a 3 x 3 dot centred on its middle, a 6 x 2 bar whose origin
// is its left end's middle, and a 16 x 16 square for the bodies.
std::string ParticleCli_Manifest(const std::string& dir, const char* drawer, int size)
{
    const std::string s = std::to_string(size);
    return "gen8 bv=15 major=1 name=Particles display=Particles width=" + s + " height=" + s +
           " flags=0 rooms=0\n"
           "optn layout=new\n"
           "bytecode " +
           dir +
           "/game.asm\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 0 0 3 3 0 0 3 3 3 3 0\n"
           "tpag 0 0 6 2 0 0 6 2 6 2 0\n"
           "txtr raw=16x16 fill=0xFFFFFFFF\n"
           "sprite square width=16 height=16 xorigin=8 yorigin=8 bbox=0,0,15,15 frames=0\n"
           "sprite dot width=3 height=3 xorigin=1 yorigin=1 bbox=0,0,2,2 frames=1\n"
           "sprite bar width=6 height=2 xorigin=0 yorigin=1 bbox=0,0,5,1 frames=2\n"
           "object post sprite=0 visible=0\n" +
           drawer + "room lab width=" + s + " height=" + s +
           " speed=60 physics=1 gravityx=0 gravityy=0 ptm=0.1 colour=0x000000 showcolour=1\n"
           "instance 0 0 drawer 100001\n";
}

const char* const kParticleCli_Asm =
    // physics_particle_draw(0, 0, dot, 0): water particles only, in their own colours.
    ".code draw_types\n"
    "    push.d 0\n    conv.d.v\n    push.d 1\n    conv.d.v\n    push.d 0\n    conv.d.v\n"
    "    push.d 0\n    conv.d.v\n    call.i physics_particle_draw 4\n    popz.v\n"
    // physics_particle_draw_ext(4, 0, bar, 0, 2, 3, 45, red, 0.5): water and wall particles,
    // the bar twice as long and three times as thick, turned 45 degrees, in half-clear red.
    ".code draw_ext\n"
    "    push.d 0.5\n    conv.d.v\n    push.d 255\n    conv.d.v\n    push.d 45\n    conv.d.v\n"
    "    push.d 3\n    conv.d.v\n    push.d 2\n    conv.d.v\n    push.d 0\n    conv.d.v\n"
    "    push.d 2\n    conv.d.v\n    push.d 0\n    conv.d.v\n    push.d 4\n    conv.d.v\n"
    "    call.i physics_particle_draw_ext 9\n    popz.v\n"
    // The bodies' outlines and the water in the settling scene.
    ".code draw_pool\n"
    "    push.d 1\n    conv.d.v\n    call.i physics_world_draw_debug 1\n    popz.v\n"
    "    push.d 0\n    conv.d.v\n    push.d 1\n    conv.d.v\n    push.d 0\n    conv.d.v\n"
    "    push.d 0\n    conv.d.v\n    call.i physics_particle_draw 4\n    popz.v\n";

// One particle of each of four kinds in a row: water (red), wall (green), powder (blue) and
// water of category 2 (yellow).
const char* const kParticleCli_Kinds =
    "physics_particle_create r:0 r:12 r:16 r:0 r:0 r:255 r:1 r:1\n"
    "physics_particle_create r:4 r:30 r:16 r:0 r:0 r:65280 r:1 r:1\n"
    "physics_particle_create r:64 r:48 r:16 r:0 r:0 r:16711680 r:1 r:1\n"
    "physics_particle_create r:0 r:66 r:16 r:0 r:0 r:65535 r:1 r:2\n"
    "physics_particle_group_begin r:0 r:0 r:32 r:44 r:0 r:0 r:0 r:0 r:16777215 r:1 r:1 r:0\n"
    "physics_particle_set_radius r:2\n"
    "physics_particle_group_box r:8 r:4 r:0\n"
    "physics_particle_group_end\n"
    "@step 2\n";

// A drop of water poured onto a static box in a closed 96 x 96 tank.
const char* const kParticleCli_Pool =
    "physics_fixture_create\nphysics_fixture_set_box_shape r:1 r:48 r:3\n"
    "instance_create r:48 r:93 r:0\nphysics_fixture_bind r:1 r:100002\n"
    "physics_fixture_create\nphysics_fixture_set_box_shape r:2 r:3 r:48\n"
    "instance_create r:3 r:48 r:0\nphysics_fixture_bind r:2 r:100003\n"
    "instance_create r:93 r:48 r:0\nphysics_fixture_bind r:2 r:100004\n"
    "physics_fixture_create\nphysics_fixture_set_box_shape r:3 r:14 r:6\n"
    "instance_create r:48 r:62 r:0\nphysics_fixture_bind r:3 r:100005\n"
    "physics_world_gravity r:0 r:10\n"
    "physics_particle_set_radius r:1.5\n"
    "physics_particle_group_begin r:0 r:0 r:48 r:24 r:0 r:0 r:0 r:0 r:16744448 r:1 r:1 r:0\n"
    "physics_particle_group_circle r:14 r:0\n"
    "physics_particle_group_end\n"
    "@step 600\n";

// Runs the calls in the game and reads the frame of the given step.
bool ParticleCli_Run(const char* name, const char* drawer, int size, const char* calls, int shot,
                     std::vector<uint32_t>& pixels, int& w, int& h)
{
    const std::string dir = Test_TempDir(std::string("particles_") + name);
    EXPECT_TRUE(Test_WriteText(dir + "/game.asm", kParticleCli_Asm));
    EXPECT_TRUE(Test_WriteFile(dir + "/game.win", Test_DataFile(ParticleCli_Manifest(dir, drawer, size))));
    EXPECT_TRUE(Test_WriteText(dir + "/calls.txt", calls));
    const TRunResult r =
        Test_RunProgram("tools/harness/zvcall", {"--game", dir + "/game.win"},
                        "ZV_TEST_SCREENSHOTS=" + std::to_string(shot) + " ZV_TEST_SCREENSHOT_DIR=" + dir +
                            " XDG_DATA_HOME=" + dir + "/save",
                        "<'" + dir + "/calls.txt'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return GpuGolden_ReadPng(dir + "/step_" + std::to_string(shot) + ".png", pixels, w, h);
}

// A loose match: the mean of each 8 x 8 block, channel by channel, within the tolerance of the
// stored image's. UPDATE_GOLDEN=1 stores the frame instead.
void ParticleCli_ExpectLoose(const char* name, const std::vector<uint32_t>& pixels, int w, int h,
                             int tolerance)
{
    const std::string golden = std::string(ZV_SOURCE_DIR) + "/tests/golden/physics/" + name + ".png";
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(GpuGolden_WritePng(golden, pixels, w, h));
        return;
    }
    std::vector<uint32_t> want;
    int gw = 0, gh = 0;
    ASSERT_TRUE(GpuGolden_ReadPng(golden, want, gw, gh)) << golden;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int worst = 0;
    for (int by = 0; by < h; by += 8)
        for (int bx = 0; bx < w; bx += 8)
            for (int c = 0; c < 3; ++c) {
                int a = 0, b = 0, n = 0;
                for (int y = by; y < std::min(h, by + 8); ++y)
                    for (int x = bx; x < std::min(w, bx + 8); ++x, ++n) {
                        a += int((pixels[size_t(y * w + x)] >> (8 * c)) & 0xFF);
                        b += int((want[size_t(y * w + x)] >> (8 * c)) & 0xFF);
                    }
                worst = std::max(worst, std::abs(a - b) / n);
            }
    if (worst > tolerance)
        GpuGolden_WritePng(std::string(ZV_BINARY_DIR) + "/" + name + ".actual.png", pixels, w, h);
    EXPECT_LE(worst, tolerance) << "block means differ by up to " << worst;
}
}  // namespace

TEST(PhysicsParticlesRunner, TypeFlagsZeroDrawOnlyTheWaterInTheParticlesColours)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(ParticleCli_Run("particle_draw", "object drawer\nevent 8 0 draw_types\n", 80,
                                kParticleCli_Kinds, 1, pixels, w, h));
    std::string message;
    EXPECT_TRUE(
        GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "physics", "particle_draw", pixels, w, h, 2, message))
        << message;
}

TEST(PhysicsParticlesRunner, TheExtendedDrawingScalesTurnsAndTints)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(ParticleCli_Run("particle_draw_ext", "object drawer\nevent 8 0 draw_ext\n", 80,
                                kParticleCli_Kinds, 1, pixels, w, h));
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "physics", "particle_draw_ext", pixels, w, h,
                                  2, message))
        << message;
}

TEST(PhysicsParticlesRunner, WaterPouredOnABoxSettlesAsTheReferenceImageShows)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(ParticleCli_Run("particle_pool", "object drawer\nevent 8 0 draw_pool\n", 96,
                                kParticleCli_Pool, 600, pixels, w, h));
    ParticleCli_ExpectLoose("particle_pool", pixels, w, h, 40);
}
