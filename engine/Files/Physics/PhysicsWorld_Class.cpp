/*
 * Steps a room's Box2D world and keeps its bodies and the game's instances in agreement.
 * BindFixture gives an instance its body, and the two are tied both ways: the body's user data
 * names the instance, whose m_physicsObject names the body, and code here acts on an object only
 * while both links match. Each frame, path movement goes from instances into bodies, the sub-steps
 * run, and the bodies' places are written back. Contacts noted meanwhile wait in m_contacts and
 * become Collision events only after the step, when event code may change the world. Collision
 * pairs are turned into category and mask bits that the fixtures carry.
 */
#include "Files/Physics/PhysicsWorld_Class.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsDebugRender_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Null is an ordinary answer: DestroyBody and ReleaseInstanceBodies zero the user data of a body
// that may still be in the world's list.
CInstance* PhysicsWorld_InstanceOf(b2Body* body)
{
    return body ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// The physics object that owns the body, or null.
CPhysicsObject* PhysicsWorld_ObjectOf(b2Body* body)
{
    CInstance* instance = PhysicsWorld_InstanceOf(body);
    CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
    // The instance may by now hold another body or none, so the link back is compared before the
    // object is trusted to belong to this one.
    return object && object->Body() == body ? object : nullptr;
}

const char* PhysicsWorld_ObjectName(int32_t objectIndex)
{
    const char* name = Instance_ObjectName(objectIndex);
    return name ? name : "<undefined>";
}

// (x, y) turned by angle radians.
b2Vec2 PhysicsWorld_Rotate(float x, float y, float angle)
{
    if (x == 0 && y == 0) return b2Vec2(0, 0);
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(x * c - y * s, x * s + y * c);
}
}  // namespace

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : m_world(std::make_unique<b2World>(b2Vec2(0, 10))), m_updateSpeed(updateSpeed), m_scale(scale)
{
    Init();
}

// Only the settings are taken over. Bodies, contacts, categories and particles start empty, and
// the copy is not paused even if the other world is.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_world(std::make_unique<b2World>(other.m_world->GetGravity())),
      m_updateSpeed(other.m_updateSpeed),
      m_iterations(other.m_iterations),
      m_scale(other.m_scale)
{
    Init();
}

void CPhysicsWorld::Init()
{
    m_paused = false;
    m_current = nullptr;
    m_listener = std::make_unique<CRunnerContactListener>(this);
    // Box2D keeps bare pointers to the listener, the filter and the debug renderer; this world
    // owns all three and must keep them alive as long as the library may call them.
    m_world->SetContactListener(m_listener.get());
    m_world->SetContactFilter(&m_filter);
    for (CollisionCategory& c : m_categories) c = CollisionCategory();
    m_debugRender = std::make_unique<CPhysicsDebugRender>(this);
    m_world->SetDebugDraw(m_debugRender.get());
    m_particles = std::make_unique<CPhysicsParticleSystem>();
    m_particles->SetGroupGone(&CPhysicsWorld::OnGroupGone, this);
}

CPhysicsWorld::~CPhysicsWorld()
{
    // The particle system holds OnGroupGone with this world as its argument, so it is taken down
    // while the world's other members still exist, after the table of group pointers has been
    // emptied.
    m_groupTable.clear();
    m_particles.reset();
    ReleaseInstanceBodies();
    CPhysicsJoint::ForgetWorld(this);
    m_world->SetContactListener(nullptr);
    m_world->SetDebugDraw(nullptr);
    // Freed by hand because members are destroyed in reverse order of declaration: m_filter, which
    // the library still points to, would otherwise go before m_world.
    m_world.reset();
}

// Every instance that holds a body of this world lets go of it; the library frees the bodies
// (and their joints) with the world.
void CPhysicsWorld::ReleaseInstanceBodies()
{
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = PhysicsWorld_InstanceOf(body);
        if (CPhysicsObject* object = PhysicsWorld_ObjectOf(body)) {
            // The loop calls GetNext on this body after its object is deleted, so the object lets
            // go first and the body stays in the list.
            object->ReleaseBody();
            delete object;
            instance->m_physicsObject = nullptr;
        }
        body->GetUserData().pointer = 0;
    }
}

