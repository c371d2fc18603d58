// Skeleton sprites from the data file, and the skeletons posed from them: frame sync, the
// collision tests, the slot renderer, slots under a point and attachments made at run time.
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_State.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string SkelInstanceTest_Dir()
{
    return Test_SourceDir() + "/tests/fixtures/skeletons/";
}

// A file of skeleton sprites of each record version: 0 stick (format 2), 1 stick (format 0),
// 2 stick (format 1), 3 the three-page skeleton with two page records, 4 a format 3 record.
class SkeletonInstanceTest : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        const std::string dir = SkelInstanceTest_Dir();
        Skeleton_ResetLoadErrors();
        m_file = std::make_unique<CLoadedFile>(
            "gen8 bv=15 major=1\n"
            "sprite stick extended=1 kind=2 collision=1 skeleton=" +
            dir +
            "stick.json\n"
            "sprite v0 extended=1 kind=2 skeleton=" +
            dir +
            "stick.json skelversion=0\n"
            "sprite v1 extended=1 kind=2 skeleton=" +
            dir +
            "stick.json skelversion=1\n"
            "sprite three extended=1 kind=2 skeleton=" +
            dir +
            "pages.json skelpages=pages_a.png,pages_b.png\n"
            "sprite v3 extended=1 kind=2 skeleton=" +
            dir + "stick.json skelversion=3\n");
        ASSERT_TRUE(Sprite_Load(m_file->Payload("SPRT"), m_file->Length("SPRT"), m_file->Image()));
        ASSERT_NE(Stick(), nullptr);
        ASSERT_TRUE(Stick()->IsValid()) << Stick()->Error();
    }
    void TearDown() override
    {
        Sprite_Free();
        m_file.reset();
        GpuNullEngineTest::TearDown();
    }
    CSkeletonSprite* Stick() const { return Sprite_Data(0)->m_skeleton.get(); }

    // The triangles drawn since the last ClearRecord, as vertices.
    std::vector<VertexPosColourTex> Drawn()
    {
        GR_D3D_FlushBatch();
        std::vector<VertexPosColourTex> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            if (m_gpu->m_layoutStrides[d.draw.layout] != int(sizeof(VertexPosColourTex))) continue;
            const size_t n = d.vertices.size() / sizeof(VertexPosColourTex);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, d.vertices.data(), n * sizeof(VertexPosColourTex));
        }
        return out;
    }

    std::unique_ptr<CLoadedFile> m_file;
};

// A format-2 record body of one page (stick.png): the scrambled texts, then the page record.
uint32_t SkelInstanceTest_json = 0, SkelInstanceTest_atlas = 0;
std::vector<uint8_t> SkelInstanceTest_Record(std::string json, std::string atlas)
{
    std::ifstream in(SkelInstanceTest_Dir() + "stick.png", std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SkeletonSprite_Scramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    SkeletonSprite_Scramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    SkelInstanceTest_json = uint32_t(json.size());
    SkelInstanceTest_atlas = uint32_t(atlas.size());
    std::vector<uint8_t> out(json.begin(), json.end());
    out.insert(out.end(), atlas.begin(), atlas.end());
    for (uint32_t word : {64u, 64u, uint32_t(png.size())})
        for (int b = 0; b < 4; ++b) out.push_back(uint8_t(word >> (8 * b)));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

std::vector<std::string> SkelInstanceTest_List(int32_t id)
{
    DS_Lock lock;
    std::vector<std::string> out;
    CDS_List* list = g_dsLists.Get(id);
    for (int i = 0; list && i < list->Size(); ++i) out.push_back(RValue_GetStringPtr(list->GetItem(i)));
    return out;
}
}  // namespace

TEST_F(SkeletonInstanceTest, EveryRecordVersionLoadsAndPagesShareTheLastRecord)
{
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const CSkeletonSprite* s = Sprite_Data(i)->m_skeleton.get();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->IsValid()) << s->Error();
        EXPECT_EQ(Sprite_Data(i)->m_numFrames, kSpriteSkeletonFrames);
    }
    const CSkeletonSprite* three = Sprite_Data(3)->m_skeleton.get();
    ASSERT_TRUE(three->IsValid()) << three->Error();
    ASSERT_EQ(three->GetAtlasPageCount(), 3);
    const int a = three->GetAtlasPageTexture(0), b = three->GetAtlasPageTexture(1);
    EXPECT_TRUE(GR_Texture_Exists(a));
    EXPECT_NE(a, b);
    // The atlas names three pages, the record holds two: the third shows the second's image.
    EXPECT_NE(three->GetAtlasPageTexture(2), -1);
    EXPECT_NE(three->GetAtlasPageTexture(2), a);
    EXPECT_EQ(three->GetAtlasPageTexture(99), a);
    // Version 3 is not read: reported, counted, and the record still read.
    const CSprite* v3 = Sprite_Data(4);
    EXPECT_EQ(v3->m_kind, kSpriteKindSkeletal);
    EXPECT_FALSE(v3->m_skeleton && v3->m_skeleton->IsValid());
    EXPECT_NE(m_console.m_text.find("Spine Error Detected: v3 - skeleton data version 3 is not read\n"),
              std::string::npos)
        << m_console.m_text;
    EXPECT_EQ(Skeleton_LoadErrorCount(), 1);
    EXPECT_EQ(Skeleton_LoadErrorReport(),
              "Spine Errors Detected: 1 errors found - last error:\nSpine Error Detected: v3 - skeleton data "
              "version 3 is not read\n\n see console output for further errors");
    EXPECT_EQ(Skeleton_Create(v3), nullptr);
    // Freeing the sprites frees their page textures.
    Sprite_Free();
    EXPECT_FALSE(GR_Texture_Exists(a));
}

