#include "Files/Particle/Particle_Update.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Profiler.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Support/Support_Random.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float kParticleUpdate_Pi = 3.1415927f;

// The wiggles' triangle wave over [0, 4): from -1 up to 1 and back.
float ParticleUpdate_Tri(float u)
{
    return (u > 2 ? 4 - u : u) - 1;
}

// How many particles a step or death number makes: n for n > 0; for n < 0 one, with a chance
// of 1 in |n|.
int64_t ParticleUpdate_SpawnCount(int32_t n)
{
    if (n > 0) return n;
    return int64_t(Random_Real(1) * std::fabs(double(n))) == 0 ? 1 : 0;
}

// Spawns during the update: as part_particles_create (its message for a missing type), with
// what a full system drops added up for one line at the end of the update.
void ParticleUpdate_Spawn(CParticleSystem& system, float x, float y, int32_t type, int64_t n,
                          int64_t& dropped)
{
    if (n <= 0) return;
    if (!ParticleType_Get(type)) {
        g_debugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    dropped += ParticleSystem_Spawn(system, x, y, type, n, nullptr);
}

// The type of particles in turn: consecutive particles mostly share one.
struct TParticleUpdateTypeCache
{
    int32_t index = -1;
    const CParticleType* type = nullptr;
    const CParticleType* Get(int32_t i)
    {
        if (i != index) {
            index = i;
            type = ParticleType_Get(i);
        }
        return type;
    }
};

// False when the system went while the pass ran (it may not be touched any more).
bool ParticleUpdate_AgeParticles(int32_t index, CParticleSystem*& system, int64_t& dropped)
{
    static const char* const kSelfSpawn = "Error: a particle cannot spawn another of the same type";
    const int32_t present = system->count;
    for (int32_t i = 0; i < present; ++i) {
        CParticle& p = system->particles[size_t(i)];
        if (p.age < INT32_MAX) ++p.age;
        const CParticleType* t = ParticleType_Get(p.type);
        const float x = p.x, y = p.y;
        const int32_t own = p.type;
        if (p.age >= p.life) {
            p.alive = false;
            ++system->dying;
            if (t && t->deathNumber != 0)
                ParticleUpdate_Spawn(*system, x, y, t->deathType, ParticleUpdate_SpawnCount(t->deathNumber),
                                     dropped);
            continue;
        }
        if (!t || t->stepNumber == 0) continue;
        if (t->stepType == own) {
            Error_ReportFatal(kSelfSpawn, false);
            // The report may not reach this system again: it is checked before going on.
            if (ParticleSystem_Get(index) != system) return false;
            continue;
        }
        ParticleUpdate_Spawn(*system, x, y, t->stepType, ParticleUpdate_SpawnCount(t->stepNumber), dropped);
    }
    // The dead go; the living keep their order.
    int32_t live = 0;
    for (int32_t i = 0; i < system->count; ++i) {
        if (!system->particles[size_t(i)].alive) continue;
        if (live != i) system->particles[size_t(live)] = system->particles[size_t(i)];
        ++live;
    }
    system->count = live;
    system->dying = 0;
    return true;
}

void ParticleUpdate_MotionFromVector(CParticle& p, float vx, float vy)
{
    p.speed = std::sqrt(vx * vx + vy * vy);
    if (vx != 0) {
        const float a = std::atan2(vy, vx) * 180.0f / kParticleUpdate_Pi;
        p.direction = a <= 0 ? -a : 360 - a;
    } else if (vy > 0) {
        p.direction = 270;
    } else if (vy < 0) {
        p.direction = 90;
    }
}

void ParticleUpdate_MoveParticles(CParticleSystem& system)
{
    TParticleUpdateTypeCache types;
    constexpr float kRad = kParticleUpdate_Pi / 180.0f;
    for (int32_t i = 0; i < system.count; ++i) {
        CParticle& p = system.particles[size_t(i)];
        const CParticleType* t = types.Get(p.type);
        if (!t) continue;
        p.xprevious = p.x;
        p.yprevious = p.y;
        p.speed += t->speedIncrement;
        if (p.speed < 0) p.speed = 0;
        p.direction += t->directionIncrement;
        p.orientation += t->orientationIncrement;
        if (t->gravityAmount != 0) {
            const float d = p.direction * kRad, g = t->gravityDirection * kRad;
            const float vx = std::cos(d) * p.speed + std::cos(g) * t->gravityAmount;
            const float vy = -std::sin(d) * p.speed - std::sin(g) * t->gravityAmount;
            ParticleUpdate_MotionFromVector(p, vx, vy);
            p.direction -= 360.0f * std::floor(p.direction / 360.0f);
        }
        float angle = p.direction, distance = p.speed;
        const int64_t age = p.age, seed = p.seed;
        if (t->directionWiggle != 0)
            angle += t->directionWiggle * ParticleUpdate_Tri(float((age + 3 * seed) % 24) / 6.0f);
        if (t->speedWiggle != 0)
            distance += t->speedWiggle * ParticleUpdate_Tri(float((age + 4 * seed) % 20) / 5.0f);
        p.x += std::cos(angle * kRad) * distance;
        p.y -= std::sin(angle * kRad) * distance;
    }
}

void ParticleUpdate_ChangeParticles(CParticleSystem& system)
{
    TParticleUpdateTypeCache types;
    for (int32_t i = 0; i < system.count; ++i) {
        CParticle& p = system.particles[size_t(i)];
        const CParticleType* t = types.Get(p.type);
        if (!t) continue;
        p.size += t->sizeIncrement;
        if (p.size < 0) p.size = 0;
        Particle_UpdateColour(p, *t);
        if (p.life > 0) {
            const float h = 2.0f * float(p.age) / float(p.life);
            p.alpha = h < 1 ? (1 - h) * t->alpha1 + h * t->alpha2 : (2 - h) * t->alpha2 + (h - 1) * t->alpha3;
        } else {
            p.alpha = t->alpha2;
        }
    }
}

// Streams: every emitter in use with a stream count bursts it; what they make ages from the
// next step on.
void ParticleUpdate_Streams(CParticleSystem& system, int64_t& dropped)
{
    for (size_t i = 0; i < system.emitters.size(); ++i) {
        const CParticleEmitter e = system.emitters[i];
        if (!e.inUse || e.streamCount == 0) continue;
        if (!ParticleType_Get(e.type)) {
            g_debugConsole->Output("part_particles_create :: particle type does not exist!\n");
            continue;
        }
        dropped += ParticleSystem_BurstEmitter(system, e, e.type, e.streamCount);
    }
}
}  // namespace

void ParticleSystem_UpdateAll()
{
    CProfileSection section(kPhaseParticleSystemUpdateAll);
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        if (s && s->autoUpdate) ParticleSystem_Update(i);
    }
}

void ParticleSystem_Update(int32_t index)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    int64_t dropped = 0;
    if (!ParticleUpdate_AgeParticles(index, system, dropped)) return;
    ParticleUpdate_MoveParticles(*system);
    ParticleUpdate_ChangeParticles(*system);
    ParticleUpdate_Streams(*system, dropped);
    ParticleSystem_ReportDropped("part_system_update", index, dropped);
}
