/*
 * Wraps one Box2D body for the engine: reads its state, changes it after checking the values,
 * keeps numbered handles to its fixtures and draws it for debugging. Setters test that the body
 * exists, and where Box2D needs an unlocked world they go through Changeable; most then pass their
 * numbers to a PhysicsCheck function and return without a change if it refuses. The body pointer
 * becomes null once ReleaseBody has run, after which reads give neutral values and changes do
 * nothing. The local force forms turn their arguments into world space and hand over to the world
 * forms.
 */
#include "Files/Physics/PhysicsObject_Class.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_world.h>

#include <cmath>

namespace {
// Kept on purpose: the float value of pi, as script angles have always been converted.
constexpr float kPhysicsObject_Pi = 3.1415927f;
}  // namespace

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX,
                               float offsetY)
    : m_world(world), m_body(body), m_offsetX(offsetX), m_offsetY(offsetY), m_category(category)
{
    // Without this the previous position would read (0, 0) until the first later save, instead of
    // the place where the body was made.
    SavePreviousPosition();
}

// The body goes back through the world, which is handed this object and not the bare body. After
// ReleaseBody the pointer is null, so a body that the world has already let go of is not destroyed
// a second time.
CPhysicsObject::~CPhysicsObject()
{
    if (m_body && m_world) m_world->DestroyBody(this);
    m_fixtures.clear();
}

// Drops the pointers and frees nothing. The fixture map goes too, because fixtures die with their
// body and the stored pointers would dangle.
void CPhysicsObject::ReleaseBody()
{
    m_body = nullptr;
    m_fixtures.clear();
}

// Whether the body can be changed now: it exists, and its world is not inside its step.
bool CPhysicsObject::Changeable() const
{
    return m_body && PhysicsCheck_Unlocked(m_body->GetWorld());
}

// This and the reads below answer 0 or false once the body is gone, so callers need no test of
// their own but cannot tell a missing body from one at rest at the origin.
float CPhysicsObject::GetX() const
{
    return m_body ? m_body->GetPosition().x : 0;
}
float CPhysicsObject::GetY() const
{
    return m_body ? m_body->GetPosition().y : 0;
}
float CPhysicsObject::GetAngle() const
{
    return m_body ? m_body->GetAngle() : 0;
}
float CPhysicsObject::GetAngularVelocity() const
{
    return m_body ? m_body->GetAngularVelocity() : 0;
}
float CPhysicsObject::GetLinearVelocityX() const
{
    return m_body ? m_body->GetLinearVelocity().x : 0;
}
float CPhysicsObject::GetLinearVelocityY() const
{
    return m_body ? m_body->GetLinearVelocity().y : 0;
}
float CPhysicsObject::GetAngularDamping() const
{
    return m_body ? m_body->GetAngularDamping() : 0;
}
float CPhysicsObject::GetLinearDamping() const
{
    return m_body ? m_body->GetLinearDamping() : 0;
}
bool CPhysicsObject::IsBullet() const
{
    return m_body && m_body->IsBullet();
}
bool CPhysicsObject::IsFixedRotation() const
{
    return m_body && m_body->IsFixedRotation();
}
bool CPhysicsObject::IsActive() const
{
    return m_body && m_body->IsEnabled();
}
bool CPhysicsObject::IsAwake() const
{
    return m_body && m_body->IsAwake();
}
float CPhysicsObject::GetMass() const
{
    return m_body ? m_body->GetMass() : 0;
}
float CPhysicsObject::GetInertia() const
{
    return m_body ? m_body->GetInertia() : 0;
}
float CPhysicsObject::GetWorldCenterX() const
{
    return m_body ? m_body->GetWorldCenter().x : 0;
}
float CPhysicsObject::GetWorldCenterY() const
{
    return m_body ? m_body->GetWorldCenter().y : 0;
}
// The cast relies on the kPhysicsBody constants having the same numbers as Box2D's body types. A
// missing body reads as static.
int32_t CPhysicsObject::GetBodyKind() const
{
    return m_body ? int32_t(m_body->GetType()) : kPhysicsBodyStatic;
}

// Has to run before the world moves the body, or the previous and current positions would be
// equal. With no body the last saved values stay.
void CPhysicsObject::SavePreviousPosition()
{
    if (!m_body) return;
    m_previousX = m_body->GetPosition().x;
    m_previousY = m_body->GetPosition().y;
}

