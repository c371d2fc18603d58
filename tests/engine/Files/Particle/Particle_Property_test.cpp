// Random particle built-in calls from a fixed seed, with the numbers scripts may pass: counts in
// the millions or negative, NaN and infinities, ids of destroyed types, systems and emitters,
// types that spawn each other. No call may crash, no system may hold more than the cap, and
// every update must end.
#include "Files/Particle/Particle_Class.h"

#include "Files/Layer/Layer_Main.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Layers.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_Room.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {
// Calls the particle built-ins by name with random arguments and checks after each call that no
// system holds more than the cap. Run picks an entry of the call table, draws one Number for each
// argument and hands them to CallWith; about one call in twenty goes to the two layer functions
// instead. Both tests share Run, once with g_loader.version2 off and once with it on and a room to
// work in. Everything random comes from m_random, so adding or moving a table entry, or drawing
// one more number, changes all the calls after it.
struct TParticlePropertyCall
{
    const char* name;
    int argc;
};
// Every particle built-in but part_system_create_layer and part_system_layer, whose first
// argument is a layer (they get one of their own below).
const TParticlePropertyCall kParticlePropertyCalls[] = {
    {"part_type_create", 0},
    {"part_type_destroy", 1},
    {"part_type_exists", 1},
    {"part_type_clear", 1},
    {"part_type_shape", 2},
    {"part_type_sprite", 5},
    {"part_type_size", 5},
    {"part_type_scale", 3},
    {"part_type_life", 3},
    {"part_type_step", 3},
    {"part_type_death", 3},
    {"part_type_speed", 5},
    {"part_type_direction", 5},
    {"part_type_orientation", 6},
    {"part_type_gravity", 3},
    {"part_type_color_mix", 3},
    {"part_type_color_rgb", 7},
    {"part_type_color_hsv", 7},
    {"part_type_color1", 2},
    {"part_type_color2", 3},
    {"part_type_color3", 4},
    {"part_type_alpha1", 2},
    {"part_type_alpha2", 3},
    {"part_type_alpha3", 4},
    {"part_type_blend", 2},
    {"part_system_create", 0},
    {"part_system_destroy", 1},
    {"part_system_exists", 1},
    {"part_system_clear", 1},
    {"part_system_draw_order", 2},
    {"part_system_depth", 2},
    {"part_system_position", 3},
    {"part_system_automatic_update", 2},
    {"part_system_automatic_draw", 2},
    {"part_system_update", 1},
    {"part_system_drawit", 1},
    {"part_system_get_layer", 1},
    {"part_particles_create", 5},
    {"part_particles_create_colour", 6},
    {"part_particles_clear", 1},
    {"part_particles_count", 1},
    {"part_emitter_create", 1},
    {"part_emitter_destroy", 2},
    {"part_emitter_destroy_all", 1},
    {"part_emitter_exists", 2},
    {"part_emitter_clear", 2},
    {"part_emitter_region", 8},
    {"part_emitter_burst", 4},
    {"part_emitter_stream", 4},
    {"effect_create_below", 5},
    {"effect_create_above", 5},
    {"effect_clear", 0},
};

