// Vector sprites in the running game: the generated vector data as kind-1 sprite records of a
// data file and as ".zvs" files added at run time, drawn (fills, bitmaps, a timeline with a
// clip, draw_shape and tiling, without and with anti-aliased edges) and compared with stored
// images; and precise collisions of an animated vector sprite through its frames' masks.
#include "datafile/DataFile_VectorFixtures.h"
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::string VectorCli_Generated(const std::string& name)
{
    return Test_BinaryDir() + "/vectordata/" + name + ".zvs";
}

// The page of the "pages" sprite: its 8 x 8 picture at the top left and the 32 x 1 gradient
// below it.
std::vector<uint32_t> VectorCli_Page()
{
    std::vector<uint32_t> px(32 * 9, 0);
    const std::vector<uint32_t> picture = DataFile_VectorFixturePagePicture();
    const std::vector<uint32_t> ramp = DataFile_VectorFixturePageGradient();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[size_t(y * 32 + x)] = picture[size_t(y * 8 + x)];
    for (int x = 0; x < 32; ++x) px[size_t(8 * 32 + x)] = ramp[size_t(x)];
    return px;
}

const char* const kVectorCli_Painter =
    "object painter\n"
    "event 8 0 qbs_Object_fixture_vector_painter\n";
const char* const kVectorCli_Grabber =
    "object grabber\n"
    "event 8 75 qbs_Object_fixture_screen_grab\n";
}  // namespace

// The five generated sprites as kind-1 records (the "pages" one with a bitmap and a gradient
// on its page entries) draw as the reference image.
TEST(VectorRunner, VectorSpritesOfTheDataFileDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("vector_datafile");
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, VectorCli_Page(), 32, 9));
    std::string manifest =
        "gen8 bv=15 major=1 name=Test display=Test width=320 height=272 rooms=0\n"
        "optn layout=new\n"
        "glob\n"
        "tpag 0 0 8 8 0 0 8 8 8 8 0\n"
        "tpag 0 8 32 1 0 0 32 1 32 1 0\n"
        "txtr file=" +
        page + "\n";
    struct Sprite
    {
        const char* name;
        int xorigin, yorigin;
        const char* more;
    };
    const Sprite sprites[] = {{"fills", 32, 32, ""},
                              {"bitmaps", 0, 0, ""},
                              {"timeline", 24, 24, " collision=1"},
                              {"version4", 16, 16, ""},
                              {"pages", 0, 0, " frames=0,1"}};
    for (const Sprite& s : sprites) {
        int w = 0, h = 0;
        ASSERT_TRUE(DataFile_VectorFixtureSize(s.name, w, h));
        manifest += std::string("sprite ") + s.name + " width=" + std::to_string(w) +
                    " height=" + std::to_string(h) + " xorigin=" + std::to_string(s.xorigin) +
                    " yorigin=" + std::to_string(s.yorigin) + " extended=1 kind=1" + s.more +
                    " vector=" + VectorCli_Generated(s.name) + "\n";
    }
    manifest += std::string(kVectorCli_Painter) + kVectorCli_Grabber +
                "room main width=320 height=272 colour=0x404040 showcolour=1\n"
                "instance 0 0 0 100001\n"
                "instance 0 0 1 100002\n";
    const TScreenGrab grab = Test_RunAndGrab(dir, manifest);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_EQ(grab.run.output.find("Vector sprite data refused"), std::string::npos) << grab.run.output;
    EXPECT_EQ(grab.run.output.find("too many verts"), std::string::npos) << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 320, 272, "vectors", "vector_datafile", 2, message)) << message;
}

// The same sprites added from ".zvs" files beside the game draw alike (their bitmaps and
// gradients are their own); the "pages" one, whose bitmap lives on page entries a file cannot
// carry, is refused with a console line and the game goes on.
TEST(VectorRunner, VectorFilesAddedAtRunTimeDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("vector_files");
    for (const std::string& name : DataFile_VectorFixtureNames()) {
        std::error_code error;
        std::filesystem::copy_file(VectorCli_Generated(name), dir + "/" + name + ".zvs",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << name << ": " << error.message();
    }
    const std::string manifest =
        std::string(
            "gen8 bv=15 major=1 name=Test display=Test width=320 height=272 rooms=0\n"
            "optn layout=new\n"
            "object loader\n"
            "event 0 0 qbs_Object_fixture_vector_load\n") +
        kVectorCli_Painter + kVectorCli_Grabber +
        "room main width=320 height=272 colour=0x404040 showcolour=1\n"
        "instance 0 0 0 100001\n"
        "instance 0 0 1 100002\n"
        "instance 0 0 2 100003\n";
    const TScreenGrab grab = Test_RunAndGrab(dir, manifest);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    for (const char* name : {"fills", "bitmaps", "timeline", "version4"})
        EXPECT_EQ(grab.run.output.find(std::string("vector sprite ") + name + " added as -1"),
                  std::string::npos)
            << grab.run.output;
    EXPECT_NE(grab.run.output.find("vector sprite pages added as -1"), std::string::npos) << grab.run.output;
    EXPECT_NE(grab.run.output.find(
                  "Vector sprite data refused: a bitmap names a page entry the sprite does not have"),
              std::string::npos)
        << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 320, 272, "vectors", "vector_files", 2, message)) << message;
}

