// A legacy game in 3D mode run by the fixture runner: a floor, a block, a cylinder, a cone, an
// ellipsoid, a wall, a free strip and a model, seen in perspective with the depth test on,
// once in grey fog and once lit by eight lights; stored images show each.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A 16 x 16 checker of light and dark squares: the floor and wall show how it repeats.
std::vector<uint32_t> D3DCli_Page()
{
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px[size_t(y * 16 + x)] = ((x / 8 + y / 8) & 1) ? 0xFFE0E0E0u : 0xFF606060u;
    return px;
}

void D3DCli_ExpectScene(const char* drawEvent, const char* golden)
{
    const std::string dir = Test_TempDir(golden);
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, D3DCli_Page(), 16, 16));
    const std::string manifest =
        std::string(
            "gen8 bv=15 major=1 name=D3D display=D3D width=80 height=60 flags=0 rooms=0\n"
            "optn layout=new flags=0x10\n"
            "txtr flags=0 file=") +
        page +
        "\n"
        "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
        "bgnd checker tpag=0\n"
        "object scene\n"
        "event 0 0 qbs_Object_fixture_d3d_scene_create\n"
        "event 8 0 " +
        drawEvent +
        "\n"
        "object grabber\n"
        "event 8 75 qbs_Object_fixture_screen_grab\n"
        "room first width=80 height=60 speed=30 colour=0x402818 showcolour=1\n"
        "instance 0 0 0 100001\n"
        "instance 0 0 1 100002\n";
    const TScreenGrab grab = Test_RunAndGrab(dir, manifest);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_NE(grab.run.output.find("screen grabbed at step 4\n"), std::string::npos) << grab.run.output;
    for (const char* bad : {"ERROR", "no built-in", "not compiled"})
        EXPECT_EQ(grab.run.output.find(bad), std::string::npos) << bad << "\n" << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 80, 60, "graphics", golden, 2, message)) << message;
}
}  // namespace

TEST(D3DRunner, ShapesInPerspectiveWithTheDepthTestAndFog)
{
    D3DCli_ExpectScene("qbs_Object_fixture_d3d_scene_fog", "d3d_scene_fog");
}

TEST(D3DRunner, ShapesLitByEightLights)
{
    D3DCli_ExpectScene("qbs_Object_fixture_d3d_scene_lit", "d3d_scene_lit");
}
