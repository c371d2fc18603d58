// Sprites of a data file drawn by the runner from a texture page (one of them trimmed), by a
// Draw event at several angles, scales, blends and frames, and by instances without one
// (their own angle, scale, blend and image), compared with a stored image.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {
// A 32 x 16 page: frame 0 on the left (quadrants red, green, blue, white inside a clear
// border of 2), frame 1 on the right (magenta over cyan, its two left columns clear).
std::vector<uint32_t> SpriteCli_Page()
{
    std::vector<uint32_t> px(32 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x >= 2 && x < 14 && y >= 2 && y < 14) {
                const bool right = x >= 8, bottom = y >= 8;
                px[size_t(y * 32 + x)] =
                    !bottom ? (right ? 0xFF00FF00u : 0xFF0000FFu) : (right ? 0xFFFFFFFFu : 0xFFFF0000u);
            }
            if (x >= 2) px[size_t(y * 32 + 16 + x)] = y < 8 ? 0xFFFF00FFu : 0xFFFFFF00u;
        }
    return px;
}

std::string SpriteCli_Game(const std::string& pagePath)
{
    return "gen8 bv=15 major=1 name=Test display=Test width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 16 0 16 16 0 0 16 16 16 16 0\n"
           // The right frame trimmed to its opaque columns: drawn 2 pixels in.
           "tpag 18 0 14 16 2 0 14 16 16 16 0\n"
           "txtr file=" +
           pagePath +
           "\n"
           "sprite tiles width=16 height=16 xorigin=8 yorigin=8 frames=0,1\n"
           "sprite trimmed width=16 height=16 xorigin=8 yorigin=8 frames=2,0\n"
           "object painter\n"
           "event 8 0 qbs_Object_fixture_sprite_painter\n"
           "object plain sprite=0\n"
           "object cut sprite=1\n"
           "object grabber\n"
           "event 8 75 qbs_Object_fixture_screen_grab\n"
           "room main width=160 height=120 colour=0x404040 showcolour=1\n"
           "instance 16 16 0 100001\n"
           "instance 20 90 1 100002 angle=30\n"
           "instance 50 90 1 100003 xscale=2 yscale=0.5 colour=0x00FF00\n"
           "instance 80 90 1 100004 index=1\n"
           "instance 110 90 2 100005 angle=180 xscale=-1\n"
           "instance 140 90 2 100006 index=1\n"
           "instance 0 0 3 100007\n";
}
}  // namespace

TEST(SpriteRunner, SpritesOfTheDataFileDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("sprites");
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, SpriteCli_Page(), 32, 16));
    const TScreenGrab grab = Test_RunAndGrab(dir, SpriteCli_Game(page));
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_EQ(grab.run.output.find("Error attempting to draw sprite"), std::string::npos) << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 160, 120, "sprites", "data_file_sprites", 2, message))
        << message;
}

namespace {
// The same page in a project with layers: sprites in their extended records, drawn by the
// instances of an instance layer, by a sprite element of an assets layer (scaled, turned,
// tinted), as tiles of that layer, as a tilemap of a background's tiles, and as a tiled
// background over a coloured backdrop.
std::string SpriteCli_LayerGame(const std::string& pagePath)
{
    return "gen8 bv=15 major=2 name=Test display=Test width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 16 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 18 0 14 16 2 0 14 16 16 16 0\n"
           "tpag 0 0 32 16 0 0 32 16 32 16 0\n"
           "txtr file=" +
           pagePath +
           "\n"
           "bgnd blocks tpag=3 tilever=2 tilew=16 tileh=16 columns=2 frames=1 count=2 table=0,1\n"
           "sprite tiles width=16 height=16 xorigin=8 yorigin=8 frames=0,1 extended=1 speed=0\n"
           "sprite trimmed width=16 height=16 xorigin=8 yorigin=8 frames=2,0 extended=1 speed=0\n"
           "object plain sprite=0\n"
           "object cut sprite=1\n"
           "object grabber\n"
           "event 8 75 qbs_Object_fixture_screen_grab\n"
           "room main width=160 height=120 colour=0x404040 showcolour=1 version=2\n"
           "instance 20 90 0 100002 angle=30\n"
           "instance 50 90 0 100003 xscale=2 yscale=0.5 colour=0xFF00FF00\n"
           "instance 80 90 0 100004 index=1\n"
           "instance 110 90 1 100005 angle=180 xscale=-1\n"
           "instance 0 0 2 100007\n"
           "layer Actors id=1 type=instances depth=0 instances=100002,100003,100004,100005,100007\n"
           "layer Props id=2 type=assets depth=100\n"
           "layersprite spin 0 130 30 xscale=1.5 yscale=1.5 angle=45 colour=0xFFFFFF80 speed=0 index=0\n"
           "layertile 4 40 0 0 0 16 16 0 10000001\n"
           "layertile 60 40 1 0 0 14 16 0 10000002\n"
           "layer Strip id=3 type=background depth=200 sprite=0 htile=1 colour=0xFFFFFFFF index=1 speed=0\n"
           "layer Floor id=5 type=tiles depth=150 y=60 tileset=0 w=4 h=1 cells=1,0,1,1\n"
           "layer Backdrop id=4 type=background depth=300 colour=0xFF203040\n";
}
}  // namespace

