// Drawing particle systems on the null GPU: the quads of the built-in shapes, the draw order,
// the blend mode, what ends the drawing of a system, sprites and the data file's shape images,
// and the depths rooms without layers merge them by.
#include "Files/Particle/Particle_Draw.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Particle/Particle_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/GpuEngine.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {
// Makes small particle systems, draws them on a null GPU that records each draw, and compares the
// recorded vertices with values worked out by hand. SetUp leaves one system and one type of shape
// 2; a test adds particles, calls ParticleSystem_Draw and reads the result through Drawn, which
// yields six vertices for each particle drawn. The record grows until ClearRecord, so a test that
// counts a second drawing clears it first. The particle tables and g_loader.version2 are global,
// so SetUp resets them and TearDown empties the tables and puts the flag back.
class ParticleDraw : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        m_savedLayers = g_loader.version2;
        // Set before the system is created, so the whole test runs in the mode without room
        // layers; no room exists here.
        g_loader.version2 = false;
        Particle_Reset();
        Particle_CreateDefaultTextures();
        m_system = ParticleSystem_Create(-1, true);
        m_type = ParticleType_Create();
        ParticleType_SetShape(m_type, 2);
        // Smallest and largest size are equal, so the random pick has one outcome: 64 x 0.5 gives
        // quads 32 pixels wide.
        ParticleType_SetSize(m_type, 0.5f, 0.5f, 0, 0);
        ClearRecord();
    }
    void TearDown() override
    {
        Particle_Shutdown();
        EMBI_Free();
        Sprite_Free();
        g_loader.version2 = m_savedLayers;
        GpuNullEngineTest::TearDown();
    }
    // Particles are indexed in the order they were made. The system is looked up on each call, so
    // no reference is held while particles are added or cleared.
    CParticle& At(int32_t i) { return ParticleSystem_Get(m_system)->particles[size_t(i)]; }
    // Every textured vertex drawn so far, with the blend destination of its draw.
    struct TVertexOf
    {
        VertexPosColourTex v;
        int dst;
        GpuHandle texture;
    };
    std::vector<TVertexOf> Drawn()
    {
        // Quads wait in a batch; without the flush the last ones would be missing from m_draws.
        GR_D3D_FlushBatch();
        std::vector<TVertexOf> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            // A vertex of this format takes 24 bytes: three floats, a colour and two floats. Draws
            // of another size are left out, which also keeps the copy below within the buffer.
            if (d.draw.vertexCount <= 0 || d.vertices.size() != size_t(d.draw.vertexCount) * 24) continue;
            for (int i = 0; i < d.draw.vertexCount; ++i) {
                TVertexOf v{};
                std::memcpy(&v.v, d.vertices.data() + 24 * size_t(i), 24);
                v.dst = d.blend.dstColour;
                v.texture = d.texture0;
                out.push_back(v);
            }
        }
        return out;
    }

    int32_t m_system = -1, m_type = -1;
    bool m_savedLayers = false;
};
}  // namespace

TEST_F(ParticleDraw, AShapeIsAQuadAroundItsWholePixelPositionInItsColourAndAlpha)
{
    ParticleSystem_SetPosition(m_system, 5, 0);
    // The system's offset counts before the quad is placed: 10.7 + 5 loses its fraction and gives
    // 15, and 15 - 16 is the left edge at -1.
    Particles_CreateColour(m_system, 10.7f, 20.2f, m_type, 0x112233, 1);
    At(0).alpha = 0.5f;
    ParticleSystem_Draw(m_system);
    const std::vector<TVertexOf> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    // 64 x 64 at size 0.5, centred on (15, 20): corners TL, TR, BR, BR, BL, TL.
    const float want[6][4] = {{-1, 4, 0, 0},  {31, 4, 1, 0},  {31, 36, 1, 1},
                              {31, 36, 1, 1}, {-1, 36, 0, 1}, {-1, 4, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[size_t(i)].v.x, want[i][0]);
        EXPECT_EQ(v[size_t(i)].v.y, want[i][1]);
        EXPECT_EQ(v[size_t(i)].v.u, want[i][2]);
        EXPECT_EQ(v[size_t(i)].v.v, want[i][3]);
        // Alpha 0.5 x 255 is 127.5, cut to 127 or 0x7F in the top byte; the colour keeps its byte
        // order below it.
        EXPECT_EQ(v[size_t(i)].v.colour, 0x7F112233u);
        EXPECT_EQ(v[size_t(i)].v.z, GR_Draw_GetDepth());
    }
}