// Needs no unlocked world, since the damping is just a number that Box2D reads in its next step.
void CPhysicsObject::SetAngularDamping(float value)
{
    if (m_body && PhysicsCheck_NotNegative(value, "angular damping")) m_body->SetAngularDamping(value);
}

void CPhysicsObject::SetLinearDamping(float value)
{
    if (m_body && PhysicsCheck_NotNegative(value, "linear damping")) m_body->SetLinearDamping(value);
}

void CPhysicsObject::SetBullet(bool on)
{
    if (m_body) m_body->SetBullet(on);
}

void CPhysicsObject::SetFixedRotation(bool on)
{
    // Setting the value it already has stops here, which also avoids Box2D's reset of the angular
    // velocity and mass data.
    if (!Changeable() || on == m_body->IsFixedRotation()) return;
    // Freed to turn, a dynamic body's inertia is recomputed from its fixtures.
    if (!on && m_body->GetType() == b2_dynamicBody &&
        !PhysicsCheck_BodyMass({m_body, nullptr, nullptr, false}))
        return;
    m_body->SetFixedRotation(on);
}

// Enabling or disabling adds or removes the fixtures' entries in the broad phase, which Box2D does
// not allow inside a step, hence Changeable.
void CPhysicsObject::SetActive(bool on)
{
    if (Changeable()) m_body->SetEnabled(on);
}

void CPhysicsObject::SetPosition(float x, float y)
{
    if (!Changeable() || !PhysicsCheck_Point(b2Vec2(x, y), "body position")) return;
    m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
    // A sleeping body would otherwise hang at the new place without falling, since Box2D leaves
    // sleeping bodies out of its step.
    m_body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    // Converted before the check, so that the radians handed to Box2D are what is tested: 90
    // degrees gives 90 * 3.1415927 / 180, about 1.5708.
    const float angle = degrees * kPhysicsObject_Pi / 180.0f;
    if (!Changeable() || !PhysicsCheck_Finite(angle, "body angle")) return;
    m_body->SetTransform(m_body->GetPosition(), angle);
    m_body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degrees)
{
    const float w = degrees * kPhysicsObject_Pi / 180.0f;
    if (!m_body || !PhysicsCheck_Finite(w, "angular velocity")) return;
    m_body->SetAngularVelocity(w);  // a static body keeps 0
    m_body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    if (!m_body || !PhysicsCheck_Vec(b2Vec2(vx, vy), "linear velocity")) return;
    // Box2D ignores a velocity set on a static body, so the type changes first. Changing type
    // needs an unlocked world, which is why Changeable is asked here and not for bodies that can
    // already move. A zero velocity leaves a static body static.
    if (m_body->GetType() == b2_staticBody && (vx != 0 || vy != 0)) {
        if (!Changeable()) return;
        m_body->SetType(b2_kinematicBody);
    }
    m_body->SetLinearVelocity(b2Vec2(vx, vy));
    m_body->SetAwake(true);
}

// The inertia is taken about the body origin, and Box2D subtracts the share due to the centre's
// offset. With mass 2, centre (3, 0) and inertia 20, the inertia about the centre is 20 - 2 * 9 =
// 2; an inertia of 18 or less would leave nothing positive there. Later calls that recompute the
// mass from the fixtures, such as SetDensity, replace these figures.
void CPhysicsObject::SetMassProperties(float mass, float localCentreX, float localCentreY, float inertia)
{
    if (!Changeable()) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(localCentreX, localCentreY);
    data.I = inertia;
    if (!PhysicsCheck_Vec(data.center, "mass centre") || !PhysicsCheck_Finite(inertia, "inertia")) return;
    if (m_body->GetType() == b2_dynamicBody && !PhysicsCheck_MassData(data, m_body->IsFixedRotation()))
        return;
    m_body->SetMassData(&data);
}

