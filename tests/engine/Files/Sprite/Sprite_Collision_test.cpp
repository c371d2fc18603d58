// Bounding boxes, masks from the data file and made at run time, and the per-pixel tests.
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/GpuEngine.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
// Rows of '#' (opaque) and '.' (clear), frames side by side in one strip.
std::vector<uint32_t> SpriteCollisionTest_Pixels(const std::vector<std::string>& rows)
{
    std::vector<uint32_t> px;
    for (const std::string& row : rows)
        for (char c : row) px.push_back(c == '#' ? 0xFFFFFFFFu : 0x00FFFFFFu);
    return px;
}

class SpriteMasks : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        m_sprites.clear();
        GpuNullEngineTest::TearDown();
    }
    // A precise sprite from the rows, cut into frames, with its origin.
    CSprite& Make(const std::vector<std::string>& rows, int frames = 1, int ox = 0, int oy = 0,
                  bool precise = true)
    {
        m_sprites.push_back(std::make_unique<CSprite>());
        const std::vector<uint32_t> px = SpriteCollisionTest_Pixels(rows);
        CSprite& s = *m_sprites.back();
        // Loaded as it is (no background taken out), then with masks from the frames' alpha.
        EXPECT_TRUE(s.LoadFromPixels(px.data(), int(rows[0].size()), int(rows.size()), frames, precise, false,
                                     false, ox, oy, true));
        s.m_transparent = true;
        s.ComputeBoundingBox();
        s.BuildMasks();
        return s;
    }
    std::vector<std::unique_ptr<CSprite>> m_sprites;
};

std::vector<int> SpriteCollisionTest_Box(const CSprite& s)
{
    return {s.m_bboxLeft, s.m_bboxTop, s.m_bboxRight, s.m_bboxBottom};
}

// The spec-independent reference: every room pixel of both boxes mapped back into each frame
// by undoing the placement, both solid.
bool SpriteCollisionTest_Reference(const CSprite& a, int fa, const int32_t ba[4], float ax, float ay,
                                   float asx, float asy, float aa, const CSprite& b, int fb,
                                   const int32_t bb[4], float bx, float by, float bsx, float bsy, float ba2)
{
    auto solid = [](const CSprite& s, int f, float x, float y, float sx, float sy, float angle, int i,
                    int j) {
        const float px0 = std::trunc(x) - (sx < 0 ? 1.0f : 0.0f),
                    py0 = std::trunc(y) - (sy < 0 ? 1.0f : 0.0f);
        const float r = -angle * 3.1415927f / 180.0f, dx = float(i) - px0, dy = float(j) - py0;
        const float u = (dx * std::cos(r) + dy * std::sin(r)) / sx + float(s.m_xorigin);
        const float v = (dy * std::cos(r) - dx * std::sin(r)) / sy + float(s.m_yorigin);
        if (!(u >= 0 && v >= 0 && u < float(s.m_width) && v < float(s.m_height))) return false;
        const uint8_t* m = s.GetMask(f);
        return !m || m[size_t(int(v)) * size_t(s.m_width) + size_t(int(u))] != 0;
    };
    for (int j = std::max(ba[1], bb[1]); j <= std::min(ba[3], bb[3]); ++j)
        for (int i = std::max(ba[0], bb[0]); i <= std::min(ba[2], bb[2]); ++i)
            if (solid(a, fa, ax, ay, asx, asy, aa, i, j) && solid(b, fb, bx, by, bsx, bsy, ba2, i, j))
                return true;
    return false;
}
}  // namespace

TEST_F(SpriteMasks, BoundingBoxModes)
{
    std::vector<std::string> rows(10, "..........");
    rows[4][3] = '#';
    CSprite& s = Make(rows);
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{3, 4, 3, 4}));
    s.SetBBoxMode(1);
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{0, 0, 9, 9}));
    s.SetBBox(1, 1, 2, 2);  // only in manual mode
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{0, 0, 9, 9}));
    s.SetBBoxMode(2);
    s.SetBBox(1, 1, 2, 2);
    s.ComputeBoundingBox();
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{1, 1, 2, 2}));
    s.SetBBoxMode(7);  // ignored
    EXPECT_EQ(s.m_bboxMode, 2);
    s.m_bboxMode = 0;
    s.m_transparent = false;
    s.ComputeBoundingBox();
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{0, 0, 9, 9}));
}

