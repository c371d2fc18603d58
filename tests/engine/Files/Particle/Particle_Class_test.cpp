// Particle types, systems and emitters: the slots of the two tables and of the emitters, the
// setters, creation with its messages, bursts over the region shapes, and the cap on a system's
// particles against counts from scripts.
#include "Files/Particle/Particle_Class.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Particle/Particle_Update.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Random.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {
// Gives each test empty particle tables, a fixed random seed and a console recorder, and restores
// the loader setting it changes.
class ParticleClass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLayers = g_loader.version2;
        g_loader.version2 = false;
        Particle_Reset();
        // With a fixed seed the random draws repeat on every run, so the tests that rest on chance
        // give a steady result.
        Random_SetSeed(1234);
    }
    void TearDown() override
    {
        Particle_Reset();
        g_loader.version2 = m_savedLayers;
    }
    // How many lines of the console hold the text.
    int Lines(const char* text) const
    {
        int n = 0;
        for (size_t at = m_console.Text().find(text); at != std::string::npos;
             at = m_console.Text().find(text, at + 1))
            ++n;
        return n;
    }

    CConsoleRecorder m_console;
    bool m_savedLayers = false;
};
}  // namespace

TEST_F(ParticleClass, TypesSystemsAndEmittersTakeTheLowestFreeSlot)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(0);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(0));
    // Slots 0 and 1 were freed and are filled again, lowest first, before a new slot 3 is opened.
    // That makes four live types.
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 3);
    EXPECT_EQ(ParticleType_CountLive(), 4);

    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 1);
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);

    // Emitters are numbered within their system, so systems 1 and 0 both have an emitter 0, while
    // the live count runs over all systems.
    EXPECT_EQ(ParticleEmitter_Create(1), 0);
    EXPECT_EQ(ParticleEmitter_Create(1), 1);
    EXPECT_EQ(ParticleEmitter_Create(0), 0);
    EXPECT_EQ(ParticleEmitter_CountLive(), 3);
    ParticleEmitter_Destroy(1, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(1, 0));
    EXPECT_TRUE(ParticleEmitter_Exists(1, 1));
    EXPECT_EQ(ParticleEmitter_Create(1), 0);
    // There is no system 7, so no emitter is made and -1 comes back.
    EXPECT_EQ(ParticleEmitter_Create(7), -1);
    // Destroying every emitter, or the system, counts its emitters out.
    ParticleEmitter_DestroyAll(1);
    // Three emitters were live and system 1 held two of them. The last one goes with system 0, and
    // system 1 itself stays.
    EXPECT_EQ(ParticleEmitter_CountLive(), 1);
    ParticleSystem_Destroy(0);
    EXPECT_EQ(ParticleEmitter_CountLive(), 0);
    EXPECT_EQ(ParticleSystem_CountLive(), 1);
}

TEST_F(ParticleClass, SettersStoreTheirFieldsAndBadIndicesAreIgnored)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetSprite(t, 4, false, true, true);
    ParticleType_SetShape(t, 5);
    const CParticleType* type = ParticleType_Get(t);
    EXPECT_EQ(type->sprite, -1);  // the shape draws again
    EXPECT_EQ(type->shape, 5);
    EXPECT_TRUE(type->stretch);
    // Two alphas are given and the middle one is their mean: (1 + 0) / 2 = 0.5.
    ParticleType_SetAlpha2(t, 1, 0);
    EXPECT_EQ(type->alpha1, 1.0f);
    EXPECT_EQ(type->alpha2, 0.5f);
    EXPECT_EQ(type->alpha3, 0.0f);
    ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
    // The RGB setter filled six parameters. This one writes the first and the mode, so the sixth
    // still holds 6 until the type is cleared.
    ParticleType_SetColour1(t, 0x123456);
    // A colour setter leaves the parameters of other modes as they were.
    EXPECT_EQ(type->colourMode, 0);
    EXPECT_EQ(type->colour[0], 0x123456);
    EXPECT_EQ(type->colour[5], 6);
    ParticleType_Clear(t);
    EXPECT_EQ(type->colour[5], 0);
    EXPECT_EQ(type->lifeMin, 100);
    EXPECT_EQ(type->gravityDirection, 270.0f);
    // Slot 0 is the only type, so 1 is the first index past the end, and the two extremes would
    // expose index arithmetic that overflows. No system exists at all, so the system and emitter
    // calls all miss. None of them may print anything.
    for (int32_t bad : {-1, 1, INT_MAX, INT_MIN}) {
        ParticleType_SetLife(bad, 1, 1);
        ParticleSystem_SetDepth(bad, 3);
        ParticleEmitter_SetRegion(bad, 0, 0, 1, 0, 1, 0, 0);
        ParticleEmitter_Burst(0, bad, t, 5);
        EXPECT_EQ(Particles_Count(bad), 0);
    }
    EXPECT_EQ(m_console.Text(), "");
}