// ---- forces ----

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy)
{
    if (!m_body || !PhysicsCheck_Vec(b2Vec2(px, py), "force point") ||
        !PhysicsCheck_Vec(b2Vec2(fx, fy), "force"))
        return;
    m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

// Works out the velocities the impulse would leave and refuses it if either fails its check, so a
// finite but huge impulse cannot put an infinity into the body. Box2D changes velocity at once for
// an impulse, unlike a force, which waits for the step.
void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy)
{
    if (!m_body || !PhysicsCheck_Vec(b2Vec2(px, py), "impulse point") ||
        !PhysicsCheck_Vec(b2Vec2(ix, iy), "impulse"))
        return;
    if (m_body->GetType() != b2_dynamicBody) return;
    // The velocities it leaves must stay numbers, as a new body's must.
    const b2Vec2 impulse(ix, iy);
    // GetInertia is about the body origin, while the spin an impulse causes depends on the inertia
    // about the centre of mass, so mass times the squared offset is taken off.
    const float mass = m_body->GetMass(),
                inertia = m_body->GetInertia() - mass * m_body->GetLocalCenter().LengthSquared();
    // Repeats Box2D's own sum: a mass of 2 and an impulse of (4, 0) add (2, 0) to the velocity. A
    // zero mass or inertia adds nothing instead of dividing by zero.
    const b2Vec2 v = m_body->GetLinearVelocity() + (mass > 0 ? 1.0f / mass : 0.0f) * impulse;
    const float w =
        m_body->GetAngularVelocity() +
        (inertia > 0 ? 1.0f / inertia : 0.0f) * b2Cross(b2Vec2(px, py) - m_body->GetWorldCenter(), impulse);
    if (!PhysicsCheck_Vec(v, "linear velocity") || !PhysicsCheck_Finite(w, "angular velocity")) return;
    m_body->ApplyLinearImpulse(impulse, b2Vec2(px, py), true);
}

// The point is turned and moved into world space, the force is only turned. Going on through
// ApplyForce applies its checks to the converted values.
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy)
{
    if (!m_body) return;
    const b2Vec2 point = m_body->GetWorldPoint(b2Vec2(px, py));
    const b2Vec2 force = m_body->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy)
{
    if (!m_body) return;
    const b2Vec2 point = m_body->GetWorldPoint(b2Vec2(px, py));
    const b2Vec2 impulse = m_body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (m_body && PhysicsCheck_Finite(torque, "torque")) m_body->ApplyTorque(torque, true);
}

// Tests the resulting spin before applying, as ApplyImpulse does, again with the inertia about the
// centre of mass. A body with fixed rotation has none there, so its spin is predicted unchanged.
void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (!m_body || !PhysicsCheck_Finite(impulse, "angular impulse") || m_body->GetType() != b2_dynamicBody)
        return;
    const float mass = m_body->GetMass(),
                inertia = m_body->GetInertia() - mass * m_body->GetLocalCenter().LengthSquared();
    const float w = m_body->GetAngularVelocity() + (inertia > 0 ? 1.0f / inertia : 0.0f) * impulse;
    if (!PhysicsCheck_Finite(w, "angular velocity")) return;
    m_body->ApplyAngularImpulse(impulse, true);
}

// ---- fixtures ----

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    if (!fixture) return -1;
    // Numbers are not handed out again after a removal: with 0, 1 and 2 bound and 1 removed, the
    // next is 3. A script holding an old number finds nothing and does not reach another fixture.
    const int32_t id = m_nextFixtureId++;
    m_fixtures[id] = fixture;
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const
{
    const auto found = m_fixtures.find(id);
    return found == m_fixtures.end() ? nullptr : found->second;
}

// Returns false, with the fixture still in place, for an unknown id, a locked world or a refused
// mass check.
bool CPhysicsObject::RemoveFixture(int32_t id)
{
    b2Fixture* fixture = FindFixture(id);
    if (!fixture || !Changeable()) return false;
    if (m_body->GetType() == b2_dynamicBody &&
        !PhysicsCheck_BodyMass({m_body, nullptr, fixture, m_body->IsFixedRotation()}))
        return false;
    // The world must forget the fixture while the pointer is still good; DestroyFixture frees it,
    // and the map entry is then erased by id without touching it.
    m_world->ForgetFixture(fixture);
    m_body->DestroyFixture(fixture);
    m_fixtures.erase(id);
    return true;
}

float CPhysicsObject::GetDensity(int32_t id) const
{
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetDensity() : 0;
}

float CPhysicsObject::GetFriction(int32_t id) const
{
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetFriction() : 0;
}

float CPhysicsObject::GetRestitution(int32_t id) const
{
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetRestitution() : 0;
}