void CPhysicsWorld::SetGravity(float gx, float gy)
{
    if (!PhysicsCheck_Vec(b2Vec2(gx, gy), "gravity")) return;
    m_world->SetGravity(b2Vec2(gx, gy));
    // The solver leaves sleeping bodies out, so without the waking below they would hang where
    // they rest under the new gravity. Zero gravity gives them no reason to move, and they sleep
    // on.
    if (gx == 0 && gy == 0) return;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
}

// ---- the step ----

void CPhysicsWorld::Update(int32_t roomSpeed, bool pathsActive)
{
    // When the world did not step, records already waiting stay in m_contacts for a later call.
    if (StepBodies(roomSpeed, pathsActive)) ProcessContacts();
}

bool CPhysicsWorld::StepBodies(int32_t roomSpeed, bool pathsActive)
{
    if (roomSpeed <= 0) return false;
    // Comes before the pause test, so paths go on and their end events run while the physics is
    // paused. It also comes before PreStep, which then clears away the objects of instances
    // destroyed by those events.
    if (pathsActive) UpdatePaths();
    if (m_paused) return false;
    // Events run after the step, so nothing should start one inside it; refused if it does.
    if (!PhysicsCheck_Unlocked(m_world.get())) return false;
    // Box2D is locked only inside Step itself. This flag also covers PreStep, the particle solve
    // and the gaps between sub-steps, where a nested call would otherwise get through.
    if (m_stepping) {
        Physics_AssertHandler(false, "physics world: IsLocked() == false");
        return false;
    }
    m_stepping = true;
    PreStep();
    const float dt = 1.0f / float(m_updateSpeed);
    // The sub-steps owed to this frame, as a fraction. Update speed 60 at room speed 40 gives 1.5:
    // one step of 1/60 s, then one of 0.5/60 s, together 1/40 s. An update speed of zero or less
    // gives none, yet the instances are still updated and true is returned.
    float remaining = float(m_updateSpeed) / float(roomSpeed);
    // Counted as well: from 2^24 on, taking 1 away leaves a float as it was.
    int32_t steps = 0;
    while (remaining > 0 && steps < kPhysicsMaxSubSteps) {
        const float step = remaining > 1 ? dt : remaining * dt;
        // The one iteration count serves for both the velocity and the position solver.
        m_world->Step(step, m_iterations, m_iterations);
        // The particles move after the bodies, pushing them for the next sub-step.
        m_particles->Solve(step, m_world->GetGravity(), m_world.get(), dt);
        remaining -= 1;
        ++steps;
    }
    // The time left over is dropped, not carried to the next frame. Update speed 600000 at room
    // speed 30 asks for 20000 sub-steps; 10000 are run, so the world moves on by 1/60 s instead of
    // 1/30 s.
    if (remaining > 0)
        g_debugConsole->Output(
            "Physics: the frame's step was cut to %d sub-steps (update speed %d, room speed %d)\n",
            kPhysicsMaxSubSteps, m_updateSpeed, roomSpeed);
    m_world->ClearForces();
    m_stepping = false;
    UpdateInstances();
    return true;
}

void CPhysicsWorld::UpdatePaths()
{
    CRoom* room = Room_Current();
    if (!room) return;
    // Instances whose create counter is above the value taken here get no end-of-path event in
    // this walk.
    const int64_t counter = g_eventCounter++;
    for (CInstance* i = room->m_active.head; i;) {
        // Read before any event runs, since event code may take the instance out of the active
        // list.
        CInstance* next = i->m_next;
        if (i->IsActive() && i->m_pathTimeline && i->m_pathTimeline->pathIndex >= 0) {
            // Kept from before the event so that it can be compared afterwards: if the event gave
            // the instance another physics object or none, the body is not moved.
            CPhysicsObject* object = i->m_physicsObject;
            const bool ended = i->AdvancePath();
            if (ended && i->m_createCounter <= counter)
                PerformEvent_Instance(i, i, EVENT_OTHER, kOtherEndOfPath);
            // A body that the world does not move follows its instance along the path.
            if (object && object == i->m_physicsObject && object->GetBodyKind() != kPhysicsBodyDynamic)
                object->SetPosition(i->m_x * m_scale, i->m_y * m_scale);
        }
        i = next;
    }
}