namespace {
// The dot's 8 x 8 mask (origin 4, 4): a 2 x 2 centre.
const uint8_t kVectorCli_Dot[8] = {0, 0, 0, 0x18, 0x18, 0, 0, 0};

// Whether the dot at (dx, dy) meets frame mask of the timeline sprite at (x, y) (origin 24,
// 24): both unscaled and unturned, so room pixel (i, j) is mask pixel (i - x + 24, j - y + 24).
bool VectorCli_Meets(const TVectorDesc& timeline, int frame, int x, int y, int dx, int dy)
{
    const std::vector<uint8_t>& mask = timeline.masks[size_t(frame) % timeline.masks.size()];
    for (int j = dy - 4; j < dy + 4; ++j)
        for (int i = dx - 4; i < dx + 4; ++i) {
            const int u = i - dx + 4, v = j - dy + 4;
            if (!((kVectorCli_Dot[v] >> (7 - u)) & 1)) continue;
            const int mx = i - x + 24, my = j - y + 24;
            if (mx >= 0 && my >= 0 && mx < timeline.maskWidth && my < timeline.maskHeight &&
                mask[size_t(my * timeline.maskWidth + mx)])
                return true;
        }
    return false;
}
}  // namespace

// Animated timeline sprites (a mask a frame) beside dots along the path of its moving
// triangle and at the rim of its clipped disc: place_meeting and the Collision events answer as
// the masks do, frame by frame.
TEST(VectorRunner, PreciseCollisionsOfAVectorSpriteFollowItsFrameMasks)
{
    TVectorDesc timeline;
    ASSERT_TRUE(DataFile_VectorFixture("timeline", timeline));
    ASSERT_EQ(timeline.masks.size(), 4u);
    struct Pair
    {
        int dx, dy;  // the dot's place from the sprite's origin
    };
    // The triangle's tip at x 7 + 9f, y 2..12 (sprite pixels); the disc's rim about 14 from
    // the centre; the corner never drawn.
    const Pair pairs[] = {{-17, -17}, {-8, -17}, {1, -17}, {10, -17}, {-12, -12}, {13, 0}, {0, 15}, {22, 22}};
    std::string manifest =
        "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 rooms=0\n"
        "optn layout=new\n"
        "sprite timeline width=48 height=48 xorigin=24 yorigin=24 extended=1 kind=1 collision=1 vector=" +
        VectorCli_Generated("timeline") +
        "\n"
        "sprite dot width=8 height=8 xorigin=4 yorigin=4 bbox=0,0,7,7 mode=2 collision=1 "
        "frames=-1 maskbits=0000001818000000\n"
        "object ringer sprite=0 visible=0\n"
        "event 4 1 qbs_Object_fixture_collision_hit\n"
        "object dotter sprite=1 visible=0\n"
        "object prober\n"
        "event 3 2 qbs_Object_fixture_sprite_mask_probe\n"
        "room lanes width=64 height=640\n";
    int id = 100001;
    char line[160];
    for (size_t k = 0; k < std::size(pairs); ++k) {
        const int x = 32, y = 32 + 64 * int(k);
        std::snprintf(line, sizeof line, "instance %d %d 0 %d speed=1\n", x, y, id++);
        manifest += line;
        std::snprintf(line, sizeof line, "instance %d %d 1 %d\n", x + pairs[k].dx, y + pairs[k].dy, id++);
        manifest += line;
    }
    manifest += "instance 0 0 2 " + std::to_string(id) + "\n";
    const std::string dir = Test_TempDir("vector_masks");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + manifest)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Vector sprite data refused"), std::string::npos) << r.output;
    int meetings = 0, frames[2] = {-1, -1};
    for (size_t k = 0; k < std::size(pairs); ++k) {
        const int ring = 100001 + 2 * int(k), other = ring + 1;
        const int x = 32, y = 32 + 64 * int(k);
        for (int step : {0, 1}) {
            const std::string head =
                "step " + std::to_string(step) + ": place_meeting " + std::to_string(ring) + " ";
            const size_t at = r.output.find(head);
            ASSERT_NE(at, std::string::npos) << head << "\n" << r.output;
            int said = -1, frame = -1;
            ASSERT_EQ(std::sscanf(r.output.c_str() + at + head.size(), "%d frame %d", &said, &frame), 2);
            frames[step] = frame;
            const bool want = VectorCli_Meets(timeline, frame, x, y, x + pairs[k].dx, y + pairs[k].dy);
            EXPECT_EQ(said, int(want)) << "pair " << k << " at step " << step << " frame " << frame;
            meetings += want;
            if (step == 0) {
                const std::string hit =
                    "step 0: ringer@" + std::to_string(ring) + " hits dotter@" + std::to_string(other);
                EXPECT_EQ(r.output.find(hit) != std::string::npos, want) << "pair " << k << "\n" << r.output;
            }
        }
    }
    // The sprite animates, and the answers are neither all yes nor all no.
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_GT(meetings, 0);
    EXPECT_LT(meetings, int(2 * std::size(pairs)));
}
