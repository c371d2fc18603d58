// The particle update: lives and deaths, death and step spawning (types that spawn themselves
// multiply from step to step and never hang an update), motion with gravity and wiggles, and the
// change of size, colour and alpha. Sampled particle states of a pinned seed are compared with
// tests/golden/particles/states.txt.
#include "Files/Particle/Particle_Update.h"

#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Effects.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Random.h"
#include "support/Test_BytecodeGame.h"
#include "support/Test_Console.h"
#include "support/Test_Room.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {
class ParticleUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLayers = g_loader.version2;
        g_loader.version2 = false;
        Particle_Reset();
        Random_SetSeed(2024);
        m_system = ParticleSystem_Create(-1, true);
    }
    void TearDown() override
    {
        Particle_Reset();
        g_loader.version2 = m_savedLayers;
    }
    const CParticle& At(int32_t i) const { return ParticleSystem_Get(m_system)->particles[size_t(i)]; }
    // One line of a particle's state.
    std::string State(int32_t i) const
    {
        const CParticle& p = At(i);
        char line[256];
        std::snprintf(line, sizeof line,
                      "  #%d age %d/%d at %.6g,%.6g speed %.6g direction %.6g orientation %.6g size %.6g "
                      "alpha %.6g colour %06X\n",
                      i, p.age, p.life, p.x, p.y, p.speed, p.direction, p.orientation, p.size, p.alpha,
                      p.colour);
        return line;
    }
    // A heading, then steps updates with the state of the first particle before each and after
    // the last.
    std::string Steps(const char* heading, int steps, int32_t shown = 1)
    {
        std::string out = std::string(heading) + "\n";
        for (int step = 0; step <= steps; ++step) {
            if (step > 0) ParticleSystem_Update(m_system);
            out += "step " + std::to_string(step) + ": " + std::to_string(Particles_Count(m_system)) +
                   " particles\n";
            for (int32_t i = 0; i < std::min(shown, Particles_Count(m_system)); ++i) out += State(i);
        }
        return out;
    }

    CConsoleRecorder m_console;
    int32_t m_system = -1;
    bool m_savedLayers = false;
};
}  // namespace

TEST_F(ParticleUpdate, LifeCountsUpdatesAndTheLastOneEndsIt)
{
    const int32_t once = ParticleType_Create(), thrice = ParticleType_Create();
    ParticleType_SetLife(once, 1, 1);
    ParticleType_SetLife(thrice, 3, 3);
    Particles_Create(m_system, 0, 0, once, 2);
    Particles_Create(m_system, 0, 0, thrice, 1);
    EXPECT_EQ(Particles_Count(m_system), 3);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 1);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 1);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 0);
}

// Mended: an update ages only the particles present when it began. A type of life 1 that
// makes two of itself on death doubles each update instead of never finishing the first.
TEST_F(ParticleUpdate, ATypeThatSpawnsItselfOnDeathDoublesEachUpdate)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 1, 1);
    ParticleType_SetDeath(t, 2, t);
    Particles_Create(m_system, 0, 0, t, 5);
    for (int32_t want : {10, 20, 40, 80}) {
        ParticleSystem_Update(m_system);
        EXPECT_EQ(Particles_Count(m_system), want);
    }
    // Two types that spawn each other: each update hands the particles on.
    const int32_t a = ParticleType_Create(), b = ParticleType_Create();
    for (int32_t x : {a, b}) ParticleType_SetLife(x, 1, 1);
    ParticleType_SetDeath(a, 1, b);
    ParticleType_SetDeath(b, 1, a);
    Particles_Clear(m_system);
    Particles_Create(m_system, 0, 0, a, 3);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 3);
    EXPECT_EQ(At(0).type, b);
    // A death number of 0 makes none.
    ParticleType_SetDeath(b, 0, a);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 0);
}

TEST_F(ParticleUpdate, ADoublingTypeStopsAtTheCapWithOneLinePerUpdate)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 1, 1);
    ParticleType_SetDeath(t, 3, t);
    Particles_Create(m_system, 0, 0, t, 1);
    for (int i = 0; i < 14; ++i) {
        ParticleSystem_Update(m_system);
        ASSERT_LE(Particles_Count(m_system), kParticleSystemMaxParticles);
    }
    EXPECT_EQ(Particles_Count(m_system), kParticleSystemMaxParticles);
    size_t lines = 0;
    for (size_t at = 0; (at = m_console.Text().find("part_system_update :: particle system 0 is full", at)) !=
                        std::string::npos;
         ++at)
        ++lines;
    // 3^10 is under the cap and 3^11 over it: updates 11 to 14 each drop some.
    EXPECT_EQ(lines, 4u);
}