void CPhysicsWorld::PreStep()
{
    for (b2Body* body = m_world->GetBodyList(); body;) {
        // Read before the object is deleted, so the walk does not rely on this body still being in
        // the list.
        b2Body* next = body->GetNext();
        CInstance* instance = PhysicsWorld_InstanceOf(body);
        if (CPhysicsObject* object = PhysicsWorld_ObjectOf(body)) {
            if (instance->m_instanceFlags & kInstanceFlagDestroyed) {
                // Cleared before the delete, so nothing reaches the object through its instance
                // while it is being torn down.
                instance->m_physicsObject = nullptr;
                delete object;
            } else {
                // Saved once a frame, ahead of all sub-steps, so the previous position is that of
                // the last frame and not of the last sub-step.
                object->SavePreviousPosition();
            }
        }
        body = next;
    }
}

void CPhysicsWorld::UpdateInstances()
{
    const float inverse = 1.0f / m_scale;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        const CPhysicsObject* object = PhysicsWorld_ObjectOf(body);
        if (!object) continue;
        CInstance* instance = PhysicsWorld_InstanceOf(body);
        const float angle = body->GetAngle();
        // The bind offset is fixed to the body and turns with it; adding it undoes the subtraction
        // in BindFixture. With scale 0.1, body at (5, 3), offset (4, 0) and angle pi/2, the offset
        // turns to (0, 4), the instance lands on (50, 34) and its image angle becomes -90.
        const b2Vec2 offset = PhysicsWorld_Rotate(object->OffsetX(), object->OffsetY(), angle);
        const b2Vec2 p = body->GetPosition();
        instance->m_x = p.x * inverse + offset.x;
        instance->m_y = p.y * inverse + offset.y;
        const float imageAngle = angle * -180.0f / b2_pi;
        // m_x and m_y were written directly, which marks nothing, so the bounding box has to be
        // marked on both branches.
        if (imageAngle != instance->m_imageAngle)
            instance->SetImageAngle(imageAngle);  // marks the box as well
        else
            instance->MarkBoxDirty();
    }
}

// ---- collision categories ----

int32_t CPhysicsWorld::PairCount(int32_t objectIndex) const
{
    int32_t count = 0;
    // A pair of an object with itself counts once. GetObjectCategory collects partners by the same
    // rule, so its list size can be compared with this count.
    for (const TCollisionPair& pair : g_collisionPairs)
        if (pair.object == objectIndex || pair.other == objectIndex) ++count;
    return count;
}

// Climbs the parent chain as long as each parent has exactly pairCount pairs, so that children
// adding no pairs share one slot with their ancestor. With 3 pairs on the object, 3 on its parent
// and 5 on its grandparent, the parent is the owner. Only the counts are compared, not the
// partners.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t objectIndex, int32_t pairCount) const
{
    int32_t owner = objectIndex;
    const CObject* object = Object_Find(objectIndex);
    // Bounded: a parent chain cannot be longer than the objects there are.
    for (int32_t hops = 0; object && hops <= g_objects.Count(); ++hops) {
        const CObject* parent = object->Parent();
        if (!parent || PairCount(parent->m_index) != pairCount) break;
        owner = parent->m_index;
        object = parent;
    }
    return owner;
}

int32_t CPhysicsWorld::AssignCategory(int32_t objectIndex)
{
    int32_t free = -1;
    // The scan goes on past the first free slot, because the object may already own a later one
    // and must not get two.
    for (int32_t slot = 0; slot < kPhysicsCategories; ++slot) {
        if (m_categories[slot].objectIndex == objectIndex) return slot;
        if (free < 0 && m_categories[slot].objectIndex == -1) free = slot;
    }
    if (free < 0) {
        char text[512];
        std::snprintf(
            text, sizeof text,
            "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
            "collision overheads where possible.",
            PhysicsWorld_ObjectName(objectIndex));
        Error_ReportFatal(text, false);
        return -1;
    }
    // The mask starts empty and GetObjectCategory fills it. Slot 3, for example, gets the bit 1 <<
    // 3, which is 8.
    m_categories[free] = CollisionCategory{objectIndex, 1u << free, 0};
    return free;
}

