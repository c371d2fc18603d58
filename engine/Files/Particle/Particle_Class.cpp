/*
 * Holds the particle types and the particle systems in two tables and makes the particles. A
 * handle is a position in its table, checked by ParticleType_Get or ParticleSystem_Get; an
 * emitter's handle is a position in its own system's array. A burst picks points in the emitter's
 * region and hands them to ParticleSystem_Spawn, as direct creation does, and Particle_Init then
 * draws the starting values from the type. Creation stops at the room a system has left, and the
 * number that did not fit is returned so that the caller can report it.
 */
#include "Files/Particle/Particle_Class.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Particle/Particle_Effects.h"
#include "Files/Particle/Particle_Layers.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Random.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {
// An empty pointer is a free slot. A handle is good only until its type or system is destroyed,
// for the next creation may take the same slot.
std::vector<std::unique_ptr<CParticleType>> ParticleClass_types;
std::vector<std::unique_ptr<CParticleSystem>> ParticleClass_systems;
// Counts over all systems, so every change of an emitter's inUse flag must be matched here.
int32_t ParticleClass_emittersInUse = 0;

// The lowest empty slot of a table, or its length when every slot is taken.
template <typename T>
size_t ParticleClass_FreeSlot(const std::vector<std::unique_ptr<T>>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    return table.size();
}

// A value between min and max; min, with no random number drawn, unless max is greater.
float ParticleClass_Range(float min, float max)
{
    return max > min ? float(double(min) + Random_Real(1) * (double(max) - double(min))) : min;
}
int32_t ParticleClass_RangeInt(int32_t min, int32_t max)
{
    // Subtracting as double keeps a span wider than an int32_t from overflowing. The cast cuts the
    // fraction off: between 10 and 20, a random 0.57 gives 15.7 and so 15.
    return max > min ? int32_t(double(min) + Random_Real(1) * (double(max) - double(min))) : min;
}

CParticleEmitter* ParticleClass_Emitter(int32_t system, int32_t emitter)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    // A slot inside the array is accepted whether or not it is in use; ParticleClass_EmitterInUse
    // adds that test. The pointer lasts only until the emitter array grows or is emptied.
    if (!s || emitter < 0 || size_t(emitter) >= s->emitters.size()) return nullptr;
    return &s->emitters[size_t(emitter)];
}
CParticleEmitter* ParticleClass_EmitterInUse(int32_t system, int32_t emitter)
{
    CParticleEmitter* e = ParticleClass_Emitter(system, emitter);
    return e && e->inUse ? e : nullptr;
}

void ParticleClass_FreeEmitters(CParticleSystem& s)
{
    // The flags are read before the array is emptied, since nothing else tells which slots were
    // counted.
    for (const CParticleEmitter& e : s.emitters)
        if (e.inUse) --ParticleClass_emittersInUse;
    s.emitters = {};
}

// Every particle and emitter gone and the settings back to their defaults; the system leaves
// its layer.
void ParticleClass_ClearSystem(CParticleSystem& s)
{
    s.particles = {};
    s.count = s.dying = 0;
    ParticleClass_FreeEmitters(s);
    s.oldToNew = true;
    s.depth = 0;
    s.x = s.y = 0;
    s.autoUpdate = s.autoDraw = true;
    ParticleSystem_LeaveLayer(s);
}

// How many more particles the system may take: the cap less the live ones.
int64_t ParticleClass_Room(const CParticleSystem& s)
{
    // The count includes dying records, so they are taken off: 500 records with 20 dying use 480
    // of the cap.
    return std::max<int64_t>(0, int64_t(kParticleSystemMaxParticles) - (int64_t(s.count) - s.dying));
}

// Room for n more records: the array grows in steps of 100 (or at once to the size a larger
// creation needs) and never shrinks.
void ParticleClass_Reserve(CParticleSystem& s, int64_t n)
{
    const int64_t needed = int64_t(s.count) + n;
    if (needed <= int64_t(s.particles.size())) return;
    // With 95 records in an array of 100, room for 10 more makes it 195 long, and room for 300
    // makes it 395. Dying records still fill places, so the limit is raised by their number.
    // Callers cut n to ParticleClass_Room first, which keeps the needed size within the same
    // limit.
    const int64_t grown = std::min<int64_t>(int64_t(s.count) + 100, kParticleSystemMaxParticles + s.dying);
    s.particles.resize(size_t(std::max(needed, grown)));
}