TEST_F(SkeletonInstanceTest, PosingFollowsTheImageIndex)
{
    CSkeletonInstance s(*Stick());
    ASSERT_NE(s.m_skeleton, nullptr);
    EXPECT_EQ(s.GetAnimationName(0), "wave");
    // No room: 30 frames a second, so the one-second wave has 30 frames.
    EXPECT_FLOAT_EQ(s.GetAnimationFrames(nullptr, 0), 30);
    const auto trackTime = [&] { return s.m_state->GetCurrent(0)->trackTime; };
    for (int f : {0, 1, 2}) {
        s.Pose(float(f), 0, 0, 1, 1, 0, nullptr, nullptr);
        EXPECT_NEAR(trackTime(), f / 30.0f, 1e-5) << f;
    }
    s.Pose(29, 0, 0, 1, 1, 0, nullptr, nullptr);
    s.Pose(0, 0, 0, 1, 1, 0, nullptr, nullptr);  // forward past the end, not back 29 frames
    EXPECT_NEAR(trackTime(), 30 / 30.0f, 1e-5);
    EXPECT_NEAR(s.GetAnimationFrame(0), 0, 1e-3);
    // The same pose again touches nothing.
    s.Pose(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_NEAR(trackTime(), 1, 1e-5);
    // A mirrored pose keeps the root's scale positive and mirrors through the sign.
    s.Pose(0, 10, 20, -2, 1, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(s.m_skeleton->m_scaleX, -1);
    EXPECT_FLOAT_EQ(s.m_skeleton->Root()->m_scaleX, 2);
    // Jumping to a frame takes effect at the next pose, firing nothing on the way.
    s.SetAnimationFrame(0, 15);
    EXPECT_TRUE(s.m_dirty);
    EXPECT_NEAR(s.GetAnimationFrame(0), 15, 1e-3);
    s.Pose(0, 10, 20, -2, 1, 0, nullptr, nullptr);
    EXPECT_NEAR(s.m_skeleton->FindBone("arm")->m_rotation, -90, 1e-3);
    // At a time: 0.25 s of the wave.
    s.SetAnimation("walk");
    EXPECT_EQ(s.GetAnimationName(0), "walk");
    s.SetAnimation("nothere");
    EXPECT_EQ(s.GetAnimationName(0), "walk");
    CSkeletonInstance t(*Stick());
    t.PoseAtTime(0.25f, 0, 0, 1, 1, 0);  // frame 8 (7.5 rounded): 8 / 30 s
    EXPECT_NEAR(t.m_skeleton->FindBone("arm")->m_rotation, -90.0f * 8 / 15, 1e-3);
    EXPECT_EQ(t.GetAnimationFrameCount("pulse"), 15);
    EXPECT_EQ(t.GetAnimationFrameCount("nothere"), 0);
    EXPECT_NE(m_console.m_text.find("WARNING: Could not find animation \"nothere\"\n"), std::string::npos);
}

TEST_F(SkeletonInstanceTest, CollisionsTestTheBoundingBoxes)
{
    CSkeletonInstance s(*Stick());
    // At (100, 100) the hit box spans x 92..108, y 70..102.
    EXPECT_TRUE(s.CollidePoint(0, 100, 100, 1, 1, 0, 100, 90));
    EXPECT_FALSE(s.CollidePoint(0, 100, 100, 1, 1, 0, 120, 90));
    EXPECT_TRUE(s.CollideLine(0, 100, 100, 1, 1, 0, 80, 90, 120, 90));
    EXPECT_FALSE(s.CollideLine(0, 100, 100, 1, 1, 0, 80, 60, 120, 60));
    // A rectangle inside the box, its diagonal crossing no edge, still meets it; so does one
    // holding the whole box.
    EXPECT_TRUE(s.CollideRectangle(0, 100, 100, 1, 1, 0, 98, 80, 102, 84));
    EXPECT_TRUE(s.CollideRectangle(0, 100, 100, 1, 1, 0, 0, 0, 200, 200));
    EXPECT_FALSE(s.CollideRectangle(0, 100, 100, 1, 1, 0, 120, 80, 130, 84));
    EXPECT_TRUE(s.CollideEllipse(0, 100, 100, 1, 1, 0, 104, 80, 124, 90));
    EXPECT_FALSE(s.CollideEllipse(0, 100, 100, 1, 1, 0, 107, 60, 127, 72));  // only its rectangle's corner
    // Turned a quarter (counter-clockwise), the box lies along x to the left.
    EXPECT_TRUE(s.CollidePoint(0, 100, 100, 1, 1, 90, 75, 100));
    EXPECT_FALSE(s.CollidePoint(0, 100, 100, 1, 1, 90, 100, 80));
    // Skeleton against skeleton: crossing edges, and one box wholly inside a larger one.
    CSkeletonInstance o(*Stick());
    EXPECT_TRUE(s.CollideSkeleton(0, 100, 100, 1, 1, 0, o, 0, 110, 100, 1, 1, 0));
    EXPECT_FALSE(s.CollideSkeleton(0, 100, 100, 1, 1, 0, o, 0, 140, 100, 1, 1, 0));
    EXPECT_TRUE(s.CollideSkeleton(0, 100, 100, 1, 1, 0, o, 0, 100, 100, 0.25f, 0.25f, 0));
    // Against a sprite's mask: an 8 x 8 sprite whose left half is solid.
    CSprite mask;
    std::vector<uint32_t> px(64, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) px[size_t(y * 8 + x)] = 0xFFFFFFFFu;
    ASSERT_TRUE(mask.LoadFromPixels(px.data(), 8, 8, 1, true, false, false, 0, 0, true));
    const int32_t box[4] = {106, 90, 113, 97};  // the sprite at (106, 90)
    EXPECT_TRUE(s.CollideMask(0, 100, 100, 1, 1, 0, mask, 0, box, 106, 90, 1, 1, 0));
    const int32_t right[4] = {104, 90, 111, 97};  // at (104, 90): solid x 104..107 inside
    EXPECT_TRUE(s.CollideMask(0, 100, 100, 1, 1, 0, mask, 0, right, 104, 90, 1, 1, 0));
    const int32_t past[4] = {109, 90, 116, 97};
    EXPECT_FALSE(s.CollideMask(0, 100, 100, 1, 1, 0, mask, 0, past, 109, 90, 1, 1, 0));
    // Huge scales stay quick: the pixel tests sample a bounded grid.
    EXPECT_TRUE(s.CollideEllipse(0, 0, 0, 100000, 100000, 0, -50000, -50000, 50000, 50000));
}

TEST_F(SkeletonInstanceTest, SlotsDrawAsTrianglesClippedColouredAndBlended)
{
    CSkeletonInstance s(*Stick());
    s.Pose(0, 32, 48, 1, 1, 0, nullptr, nullptr);
    ClearRecord();
    Stick()->RenderSkeleton(s, 0xFFFFFF, 1);
    const std::vector<VertexPosColourTex> plain = Drawn();
    // plate, body, flag (two triangles each), arm: 4 x 6 vertices.
    ASSERT_EQ(plain.size(), 24u);
    // The plate's slot colour has alpha 0xb0.
    EXPECT_EQ(plain[0].colour >> 24, 0xb0u);
    EXPECT_FLOAT_EQ(plain[0].x, 32 - 16);
    EXPECT_FLOAT_EQ(plain[0].y, 48 - 32);
    // Tinted and faded, with an alpha over 1 held at 255.
    ClearRecord();
    s.SetSlotAlpha("body", 4);
    Stick()->RenderSkeleton(s, 0x0000FF, 1);
    const std::vector<VertexPosColourTex> tinted = Drawn();
    ASSERT_EQ(tinted.size(), 24u);
    EXPECT_EQ(tinted[6].colour, 0xFF0000FFu);  // body: red only, alpha held at 255
    s.SetSlotAlpha("body", 1);
    // The clipping polygon cuts the body and the flag to the diamond: more, smaller triangles,
    // none outside it.
    s.SetAttachment("clip", "window", false);
    s.Pose(1, 32, 48, 1, 1, 0, nullptr, nullptr);
    ClearRecord();
    Stick()->RenderSkeleton(s, 0xFFFFFF, 1);
    const std::vector<VertexPosColourTex> clipped = Drawn();
    ASSERT_GT(clipped.size(), 24u);
    for (size_t i = 6; i + 6 < clipped.size(); ++i) {
        const float dx = std::fabs(clipped[i].x - 32), dy = clipped[i].y - 48;
        EXPECT_LE(dx / 10 + std::fabs(dy + 12) / 22, 1.0f + 1e-3f) << i;  // inside the diamond
    }
    // With skeleton blend modes on, an additive slot draws with source alpha and one, and the
    // blend state is put back afterwards.
    const std::vector<uint8_t> record = SkelInstanceTest_Record(
        R"({"version":1,"bones":[{"name":"root"}],
            "slots":[{"name":"s","bone":"root","attachment":"body","blend":"additive"}],
            "skins":[{"name":"default","attachments":{"s":{"body":{}}}}]})",
        "atlas 1\npage stick.png 64 64\nregion body 0 0 12 24\n");
    const auto additive = std::make_shared<CSkeletonSprite>(record.data(), record.size(),
                                                            SkelInstanceTest_json, SkelInstanceTest_atlas, 1);
    ASSERT_TRUE(additive->IsValid()) << additive->Error();
    CSkeletonInstance a(*additive);
    a.Pose(0, 32, 32, 1, 1, 0, nullptr, nullptr);
    Harness_Start();
    Test_CallBuiltin("draw_enable_skeleton_blendmodes", {Test_Real(1)});
    ClearRecord();
    additive->RenderSkeleton(a, 0xFFFFFF, 1);
    GR_D3D_FlushBatch();
    Test_CallBuiltin("draw_enable_skeleton_blendmodes", {Test_Real(0)});
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_EQ(m_gpu->m_draws[0].blend.srcColour, 5);  // source alpha
    EXPECT_EQ(m_gpu->m_draws[0].blend.dstColour, 2);  // one
    EXPECT_EQ(g_GPUState.GetRenderState(7), 6u);      // back to inverse source alpha
}