TEST_F(ParticleUpdate, AStepSpawnOfTheSameTypeIsReportedForEachParticleAndMakesNone)
{
    CErrorRecorder errors;
    const int32_t t = ParticleType_Create();
    ParticleType_SetStep(t, 2, t);
    Particles_Create(m_system, 0, 0, t, 3);
    ParticleSystem_Update(m_system);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 3);
    ASSERT_EQ(errors.Texts().size(), 6u);
    EXPECT_EQ(errors.Texts()[0], "Error: a particle cannot spawn another of the same type");
    // A step number of 0 spawns nothing and reports nothing, its step type being itself or not.
    errors.Clear();
    ParticleType_SetStep(t, 0, t);
    ParticleSystem_Update(m_system);
    EXPECT_TRUE(errors.Texts().empty());
    EXPECT_EQ(Particles_Count(m_system), 3);
}

TEST_F(ParticleUpdate, ParticlesOfADestroyedTypeAgeAndDieButNeitherMoveNorSpawn)
{
    const int32_t t = ParticleType_Create(), child = ParticleType_Create();
    ParticleType_SetLife(t, 2, 2);
    ParticleType_SetSpeed(t, 3, 3, 0, 0);
    ParticleType_SetDeath(t, 4, child);
    Particles_Create(m_system, 5, 5, t, 2);
    ParticleType_Destroy(t);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(At(0).x, 5.0f);
    EXPECT_EQ(At(0).age, 1);
    ParticleSystem_Update(m_system);
    EXPECT_EQ(Particles_Count(m_system), 0);
}

TEST_F(ParticleUpdate, NumbersOfAnyKindFromScriptsNeverStopAnUpdate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const int32_t t = ParticleType_Create();
    ParticleType_SetSpeed(t, inf, nan, -inf, nan);
    ParticleType_SetDirection(t, nan, inf, inf, inf);
    ParticleType_SetGravity(t, nan, inf);
    ParticleType_SetSize(t, -inf, inf, nan, inf);
    ParticleType_SetLife(t, INT_MIN, INT_MAX);
    ParticleType_SetDeath(t, INT_MIN, t);
    ParticleType_SetStep(t, INT_MIN, t + 1);
    ParticleType_SetColourHSV(t, INT_MIN, INT_MAX, -5, 999, INT_MAX, INT_MIN);
    Particles_Create(m_system, nan, inf, t, 50);
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(m_system);
    EXPECT_LE(Particles_Count(m_system), 50);
}