int32_t CPhysicsWorld::GetObjectCategory(int32_t objectIndex)
{
    std::vector<int32_t> partners;
    for (const TCollisionPair& pair : g_collisionPairs) {
        if (pair.object == objectIndex)
            partners.push_back(pair.other);
        else if (pair.other == objectIndex)
            partners.push_back(pair.object);
    }
    // An object in no pair takes none of the 32 slots.
    if (partners.empty()) return -1;
    const int32_t slot = AssignCategory(FindCategoryOwner(objectIndex, int32_t(partners.size())));
    if (slot < 0) return -1;
    CollisionCategory& own = m_categories[slot];
    for (int32_t partner : partners) {
        for (CollisionCategory& other : m_categories) {
            // A partner without a slot is passed over. The link is made when that partner is bound
            // and finds this object's slot. If A takes slot 0 first, its mask stays 0; when B
            // takes slot 1, B's mask gains 1 and A's gains 2.
            if (other.objectIndex != partner) continue;
            const uint32_t ownMask = own.maskBits | other.categoryBits;
            const uint32_t otherMask = other.maskBits | own.categoryBits;
            // Only new bits set the flag, so binding more instances of known objects does not
            // cause a walk over every fixture.
            if (ownMask != own.maskBits || otherMask != other.maskBits) m_filtersStale = true;
            own.maskBits = ownMask;
            other.maskBits = otherMask;
        }
    }
    return slot;
}

void CPhysicsWorld::RefreshFilters()
{
    if (!m_filtersStale) return;
    m_filtersStale = false;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        const CPhysicsObject* object = PhysicsWorld_ObjectOf(body);
        // Bodies made for objects without a slot have category -1, which must not be used as an
        // index.
        if (!object || object->Category() < 0) continue;
        const CollisionCategory& c = m_categories[object->Category()];
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            PhysicsFilter_Set(f, c.categoryBits, c.maskBits);
    }
}

// ---- bodies ----

namespace {
// The library fixture's settings from a definition; a refused value is reported and 0 taken.
b2FixtureDef PhysicsWorld_FixtureDef(const CPhysicsFixture& fixture, const b2Shape* shape)
{
    b2FixtureDef def;
    def.shape = shape;
    def.friction =
        PhysicsCheck_NotNegative(fixture.m_friction, "fixture friction") ? fixture.m_friction : 0.0f;
    def.restitution =
        PhysicsCheck_Finite(fixture.m_restitution, "fixture restitution") ? fixture.m_restitution : 0.0f;
    def.density = PhysicsCheck_NotNegative(fixture.m_density, "fixture density") ? fixture.m_density : 0.0f;
    def.isSensor = fixture.m_sensor;
    // Box2D's filter words have 16 bits, so the cast keeps slots 0 to 15 only: 1 << 20 becomes 0
    // here. The uncut words go through PhysicsFilter_Pack into the user data.
    def.filter.categoryBits = uint16_t(fixture.m_categoryBits);
    def.filter.maskBits = uint16_t(fixture.m_maskBits);
    def.filter.groupIndex = fixture.m_groupIndex;
    def.userData.pointer = PhysicsFilter_Pack(fixture.m_categoryBits, fixture.m_maskBits);
    return def;
}

float PhysicsWorld_Damping(float value, const char* what)
{
    return PhysicsCheck_NotNegative(value, what) ? value : 0.0f;
}
}  // namespace