// The normal sample of the gaussian distributions, by rejection: within -3..3, crowding 0.
double ParticleClass_NormalSample()
{
    for (;;) {
        // A candidate is kept with a chance equal to the height of the bell curve at c. At 0 that
        // height is 1; at 2 it is about 0.135, so roughly one such candidate in seven survives.
        const double c = (Random_Real(1) - 0.5) * 6;
        if (std::exp(-c * c / 2) > Random_Real(1)) return c;
    }
}
}  // namespace

// ---- the tables ----

CParticleType* ParticleType_Get(int32_t type)
{
    // Negative handles, handles past the end and empty slots all give null, so callers need a
    // single test. The sign is tested before the cast, which would turn -1 into a huge index.
    if (type < 0 || size_t(type) >= ParticleClass_types.size()) return nullptr;
    return ParticleClass_types[size_t(type)].get();
}

CParticleSystem* ParticleSystem_Get(int32_t system)
{
    if (system < 0 || size_t(system) >= ParticleClass_systems.size()) return nullptr;
    return ParticleClass_systems[size_t(system)].get();
}

int32_t ParticleType_TableLength()
{
    // Empty slots are included, so a walk up to this length must expect null from
    // ParticleType_Get.
    return int32_t(ParticleClass_types.size());
}
int32_t ParticleSystem_TableLength()
{
    return int32_t(ParticleClass_systems.size());
}

int32_t ParticleType_CountLive()
{
    return int32_t(std::count_if(ParticleClass_types.begin(), ParticleClass_types.end(),
                                 [](const auto& t) { return t != nullptr; }));
}
int32_t ParticleSystem_CountLive()
{
    return int32_t(std::count_if(ParticleClass_systems.begin(), ParticleClass_systems.end(),
                                 [](const auto& s) { return s != nullptr; }));
}
int32_t ParticleEmitter_CountLive()
{
    return ParticleClass_emittersInUse;
}

void Particle_Reset()
{
    ParticleType_DestroyAll();
    // Systems go before the layer state is reset, because destroying one makes it leave its layer.
    ParticleSystem_DestroyAll();
    ParticleSystem_ResetLayerState();
    Effect_Reset();
}

// ---- types ----

int32_t ParticleType_Create()
{
    const size_t slot = ParticleClass_FreeSlot(ParticleClass_types);
    if (slot == ParticleClass_types.size()) ParticleClass_types.emplace_back();
    ParticleClass_types[slot] = std::make_unique<CParticleType>();
    return int32_t(slot);
}

void ParticleType_Clear(int32_t type)
{
    // The type is overwritten in place, so its handle stays good, unlike after
    // ParticleType_Destroy.
    if (CParticleType* t = ParticleType_Get(type)) *t = CParticleType{};
}

void ParticleType_Destroy(int32_t type)
{
    if (ParticleType_Get(type)) ParticleClass_types[size_t(type)].reset();
}

bool ParticleType_Exists(int32_t type)
{
    return ParticleType_Get(type) != nullptr;
}

void ParticleType_DestroyAll()
{
    // Emptying the table, rather than each slot, makes the next handle 0 again.
    ParticleClass_types.clear();
    ParticleClass_types.shrink_to_fit();
    Effect_ForgetTypes();
}

void ParticleType_SetShape(int32_t type, int32_t shape)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->shape = shape;
        // This undoes an earlier ParticleType_SetSprite. The reverse does not hold: setting a
        // sprite leaves the stored shape as it was.
        t->sprite = -1;
    }
}
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomStart)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomStart = randomStart;
    }
}
void ParticleType_SetSize(int32_t type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncrement = increment;
        t->sizeWiggle = wiggle;
    }
}
void ParticleType_SetScale(int32_t type, float x, float y)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->xscale = x;
        t->yscale = y;
    }
}
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}
void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->stepNumber = number;
        t->stepType = stepType;
    }
}
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->deathNumber = number;
        t->deathType = deathType;
    }
}
void ParticleType_SetSpeed(int32_t type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncrement = increment;
        t->speedWiggle = wiggle;
    }
}
void ParticleType_SetDirection(int32_t type, float min, float max, float increment, float wiggle)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->directionMin = min;
        t->directionMax = max;
        t->directionIncrement = increment;
        t->directionWiggle = wiggle;
    }
}
void ParticleType_SetOrientation(int32_t type, float min, float max, float increment, float wiggle,
                                 bool relative)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->orientationMin = min;
        t->orientationMax = max;
        t->orientationIncrement = increment;
        t->orientationWiggle = wiggle;
        t->orientationRelative = relative;
    }
}
void ParticleType_SetGravity(int32_t type, float amount, float direction)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->gravityAmount = amount;
        t->gravityDirection = direction;
    }
}