TEST_F(SkeletonInstanceTest, SlotsUnderAPointComeLastDrawnFirst)
{
    Harness_Start();
    const int32_t list = int32_t(RValue_ToReal(Test_CallBuiltin("ds_list_create", {}).Get()));
    const int found = Stick()->FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 50, 50, 1, 1, 0, 50, 40, list);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(SkelInstanceTest_List(list), (std::vector<std::string>{"hitbox", "body", "plate"}));
    EXPECT_EQ(Stick()->FindSlotsAtPoint(nullptr, nullptr, nullptr, 0, 50, 50, 1, 1, 0, 500, 40, list), 0);
    EXPECT_TRUE(SkelInstanceTest_List(list).empty());
    Test_CallBuiltin("ds_list_destroy", {Test_Real(list)});
}

TEST_F(SkeletonInstanceTest, CreatedAttachmentsBorrowTheirSpritesTexture)
{
    CSprite bitmap;
    bitmap.m_name = "spr_hat";
    std::vector<uint32_t> px(16 * 8, 0xFF00FF00u);
    ASSERT_TRUE(bitmap.LoadFromPixels(px.data(), 16, 8, 1, false, false, false, 8, 8, true));
    bitmap.m_name = "spr_hat";
    const int texture = bitmap.GetPageEntry(0)->tp;
    auto s = std::make_unique<CSkeletonInstance>(*Stick());
    s->CreateAttachment("made", bitmap, 0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_STREQ(s->FindAttachment("hat", "made"), "made");
    EXPECT_EQ(s->FindAttachment("hat", "gone"), nullptr);
    s->SetAttachment("hat", "made", true);
    EXPECT_EQ(s->GetAttachment("hat"), "made");
    // The image's origin sits on the bone: its corners lie 8 to the left and above it.
    s->Pose(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    const auto& made =
        static_cast<const CSkelRegionAttachment&>(*s->m_skeleton->FindSlot("hat")->m_attachment);
    float corners[8];
    made.ComputeWorldVertices(*s->m_skeleton->FindSlot("hat")->m_bone, corners);
    EXPECT_NEAR(corners[0], -8, 1e-4);
    EXPECT_NEAR(corners[1], -8, 1e-4);
    // A copy remakes it and shows it in the same slot.
    const CSkeletonInstance copy(*s, true);
    EXPECT_EQ(copy.GetAttachment("hat"), "made");
    s.reset();
    EXPECT_TRUE(GR_Texture_Exists(texture));
    // A sprite without page entries makes nothing.
    CSkeletonInstance t(*Stick());
    CSprite empty;
    empty.m_name = "spr_none";
    t.CreateAttachment("none", empty, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_NE(m_console.m_text.find("ERROR: Sprite 'spr_none' is not valid for use as an attachment\n"),
              std::string::npos);
    EXPECT_EQ(t.FindAttachment("hat", "none"), nullptr);
}