// Each check that can refuse comes before the body or fixture is created, so -1 leaves the world
// without a half-made body. The definition itself may already have been changed by then. Offsets,
// damping and the awake flag count only on the bind that makes the body; later binds ignore them.
int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                                   float offsetY)
{
    if (!fixture || !instance) return -1;
    if (!fixture->ApplyShapePoints(instance)) return -1;
    if (fixture->Shape() == EPhysicsShape::None) {
        Runtime_Error("No fixture shape data present for %s\n",
                      PhysicsWorld_ObjectName(instance->m_objectIndex));
        return -1;
    }
    const int32_t slot = GetObjectCategory(instance->m_objectIndex);
    // Written into the definition anew on each bind, since the bits depend on the instance's
    // object and one definition may serve several objects.
    fixture->m_categoryBits = slot >= 0 ? m_categories[slot].categoryBits : 0;
    fixture->m_maskBits = slot >= 0 ? m_categories[slot].maskBits : 0;
    // Density decides first: a definition with density above 0 is dynamic even when marked
    // kinematic. The kinematic mark counts only at density 0.
    const b2BodyType type = fixture->m_density > 0 ? b2_dynamicBody
                            : fixture->m_kinematic ? b2_kinematicBody
                                                   : b2_staticBody;
    if (!PhysicsCheck_Unlocked(m_world.get())) return -1;
    // CreateFixture clones the shape, so this one need only live until the function returns.
    const std::unique_ptr<b2Shape> shape = fixture->MakeShape();
    if (!shape) return -1;
    const b2FixtureDef def = PhysicsWorld_FixtureDef(*fixture, shape.get());
    b2MassData mass;
    shape->ComputeMass(&mass, def.density);

    if (CPhysicsObject* object = instance->m_physicsObject) {
        b2Body* body = object->Body();
        if (!body) return -1;
        // The first fixture on a body settles its type. A second one with density 0 leaves a
        // dynamic body dynamic.
        const b2BodyType bodyType = body->GetFixtureList() ? body->GetType() : type;
        if (bodyType == b2_dynamicBody && def.density > 0 &&
            !PhysicsCheck_BodyMass({body, &mass, nullptr, body->IsFixedRotation()}))
            return -1;
        if (!body->GetFixtureList()) body->SetType(type);
        return object->AddFixture(body->CreateFixture(&def));
    }

    b2BodyDef bd;
    bd.linearDamping = PhysicsWorld_Damping(fixture->m_linearDamping, "linear damping");
    bd.angularDamping = PhysicsWorld_Damping(fixture->m_angularDamping, "angular damping");
    bd.type = type;
    bd.awake = fixture->m_awake;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    bd.angle = instance->m_imageAngle * -b2_pi / 180.0f;
    const b2Vec2 turned = PhysicsWorld_Rotate(offsetX, offsetY, bd.angle);
    // The reverse of UpdateInstances: an instance at (50, 34) with image angle -90, offset (4, 0)
    // and scale 0.1 has the turned offset (0, 4), which puts the body at (5, 3) metres.
    bd.position.Set((instance->m_x - turned.x) * m_scale, (instance->m_y - turned.y) * m_scale);
    if (!PhysicsCheck_Finite(bd.angle, "body angle") || !PhysicsCheck_Point(bd.position, "body position"))
        return -1;
    if (type == b2_dynamicBody && !PhysicsCheck_BodyMass({nullptr, &mass, nullptr, false})) return -1;
    b2Body* body = m_world->CreateBody(&bd);
    b2Fixture* made = body->CreateFixture(&def);
    auto* object = new CPhysicsObject(this, body, slot, offsetX, offsetY);
    // Must be set before RefreshFilters, which passes over bodies whose instance does not name
    // their object.
    instance->m_physicsObject = object;
    const int32_t id = object->AddFixture(made);
    // Giving this object a slot may have widened the masks of its partners, whose existing
    // fixtures still carry the old words.
    RefreshFilters();
    return id;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    b2Body* body = object ? object->Body() : nullptr;
    if (!body) return;
    // Done first, so from here on the body leads to no instance, whichever way the function ends.
    body->GetUserData().pointer = 0;
    if (!PhysicsCheck_Unlocked(m_world.get())) {
        // Left to the world, which frees it with itself; no instance is named by it any more.
        object->ReleaseBody();
        return;
    }
    // Waiting contact records hold fixture pointers that ProcessContacts follows, and destroying
    // the body frees those fixtures.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    // The joints go through the table, which forgets them (and the gears built on them); a
    // joint the table does not know goes with the body.
    std::vector<int32_t> joints;
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        if (const CPhysicsJoint* joint = CPhysicsJoint::FindByLibraryJoint(edge->joint))
            joints.push_back(joint->Id());
    for (int32_t id : joints) CPhysicsJoint::Delete(id);
    object->ReleaseBody();
    m_world->DestroyBody(body);
}

bool CPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) const
{
    const CPhysicsObject* a = self ? self->m_physicsObject : nullptr;
    const CPhysicsObject* b = other ? other->m_physicsObject : nullptr;
    if (!a || !b || !a->Body() || !b->Body()) return false;
    if (!PhysicsCheck_Point(b2Vec2(x, y), "overlap position") || !PhysicsCheck_Finite(angle, "overlap angle"))
        return false;
    // A transform made for the test alone, so self's body is neither moved nor woken. Other stays
    // at its real place.
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& there = b->Body()->GetTransform();
    // Compares bare shapes: filters, masks and sensor flags play no part, so objects without a
    // collision pair can overlap too. One touching pair of fixtures is enough.
    for (const b2Fixture* fa = a->Body()->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->Body()->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, there)) return true;
    return false;
}

// ---- contacts ----

void CPhysicsWorld::ForgetFixture(const b2Fixture* fixture)
{
    m_contacts.Forget(fixture);
}