void CPhysicsObject::SetDensity(int32_t id, float density)
{
    b2Fixture* f = FindFixture(id);
    if (!f || !Changeable() || !PhysicsCheck_NotNegative(density, "fixture density")) return;
    // The fixture's mass is computed at the new density before anything is stored, so a refusal
    // leaves the old density. A 2 by 3 box going from density 1 to 2 is checked with mass 12 in
    // place of 6. Density 0 skips this, as Box2D leaves such fixtures out of the mass.
    if (m_body->GetType() == b2_dynamicBody && density != 0) {
        b2MassData mass;
        f->GetShape()->ComputeMass(&mass, density);
        if (!PhysicsCheck_BodyMass({m_body, &mass, f, m_body->IsFixedRotation()})) return;
    }
    f->SetDensity(density);
    // Box2D does not update the body when a fixture's density changes, so without this the old
    // mass would stay in force.
    m_body->ResetMassData();
}

// Contacts that already exist keep the friction they were made with; Box2D mixes the new value in
// when a contact is created.
void CPhysicsObject::SetFriction(int32_t id, float friction)
{
    b2Fixture* f = FindFixture(id);
    if (f && PhysicsCheck_NotNegative(friction, "fixture friction")) f->SetFriction(friction);
}

void CPhysicsObject::SetRestitution(int32_t id, float restitution)
{
    b2Fixture* f = FindFixture(id);
    if (f && PhysicsCheck_Finite(restitution, "fixture restitution")) f->SetRestitution(restitution);
}

// ---- drawing ----

void CPhysicsObject::DebugDraw(float invScale) const
{
    // The one null test for both helpers below, which use the body without asking again.
    if (!m_body) return;
    DrawShapes(invScale);
    DrawJoints(invScale);
}

// Multiplies metres by k to get drawing units. Shapes other than circles and polygons are passed
// over.
void CPhysicsObject::DrawShapes(float k) const
{
    const b2Vec2 at = m_body->GetPosition();
    const b2Rot turn(m_body->GetAngle());
    for (const b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            // Kept on purpose: centred on the body, without the circle's own offset or turn.
            const float r = shape->m_radius;
            GR_Draw_Ellipse((at.x - r) * k, (at.y - r) * k, (at.x + r) * k, (at.y + r) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32 n = polygon->m_count;
            for (int32 i = 0; i < n; ++i) {
                const b2Vec2 a = at + b2Mul(turn, polygon->m_vertices[i]);
                // The last edge wraps to the first vertex and closes the outline: with n = 4, i =
                // 3 joins vertex 3 to vertex 0.
                const b2Vec2 b = at + b2Mul(turn, polygon->m_vertices[i + 1 < n ? i + 1 : 0]);
                GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            }
        }
    }
}

void CPhysicsObject::DrawJoints(float k) const
{
    const b2Vec2 at = m_body->GetPosition();
    // A joint is in the lists of both its bodies, so it is drawn once from each when both are
    // drawn.
    for (const b2JointEdge* edge = m_body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        const b2Vec2 a = joint->GetAnchorA(), b = joint->GetAnchorB();
        switch (joint->GetType()) {
            case e_revoluteJoint:
                // The 2 is added after scaling, so the cross on a revolute anchor stays 4 drawing
                // units wide whatever k is.
                GR_Draw_Line(a.x * k - 2, a.y * k - 2, a.x * k + 2, a.y * k + 2);
                GR_Draw_Line(a.x * k - 2, a.y * k + 2, a.x * k + 2, a.y * k - 2);
                break;
            case e_prismaticJoint:
                GR_Draw_Line(a.x * k, a.y * k, at.x * k, at.y * k);
                break;
            case e_distanceJoint:
                // A rope is a distance joint to the library, and is not drawn.
                if (CPhysicsJoint::KindOf(joint) == kPhysicsJointDistance)
                    GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
                break;
            case e_pulleyJoint: {
                const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
                // The body may be either end of the pulley. Its own end picks the anchor and the
                // ground anchor for the rope line; the line between the two ground anchors is the
                // same from both sides.
                const bool isA = joint->GetBodyA() == m_body;
                const b2Vec2 anchor = isA ? a : b;
                const b2Vec2 ground = isA ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB();
                GR_Draw_Line(anchor.x * k, anchor.y * k, ground.x * k, ground.y * k);
                const b2Vec2 ga = pulley->GetGroundAnchorA(), gb = pulley->GetGroundAnchorB();
                GR_Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
                break;
            }
            default:
                break;
        }
    }
}