void ParticleType_SetColour1(int32_t type, int32_t c)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = kParticleColourOne;
        // Entries left over from a wider mode stay in the array, but Particle_UpdateColour does
        // not read them in this mode.
        t->colour[0] = c;
    }
}
void ParticleType_SetColour2(int32_t type, int32_t c1, int32_t c2)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = kParticleColourTwo;
        t->colour[0] = c1;
        t->colour[1] = c2;
    }
}
void ParticleType_SetColour3(int32_t type, int32_t c1, int32_t c2, int32_t c3)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = kParticleColourThree;
        t->colour[0] = c1;
        t->colour[1] = c2;
        t->colour[2] = c3;
    }
}
void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax,
                               int32_t bmin, int32_t bmax)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = kParticleColourRGB;
        // Stored as pairs of minimum and maximum at 0-1, 2-3 and 4-5, the layout from which
        // Particle_UpdateColour draws each channel.
        const int32_t v[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
        std::copy(v, v + 6, t->colour);
    }
}
void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax,
                               int32_t vmin, int32_t vmax)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = kParticleColourHSV;
        // The same pair layout as for RGB; colourMode alone tells how the six numbers are read.
        const int32_t v[6] = {hmin, hmax, smin, smax, vmin, vmax};
        std::copy(v, v + 6, t->colour);
    }
}
void ParticleType_SetColourMix(int32_t type, int32_t c1, int32_t c2)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->colourMode = kParticleColourMix;
        t->colour[0] = c1;
        t->colour[1] = c2;
    }
}
void ParticleType_SetAlpha1(int32_t type, float a)
{
    ParticleType_SetAlpha3(type, a, a, a);
}
void ParticleType_SetAlpha2(int32_t type, float a1, float a2)
{
    // The middle value lies halfway, so two alphas behave as a straight line in the three-value
    // form: 1 and 0.5 are stored as 1, 0.75 and 0.5.
    ParticleType_SetAlpha3(type, a1, (a1 + a2) * 0.5f, a2);
}
void ParticleType_SetAlpha3(int32_t type, float a1, float a2, float a3)
{
    if (CParticleType* t = ParticleType_Get(type)) {
        t->alpha1 = a1;
        t->alpha2 = a2;
        t->alpha3 = a3;
    }
}
void ParticleType_SetBlend(int32_t type, bool additive)
{
    if (CParticleType* t = ParticleType_Get(type)) t->additive = additive;
}

// ---- systems ----

int32_t ParticleSystem_Create(int32_t layerId, bool persistent)
{
    const size_t slot = ParticleClass_FreeSlot(ParticleClass_systems);
    auto system = std::make_unique<CParticleSystem>();
    // Placement comes before the table is touched. If it fails, the new system is freed on return
    // and no slot has been taken.
    if (!ParticleSystem_PlaceNew(*system, int32_t(slot), layerId)) return -1;
    if (g_loader.version2) system->destroyAtRoomEnd = !persistent;
    if (slot == ParticleClass_systems.size()) ParticleClass_systems.emplace_back();
    ParticleClass_systems[slot] = std::move(system);
    return int32_t(slot);
}

// Mended: a cleared system is put back at its (cleared) depth at once, so what it makes after
// the clear is still drawn in this room; leaving its layer alone would hide it until the room
// changes.
void ParticleSystem_Clear(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    ParticleClass_ClearSystem(*s);
    if (g_loader.version2) ParticleSystem_ApplyDepth(system);
}

void ParticleSystem_Destroy(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    // Clearing first lowers the shared emitter count, which dropping the system by itself would
    // not do. After the reset below s dangles, so only the handle may be used.
    ParticleClass_ClearSystem(*s);
    ParticleClass_systems[size_t(system)].reset();
    Effect_ForgetSystem(system);
}

void ParticleSystem_DestroyAll()
{
    for (size_t i = 0; i < ParticleClass_systems.size(); ++i) ParticleSystem_Destroy(int32_t(i));
    ParticleClass_systems.clear();
    ParticleClass_systems.shrink_to_fit();
}

bool ParticleSystem_Exists(int32_t system)
{
    return ParticleSystem_Get(system) != nullptr;
}

