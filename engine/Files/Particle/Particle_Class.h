#pragma once

#include <cstdint>
#include <vector>

// The runner's own particle engine (apart from the physics library's particles): particle
// types say how particles look and move, particle systems hold live particles and emitters,
// and an emitter makes particles at random points of a region, once or every step. Types and
// systems live in two tables whose index is the id scripts hold; an empty slot is free for
// the next one made. Main thread only.

// The most live particles one system holds: creation, bursts and spawning past it are dropped
// (with one line on the debug console per call, or per update for what an update spawns).
constexpr int32_t kParticleSystemMaxParticles = 100000;

// Colour modes of a type.
enum : int32_t {
    kParticleColourOne = 0,
    kParticleColourTwo = 1,
    kParticleColourThree = 2,
    kParticleColourRGB = 3,
    kParticleColourHSV = 4,
    kParticleColourMix = 5,
};
// Emitter region shapes and distributions (ps_shape_*, ps_distr_*).
enum : int32_t {
    kParticleRegionRectangle = 0,
    kParticleRegionEllipse = 1,
    kParticleRegionDiamond = 2,
    kParticleRegionLine = 3,
};
enum : int32_t {
    kParticleDistrLinear = 0,
    kParticleDistrGaussian = 1,
    kParticleDistrInvGaussian = 2,
};
constexpr int32_t kParticleShapeCount = 14;  // pt_shape_pixel .. pt_shape_snow

struct CParticleType
{
    int32_t sprite = -1;  // drawn instead of the shape when that sprite exists
    bool animate = true, stretch = false, randomStart = false;
    int32_t shape = 0;
    float sizeMin = 1, sizeMax = 1, sizeIncrement = 0, sizeWiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t lifeMin = 100, lifeMax = 100;  // steps
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;                  // pixels per step
    float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;  // degrees
    float gravityAmount = 0, gravityDirection = 270;
    float orientationMin = 0, orientationMax = 0, orientationIncrement = 0, orientationWiggle = 0;
    bool orientationRelative = false;
    int32_t colourMode = kParticleColourOne;
    int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};  // by mode; colours are 0xBBGGRR
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;                     // at birth, half-life and death
    bool additive = false;
};

struct CParticle
{
    bool alive = false;
    int32_t type = 0;
    int32_t age = 0, life = 0;  // steps lived, steps to live
    float x = 0, y = 0, xprevious = 0, yprevious = 0;
    float speed = 0, direction = 0, orientation = 0;
    uint32_t colour = 0;
    float alpha = 0, size = 0;
    int32_t startFrame = 0;
    int32_t seed = 0;  // 0..99999, the phase of the wiggles
};

struct CParticleEmitter
{
    bool inUse = false;
    int32_t streamCount = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = kParticleDistrLinear, shape = kParticleRegionRectangle, type = 0;
};

struct CParticleSystem
{
    // Live particles are entries 0..count-1; the records past them are kept for reuse, so a
    // step compacts by copying records and never frees or allocates.
    std::vector<CParticle> particles;
    int32_t count = 0;
    // Particles that died in the running update and wait among the live ones to be removed: they
    // no longer count against the cap.
    int32_t dying = 0;
    std::vector<CParticleEmitter> emitters;
    bool oldToNew = true;  // draw order: oldest first
    float depth = 0;
    float x = 0, y = 0;  // drawing offset
    bool autoUpdate = true, autoDraw = true;
    int32_t elementId = -1;  // its particle element on a room layer (rooms with layers only)
    bool destroyAtRoomEnd = false;
};

// ---- the tables ----

// Null for an index outside the table or an empty slot.
CParticleType* ParticleType_Get(int32_t type);
CParticleSystem* ParticleSystem_Get(int32_t system);
int32_t ParticleType_TableLength();
int32_t ParticleSystem_TableLength();
// Occupied slots, and emitters in use over every system (the memory dump's counts).
int32_t ParticleType_CountLive();
int32_t ParticleSystem_CountLive();
int32_t ParticleEmitter_CountLive();
// Start-up: every type, then every system, destroyed (the effects forget theirs).
void Particle_Reset();

