#pragma once

#include <box2d/b2_math.h>

#include <cstdint>

class b2Body;
class b2Shape;
class b2World;
struct b2MassData;

// The physics library as packaged keeps its internal checks live: a failed one aborts the
// process. So every value and shape is checked here before the library sees it, with the
// library's own rules (and its own float arithmetic where a rule depends on rounding), and a
// refusal is reported through Physics_AssertHandler: the call is not made, the game goes on.

// Reports a failed check (passed false) as a non-fatal error naming the check; nothing when
// it passed.
void Physics_AssertHandler(bool passed, const char* checkText);
// Called in debug mode. The checks report whether it ran or not: with this library a check
// cannot be skipped, only refused before the call.
void Physics_InstallAssertHandler();
bool Physics_AssertHandlerInstalled();

// The largest length (metres) a shape or a position may have: squares of it and of the
// shapes' products stay far inside float range.
constexpr float kPhysicsMaxLength = 1.0e9f;
// The largest any other value a joint takes (a speed, force, torque, frequency or ratio) may
// be: the solver multiplies a few of them together, and its sums must stay numbers.
constexpr float kPhysicsMaxValue = 1.0e9f;
// The largest open chain (or closed loop) the library can allocate: its vertex block size is
// an int32 byte count.
constexpr int32_t kPhysicsMaxChainPoints = (INT32_MAX / int32_t(sizeof(b2Vec2))) - 2;

// Each check reports its refusal (with what, when given, ahead of the rule) and answers false.
// A rule of the library's that the caller has tested: reported when it does not hold.
bool PhysicsCheck_Holds(bool holds, const char* what, const char* rule);
bool PhysicsCheck_Finite(float value, const char* what);
bool PhysicsCheck_Vec(b2Vec2 v, const char* what);
// A length or position: finite and within kPhysicsMaxLength.
bool PhysicsCheck_Length(float value, const char* what);
bool PhysicsCheck_Point(b2Vec2 v, const char* what);
// A joint's value: finite and within kPhysicsMaxValue.
bool PhysicsCheck_Value(float value, const char* what);
// Finite and not negative (damping, density, friction).
bool PhysicsCheck_NotNegative(float value, const char* what);
// The world is not inside its step: bodies, fixtures and joints cannot change then.
bool PhysicsCheck_Unlocked(const b2World* world);

// Shapes, exactly as the library would take them.
bool PhysicsCheck_Circle(float radius);
bool PhysicsCheck_Box(float halfWidth, float halfHeight);
bool PhysicsCheck_Polygon(const b2Vec2* points, int32_t count);
bool PhysicsCheck_Edge(b2Vec2 a, b2Vec2 b);
bool PhysicsCheck_Chain(const b2Vec2* points, int32_t count, bool loop);

// The mass data the library computes for a dynamic body whose fixtures' mass data are given
// newest first (its fixture order), as it recomputes them, and the rule it then asserts:
// a positive inertia about the centre of mass. extra, when not null, is a fixture about to be
// added (it goes first); skip, when not null, is a fixture about to be removed.
struct TPhysicsMassCheck
{
    const b2Body* body = nullptr;
    const b2MassData* extra = nullptr;
    const void* skip = nullptr;  // a b2Fixture*
    bool fixedRotation = false;
};
bool PhysicsCheck_BodyMass(const TPhysicsMassCheck& check);
// The mass data a script sets directly on a dynamic body.
bool PhysicsCheck_MassData(const b2MassData& data, bool fixedRotation);