TEST_F(SpriteMasks, RunTimeMaskKindsAndMerging)
{
    // Three frames of 10 x 10: frame 0 has (0, 0), frame 1 (1, 0), frame 2 (2, 0).
    std::vector<std::string> rows(10, std::string(30, '.'));
    rows[0][0] = rows[0][11] = rows[0][22] = '#';
    CSprite& s = Make(rows, 3);
    s.CreateCollisionMask(false, 0, {}, kMaskPrecise, 0);
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{0, 0, 2, 0}));
    const uint8_t* f2 = s.GetMask(2);
    EXPECT_EQ(f2[0], 1);  // frame 0 merged in
    EXPECT_EQ(f2[1], 0);  // frame 1 not
    EXPECT_EQ(f2[2], 1);
    s.CreateCollisionMask(true, 0, {}, kMaskPrecise, 0);
    EXPECT_EQ(s.GetMask(2)[0], 0);
    struct Case
    {
        const char* name;
        int32_t kind;
        int x, y;
        uint8_t solid;
    };
    const Case cases[] = {
        {"ellipse centre", kMaskEllipse, 4, 4, 1},     {"ellipse corner", kMaskEllipse, 0, 0, 0},
        {"diamond edge", kMaskDiamond, 0, 4, 1},       {"diamond inner corner", kMaskDiamond, 1, 1, 0},
        {"rectangle corner", kMaskRectangle, 0, 0, 1}, {"precise clear", kMaskPrecise, 5, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.CreateCollisionMask(true, 1, {}, c.kind, 0);
        EXPECT_EQ(s.GetMask(1)[c.y * 10 + c.x], c.solid);
    }
    // A manual box is held inside the frame.
    s.CreateCollisionMask(true, 2, {-3, 2, 40, 5}, kMaskRectangle, 0);
    EXPECT_EQ(SpriteCollisionTest_Box(s), (std::vector<int>{0, 2, 9, 5}));
    EXPECT_EQ(s.GetMask(0)[1 * 10 + 4], 0);
    EXPECT_EQ(s.GetMask(0)[2 * 10 + 9], 1);
}

TEST(SpriteMaskFile, PackedMasksUnpackOncePerFrameOrShared)
{
    // A 9-pixel-wide mask takes 2 bytes a row; pixel 8 is the top bit of the second byte.
    CLoadedFile file(
        "gen8 bv=15\n"
        "sprite nine width=9 height=2 collision=1 frames=-1,-1 masks=2 maskbits=00800000 maskbits=80000000\n"
        "sprite shared width=9 height=2 collision=1 frames=-1,-1,-1 maskbits=00000100\n"
        "sprite none width=9 height=2 collision=1 frames=-1\n");
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    const CSprite* nine = Sprite_Data(0);
    EXPECT_FALSE(nine->MasksPresent());
    nine->UnpackMasks();
    ASSERT_TRUE(nine->MasksPresent());
    EXPECT_TRUE(nine->m_perFrameMasks);
    EXPECT_EQ(nine->GetMask(0)[8], 1);
    EXPECT_EQ(nine->GetMask(0)[7], 0);
    EXPECT_EQ(nine->GetMask(1)[0], 1);
    EXPECT_EQ(nine->GetMask(-1)[0], 1);  // frames wrap into the masks
    const CSprite* shared = Sprite_Data(1);
    shared->UnpackMasks();
    EXPECT_FALSE(shared->m_perFrameMasks);
    EXPECT_EQ(shared->GetMask(2), shared->GetMask(0));
    EXPECT_EQ(shared->GetMask(0)[9 + 7], 1);
    const CSprite* none = Sprite_Data(2);
    none->UnpackMasks();
    EXPECT_FALSE(none->MasksPresent());
    // A shape test of a sprite without masks answers true: the boxes already overlap.
    const int32_t box[4] = {0, 0, 8, 1};
    EXPECT_TRUE(none->CollidePoint(0, box, 0, 0, 1, 1, 0, 5, 1));
    Sprite_Free();
}