// ---- types ----
// Every operation ignores an index outside the table or an empty slot.

// A new type with the defaults, in the lowest empty slot (the table grows by one when none is).
int32_t ParticleType_Create();
void ParticleType_Clear(int32_t type);
// Particles of a destroyed type stay in their systems and age and die, but are no longer
// moved, changed, drawn or allowed to spawn.
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
void ParticleType_DestroyAll();

void ParticleType_SetShape(int32_t type, int32_t shape);  // also forgets the sprite
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomStart);
void ParticleType_SetSize(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t type, float x, float y);
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType);
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType);
void ParticleType_SetSpeed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t type, float min, float max, float increment, float wiggle,
                                 bool relative);
void ParticleType_SetGravity(int32_t type, float amount, float direction);
// The colour setters store only their mode's parameters and leave the others as they were.
void ParticleType_SetColour1(int32_t type, int32_t c);
void ParticleType_SetColour2(int32_t type, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t type, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax);
void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax);
void ParticleType_SetColourMix(int32_t type, int32_t c1, int32_t c2);
void ParticleType_SetAlpha1(int32_t type, float a);             // all three stages
void ParticleType_SetAlpha2(int32_t type, float a1, float a2);  // a1, their mean, a2
void ParticleType_SetAlpha3(int32_t type, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t type, bool additive);

// ---- systems ----

// A new system in the lowest empty slot. In rooms with layers it is placed on the layer of
// that id (-1: at depth 0 of the running room); -1 when that layer cannot take it.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent);
// Particles and emitters gone, settings back to their defaults.
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t system);
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew);
// Stores the depth and queues the system for placing at it (rooms with layers).
void ParticleSystem_SetDepth(int32_t system, float depth);
void ParticleSystem_SetPosition(int32_t system, float x, float y);
void ParticleSystem_SetAutoUpdate(int32_t system, bool on);
void ParticleSystem_SetAutoDraw(int32_t system, bool on);

// ---- particles ----

// n particles of the type at (x, y) (none for n <= 0). A missing system or type is reported
// on the debug console and nothing is made.
void Particles_Create(int32_t system, float x, float y, int32_t type, int32_t n);
// The same, each particle starting in the given colour (the type's rules apply from the next
// step on).
void Particles_CreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t n);
void Particles_Clear(int32_t system);
int32_t Particles_Count(int32_t system);  // 0 for a missing system

// ---- emitters ----

int32_t ParticleEmitter_Create(int32_t system);  // the lowest free emitter index, or -1
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution);
// n particles at random points of the region; for n < 0 one particle with a chance of 1 in |n|.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t n);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t n);

// ---- what the update uses ----

// Fills a particle of the type at (x, y), drawing its random values in a fixed order.
void Particle_Init(CParticle& particle, float x, float y, int32_t type);
// The particle's colour by its type's colour mode and its age.
void Particle_UpdateColour(CParticle& particle, const CParticleType& type);
// A value between a and b by the distribution (a when b <= a, with no random number drawn).
float Particle_RandomInRange(float a, float b, int32_t distribution);

// The internal form of Particles_Create for a system already found: up to n particles (the
// cap holds), each in the given colour when one is passed; answers how many were dropped.
int64_t ParticleSystem_Spawn(CParticleSystem& system, float x, float y, int32_t type, int64_t n,
                             const uint32_t* colour);
// The burst of an emitter of a system already found; answers how many were dropped.
int64_t ParticleSystem_BurstEmitter(CParticleSystem& system, const CParticleEmitter& emitter, int32_t type,
                                    int64_t n);
// One line on the debug console for particles a full system dropped.
void ParticleSystem_ReportDropped(const char* caller, int32_t system, int64_t dropped);