class ParticleProperty : public GpuNullEngineTest
{
protected:
    // Runs once, before the first test of the suite, so the built-ins can be called by name in all
    // of them.
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        m_savedLayers = g_loader.version2;
        // Empties the global tables, so the sequence starts from the same state whatever ran
        // before it.
        Particle_Reset();
        Particle_CreateDefaultTextures();
    }
    void TearDown() override
    {
        Particle_Shutdown();
        g_loader.version2 = m_savedLayers;
        GpuNullEngineTest::TearDown();
    }
    // A number a script might pass: mostly small ids, sometimes anything.
    double Number()
    {
        // The limits of int32, numbers far outside them, a fraction, NaN and the infinities try
        // the conversions from a script's double to integers and floats.
        static const double kOdd[] = {-1,
                                      -4,
                                      1e6,
                                      -1e7,
                                      2147483647.0,
                                      -2147483648.0,
                                      1e30,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      0.5,
                                      360000};
        // Seven in ten numbers are 0 to 5, so they often hit living types, systems and emitters;
        // two in ten lie from -100 to 99, and one in ten comes from the table above.
        const uint32_t pick = m_random() % 10;
        if (pick < 7) return double(m_random() % 6);
        if (pick < 9) return double(int(m_random() % 200)) - 100;
        return kOdd[m_random() % std::size(kOdd)];
    }
    // Calls until count, checking the cap after each.
    void Run(int count)
    {
        // What it records is not checked: errors are an expected answer to arguments like these.
        CErrorRecorder errors;
        for (int i = 0; i < count; ++i) {
            const bool layer = m_random() % 20 == 0;
            if (layer) {
                // The layer is given by name or by number. The name matches the layer that the
                // second test creates.
                const CValueHolder where = m_random() % 2 ? Test_Str("Particles") : Test_Real(Number());
                if (m_random() % 2)
                    Test_CallBuiltin("part_system_create_layer", {where, Test_Real(Number())});
                else
                    Test_CallBuiltin("part_system_layer", {Test_Real(Number()), where});
            } else {
                const TParticlePropertyCall& c =
                    kParticlePropertyCalls[m_random() % std::size(kParticlePropertyCalls)];
                std::vector<CValueHolder> args;
                for (int a = 0; a < c.argc; ++a) args.push_back(Test_Real(Number()));
                CallWith(c.name, args);
            }
            // Goes over the whole table, not just the system the call named, because one call can
            // add particles elsewhere, as the effect functions do.
            for (int32_t s = 0; s < ParticleSystem_TableLength(); ++s) {
                // A failed ASSERT leaves only Run; the test that called it carries on with its own
                // checks.
                ASSERT_LE(Particles_Count(s), kParticleSystemMaxParticles) << "call " << i;
                m_most = std::max(m_most, Particles_Count(s));
            }
        }
    }
    void CallWith(const char* name, const std::vector<CValueHolder>& a)
    {
        // The argument count is known only at run time, while a braced list has its length fixed
        // in the source, so each count needs its own case.
        switch (a.size()) {
            case 0:
                Test_CallBuiltin(name, {});
                break;
            case 1:
                Test_CallBuiltin(name, {a[0]});
                break;
            case 2:
                Test_CallBuiltin(name, {a[0], a[1]});
                break;
            case 3:
                Test_CallBuiltin(name, {a[0], a[1], a[2]});
                break;
            case 4:
                Test_CallBuiltin(name, {a[0], a[1], a[2], a[3]});
                break;
            case 5:
                Test_CallBuiltin(name, {a[0], a[1], a[2], a[3], a[4]});
                break;
            case 6:
                Test_CallBuiltin(name, {a[0], a[1], a[2], a[3], a[4], a[5]});
                break;
            case 7:
                Test_CallBuiltin(name, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
                break;
            default:
                // Meant for exactly eight arguments, the most in the table (part_emitter_region).
                // An entry with nine would lose its last one here, so a longer call needs a new
                // case.
                Test_CallBuiltin(name, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]});
                break;
        }
    }

    // Each test gets a new fixture, so both start from this seed. The generator's output is set by
    // the C++ standard and is reduced with % instead of a library distribution, so the picks are
    // the same on every platform.
    std::mt19937 m_random{20240601u};
    // The highest count seen in any system, which shows whether the cap was put to the test at
    // all.
    int32_t m_most = 0;
    bool m_savedLayers = false;
};
}  // namespace

TEST_F(ParticleProperty, RandomCallsWithoutRoomLayersKeepEverySystemWithinTheCap)
{
    SCOPED_TRACE("seed 20240601");
    g_loader.version2 = false;
    Run(10000);
    // The calls did reach the cap.
    EXPECT_EQ(m_most, kParticleSystemMaxParticles);
}

TEST_F(ParticleProperty, RandomCallsInARoomWithLayersKeepEverySystemWithinTheCap)
{
    SCOPED_TRACE("seed 20240601, room with layers");
    // Has to be on before the room and its systems are made; TearDown puts the old value back.
    g_loader.version2 = true;
    CTestRoom room;
    Layer_Create(room.Room(), 10, "Particles");
    Run(10000);
    // Each system still on the room's layers names a particle element of its own.
    for (int32_t s = 0; s < ParticleSystem_TableLength(); ++s)
        if (ParticleSystem_Exists(s) && ParticleSystem_GetLayer(s) != -1)
            EXPECT_NE(Layer_GetFromID(room.Room(), ParticleSystem_GetLayer(s)), nullptr);
    // The room is destroyed at the end of this test, before TearDown runs, so the systems on its
    // layers are removed while it still exists.
    Particle_Reset();
}