TEST_F(SpriteMasks, SpriteAgainstSpriteUnscaledAndAgainstAMasklessSprite)
{
    // a is solid on its left column only, b on its right column only; side by side their boxes
    // overlap where neither is solid.
    CSprite& a = Make({"#...", "#..."});
    CSprite& b = Make({"...#", "...#"});
    const int32_t boxA[4] = {10, 10, 13, 11}, boxB[4] = {12, 10, 15, 11};
    EXPECT_FALSE(a.CollideInstance(0, boxA, 10, 10, 1, 1, 0, &b, 0, boxB, 12, 10, 1, 1, 0));
    // b's masks gone: its frame is solid everywhere, and meets a's column when b is on it.
    b.FreeMasks();
    b.m_packedMaskCount = 0;
    EXPECT_FALSE(a.CollideInstance(0, boxA, 10, 10, 1, 1, 0, &b, 0, boxB, 12, 10, 1, 1, 0));
    const int32_t onA[4] = {10, 10, 13, 11};
    EXPECT_TRUE(a.CollideInstance(0, boxA, 10, 10, 1, 1, 0, &b, 0, onA, 10, 10, 1, 1, 0));
    // Zero scales never collide.
    EXPECT_FALSE(a.CollideInstance(0, boxA, 10, 10, 0, 1, 0, &b, 0, onA, 10, 10, 1, 1, 0));
    EXPECT_FALSE(a.CollideInstance(0, boxA, 10, 10, 1, 1, 0, nullptr, 0, onA, 10, 10, 1, 1, 0));
}

TEST_F(SpriteMasks, SpriteAgainstSpriteMatchesTheReferenceScaledAndTurned)
{
    // A ring and a cross of 9 x 9, two frames each (the second shifted), origins at the centre.
    const std::vector<std::string> ring = {"###########.......", "#.......#.#######.", "#.......#.#.....#.",
                                           "#.......#.#.....#.", "#.......#.#.....#.", "#.......#.#.....#.",
                                           "#.......#.#.....#.", "#.......#.#######.", "#########........."};
    const std::vector<std::string> cross = {"....#........#....", "....#........#....", "....#........#....",
                                            "....#........#....", "#########.########", "....#........#....",
                                            "....#........#....", "....#........#....", "....#........#...."};
    CSprite& a = Make(ring, 2, 4, 4);
    CSprite& b = Make(cross, 2, 4, 4);
    struct Place
    {
        float x, y, sx, sy, angle;
    };
    const Place aPlaces[] = {
        {20, 20, 1, 1, 0}, {20, 20, 2, 1.5f, 0}, {20, 20, -1, 1, 30}, {20.7f, 19.2f, 1, -2, 45}};
    int agreed = 0, hits = 0;
    for (const Place& pa : aPlaces)
        for (int frame = 0; frame < 2; ++frame)
            for (float dx = -12; dx <= 12; dx += 3)
                for (float angle : {0.0f, 17.0f, 90.0f})
                    for (float scale : {1.0f, 0.5f}) {
                        const Place pb = {pa.x + dx, pa.y + dx / 2, scale, scale, angle};
                        // Generous boxes around both placements.
                        const int32_t boxA[4] = {int(pa.x) - 20, int(pa.y) - 20, int(pa.x) + 20,
                                                 int(pa.y) + 20};
                        const int32_t boxB[4] = {int(pb.x) - 20, int(pb.y) - 20, int(pb.x) + 20,
                                                 int(pb.y) + 20};
                        const bool got =
                            a.CollideInstance(frame, boxA, pa.x, pa.y, pa.sx, pa.sy, pa.angle, &b, frame,
                                              boxB, pb.x, pb.y, pb.sx, pb.sy, pb.angle);
                        const bool want =
                            SpriteCollisionTest_Reference(a, frame, boxA, pa.x, pa.y, pa.sx, pa.sy, pa.angle,
                                                          b, frame, boxB, pb.x, pb.y, pb.sx, pb.sy, pb.angle);
                        EXPECT_EQ(got, want) << "a at " << pa.x << " scale " << pa.sx << "," << pa.sy
                                             << " angle " << pa.angle << ", b off " << dx << " angle "
                                             << angle << " scale " << scale << ", frame " << frame;
                        agreed += got == want;
                        hits += got;
                    }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, agreed);  // some placements miss: the test is not all one answer
}