TEST_F(ParticleDraw, OrientationTurnsTheCornersAndScalesStretchThem)
{
    // With the type's size of 0.5 the quad is 64 x 32, so its corners lie 32 and 16 pixels from
    // the centre before the turn.
    ParticleType_SetScale(m_type, 2, 1);
    ParticleType_SetOrientation(m_type, 90, 90, 0, 0, false);
    Particles_Create(m_system, 100, 100, m_type, 1);
    ParticleSystem_Draw(m_system);
    const std::vector<TVertexOf> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    // A quarter turn counter-clockwise: the top-left corner (-32, -16) goes to (-16, 32).
    EXPECT_NEAR(v[0].v.x, 84, 1e-3);
    EXPECT_NEAR(v[0].v.y, 132, 1e-3);
    // The bottom-right corner (32, 16) goes to (16, -32), the opposite of the first corner.
    EXPECT_NEAR(v[2].v.x, 116, 1e-3);
    EXPECT_NEAR(v[2].v.y, 68, 1e-3);
}

TEST_F(ParticleDraw, TheDrawOrderPutsTheOldestOrTheNewestFirst)
{
    Particles_Create(m_system, 10, 10, m_type, 1);
    Particles_Create(m_system, 50, 10, m_type, 1);
    ParticleSystem_Draw(m_system);
    // The left edge is 16 pixels from the centre: 10 - 16 = -6 is the older particle, 50 - 16 = 34
    // the newer. Oldest first is the order of a new system.
    EXPECT_EQ(Drawn()[0].v.x, -6.0f);
    ClearRecord();
    ParticleSystem_SetDrawOrder(m_system, false);
    ParticleSystem_Draw(m_system);
    EXPECT_EQ(Drawn()[0].v.x, 34.0f);
}

TEST_F(ParticleDraw, AdditiveTypesSwitchTheBlendModeAndTheDrawingEndsInNormalBlending)
{
    const int32_t glow = ParticleType_Create();
    ParticleType_SetShape(glow, 1);
    ParticleType_SetBlend(glow, true);
    Particles_Create(m_system, 0, 0, glow, 2);
    Particles_Create(m_system, 0, 0, m_type, 1);
    ParticleSystem_Draw(m_system);
    // Made after the drawing, so it adds no vertices: the 18 below are the two glowing quads and
    // the normal one.
    Particles_Create(m_system, 0, 0, m_type, 1);
    const std::vector<TVertexOf> v = Drawn();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[0].dst, 2);  // one
    EXPECT_EQ(v[6].dst, 2);
    EXPECT_EQ(v[12].dst, 6);  // inverse source alpha
    // A system that ends in an additive particle sets normal blending back.
    Particles_Clear(m_system);
    Particles_Create(m_system, 0, 0, glow, 1);
    ParticleSystem_Draw(m_system);
    // Read from the GPU state because the switch back follows the last quad, where no recorded
    // draw would show it.
    EXPECT_EQ(g_GPUState.GetRenderState(7), 6u);
}

TEST_F(ParticleDraw, NoLifeOrABadShapeEndsTheSystemAndAMissingTypeIsSkipped)
{
    const int32_t gone = ParticleType_Create(), odd = ParticleType_Create();
    Particles_Create(m_system, 0, 0, gone, 1);
    Particles_Create(m_system, 0, 0, m_type, 1);
    // Destroyed only after its particle was made, so particle 0 now names a type that is gone.
    ParticleType_Destroy(gone);
    ParticleType_SetShape(odd, 14);
    Particles_Create(m_system, 0, 0, odd, 1);
    Particles_Create(m_system, 0, 0, m_type, 1);
    ParticleSystem_Draw(m_system);
    // Particle 0 is skipped, particle 1 drawn, and the bad shape of particle 2 ends the system
    // before particle 3.
    EXPECT_EQ(Drawn().size(), 6u);
    ClearRecord();
    ParticleType_SetShape(odd, 2);
    // All shapes are valid now, so it is the life of 0 at particle 1 that ends the drawing before
    // the first quad.
    At(1).life = 0;
    ParticleSystem_Draw(m_system);
    EXPECT_EQ(Drawn().size(), 0u);
    // Positions and sizes of any value draw without harm.
    ClearRecord();
    At(1).life = 5;
    At(1).x = std::numeric_limits<float>::quiet_NaN();
    At(3).size = std::numeric_limits<float>::infinity();
    At(3).y = -3e38f;
    ParticleSystem_Draw(m_system);
    // Three of the four particles give a quad, the odd numbers included; only the one without a
    // type is missing.
    EXPECT_EQ(Drawn().size(), 18u);
}