TEST_F(ParticleClass, CreationReportsAMissingSystemOrTypeAndMakesNothing)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    // The slots after s and t are empty, and s has no emitter yet. So each of the four calls fails
    // for exactly one reason, and the messages come in the order of the calls.
    Particles_Create(s + 1, 0, 0, t, 3);
    Particles_Create(s, 0, 0, t + 1, 3);
    ParticleEmitter_SetStream(s + 1, 0, t, 1);
    ParticleEmitter_SetStream(s, 0, t, 1);
    EXPECT_EQ(m_console.Text(),
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle type does not exist!\n"
              "part_emitter_stream :: particle system does not exist!\n"
              "part_emitter_stream :: specified emitter does not exist\n");
    // Here a count of zero or below simply makes nothing, whereas an emitter's burst reads a
    // negative count as a chance.
    Particles_Create(s, 0, 0, t, 0);
    Particles_Create(s, 0, 0, t, -5);
    EXPECT_EQ(Particles_Count(s), 0);
    Particles_Create(s, 0, 0, t, 3);
    EXPECT_EQ(Particles_Count(s), 3);
    Particles_Clear(s);
    EXPECT_EQ(Particles_Count(s), 0);
}

TEST_F(ParticleClass, AGivenColourShowsForTheFirstStepOnlyThenTheTypesBlend)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    // Equal limits give every particle a life of exactly 10, so its age as a share of its life is
    // known.
    ParticleType_SetLife(t, 10, 10);
    ParticleType_SetColour2(t, 0x0000FF, 0xFF0000);
    // The given colour is written into the new particle only. The type keeps its two-colour blend,
    // which takes over at the first update.
    Particles_CreateColour(s, 0, 0, t, 0x00FF00, 1);
    EXPECT_EQ(ParticleSystem_Get(s)->particles[0].colour, 0x00FF00u);
    ParticleSystem_Update(s);
    // Age 1 of 10: a tenth of the way from red to blue.
    EXPECT_EQ(ParticleSystem_Get(s)->particles[0].colour, Colour_Merge(0x0000FF, 0xFF0000, 0.1f));
}

TEST_F(ParticleClass, SystemsHoldAtMostTheCapWhateverTheCountsAsked)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    // Of the 2147483647 asked for, 100000 fit, which leaves the 2147383647 named in the message.
    Particles_Create(s, 0, 0, t, INT_MAX);
    EXPECT_EQ(Particles_Count(s), kParticleSystemMaxParticles);
    EXPECT_EQ(
        Lines("part_particles_create :: particle system 0 is full (100000 particles): 2147383647 dropped\n"),
        1);
    Particles_Create(s, 0, 0, t, 1);
    // The shorter text matches both messages, the first from the huge request and the second from
    // asking for one more when full.
    EXPECT_EQ(Lines("part_particles_create :: particle system 0 is full"), 2);
    // Emptied first, so that the burst has to reach the cap by itself. Its message bears the
    // burst's own name and is counted separately.
    Particles_Clear(s);
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_SetRegion(s, e, 0, 10, 0, 10, kParticleRegionEllipse, kParticleDistrInvGaussian);
    ParticleEmitter_Burst(s, e, t, INT_MAX);
    EXPECT_EQ(Particles_Count(s), kParticleSystemMaxParticles);
    EXPECT_EQ(Lines("part_emitter_burst :: particle system 0 is full"), 1);
    // A burst of the most negative count is a chance of one in 2^31 - 1.
    Particles_Clear(s);
    // Negating INT_MIN gives 2^31, one more than an int32_t can hold, so this count needs its own
    // handling before it can serve as a chance.
    ParticleEmitter_Burst(s, e, t, INT_MIN);
    EXPECT_LE(Particles_Count(s), 1);
}

