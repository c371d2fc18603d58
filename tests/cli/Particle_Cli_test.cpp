// Particle systems drawn by the real runner on the GL device: small games run by the fixture
// call harness, their systems made by the particle built-ins, the frames of chosen steps read
// back and compared with stored images (tests/golden/particles/).
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Eight 8 x 8 frames side by side, frame k of grey 30 x k with a white top row.
std::vector<uint32_t> ParticleCli_Strip()
{
    std::vector<uint32_t> px(64 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t g = y == 0 ? 255u : uint32_t(30 * (x / 8));
            px[size_t(y * 64 + x)] = 0xFF000000u | g | g << 8 | g << 16;
        }
    return px;
}

// Runs the calls in a game made from the manifest (with the strip as strip.png beside it) and
// compares the frame of the step with the golden of that name.
void ParticleCli_Expect(const char* name, const std::string& manifest, const std::string& calls, int step)
{
    const std::string dir = Test_TempDir(std::string("particles_") + name);
    ASSERT_TRUE(GpuGolden_WritePng(dir + "/strip.png", ParticleCli_Strip(), 64, 8));
    std::string text = manifest;
    for (size_t at = text.find("STRIP"); at != std::string::npos; at = text.find("STRIP", at))
        text.replace(at, 5, dir + "/strip.png");
    ASSERT_TRUE(Test_WriteFile(dir + "/game.win", Test_DataFile(Test_FixtureCompiledLine() + text)));
    ASSERT_TRUE(Test_WriteText(dir + "/calls.txt", calls));
    const auto r = Test_RunProgram("tests/zvcall_fixture", {"--game", dir + "/game.win"},
                                   "ZV_TEST_SCREENSHOTS=" + std::to_string(step) +
                                       " ZV_TEST_SCREENSHOT_DIR=" + dir + " XDG_DATA_HOME=" + dir + "/save",
                                   "<'" + dir + "/calls.txt'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(GpuGolden_ReadPng(dir + "/step_" + std::to_string(step) + ".png", pixels, w, h)) << r.output;
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "particles", name, pixels, w, h, 2, message))
        << message;
}

// A legacy game (no room layers) of 64 x 64 on black: a red square (object depth 10) at
// (24, 24) and a green one (depth -10) at (40, 40), each 10 x 10 about its position.
const char* const kParticleCli_Legacy =
    "gen8 bv=15 major=1 name=Particles display=Particles width=64 height=64 rooms=0\n"
    "optn layout=new\n"
    "sprite strip image=STRIP count=8\n"
    "object red depth=10\n"
    "event 8 0 qbs_Object_fixture_screen_square\n"
    "object green depth=-10\n"
    "event 8 0 qbs_Object_fixture_screen_square\n"
    "room first width=64 height=64 colour=0x000000 showcolour=1\n"
    "instance 24 24 0 100001\n"
    "instance 40 40 1 100002\n";
}  // namespace

TEST(ParticleRunner, ShapesSpritesAndAdditiveParticlesAsTheReferenceImageShows)
{
    // Type 0: a white disk of 24 pixels; type 1: the stretched strip over a life of 16;
    // type 2: an additive square of 16 in dark blue; type 3: a plain square of 12.
    const std::string calls =
        "part_type_create\npart_type_shape r:0 r:1\npart_type_size r:0 r:0.375 r:0.375 r:0 r:0\n"
        "part_type_create\npart_type_sprite r:1 r:0 b:1 b:1 b:0\npart_type_life r:1 r:16 r:16\n"
        "part_type_size r:1 r:2 r:2 r:0 r:0\n"
        "part_type_create\npart_type_shape r:2 r:2\npart_type_size r:2 r:0.25 r:0.25 r:0 r:0\n"
        "part_type_blend r:2 b:1\npart_type_colour1 r:2 r:8388608\n"
        "part_type_create\npart_type_shape r:3 r:2\npart_type_size r:3 r:0.1875 r:0.1875 r:0 r:0\n"
        // System 0, between the squares by depth: a cyan disk over the red square, under the
        // green one.
        "part_system_create\npart_system_depth r:0 r:0\n"
        "part_particles_create_colour r:0 r:32 r:32 r:0 r:16776960 r:1\n"
        // System 1 in front of both: the sprite, and additive squares overlapping, brighter
        // where they overlap.
        "part_system_create\npart_system_depth r:1 r:-20\n"
        "part_particles_create r:1 r:8 r:52 r:1 r:1\n"
        "part_particles_create r:1 r:48 r:10 r:2 r:1\npart_particles_create r:1 r:56 r:14 r:2 r:1\n"
        // Systems 2 and 3: a red square then a blue one, oldest first (blue on top) and newest
        // first (red on top).
        "part_system_create\npart_system_depth r:2 r:-20\n"
        "part_particles_create_colour r:2 r:8 r:8 r:3 r:255 r:1\n"
        "part_particles_create_colour r:2 r:14 r:12 r:3 r:16711680 r:1\n"
        "part_system_create\npart_system_depth r:3 r:-20\npart_system_draw_order r:3 b:0\n"
        "part_particles_create_colour r:3 r:30 r:56 r:3 r:255 r:1\n"
        "part_particles_create_colour r:3 r:36 r:52 r:3 r:16711680 r:1\n"
        "@step 6\n";
    ParticleCli_Expect("shapes_sprites_additive", kParticleCli_Legacy, calls, 5);
}

TEST(ParticleRunner, ASystemOnALayerBetweenTwoInstanceLayersAsTheReferenceImageShows)
{
    const std::string manifest =
        "gen8 bv=15 major=2 name=ParticleLayers display=ParticleLayers width=64 height=64 rooms=0\n"
        "optn layout=new\n"
        "object red\n"
        "event 8 0 qbs_Object_fixture_screen_square\n"
        "object green\n"
        "event 8 0 qbs_Object_fixture_screen_square\n"
        "room first width=64 height=64 colour=0x000000 showcolour=1 version=2\n"
        "instance 16 32 0 100001\n"
        "instance 42 32 1 100002\n"
        "layer Back id=1 type=instances depth=100 instances=100001\n"
        "layer Middle id=2 type=instances depth=50\n"
        "layer Front id=3 type=instances depth=0 instances=100002\n";
    // A yellow disk of 24 pixels on Middle: over the red square, under the green one.
    const std::string calls =
        "part_type_create\npart_type_shape r:0 r:1\npart_type_size r:0 r:0.375 r:0.375 r:0 r:0\n"
        "part_system_create_layer s:middle\n"
        "part_particles_create_colour r:0 r:30 r:32 r:0 r:65535 r:1\n"
        "@step 3\n";
    ParticleCli_Expect("layer_between_instances", manifest, calls, 2);
}