TEST_F(ParticleDraw, AStretchedSpriteSpreadsItsFramesOverTheLife)
{
    // Eight 1 x 1 frames whose red channels are their numbers.
    std::vector<uint32_t> pixels;
    for (uint32_t f = 0; f < 8; ++f) pixels.push_back(0xFF000000u | f * 30);
    const int32_t sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->LoadFromPixels(pixels.data(), 8, 1, 8, false, false, false, 0, 0, true);
    ParticleType_SetSprite(m_type, sprite, true, true, false);
    ParticleType_SetLife(m_type, 16, 16);
    Particles_Create(m_system, 0, 0, m_type, 1);
    // Frame age x 8 / 16: ages 0 to 15 show frames 0, 0, 1, 1, ... 7, 7 (each frame is an
    // image of its own here).
    auto frameDrawn = [&](int age) {
        // The age is set directly instead of by updates, so nothing else about the particle
        // changes between drawings.
        At(0).age = age;
        ClearRecord();
        ParticleSystem_Draw(m_system);
        const std::vector<TVertexOf> v = Drawn();
        // Texture and left u together tell frames apart, whether they are separate images or share
        // one. If nothing were drawn, every result would be the same pair and the EXPECT_NE checks
        // would fail.
        return v.size() == 6 ? std::make_pair(v[0].texture, v[0].v.u) : std::make_pair(GpuHandle(0), -1.0f);
    };
    const auto zero = frameDrawn(0);
    EXPECT_EQ(frameDrawn(1), zero);
    EXPECT_NE(frameDrawn(2), zero);
    EXPECT_EQ(frameDrawn(2), frameDrawn(3));
    EXPECT_NE(frameDrawn(15), frameDrawn(13));
    // Not animated: the start frame always.
    ParticleType_SetSprite(m_type, sprite, false, false, false);
    // Stretched, age 9 would show frame 9 x 8 / 16 = 4. The particle made earlier follows the
    // change, as drawing reads the type anew.
    EXPECT_EQ(frameDrawn(9), zero);
}

TEST_F(ParticleDraw, AShapeImageOfTheDataFileTakesThePlaceOfTheDefaultTexture)
{
    // An embedded image of 16 x 16 whose name holds "pt_shape_square": drawn about (32, 32).
    CLoadedFile file("embi noise_pt_shape_square_v2 raw=16x16 fill=0xFF00FF00\n");
    ASSERT_TRUE(EMBI_Load(file.Payload("EMBI"), file.Length("EMBI"), file.Image()));
    // Has to follow EMBI_Load, since the shapes are looked up among the images loaded by then.
    Particle_CreateShapeTextures();
    EXPECT_TRUE(Particle_HasShapeImage(2));
    EXPECT_FALSE(Particle_HasShapeImage(1));
    ParticleType_SetSize(m_type, 1, 1, 0, 0);
    Particles_Create(m_system, 100, 100, m_type, 1);
    ParticleSystem_Draw(m_system);
    const std::vector<TVertexOf> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].v.x, 68.0f);
    // The image keeps its own 16 pixels, 68 to 84, but starts where a 64 x 64 shape would: 100 -
    // 32 = 68.
    EXPECT_EQ(v[2].v.x, 84.0f);
}

TEST_F(ParticleDraw, RoomsWithoutLayersFindTheAutomaticallyDrawnDepths)
{
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 0.0f);
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(a, 50);
    ParticleSystem_SetDepth(b, -7.5f);
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 50.0f);
    // The search is strictly below the given depth, so passing each answer back in walks 50, 0,
    // -7.5 and ends at -1e9.
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(50), 0.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(0), -7.5f);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(-7.5f), -1e9f);
    ParticleSystem_SetAutoDraw(a, false);
    // System a no longer counts, which leaves m_system at depth 0 as the highest.
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 0.0f);
    Particles_Create(b, 0, 0, m_type, 1);
    Particles_Create(m_system, 0, 0, m_type, 1);
    ParticleSystem_DrawAtDepth(-7.505f);
    // Depths match with a small tolerance, so -7.505 finds b at -7.5; m_system at 0 stays undrawn,
    // or there would be 12 vertices.
    EXPECT_EQ(Drawn().size(), 6u);
    Particle_Reset();
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), -1e9f);
}