TEST_F(ParticleClass, ASizeRangeWhoseMaximumIsBelowItsMinimumDrawsNoRandomNumber)
{
    // The same particles from the same seed, one type with sizes 0.4 to 0.3 and one with 0.4
    // to 0.4: the random numbers after them agree, so the first drew none for its size.
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    uint32_t after[2] = {};
    for (int i = 0; i < 2; ++i) {
        ParticleType_SetSize(t, 0.4f, i == 0 ? 0.3f : 0.4f, 0, 0);
        // Both rounds start from the same seed, so the number drawn after creation differs if one
        // round used up more random numbers than the other.
        Random_SetSeed(99);
        Particles_Create(s, 0, 0, t, 3);
        after[i] = Random_Next();
    }
    EXPECT_EQ(after[0], after[1]);
    // The first round's particles are still there, so this covers all six. With a maximum of 0.3
    // below the minimum of 0.4, the minimum is the size used.
    for (int32_t i = 0; i < Particles_Count(s); ++i)
        EXPECT_EQ(ParticleSystem_Get(s)->particles[size_t(i)].size, 0.4f);
}

TEST_F(ParticleClass, BurstsLandInsideTheirRegionShapes)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    const int32_t e = ParticleEmitter_Create(s);
    struct Case
    {
        const char* name;
        int32_t shape, distribution;
    };
    for (const Case& c :
         {Case{"ellipse", kParticleRegionEllipse, kParticleDistrLinear},
          Case{"ellipse, gaussian", kParticleRegionEllipse, kParticleDistrGaussian},
          Case{"diamond, inverse gaussian", kParticleRegionDiamond, kParticleDistrInvGaussian},
          Case{"line", kParticleRegionLine, kParticleDistrLinear},
          Case{"line, inverse gaussian", kParticleRegionLine, kParticleDistrInvGaussian}}) {
        SCOPED_TRACE(c.name);
        // Particles left from the previous case would be tested against the wrong shape.
        Particles_Clear(s);
        ParticleEmitter_SetRegion(s, e, 100, 300, 50, 100, c.shape, c.distribution);
        ParticleEmitter_Burst(s, e, t, 2000);
        // Stops the test if the count is short, since the loop below reads 2000 entries.
        ASSERT_EQ(Particles_Count(s), 2000);
        for (int32_t i = 0; i < 2000; ++i) {
            const CParticle& p = ParticleSystem_Get(s)->particles[size_t(i)];
            // Maps the region to a unit square: x from 100 to 300 and y from 50 to 100 both become
            // 0 to 1. The point (250, 75) gives u = 0.75 and v = 0.5.
            const double u = (p.x - 100) / 200.0, v = (p.y - 50) / 50.0;
            // The ellipse becomes a circle of radius 0.5 around the centre, hence 0.25 for the
            // squared distance; (250, 75) gives 0.0625 and is inside. The diamond bounds the sum
            // of the two distances by 0.5, which rules out the corners, where it is 1. The line
            // runs from the low corner to the high one, so u equals v. The small margins allow for
            // rounding.
            if (c.shape == kParticleRegionEllipse)
                ASSERT_LE((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5), 0.25 + 1e-6) << p.x << "," << p.y;
            else if (c.shape == kParticleRegionDiamond)
                ASSERT_LE(std::fabs(u - 0.5) + std::fabs(v - 0.5), 0.5 + 1e-6) << p.x << "," << p.y;
            else
                ASSERT_NEAR(u, v, 1e-5) << p.x << "," << p.y;
            // Whatever the shape, no particle may leave the bounding rectangle, and here without
            // any margin.
            ASSERT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << p.x << "," << p.y;
        }
    }
}

TEST_F(ParticleClass, ANegativeBurstMakesOneParticleAboutOneTimeInItsCount)
{
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t t = ParticleType_Create();
    const int32_t e = ParticleEmitter_Create(s);
    for (int i = 0; i < 4000; ++i) {
        const int32_t before = Particles_Count(s);
        ParticleEmitter_Burst(s, e, t, -4);
        // Checked after each burst, because the total alone would not show a burst that made
        // several.
        ASSERT_LE(Particles_Count(s) - before, 1);
    }
    // A count of -4 means one chance in four, so 4000 bursts should make about 1000. The standard
    // deviation is the root of 4000 × 0.25 × 0.75, about 27, so a margin of 100 is wide enough for
    // chance and still tells 1 in 4 from 1 in 3 or 1 in 5.
    EXPECT_NEAR(Particles_Count(s), 1000, 100);
}