void CPhysicsWorld::ProcessContacts()
{
    // A local copy, so event code can change the stack without disturbing the contact being
    // handled. m_current points at it and is cleared before the next Pop overwrites it.
    PhysicsContact record;
    while (m_contacts.Pop(record)) {
        // A fixture may have been forgotten since the contact was noted, for instance when an
        // earlier event in this loop destroyed its body.
        if (!record.fixtureA || !record.fixtureB) continue;
        CInstance* a = PhysicsWorld_InstanceOf(record.fixtureA->GetBody());
        CInstance* b = PhysicsWorld_InstanceOf(record.fixtureB->GetBody());
        if (!a || !b || (a->m_instanceFlags & kInstanceFlagDestroyed) ||
            (b->m_instanceFlags & kInstanceFlagDestroyed))
            continue;
        m_current = &record;
        m_currentA = a;
        m_currentB = b;
        // Both sides get the event, each with the other as its partner and the other's object
        // index as the event number.
        PerformEvent_Instance(a, b, EVENT_COLLISION, b->m_objectIndex);
        PerformEvent_Instance(b, a, EVENT_COLLISION, a->m_objectIndex);
        m_current = nullptr;
        m_currentA = m_currentB = nullptr;
    }
}

int CPhysicsWorld::GetCollisionPointCount(CInstance* instance) const
{
    if (!m_current || !instance || (instance != m_currentA && instance != m_currentB)) return 0;
    return m_current->PointCount();
}

bool CPhysicsWorld::GetCollisionPoint(CInstance* instance, int index, float* x, float* y) const
{
    if (!m_current || !instance || (instance != m_currentA && instance != m_currentB)) return false;
    int32_t manifold = 0, point = 0;
    // On failure x and y are left as they were, so the caller has to look at the result first.
    if (!m_current->FindPoint(index, manifold, point)) return false;
    const b2Vec2 p = m_current->worldManifolds[manifold].points[point];
    *x = p.x / m_scale;
    *y = p.y / m_scale;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(CInstance* instance, int index, float* x, float* y) const
{
    if (!m_current || !instance || (instance != m_currentA && instance != m_currentB)) return false;
    int32_t manifold = 0, point = 0;
    if (!m_current->FindPoint(index, manifold, point)) return false;
    // A direction, so it is not divided by the scale. All points of one manifold share it, and its
    // sign is the same whichever of the two instances asks.
    const b2Vec2 n = m_current->worldManifolds[manifold].normal;
    *x = n.x;
    *y = n.y;
    return true;
}

// ---- debug drawing ----

void CPhysicsWorld::DrawDebug(int32_t flags)
{
    uint32_t library = 0;
    // Translated bit by bit, as the script's flags are not the library's: 5 asks for shapes and
    // centres of mass, while 16 or 32 alone sets nothing and returns below.
    if (flags & 1) library |= b2Draw::e_shapeBit;
    if (flags & 2) library |= b2Draw::e_jointBit;
    if (flags & 4) library |= b2Draw::e_centerOfMassBit;
    if (flags & 8) library |= b2Draw::e_aabbBit;
    if (flags & 64) library |= b2Draw::e_pairBit;
    if (!library) return;
    m_debugRender->SetFlags(library);
    m_world->DebugDraw();
    // The library draws no pairs any more: a line joins the boxes' centres of each one.
    if (library & b2Draw::e_pairBit) m_debugRender->DrawPairs(m_world.get());
    // Leaves the renderer with nothing switched on, so each call draws only what its own flags ask
    // for.
    m_debugRender->SetFlags(0);
}

int32_t PhysicsWorld_RoomRate(const CRoom& room)
{
    if (!g_loader.version2) return room.m_speed;
    // Capped so that the conversion to int32_t cannot overflow. The fraction is cut off: 59.9
    // gives 59, and anything below 1, like NaN, gives 0, for which StepBodies does not step.
    const double fps = std::min(g_FrameTimer.GetFPS(), double(INT32_MAX));
    return fps > 0 ? int32_t(fps) : 0;
}

float PhysicsWorld_CheckScale(float scale, const char* where)
{
    // The finite test also turns away infinity, which is above 0. Zero must not pass because
    // UpdateInstances and GetCollisionPoint divide by the scale.
    if (std::isfinite(scale) && scale > 0) return scale;
    g_debugConsole->Output("%s: physics scale %g is not a positive number; 0.1 is used\n", where,
                           double(scale));
    return 0.1f;
}