TEST_F(SpriteMasks, ShapeTestsAndTheirEdgeCases)
{
    // One solid pixel at (2, 1) of a 5 x 3 frame, origin (0, 0), placed at (100, 50).
    CSprite& s = Make({".....", "..#..", "....."});
    const int32_t box[4] = {100, 50, 104, 52};
    struct Case
    {
        const char* name;
        char shape;  // p point, r rectangle, l line, e ellipse
        int x1, y1, x2, y2;
        float xs, ys, angle;
        bool hit;
    };
    const Case cases[] = {
        {"point on it", 'p', 102, 51, 0, 0, 1, 1, 0, true},
        {"point beside it", 'p', 103, 51, 0, 0, 1, 1, 0, false},
        {"point, a nearly zero angle maps unturned", 'p', 102, 51, 0, 0, 1, 1, 0.00005f, true},
        {"point, zero scale", 'p', 102, 51, 0, 0, 0, 1, 0, false},
        {"rectangle over it", 'r', 101, 50, 103, 51, 1, 1, 0, true},
        {"rectangle beside it", 'r', 103, 50, 104, 52, 1, 1, 0, false},
        {"rectangle, zero scale", 'r', 100, 50, 104, 52, 1, 0, 0, false},
        {"horizontal line through it", 'l', 90, 51, 110, 51, 1, 1, 0, true},
        {"diagonal line through it", 'l', 101, 50, 103, 52, 1, 1, 0, true},
        {"diagonal line past it", 'l', 100, 51, 101, 52, 1, 1, 0, false},
        {"ellipse round it", 'e', 100, 50, 104, 52, 1, 1, 0, true},
        {"ellipse of one pixel's width is its box", 'e', 102, 40, 102, 60, 1, 1, 0, true},
        {"ellipse of no height is its box", 'e', 90, 51, 110, 51, 1, 1, 0, true},
        {"ellipse whose inside misses it", 'e', 103, 50, 109, 56, 1, 1, 0, false},
        {"point, scaled twice", 'p', 104, 52, 0, 0, 2, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool got = false;
        switch (c.shape) {
            case 'p':
                got = s.CollidePoint(0, box, 100, 50, c.xs, c.ys, c.angle, c.x1, c.y1);
                break;
            case 'r':
                got = s.CollideRectangle(0, box, 100, 50, c.xs, c.ys, c.angle, c.x1, c.y1, c.x2, c.y2);
                break;
            case 'l':
                got = s.CollideLine(0, box, 100, 50, c.xs, c.ys, c.angle, c.x1, c.y1, c.x2, c.y2);
                break;
            default:
                got = s.CollideEllipse(0, box, 100, 50, c.xs, c.ys, c.angle, c.x1, c.y1, c.x2, c.y2);
                break;
        }
        EXPECT_EQ(got, c.hit);
    }
    // A frame count of 0 has nothing to hit.
    CSprite empty;
    empty.CreateCollisionMask(true, 1, {}, kMaskRectangle, 0);
    EXPECT_TRUE(empty.CollidePoint(0, box, 100, 50, 1, 1, 0, 102, 51));  // no masks: the boxes decide
}