TEST(SpriteRunner, SpritesOnLayersDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("sprites_layers");
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, SpriteCli_Page(), 32, 16));
    const TScreenGrab grab = Test_RunAndGrab(dir, SpriteCli_LayerGame(page));
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_EQ(grab.run.output.find("Error attempting to draw sprite"), std::string::npos) << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 160, 120, "sprites", "layer_sprites", 2, message)) << message;
}

namespace {
// 8 x 8 masks, one byte a row. The ring's two frames: its outline, then a 2 x 2 centre; the
// dot's one mask for both frames: the same centre.
const uint8_t kSpriteCli_Ring[2][8] = {{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF},
                                       {0, 0, 0, 0x18, 0x18, 0, 0, 0}};
const uint8_t kSpriteCli_Dot[8] = {0, 0, 0, 0x18, 0x18, 0, 0, 0};

struct TSpriteCliPlace
{
    float x, y, xs, ys, angle;
};

// Whether room pixel (i, j) is solid in a mask placed with its origin (4, 4) at the place:
// the placement undone (scale, then the angle, counter-clockwise on the screen).
bool SpriteCli_Solid(const uint8_t mask[8], const TSpriteCliPlace& p, int i, int j)
{
    const float x = p.x - (p.xs < 0 ? 1.0f : 0.0f), y = p.y - (p.ys < 0 ? 1.0f : 0.0f);
    const float r = -p.angle * 3.1415927f / 180.0f, dx = float(i) - x, dy = float(j) - y;
    const float u = (dx * std::cos(r) + dy * std::sin(r)) / p.xs + 4,
                v = (dy * std::cos(r) - dx * std::sin(r)) / p.ys + 4;
    if (!(u >= 0 && v >= 0 && u < 8 && v < 8)) return false;
    return (mask[int(v)] >> (7 - int(u))) & 1;
}

bool SpriteCli_Meet(const uint8_t a[8], const TSpriteCliPlace& pa, const uint8_t b[8],
                    const TSpriteCliPlace& pb)
{
    for (int j = int(pa.y) - 24; j <= int(pa.y) + 24; ++j)
        for (int i = int(pa.x) - 24; i <= int(pa.x) + 24; ++i)
            if (SpriteCli_Solid(a, pa, i, j) && SpriteCli_Solid(b, pb, i, j)) return true;
    return false;
}

std::string SpriteCli_Hex(const uint8_t rows[8])
{
    std::string hex;
    char two[3];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(two, sizeof two, "%02X", rows[i]);
        hex += two;
    }
    return hex;
}
}  // namespace