void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew)
{
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->oldToNew = oldToNew;
}
void ParticleSystem_SetDepth(int32_t system, float depth)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    s->depth = depth;
    // The depth is stored first and the move is queued by handle, whereas ParticleSystem_Clear
    // applies its depth at once.
    ParticleSystem_QueueDepthChange(system);
}
void ParticleSystem_SetPosition(int32_t system, float x, float y)
{
    if (CParticleSystem* s = ParticleSystem_Get(system)) {
        s->x = x;
        s->y = y;
    }
}
void ParticleSystem_SetAutoUpdate(int32_t system, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->autoUpdate = on;
}
void ParticleSystem_SetAutoDraw(int32_t system, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(system)) s->autoDraw = on;
}

// ---- particles ----

int64_t ParticleSystem_Spawn(CParticleSystem& s, float x, float y, int32_t type, int64_t n,
                             const uint32_t* colour)
{
    // Nothing asked for means nothing dropped. A negative number has a meaning only in
    // ParticleSystem_BurstEmitter, which turns it into 0 or 1 before it spawns.
    if (n <= 0) return 0;
    const int64_t take = std::min(n, ParticleClass_Room(s));
    // Growing once before the loop means the array does not move while a reference into it is
    // held.
    ParticleClass_Reserve(s, take);
    for (int64_t i = 0; i < take; ++i) {
        CParticle& p = s.particles[size_t(s.count)];
        // The record is reset because Particle_Init does not set every field when the type is
        // missing.
        p = CParticle{};
        ++s.count;
        Particle_Init(p, x, y, type);
        // This replaces the starting colour only. In the two- and three-colour modes
        // Particle_UpdateColour works the colour out from the type again once the age is above 0.
        if (colour) p.colour = *colour;
    }
    // The caller gets the number not made: asking for 50 with room for 30 returns 20.
    return n - take;
}

void ParticleSystem_ReportDropped(const char* caller, int32_t system, int64_t dropped)
{
    if (dropped <= 0) return;
    g_debugConsole->Output("%s :: particle system %d is full (%d particles): %lld dropped\n", caller, system,
                           kParticleSystemMaxParticles, (long long)dropped);
}