TEST_F(ParticleUpdate, SampledStatesMatchTheGoldenText)
{
    std::string out;
    const int32_t t = ParticleType_Create();
    // Gravity 0.5 at 270 on a particle at rest: the single-precision cosine of 270 degrees is
    // not 0, so the direction is about 270.
    ParticleType_SetGravity(t, 0.5f, 270);
    Particles_Create(m_system, 100, 100, t, 1);
    out += Steps("gravity 0.5 at 270 on speed 0", 2);
    // Gravity -1 at 0 against speed 1 at 0: a zero vector keeps the direction.
    Particles_Clear(m_system);
    ParticleType_Clear(t);
    ParticleType_SetSpeed(t, 1, 1, 0, 0);
    ParticleType_SetGravity(t, -1, 0);
    Particles_Create(m_system, 100, 100, t, 1);
    out += Steps("gravity -1 at 0 against speed 1", 2);
    // The alpha stages of part_type_alpha2(1, 0), and a life of 4 fading through them.
    Particles_Clear(m_system);
    ParticleType_Clear(t);
    ParticleType_SetAlpha2(t, 1, 0);
    ParticleType_SetLife(t, 4, 4);
    const CParticleType* type = ParticleType_Get(t);
    char stages[96];
    std::snprintf(stages, sizeof stages, "alpha stages %g %g %g\n", type->alpha1, type->alpha2, type->alpha3);
    out += stages;
    Particles_Create(m_system, 0, 0, t, 1);
    out += Steps("alpha 1 to 0 over a life of 4", 3);
    // Sizes from 0.4 down to 0.3 are all 0.4.
    Particles_Clear(m_system);
    ParticleType_Clear(t);
    ParticleType_SetSize(t, 0.4f, 0.3f, 0, 0);
    Particles_Create(m_system, 0, 0, t, 3);
    out += Steps("size min 0.4 max 0.3", 0, 3);
    // Direction increments beyond 360: without gravity the direction grows; with gravity it is
    // brought into [0, 360).
    for (float gravity : {0.0f, 0.001f}) {
        Particles_Clear(m_system);
        ParticleType_Clear(t);
        ParticleType_SetSpeed(t, 2, 2, 0, 0);
        ParticleType_SetDirection(t, 0, 0, 100, 0);
        ParticleType_SetGravity(t, gravity, 0);
        Particles_Create(m_system, 0, 0, t, 1);
        out += Steps(
            gravity == 0 ? "direction +100 a step, no gravity" : "direction +100 a step, gravity 0.001", 5);
    }
    // Wiggles of speed, direction and size, and a three-colour type over a life of 6.
    Particles_Clear(m_system);
    ParticleType_Clear(t);
    ParticleType_SetSpeed(t, 1, 1, 0, 0.5f);
    ParticleType_SetDirection(t, 0, 360, 0, 30);
    ParticleType_SetLife(t, 6, 6);
    ParticleType_SetColour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    Particles_Create(m_system, 0, 0, t, 2);
    out += Steps("wiggles and three colours", 5, 2);
    // Bursts: -4 a hundred times; into an ellipse and along a line.
    Particles_Clear(m_system);
    ParticleType_Clear(t);
    const int32_t e = ParticleEmitter_Create(m_system);
    ParticleEmitter_SetRegion(m_system, e, 0, 100, 0, 100, kParticleRegionRectangle, kParticleDistrLinear);
    for (int i = 0; i < 100; ++i) ParticleEmitter_Burst(m_system, e, t, -4);
    out += "100 bursts of -4: " + std::to_string(Particles_Count(m_system)) + " particles\n";
    for (int32_t shape : {kParticleRegionEllipse, kParticleRegionLine}) {
        Particles_Clear(m_system);
        ParticleEmitter_SetRegion(m_system, e, 10, 110, 20, 70, shape, kParticleDistrLinear);
        ParticleEmitter_Burst(m_system, e, t, 4);
        out += Steps(shape == kParticleRegionEllipse ? "burst of 4 into the ellipse 10..110 x 20..70"
                                                     : "burst of 4 along the line 10..110 x 20..70",
                     0, 4);
    }
    Test_ExpectGoldenText(out, "particles/states.txt");
}

TEST_F(ParticleUpdate, EffectsRunAtTheSpeedFactorOfTheRoomAndTheFrameRate)
{
    CTestRoom room;
    const int32_t savedFps = g_loopTiming.measuredFps;
    struct Case
    {
        int32_t speed, fps;
    };
    std::string out;
    for (const Case& c : {Case{60, 60}, Case{60, 40}, Case{30, 60}, Case{30, 10}}) {
        room.Room()->m_speed = c.speed;
        g_loopTiming.measuredFps = c.fps;
        Effect_Clear();
        Effect_Create(true, 0, 50, 60, 0, 0x00FFFF);
        const int32_t below = Effect_BelowSystem();
        const CParticle& main = ParticleSystem_Get(below)->particles[0];
        const CParticleType* type = ParticleType_Get(main.type);
        char line[160];
        std::snprintf(
            line, sizeof line,
            "room speed %d at %d fps: factor %g; small explosion: %d particles, speed %g, lives %d to %d\n",
            c.speed, c.fps, Effect_SpeedFactor(), Particles_Count(below), main.speed, type->lifeMin,
            type->lifeMax);
        out += line;
    }
    g_loopTiming.measuredFps = savedFps;
    EXPECT_EQ(
        out,
        "room speed 60 at 60 fps: factor 0.5; small explosion: 21 particles, speed 1, lives 20 to 30\n"
        "room speed 60 at 40 fps: factor 0.75; small explosion: 21 particles, speed 1.5, lives 13 to 20\n"
        "room speed 30 at 60 fps: factor 1; small explosion: 21 particles, speed 2, lives 10 to 15\n"
        "room speed 30 at 10 fps: factor 1; small explosion: 21 particles, speed 2, lives 10 to 15\n");
}