// The masks the runner's mask prober gives sprites 2 to 5 while the game runs: the strip's
// precise halves (frame 0 the left, frame 1 the right), then a rectangle, an ellipse and a
// diamond in the box (1, 2)-(6, 5).
const uint8_t kSpriteCli_Shapes[5][8] = {{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
                                         {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
                                         {0, 0, 0x7E, 0x7E, 0x7E, 0x7E, 0, 0},
                                         {0, 0, 0x38, 0x7C, 0x38, 0, 0, 0},
                                         {0, 0, 0x10, 0x7C, 0x10, 0, 0, 0}};

// Precise instances of ring and dot sprites (per-frame and shared masks of the data file)
// and of sprites given masks of each kind at run time, plain, scaled, turned and animated:
// each one's Collision events and place_meeting answers agree with the masks.
TEST(SpriteRunner, PreciseCollisionsFollowTheMasks)
{
    enum { kDot, kHalves, kRect, kEllipse, kDiamond };
    struct Pair
    {
        TSpriteCliPlace ring, other;
        int frame;  // the ring's image index (speed 0), -1 for an animated ring
        int kind = kDot, otherFrame = 0;
    };
    const Pair pairs[] = {
        {{20, 20, 1, 1, 0}, {20, 20, 1, 1, 0}, 0},  // the dot inside the ring: no
        {{20, 50, 1, 1, 0}, {20, 50, 1, 1, 0}, 1},  // the filled frame: yes
        {{20, 80, 1, 1, 0}, {23, 80, 1, 1, 0}, 0},  // the dot on the ring's right edge
        {{20, 110, 0.5f, 0.5f, 0}, {20, 110, 1, 1, 0}, 0},
        {{20, 140, 1, 1, 45}, {24, 140, 1, 1, 0}, 0},
        {{20, 170, 2, 1, 30}, {26, 174, -1, 2, 90}, 0},
        {{20, 200, 1, 1, 0}, {20, 200, 1, 1, 0}, -1},  // animated: a frame a step
        {{20, 230, 1, 1, 0}, {20, 230, 1, 1, 0}, 1, kHalves, 0},
        {{20, 260, 1, 1, 0}, {17, 260, 1, 1, 0}, 1, kHalves, 1},
        {{20, 290, 1, 1, 0}, {22, 292, 1, 1, 0}, 1, kRect},
        {{20, 320, 1, 1, 0}, {20, 320, 0.5f, 0.5f, 45}, 0, kRect},
        {{20, 350, 1, 1, 0}, {20, 350, 2, 2, 0}, 0, kEllipse},
        {{20, 380, 1, 1, 0}, {20, 380, 1, 1, 90}, 1, kEllipse},
        {{20, 410, 1, 1, 30}, {20, 410, 1.5f, 1.5f, 0}, 0, kDiamond},
        {{20, 440, 1, 1, 0}, {20, 440, 1, 1, 0}, -1, kDiamond},  // meets the centre frame only
    };
    const char* const otherObject[] = {"dotter", "halves", "boxer", "oval", "gem"};
    auto otherMask = [](const Pair& p) {
        return p.kind == kDot ? kSpriteCli_Dot : kSpriteCli_Shapes[p.kind == kHalves ? p.otherFrame : p.kind];
    };
    std::string manifest =
        "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 rooms=0\n"
        "optn layout=new\n"
        "sprite ring width=8 height=8 xorigin=4 yorigin=4 bbox=0,0,7,7 mode=2 collision=1 frames=-1,-1 "
        "maskbits=" +
        SpriteCli_Hex(kSpriteCli_Ring[0]) + " maskbits=" + SpriteCli_Hex(kSpriteCli_Ring[1]) +
        "\n"
        "sprite dot width=8 height=8 xorigin=4 yorigin=4 bbox=0,0,7,7 mode=2 collision=1 frames=-1,-1 "
        "maskbits=" +
        SpriteCli_Hex(kSpriteCli_Dot) +
        "\n"
        // Rebuilt with their masks by the prober's Create event.
        "sprite halves width=8 height=8 xorigin=4 yorigin=4 frames=-1\n"
        "sprite boxed width=8 height=8 xorigin=4 yorigin=4 frames=-1\n"
        "sprite oval width=8 height=8 xorigin=4 yorigin=4 frames=-1\n"
        "sprite gem width=8 height=8 xorigin=4 yorigin=4 frames=-1\n"
        // Invisible: the frames have no page entries to draw.
        "object ringer sprite=0 visible=0\n"
        "event 4 1 qbs_Object_fixture_collision_hit\n"
        "event 4 3 qbs_Object_fixture_collision_hit\n"
        "event 4 4 qbs_Object_fixture_collision_hit\n"
        "event 4 5 qbs_Object_fixture_collision_hit\n"
        "event 4 6 qbs_Object_fixture_collision_hit\n"
        "object dotter sprite=1 visible=0\n"
        "object prober\n"
        "event 0 0 qbs_Object_fixture_sprite_mask_shapes\n"
        "event 3 2 qbs_Object_fixture_sprite_mask_probe\n"
        "object halves sprite=2 visible=0\n"
        "object boxer sprite=3 visible=0\n"
        "object oval sprite=4 visible=0\n"
        "object gem sprite=5 visible=0\n"
        "room lanes width=64 height=480\n";
    int id = 100001;
    char line[160];
    for (const Pair& p : pairs) {
        std::snprintf(line, sizeof line,
                      "instance %g %g 0 %d xscale=%g yscale=%g angle=%g index=%d speed=%d\n",
                      double(p.ring.x), double(p.ring.y), id++, double(p.ring.xs), double(p.ring.ys),
                      double(p.ring.angle), p.frame < 0 ? 0 : p.frame, p.frame < 0 ? 1 : 0);
        manifest += line;
        std::snprintf(line, sizeof line,
                      "instance %g %g %d %d xscale=%g yscale=%g angle=%g index=%d speed=0\n",
                      double(p.other.x), double(p.other.y), p.kind == kDot ? 1 : 2 + p.kind, id++,
                      double(p.other.xs), double(p.other.ys), double(p.other.angle), p.otherFrame);
        manifest += line;
    }
    manifest += "instance 0 0 2 " + std::to_string(id) + "\n";
    const std::string dir = Test_TempDir("masks");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + manifest)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("mask shapes:"), std::string::npos) << r.output;
    int meetings = 0;
    for (size_t k = 0; k < std::size(pairs); ++k) {
        const Pair& p = pairs[k];
        const int ring = 100001 + 2 * int(k), other = ring + 1;
        int firstFrame = -1;
        for (int step : {0, 1}) {
            // The frame the ring shows, as the prober saw it.
            const std::string head =
                "step " + std::to_string(step) + ": place_meeting " + std::to_string(ring) + " ";
            const size_t at = r.output.find(head);
            ASSERT_NE(at, std::string::npos) << head << "\n" << r.output;
            int said = -1, frame = -1;
            ASSERT_EQ(std::sscanf(r.output.c_str() + at + head.size(), "%d frame %d", &said, &frame), 2);
            const bool want = SpriteCli_Meet(kSpriteCli_Ring[frame % 2], p.ring, otherMask(p), p.other);
            EXPECT_EQ(said, int(want)) << "pair " << k << " at step " << step << " frame " << frame;
            meetings += want;
            if (step == 0) firstFrame = frame;
        }
        // Collision events come from the same test, in the first step's frame.
        const std::string hit = "step 0: ringer@" + std::to_string(ring) + " hits " + otherObject[p.kind] +
                                "@" + std::to_string(other);
        const bool first = SpriteCli_Meet(kSpriteCli_Ring[firstFrame % 2], p.ring, otherMask(p), p.other);
        EXPECT_EQ(r.output.find(hit) != std::string::npos, first) << "pair " << k << "\n" << r.output;
    }
    EXPECT_GT(meetings, 0);
    EXPECT_LT(meetings, int(2 * std::size(pairs)));
}

// An image file past the sprites' total pixel cap is refused with a console line, and the game
// goes on: the same file loads under the usual caps.
TEST(SpriteRunner, AnImagePastThePixelCapFailsAndTheGameGoesOn)
{
    const std::string dir = Test_TempDir("capped");
    const std::string image = dir + "/big.png";
    ASSERT_TRUE(GpuGolden_WritePng(image, std::vector<uint32_t>(16 * 16, 0xFF0000FFu), 16, 16));
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game, Test_DataFile(Test_FixtureCompiledLine() +
                            "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 rooms=0\n"
                            "optn layout=new\n"
                            "object loader\n"
                            "event 0 0 qbs_Object_fixture_sprite_add_capped\n"
                            "room main width=64 height=64\n"
                            "instance 0 0 0 100001\n")));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"},
                                   "ZV_TEST_MAX_FRAMES=5 ZV_TEST_IMAGE='" + image + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("capped sprite_add -1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("16 x 16 image brings the sprites to 256 pixels"), std::string::npos) << r.output;
    int added = -1;
    const size_t at = r.output.find("usual sprite_add ");
    ASSERT_NE(at, std::string::npos) << r.output;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "usual sprite_add %d", &added), 1);
    EXPECT_GE(added, 0);
}
