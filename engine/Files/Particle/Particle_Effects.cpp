/*
 * Turns one call into a ready-made particle effect such as an explosion, smoke or rain.
 * Effect_Create makes sure that the two shared systems and the effect types exist, works out a
 * speed factor from the frame rate, and passes both to the function for the kind, which resets its
 * type, sets it up and creates the particles. The ids of systems and types are kept between calls,
 * so whoever destroys those must tell this code through the forget functions or Effect_Reset.
 * Otherwise a reused slot would be taken for the effects' own.
 */
#include "Files/Particle/Particle_Effects.h"

#include "Files/Particle/Particle_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Random.h"

#include <cmath>
#include <cstdint>

namespace {
// The systems behind and in front of the room's contents; -1 until the first effect needs them.
int32_t ParticleEffects_below = -1, ParticleEffects_above = -1;
bool ParticleEffects_typesMade = false;
int32_t ParticleEffects_types[kEffectTypeCount];

// Where each effect's types start in the table above, made in this order: explosion (its main
// types for the three sizes, then their centre types), then three types for each sized effect,
// one for rain and one for snow. The last three are made too but used by no effect.
enum : int32_t {
    kParticleEffects_ExplosionMain = 0,
    kParticleEffects_ExplosionCentre = 3,
    kParticleEffects_Ring = 6,
    kParticleEffects_Ellipse = 9,
    kParticleEffects_Firework = 12,
    kParticleEffects_Smoke = 15,
    kParticleEffects_SmokeUp = 18,
    kParticleEffects_Star = 21,
    kParticleEffects_Spark = 24,
    kParticleEffects_Flare = 27,
    kParticleEffects_Cloud = 30,
    kParticleEffects_Rain = 33,
    kParticleEffects_Snow = 34,
};
// Shape numbers in pt_shape order, counted from pt_shape_pixel at 0.
enum : int32_t {
    kParticleEffects_ShapeLine = 3,
    kParticleEffects_ShapeStar = 4,
    kParticleEffects_ShapeRing = 6,
    kParticleEffects_ShapeFlare = 8,
    kParticleEffects_ShapeSpark = 9,
    kParticleEffects_ShapeExplosion = 10,
    kParticleEffects_ShapeCloud = 11,
    kParticleEffects_ShapeSnow = 13,
};

// The integer nearest to v, held within int32 (a tiny speed factor makes lives very long).
int32_t ParticleEffects_Nearest(double v)
{
    // Only a NaN differs from itself. It and values beyond int32 are dealt with before rounding,
    // because lround has no defined result for a value its type cannot hold.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(std::lround(v));
}

void ParticleEffects_EnsureSystems()
{
    const bool layers = g_loader.version2;
    // Each system is checked by itself, so one that was destroyed is made again by the next effect
    // while the other keeps its particles.
    if (!ParticleSystem_Exists(ParticleEffects_below)) {
        ParticleEffects_below = ParticleSystem_Create(-1, true);
        // Greater depths are drawn first, so the large value puts this system behind and the
        // negative one below puts its partner in front. Rooms with layers use a narrower pair of
        // depths.
        ParticleSystem_SetDepth(ParticleEffects_below, layers ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(ParticleEffects_above)) {
        ParticleEffects_above = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(ParticleEffects_above, layers ? -15000.0f : -100000.0f);
    }
    if (!ParticleEffects_typesMade) {
        // Types are made once and reused by later calls; making them for each effect would grow
        // the type table without end.
        ParticleEffects_typesMade = true;
        for (int32_t& type : ParticleEffects_types) type = ParticleType_Create();
    }
}

// The effect's type, back to the defaults of a new type: each effect names only what it sets.
int32_t ParticleEffects_Type(int32_t first, int32_t size)
{
    // The base index plus the size picks the type, so a medium ring uses entry 6 + 1 = 7.
    // Particles still alive from an earlier call hold the same type id and are drawn by whatever
    // is set on it now.
    const int32_t type = ParticleEffects_types[first + size];
    ParticleType_Clear(type);
    return type;
}

// What every effect function needs from one Effect_Create call, with the size already brought into
// 0..2 so that it can index the tables of three.
struct TParticleEffectsCall
{
    int32_t system;
    float x, y;
    int32_t size;  // 0 small, 1 medium, 2 large
    uint32_t colour;
    float f;  // the speed factor
    // Lives are divided by the factor while speeds and growth per step are multiplied by it, so an
    // effect covers the same distance in more steps. At 0.5, a speed of 4 for 12 steps becomes 2
    // for 24, 48 pixels either way.
    int32_t Life(double steps) const { return ParticleEffects_Nearest(steps / double(f)); }
    void Make(int32_t type, int32_t n) const { Particles_CreateColour(system, x, y, type, colour, n); }
};

// Two layers: twenty particles flying out in all directions in the call's colour, and a single one
// at the centre.
void ParticleEffects_Explosion(const TParticleEffectsCall& c)
{
    static const float kSize[3] = {0.1f, 0.3f, 0.4f}, kSizeInc[3] = {0.05f, 0.1f, 0.2f};
    static const float kSpeed[3] = {2, 4, 7}, kSpeedInc[3] = {-0.1f, -0.18f, -0.2f};
    static const double kLifeMin[3] = {10, 12, 15}, kLifeMax[3] = {15, 17, 20};
    static const float kCentreInc[3] = {0.1f, 0.2f, 0.4f};
    const int32_t s = c.size;
    const int32_t main = ParticleEffects_Type(kParticleEffects_ExplosionMain, s);
    ParticleType_SetShape(main, kParticleEffects_ShapeExplosion);
    ParticleType_SetSize(main, kSize[s], kSize[s], kSizeInc[s] * c.f, 0);
    ParticleType_SetSpeed(main, kSpeed[s] * c.f, kSpeed[s] * c.f, kSpeedInc[s] * c.f, 0);
    // The full circle of directions sends the particles outwards on every side; the negative speed
    // increment slows them on the way.
    ParticleType_SetDirection(main, 0, 360, 0, 0);
    ParticleType_SetOrientation(main, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(main, 0.6f, 0);
    ParticleType_SetLife(main, c.Life(kLifeMin[s]), c.Life(kLifeMax[s]));
    c.Make(main, 20);
    const int32_t centre = ParticleEffects_Type(kParticleEffects_ExplosionCentre, s);
    ParticleType_SetShape(centre, kParticleEffects_ShapeExplosion);
    ParticleType_SetSize(centre, kSize[s], kSize[s], kCentreInc[s] * c.f, 0);
    ParticleType_SetOrientation(centre, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(centre, 0.8f, 0);
    // Minimum and maximum are both the longest life of the main particles, so the centre does not
    // vanish before they do. It sets no speed, and the cleared type's default of 0 keeps it in
    // place.
    ParticleType_SetLife(centre, c.Life(kLifeMax[s]), c.Life(kLifeMax[s]));
    // Made directly and not through Make, because it starts in colour 0, black, whatever colour
    // the call asked for.
    Particles_CreateColour(c.system, c.x, c.y, centre, 0, 1);
}

// A single particle that starts at size 0 and grows while it fades. A medium ring at factor 1
// grows by 0.25 a step and so reaches about 3.75 in 15 steps.
void ParticleEffects_Ring(const TParticleEffectsCall& c, bool ellipse)
{
    static const float kRingInc[3] = {0.15f, 0.25f, 0.4f}, kEllipseInc[3] = {0.2f, 0.35f, 0.6f};
    static const double kLifeMin[3] = {10, 13, 18}, kLifeMax[3] = {12, 15, 20};
    const int32_t s = c.size;
    const int32_t type = ParticleEffects_Type(ellipse ? kParticleEffects_Ellipse : kParticleEffects_Ring, s);
    ParticleType_SetShape(type, kParticleEffects_ShapeRing);
    ParticleType_SetAlpha2(type, 1, 0);
    ParticleType_SetSize(type, 0, 0, (ellipse ? kEllipseInc[s] : kRingInc[s]) * c.f, 0);
    // Halving the height is what flattens the ring's picture into an ellipse; the type has just
    // been cleared, so the plain ring keeps a scale of 1 by 1.
    if (ellipse) ParticleType_SetScale(type, 1, 0.5f);
    ParticleType_SetLife(type, c.Life(kLifeMin[s]), c.Life(kLifeMax[s]));
    c.Make(type, 1);
}

// Every size uses the second of the firework's three types.
void ParticleEffects_Firework(const TParticleEffectsCall& c)
{
    static const float kSpeedMax[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
    static const double kLifeMin[3] = {15, 20, 30}, kLifeMax[3] = {25, 30, 40};
    static const int32_t kCount[3] = {75, 150, 250};
    const int32_t s = c.size;
    const int32_t type = ParticleEffects_Type(kParticleEffects_Firework, 1);
    ParticleType_SetShape(type, kParticleEffects_ShapeFlare);
    ParticleType_SetSize(type, 0.1f, 0.2f, 0, 0);
    // The wide range between the slowest and the fastest particle fills the burst; equal speeds
    // would form a ring.
    ParticleType_SetSpeed(type, 0.5f * c.f, kSpeedMax[s] * c.f, 0, 0);
    ParticleType_SetDirection(type, 0, 360, 0, 0);
    ParticleType_SetAlpha2(type, 1, 0.4f);
    ParticleType_SetLife(type, c.Life(kLifeMin[s]), c.Life(kLifeMax[s]));
    ParticleType_SetGravity(type, kGravity[s] * c.f, 270);
    c.Make(type, kCount[s]);
}

// Plain and rising smoke differ in their types and in the upward speed; the sizes, lives, spread
// and counts are shared.
void ParticleEffects_Smoke(const TParticleEffectsCall& c, bool rising)
{
    static const float kSizeMin[3] = {0.2f, 0.4f, 0.4f}, kSizeMax[3] = {0.4f, 0.7f, 1.0f};
    static const double kLife[3] = {25, 30, 50};
    static const float kRiseMin[3] = {3, 5, 6}, kRiseMax[3] = {4, 6, 7};
    static const int32_t kSpread[3] = {5, 15, 30}, kCount[3] = {6, 11, 16};
    const int32_t s = c.size;
    const int32_t type = ParticleEffects_Type(rising ? kParticleEffects_SmokeUp : kParticleEffects_Smoke, s);
    ParticleType_SetShape(type, kParticleEffects_ShapeExplosion);
    ParticleType_SetSize(type, kSizeMin[s], kSizeMax[s], -0.01f * c.f, 0);
    ParticleType_SetAlpha2(type, 0.4f, 0);
    ParticleType_SetLife(type, c.Life(kLife[s]), c.Life(kLife[s]));
    if (rising) {
        ParticleType_SetSpeed(type, kRiseMin[s] * c.f, kRiseMax[s] * c.f, 0, 0);
        // Direction 90 is straight up.
        ParticleType_SetDirection(type, 90, 90, 0, 0);
    }
    const int32_t k = kSpread[s];
    for (int32_t i = 0; i < kCount[s]; ++i) {
        // Subtracting k centres the offsets on the call's position: for medium smoke
        // Random_Int(30) is moved down by 15. The vertical offset is drawn first, and swapping the
        // two would change the picture a given random seed produces.
        const float dy = float(Random_Int(2 * k) - k);
        const float dx = float(Random_Int(2 * k) - k);
        // One call for each particle, since all the particles of a single call share one position.
        Particles_CreateColour(c.system, c.x + dx, c.y + dy, type, c.colour, 1);
    }
}

// Star, spark and flare: one particle at a random angle, with the caller naming the type and the
// shape.
void ParticleEffects_Single(const TParticleEffectsCall& c, int32_t first, int32_t shape)
{
    static const float kSize[3] = {0.4f, 0.75f, 1.2f}, kSizeInc[3] = {-0.02f, -0.03f, -0.04f};
    static const double kLife[3] = {20, 25, 30};
    const int32_t s = c.size;
    const int32_t type = ParticleEffects_Type(first, s);
    ParticleType_SetShape(type, shape);
    ParticleType_SetOrientation(type, 0, 360, 0, 0, false);
    // The shrinking is matched to the life so that the size reaches 0 at its end: 0.4 - 20 x 0.02,
    // 0.75 - 25 x 0.03 and 1.2 - 30 x 0.04 are all 0. The factor cancels out, so a change to one
    // table needs the matching change in the other.
    ParticleType_SetSize(type, kSize[s], kSize[s], kSizeInc[s] * c.f, 0);
    ParticleType_SetLife(type, c.Life(kLife[s]), c.Life(kLife[s]));
    c.Make(type, 1);
}

void ParticleEffects_Cloud(const TParticleEffectsCall& c)
{
    static const float kSize[3] = {2, 4, 8};
    const int32_t type = ParticleEffects_Type(kParticleEffects_Cloud, c.size);
    ParticleType_SetShape(type, kParticleEffects_ShapeCloud);
    ParticleType_SetSize(type, kSize[c.size], kSize[c.size], 0, 0);
    ParticleType_SetScale(type, 1, 0.5f);
    // Invisible at birth and at death and strongest at half-life, so a cloud fades in and out
    // again.
    ParticleType_SetAlpha3(type, 0, 0.3f, 0);
    ParticleType_SetLife(type, c.Life(100), c.Life(100));
    c.Make(type, 1);
}

// Rain and snow fall over the whole room from above its top edge; the call's position is not used.
void ParticleEffects_Weather(const TParticleEffectsCall& c, bool snow)
{
    const CRoom* room = Room_Current();
    // Without a current room both are 0, and the lives computed from the height come out as 0 too.
    const double width = room ? room->m_width : 0, height = room ? room->m_height : 0;
    static const int32_t kRain[3] = {2, 5, 9}, kSnow[3] = {1, 3, 7};
    // One type serves all three sizes here, so the size changes only the number of particles.
    const int32_t type = ParticleEffects_types[snow ? kParticleEffects_Snow : kParticleEffects_Rain];
    ParticleType_Clear(type);
    if (snow) {
        ParticleType_SetShape(type, kParticleEffects_ShapeSnow);
        ParticleType_SetSize(type, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(type, 0.6f);
        ParticleType_SetOrientation(type, 0, 360, 0, 0, false);
        ParticleType_SetSpeed(type, 2.5f * c.f, 3 * c.f, 0, 0);
        ParticleType_SetDirection(type, 240, 300, 0, 20);
        // Lives follow the room's height so that the fall spans it: at height 480 and factor 1,
        // snow lives 240 steps and covers at least 600 pixels along its path.
        ParticleType_SetLife(type, c.Life(height * 0.5), c.Life(height * 0.5));
    } else {
        ParticleType_SetShape(type, kParticleEffects_ShapeLine);
        ParticleType_SetSize(type, 0.2f, 0.3f, 0, 0);
        // Relative orientation adds the direction of movement when drawing, which lays the line
        // along its fall at 260 degrees.
        ParticleType_SetOrientation(type, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(type, 7 * c.f, 7 * c.f, 0, 0);
        ParticleType_SetDirection(type, 260, 260, 0, 0);
        ParticleType_SetAlpha1(type, 0.4f);
        // At height 480 and factor 1 this is 96 steps of 7 pixels, 672 in all.
        ParticleType_SetLife(type, c.Life(height * 0.2), c.Life(height * 0.2));
    }
    const int32_t n = snow ? kSnow[c.size] : kRain[c.size];
    for (int32_t i = 0; i < n; ++i) {
        const double y = Random_Real(20) - 30;
        // The start range is a fifth wider than the room. Rain drifts left at 260 degrees, so the
        // extra width on the right keeps that side filled; snow drifts both ways, so its range is
        // moved 60 pixels to the left.
        const double x = Random_Real(1) * 1.2 * width - (snow ? 60 : 0);
        Particles_CreateColour(c.system, float(x), float(y), type, c.colour, 1);
    }
}
}  // namespace

// Answers 1 up to 30 frames a second and less above that, and the result stays positive for real
// rates, which Life needs for its division. If the wanted speed s is close to the measured m, s
// decides: 60 and 60 give 0.5. If the game falls behind by a fifth or more, m decides: 60 and 40
// give 0.75.
float Effect_SpeedFactorFor(int32_t s, double m)
{
    if (s <= 30 || m <= 30) return 1;
    return double(s) / m < 1.2 ? 30.0f / float(s) : float(30.0 / m);
}

float Effect_SpeedFactor()
{
    int32_t speed = 0;
    if (g_loader.version2) {
        const double fps = g_FrameTimer.GetFPS();
        // Limits the rate before converting it, because a double outside int32 has no defined
        // conversion. Fractions are cut, so 59.94 becomes 59; zero, negative and NaN rates become
        // 0, which leads to a factor of 1.
        speed = fps >= 2147483647.0 ? INT32_MAX : fps > 0 ? int32_t(fps) : 0;
    } else if (const CRoom* room = Room_Current()) {
        speed = room->m_speed;
    }
    return Effect_SpeedFactorFor(speed, double(g_loopTiming.measuredFps));
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    // Runs before the kind is checked, so even a call with an unknown kind leaves the systems and
    // types in place.
    ParticleEffects_EnsureSystems();
    if (kind < 0 || kind >= kEffectKindCount) return;
    const TParticleEffectsCall c{below ? ParticleEffects_below : ParticleEffects_above,
                                 x,
                                 y,
                                 size == 0   ? 0
                                 : size == 2 ? 2
                                             : 1,
                                 colour,
                                 Effect_SpeedFactor()};
    switch (kind) {
        case 0:
            ParticleEffects_Explosion(c);
            break;
        case 1:
            ParticleEffects_Ring(c, false);
            break;
        case 2:
            ParticleEffects_Ring(c, true);
            break;
        case 3:
            ParticleEffects_Firework(c);
            break;
        case 4:
            ParticleEffects_Smoke(c, false);
            break;
        case 5:
            ParticleEffects_Smoke(c, true);
            break;
        case 6:
            ParticleEffects_Single(c, kParticleEffects_Star, kParticleEffects_ShapeStar);
            break;
        case 7:
            ParticleEffects_Single(c, kParticleEffects_Spark, kParticleEffects_ShapeSpark);
            break;
        case 8:
            ParticleEffects_Single(c, kParticleEffects_Flare, kParticleEffects_ShapeFlare);
            break;
        case 9:
            ParticleEffects_Cloud(c);
            break;
        case 10:
            ParticleEffects_Weather(c, false);
            break;
        default:
            ParticleEffects_Weather(c, true);
            break;
    }
}

// Removes the particles only; the systems, their depths and the types stay for the next effect.
void Effect_Clear()
{
    if (ParticleSystem_Exists(ParticleEffects_below)) Particles_Clear(ParticleEffects_below);
    if (ParticleSystem_Exists(ParticleEffects_above)) Particles_Clear(ParticleEffects_above);
}

int32_t Effect_BelowSystem()
{
    return ParticleEffects_below;
}
int32_t Effect_AboveSystem()
{
    return ParticleEffects_above;
}

// For when the types have been destroyed: the next effect makes a fresh set instead of using ids
// whose slots may since have gone to other types.
void Effect_ForgetTypes()
{
    ParticleEffects_typesMade = false;
}

// New systems take the lowest empty slot, so a remembered id could soon name a system that belongs
// to someone else.
void Effect_ForgetSystem(int32_t system)
{
    if (system == ParticleEffects_below) ParticleEffects_below = -1;
    if (system == ParticleEffects_above) ParticleEffects_above = -1;
}

// Only drops the remembered ids and destroys nothing itself; Particle_Shutdown calls it once the
// types and systems are gone.
void Effect_Reset()
{
    ParticleEffects_below = ParticleEffects_above = -1;
    ParticleEffects_typesMade = false;
}