namespace {
// The two messages of particle creation; false when either thing is missing.
bool ParticleClass_CreateChecks(int32_t system, int32_t type)
{
    if (!ParticleSystem_Get(system)) {
        g_debugConsole->Output("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Get(type)) {
        g_debugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    return true;
}
}  // namespace

void Particles_Create(int32_t system, float x, float y, int32_t type, int32_t n)
{
    // The checks must come first, because the system pointer is dereferenced below without a test.
    if (!ParticleClass_CreateChecks(system, type)) return;
    ParticleSystem_ReportDropped("part_particles_create", system,
                                 ParticleSystem_Spawn(*ParticleSystem_Get(system), x, y, type, n, nullptr));
}

void Particles_CreateColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t n)
{
    if (!ParticleClass_CreateChecks(system, type)) return;
    ParticleSystem_ReportDropped("part_particles_create", system,
                                 ParticleSystem_Spawn(*ParticleSystem_Get(system), x, y, type, n, &colour));
}

void Particles_Clear(int32_t system)
{
    if (CParticleSystem* s = ParticleSystem_Get(system)) {
        s->particles = {};
        s->count = s->dying = 0;
    }
}

int32_t Particles_Count(int32_t system)
{
    const CParticleSystem* s = ParticleSystem_Get(system);
    // Dying particles are included here, although the cap leaves them out.
    return s ? s->count : 0;
}

// ---- emitters ----

int32_t ParticleEmitter_Create(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    size_t slot = 0;
    while (slot < s->emitters.size() && s->emitters[slot].inUse) ++slot;
    if (slot == s->emitters.size()) s->emitters.emplace_back();
    // A destroyed emitter keeps its old settings in its slot, so a reused slot is reset before it
    // is marked as in use.
    s->emitters[slot] = CParticleEmitter{};
    s->emitters[slot].inUse = true;
    ++ParticleClass_emittersInUse;
    return int32_t(slot);
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    // The slot stays in the array, so the other emitters keep their handles. Looking only among
    // emitters in use keeps a second destroy from lowering the count again.
    if (CParticleEmitter* e = ParticleClass_EmitterInUse(system, emitter)) {
        e->inUse = false;
        --ParticleClass_emittersInUse;
    }
}

void ParticleEmitter_DestroyAll(int32_t system)
{
    if (CParticleSystem* s = ParticleSystem_Get(system)) ParticleClass_FreeEmitters(*s);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter)
{
    return ParticleClass_EmitterInUse(system, emitter) != nullptr;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter)
{
    if (CParticleEmitter* e = ParticleClass_EmitterInUse(system, emitter)) {
        *e = CParticleEmitter{};
        // The flag is put back after the reset, so the emitter keeps its handle and the shared
        // count stays right.
        e->inUse = true;
    }
}

void ParticleEmitter_SetRegion(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                               float ymax, int32_t shape, int32_t distribution)
{
    if (CParticleEmitter* e = ParticleClass_EmitterInUse(system, emitter)) {
        e->xmin = xmin;
        e->xmax = xmax;
        e->ymin = ymin;
        e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

int64_t ParticleSystem_BurstEmitter(CParticleSystem& s, const CParticleEmitter& e, int32_t type, int64_t n)
{
    if (n < 0) {
        // A chance of 1 in |n| of one particle.
        const int32_t odds = n < -int64_t(INT32_MAX) ? INT32_MAX : int32_t(-n);
        // With n = -5 the odds are 5, and one particle is made only when the draw gives 0. The
        // limit above is there because the negation of the lowest int32_t does not fit in one.
        if (Random_Int(odds) != 0) return 0;
        n = 1;
    }
    const int64_t take = std::min(n, ParticleClass_Room(s));
    // Room for the whole burst is made at once; the single spawns below then find it ready instead
    // of growing the array step by step.
    ParticleClass_Reserve(s, take);
    for (int64_t i = 0; i < take; ++i) {
        float u = 0, v = 0;
        // Points are drawn in the unit square until one lies inside the shape; only then are they
        // scaled to the region.
        for (;;) {
            u = Particle_RandomInRange(0, 1, e.distribution);
            v = Particle_RandomInRange(0, 1, e.distribution);
            // The inverted distribution pushes both coordinates towards 0 or 1, which would crowd
            // the corners. Making one of them uniform spreads the points along the edges. A line
            // has only one coordinate and is left alone.
            if (e.distribution == kParticleDistrInvGaussian && e.shape != kParticleRegionLine) {
                if (Random_Real(1) < 0.5)
                    u = float(Random_Real(1));
                else
                    v = float(Random_Real(1));
            }
            // A circle of radius 0.5 about the centre, which the scaling turns into an ellipse.
            // The point (0.9, 0.9) gives 0.32 and is drawn again; (0.8, 0.8) gives 0.18 and is
            // kept.
            if (e.shape == kParticleRegionEllipse &&
                (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f)
                continue;
            // The same (0.8, 0.8) fails here, since 0.3 + 0.3 is more than 0.5.
            if (e.shape == kParticleRegionDiamond && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f)
                continue;
            break;
        }
        // Equal coordinates put the point on the diagonal from (xmin, ymin) to (xmax, ymax).
        if (e.shape == kParticleRegionLine) v = u;
        // From xmin 100 to xmax 300, a u of 0.25 lands at 150. Each call adds one particle, and
        // take has already been cut to the room left.
        ParticleSystem_Spawn(s, e.xmin + u * (e.xmax - e.xmin), e.ymin + v * (e.ymax - e.ymin), type, 1,
                             nullptr);
    }
    return n - take;
}

// A missing type is reported once for the whole burst, not once for each particle it would
// have made.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t n)
{
    CParticleEmitter* e = ParticleClass_EmitterInUse(system, emitter);
    // An emitter not in use, or a missing system, ends the burst silently; past this point the
    // system is known to exist.
    if (!e) return;
    if (!ParticleType_Get(type)) {
        g_debugConsole->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    const CParticleEmitter copy = *e;
    ParticleSystem_ReportDropped("part_emitter_burst", system,
                                 ParticleSystem_BurstEmitter(*ParticleSystem_Get(system), copy, type, n));
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t n)
{
    if (!ParticleSystem_Get(system)) {
        g_debugConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    CParticleEmitter* e = ParticleClass_Emitter(system, emitter);
    if (!e) {
        g_debugConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    // Only the request is stored: no particle is made here, and the type is not checked.
    e->type = type;
    e->streamCount = n;
}

// ---- what the update uses ----

float Particle_RandomInRange(float a, float b, int32_t distribution)
{
    const float r = b - a;
    // An empty or reversed range gives a and draws no random number.
    if (r <= 0) return a;
    if (distribution != kParticleDistrGaussian && distribution != kParticleDistrInvGaussian)
        return float(double(a) + Random_Real(1) * double(r));
    // The sample lies in -3..3 and is shifted to 0..6, then divided by 6. Gaussian adds 3, so the
    // crowd sits in the middle: over 0 to 60, a sample of -1 becomes 2 and gives 20. The inverted
    // form wraps negatives round instead, so -1 becomes 5 and gives 50, and the crowd sits at both
    // ends.
    double c = ParticleClass_NormalSample();
    if (distribution == kParticleDistrGaussian)
        c += 3;
    else if (c < 0)
        c += 6;
    return float(double(a) + c * 0.16666667 * double(r));
}

void Particle_Init(CParticle& p, float x, float y, int32_t type)
{
    const CParticleType* t = ParticleType_Get(type);
    p.alive = true;
    p.type = type;
    p.x = p.xprevious = x;
    p.y = p.yprevious = y;
    // With no type, the particle is still alive at its position and keeps the default values in
    // its other fields.
    if (!t) return;
    // The ranges draw from the shared random source in this order, so moving a line changes which
    // values the later ones receive.
    p.speed = ParticleClass_Range(t->speedMin, t->speedMax);
    p.direction = ParticleClass_Range(t->directionMin, t->directionMax);
    p.orientation = ParticleClass_Range(t->orientationMin, t->orientationMax);
    p.life = ParticleClass_RangeInt(t->lifeMin, t->lifeMax);
    p.age = 0;
    // Age must already be 0 here, because that is what makes Particle_UpdateColour choose a
    // starting colour.
    Particle_UpdateColour(p, *t);
    p.alpha = t->alpha1;
    p.size = ParticleClass_Range(t->sizeMin, t->sizeMax);
    p.startFrame = t->randomStart ? Random_Int(10000) : 0;
    p.seed = Random_Int(100000);
}

void Particle_UpdateColour(CParticle& p, const CParticleType& t)
{
    const auto c = [&](int i) { return uint32_t(t.colour[i]); };
    // A starting colour is chosen at age 0. A life of 0 or less also comes this way, which keeps
    // the divisions below from dividing by zero.
    if (p.age <= 0 || p.life <= 0) {
        switch (t.colourMode) {
            case kParticleColourOne:
            case kParticleColourTwo:
            case kParticleColourThree:
                // These three modes share a start at the first colour; they differ only as the
                // particle ages.
                p.colour = c(0);
                break;
            case kParticleColourRGB: {
                const int32_t r = ParticleClass_RangeInt(t.colour[0], t.colour[1]);
                const int32_t g = ParticleClass_RangeInt(t.colour[2], t.colour[3]);
                const int32_t b = ParticleClass_RangeInt(t.colour[4], t.colour[5]);
                p.colour = GR_Colour_MakeRGBBytes(r, g, b);
                break;
            }
            case kParticleColourHSV: {
                const int32_t h = ParticleClass_RangeInt(t.colour[0], t.colour[1]);
                const int32_t s = ParticleClass_RangeInt(t.colour[2], t.colour[3]);
                const int32_t v = ParticleClass_RangeInt(t.colour[4], t.colour[5]);
                p.colour = Colour_HSVToRGB(Colour_ClampHSV(float(h), float(s), float(v)));
                break;
            }
            case kParticleColourMix:
                p.colour = Colour_Merge(c(0), c(1), float(Random_Real(1)));
                break;
            default:
                break;
        }
        return;
    }
    // Only the two- and three-colour modes change with age. The others pass through with the
    // colour they already have, so a random one is not drawn again.
    if (t.colourMode == kParticleColourTwo) {
        // At age 30 of a life of 120 the fraction is 0.25. The limit holds it at 1 when the age
        // passes the life.
        p.colour = Colour_Merge(c(0), c(1), std::min(1.0f, float(p.age) / float(p.life)));
    } else if (t.colourMode == kParticleColourThree) {
        // The fraction runs to 2, one unit for each half of the life. At age 75 of 100 it is 1.5,
        // which gives a blend of 0.5 between the second and third colours.
        const float f = std::min(2.0f, 2.0f * float(p.age) / float(p.life));
        p.colour = f < 1 ? Colour_Merge(c(0), c(1), f) : Colour_Merge(c(1), c(2), f - 1);
    }
}
