/*
 * Wraps Box2D joints so that scripts can reach them by id and read or write their properties by
 * code. Create makes the library joint, stores its wrapper in the id table and links the two
 * through the joint's user data; Delete undoes this, taking dependent gear joints first. The table
 * publishes its storage in g_physicsJointIndex, which the inline Find reads, so each change of the
 * slots must end in Publish. GetValue and SetValue choose the library call by code and joint kind,
 * and ApplySpring turns the kept frequency and damping ratio into library terms.
 */
#include "Files/Physics/PhysicsJoint_Class.h"

#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A copy of the table's storage pointer and id range, not a live view: it goes stale as soon as
// the slot vector moves or shrinks. Before the first joint its range is empty, so Find gives null
// for any id.
TPhysicsJointIndex g_physicsJointIndex;

namespace {
// Joints by id. Ids only grow, so the slots run from the oldest id that may still be live:
// id - first is the slot, null once deleted; the dead run at the front is dropped when it is
// the larger half.
struct TPhysicsJointTable
{
    // The size equals nextId - first at all times outside an update; Slot relies on this to index
    // without a further check.
    std::vector<std::unique_ptr<CPhysicsJoint>> slots;
    int32_t first = 1;
    int32_t nextId = 1;
    // How many slots at the front are known to be empty. It can be kept between calls because an
    // emptied slot is not filled again.
    size_t deadFront = 0;

    // Null for an id outside the range. An id inside it may still give an empty slot, so callers
    // must test both. The address lasts only until the vector next changes.
    std::unique_ptr<CPhysicsJoint>* Slot(int32_t id)
    {
        if (id < first || id >= nextId) return nullptr;
        return &slots[size_t(id - first)];
    }
    // Must run after slots are emptied. With ids 1 to 5, deleting 1 and 2 leaves deadFront at 2,
    // which is not above 5 / 2 = 2, so nothing moves. Deleting 3 makes it 3: three slots are
    // erased, first becomes 4, and id 4 is now in slot 0.
    void Trim()
    {
        while (deadFront < slots.size() && !slots[deadFront]) ++deadFront;
        // No live joint is left, so the range is made empty at nextId and the next joint goes into
        // slot 0.
        if (deadFront == slots.size()) {
            first = nextId;
            slots.clear();
            deadFront = 0;
        } else if (deadFront > slots.size() / 2) {
            // Waiting until the dead run is more than half the slots keeps the cost of moving the
            // rest low, as fewer slots move than are dropped.
            slots.erase(slots.begin(), slots.begin() + std::ptrdiff_t(deadFront));
            first += int32_t(deadFront);
            deadFront = 0;
        }
        Publish();
    }
    // After every change of the slots or the ids they run over.
    void Publish() { g_physicsJointIndex = {slots.data(), first, nextId}; }
};
// Never destroyed: worlds may still forget their joints while other statics go at exit. Made
// before main, so a read needs no guard.
TPhysicsJointTable* const PhysicsJoint_table = new TPhysicsJointTable();
TPhysicsJointTable& PhysicsJoint_Table()
{
    return *PhysicsJoint_table;
}

// Kept on purpose: the float value of pi, as script angles have always been converted.
constexpr float kPhysicsJoint_Pi = 3.1415927f;

// Rope joints are left out although the library sees them as distance joints, so ApplySpring does
// not overwrite their length limits.
bool PhysicsJoint_HasSpring(int32_t kind)
{
    return kind == kPhysicsJointDistance || kind == kPhysicsJointWheel || kind == kPhysicsJointWeld;
}
}  // namespace

CPhysicsJoint::CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int32_t id, int32_t kind, float frequency,
                             float dampingRatio)
    : m_world(world),
      m_joint(joint),
      m_id(id),
      m_kind(kind),
      m_frequency(frequency),
      m_dampingRatio(dampingRatio)
{
}

// The kind must match the real type of the definition, since a gear's definition is cast by it,
// and so are later library joints. The spring is applied last, when the joint and its bodies can
// be asked for the values it needs.
CPhysicsJoint* CPhysicsJoint::Create(CPhysicsWorld* world, const b2JointDef& definition, int32_t kind,
                                     float frequency, float dampingRatio)
{
    if (!world || !PhysicsCheck_Unlocked(world->Library())) return nullptr;
    TPhysicsJointTable& table = PhysicsJoint_Table();
    // Stops before the counter could overflow; no library joint has been made yet, so there is
    // nothing to undo.
    if (table.nextId == INT32_MAX) return nullptr;
    b2Joint* joint = world->Library()->CreateJoint(&definition);
    if (!joint) return nullptr;
    const int32_t id = table.nextId++;
    table.slots.emplace_back(new CPhysicsJoint(world, joint, id, kind, frequency, dampingRatio));
    // Adding a slot may have moved the vector, so the index is renewed before anything can call
    // Find.
    table.Publish();
    CPhysicsJoint* made = table.slots.back().get();
    // This link is what FindByLibraryJoint returns. It holds the wrapper's own address, which
    // stays the same when the slots move.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(made);
    if (kind == kPhysicsJointGear) {
        // Each geared joint knows its gears, which go before it does.
        const auto& gear = static_cast<const b2GearJointDef&>(definition);
        for (b2Joint* geared : {gear.joint1, gear.joint2})
            if (CPhysicsJoint* wrapper = FindByLibraryJoint(geared)) wrapper->m_gears.push_back(id);
    }
    if (PhysicsJoint_HasSpring(kind)) made->ApplySpring();
    return made;
}

CPhysicsJoint* CPhysicsJoint::FindByLibraryJoint(const b2Joint* joint)
{
    // Every joint made here carries its wrapper; the library's own joints carry nothing.
    return joint ? reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer)
                 : nullptr;
}

// Asks the wrapper first because the library's type cannot tell a rope from a distance joint: a
// rope made here gives 10, while its library type is 3. Null gives 0.
int32_t CPhysicsJoint::KindOf(const b2Joint* joint)
{
    if (!joint) return 0;
    const CPhysicsJoint* wrapper = FindByLibraryJoint(joint);
    return wrapper ? wrapper->m_kind : int32_t(joint->GetType());
}

// Works from the outside in: gears built on this joint, then this joint's entries in the joints it
// gears, then the library joint, and the slot last. False also when the world is inside its step,
// with nothing changed.
bool CPhysicsJoint::Delete(int32_t id)
{
    TPhysicsJointTable& table = PhysicsJoint_Table();
    std::unique_ptr<CPhysicsJoint>* slot = table.Slot(id);
    if (!slot || !*slot) return false;
    CPhysicsJoint* wrapper = slot->get();
    b2World* world = wrapper->m_world->Library();
    if (!PhysicsCheck_Unlocked(world)) return false;
    // A copy, because each gear deleted in the loop removes its id from wrapper->m_gears, which
    // would upset a loop over that list itself.
    const std::vector<int32_t> gears = wrapper->m_gears;
    for (int32_t gear : gears) Delete(gear);
    if (wrapper->m_kind == kPhysicsJointGear) {
        auto* gear = static_cast<b2GearJoint*>(wrapper->m_joint);
        // Runs while the gear still exists, as the library joint is what names its two partners.
        // Without it they would keep the id of a gear that is gone.
        for (b2Joint* geared : {gear->GetJoint1(), gear->GetJoint2()}) {
            if (CPhysicsJoint* other = FindByLibraryJoint(geared)) std::erase(other->m_gears, id);
        }
    }
    // The wrapper pointer is still good here even if the slots moved, but it must not be used
    // after the reset below.
    world->DestroyJoint(wrapper->m_joint);
    // The slot may have moved while the gears went.
    table.Slot(id)->reset();
    table.Trim();
    return true;
}

// Drops the wrappers without reading their library joints, so it does not depend on whether those
// are still there. Slots emptied in the middle stay as holes until the dead run at the front
// reaches them.
void CPhysicsJoint::ForgetWorld(const CPhysicsWorld* world)
{
    TPhysicsJointTable& table = PhysicsJoint_Table();
    for (std::unique_ptr<CPhysicsJoint>& slot : table.slots)
        if (slot && slot->m_world == world) slot.reset();
    table.Trim();
}

void CPhysicsJoint::DeleteAll()
{
    TPhysicsJointTable& table = PhysicsJoint_Table();
    // The user data is cleared so that a library joint that lives on finds no wrapper instead of a
    // freed one. This writes to each joint, so the library joints of all remaining wrappers must
    // still exist.
    for (const std::unique_ptr<CPhysicsJoint>& slot : table.slots)
        if (slot) slot->m_joint->GetUserData().pointer = 0;
    table.slots.clear();
    // Moving first up to nextId keeps the range empty and old ids unknown, while new joints carry
    // on counting.
    table.first = table.nextId;
    table.deadFront = 0;
    table.Publish();
}

// ---- properties ----

float CPhysicsJoint::InverseStep() const
{
    // Kept on purpose: the library takes the inverse of the step length here, and rate-based
    // values have always been asked with the step length itself.
    return 1.0f / float(m_world->GetUpdateSpeed());
}

// Must run again whenever the frequency, the damping ratio or a distance joint's length changes.
// The library's stiffness depends on the bodies' masses or inertia, so the result holds for those
// at the time of the call.
void CPhysicsJoint::ApplySpring()
{
    b2Body* a = m_joint->GetBodyA();
    b2Body* b = m_joint->GetBodyB();
    float stiffness = 0, damping = 0;
    // A frequency of zero or less means no spring: stiffness and damping stay 0, which makes a
    // weld rigid.
    const bool spring = m_frequency > 0;
    if (m_kind == kPhysicsJointDistance) {
        auto* d = static_cast<b2DistanceJoint*>(m_joint);
        if (spring) b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
        // A spring pulls towards the length from anywhere; without one the length is held.
        d->SetMaxLength(b2_maxFloat);
        // The library keeps the minimum at or below the maximum, hence the order: open the
        // maximum, set the minimum, then close the maximum. Going from a held length of 2 to 5
        // with the maximum still at 2 would cut the minimum down to 2.
        d->SetMinLength(spring ? 0.0f : d->GetLength());
        if (!spring) d->SetMaxLength(d->GetLength());
    } else if (m_kind == kPhysicsJointWheel) {
        auto* w = static_cast<b2WheelJoint*>(m_joint);
        if (spring) b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        w->SetStiffness(stiffness);
        w->SetDamping(damping);
    } else if (m_kind == kPhysicsJointWeld) {
        auto* w = static_cast<b2WeldJoint*>(m_joint);
        if (spring) b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        w->SetStiffness(stiffness);
        w->SetDamping(damping);
    }
}

void CPhysicsJoint::EnableMotor(bool on)
{
    switch (m_kind) {
        case kPhysicsJointRevolute:
            static_cast<b2RevoluteJoint*>(m_joint)->EnableMotor(on);
            break;
        case kPhysicsJointPrismatic:
            static_cast<b2PrismaticJoint*>(m_joint)->EnableMotor(on);
            break;
        case kPhysicsJointWheel:
            static_cast<b2WheelJoint*>(m_joint)->EnableMotor(on);
            break;
        default:
            break;
    }
}

// Each case tests the kind before casting, because the casts are unchecked and a wrong one would
// read another joint type's memory. Only positions, lengths and translations go through scaled: at
// 0.1 metres to a pixel, 2 metres read as 20.
double CPhysicsJoint::GetValue(int32_t code) const
{
    // Read only by the codes that convert.
    const auto scaled = [this](float metres) { return metres / m_world->GetPixelToMetre(); };
    b2Joint* j = m_joint;
    const int32_t kind = m_kind;
    switch (code) {
        case kJointAnchor1X:
            return scaled(j->GetAnchorA().x);
        case kJointAnchor1Y:
            return scaled(j->GetAnchorA().y);
        case kJointAnchor2X:
            return scaled(j->GetAnchorB().x);
        case kJointAnchor2Y:
            return scaled(j->GetAnchorB().y);
        case kJointReactionForceX:
            return j->GetReactionForce(InverseStep()).x;
        case kJointReactionForceY:
            return j->GetReactionForce(InverseStep()).y;
        case kJointReactionTorque:
            return j->GetReactionTorque(InverseStep());
        case kJointMotorSpeed:
            if (kind == kPhysicsJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetMotorSpeed();
            if (kind == kPhysicsJointPrismatic) return static_cast<b2PrismaticJoint*>(j)->GetMotorSpeed();
            if (kind == kPhysicsJointWheel) return static_cast<b2WheelJoint*>(j)->GetMotorSpeed();
            return 0;
        case kJointAngle:
            if (kind == kPhysicsJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetJointAngle();
            // A weld gives the fixed angle it was made with, not the bodies' present angle.
            if (kind == kPhysicsJointWeld) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
            return 0;
        case kJointMotorTorque:
            if (kind == kPhysicsJointRevolute)
                return static_cast<b2RevoluteJoint*>(j)->GetMotorTorque(InverseStep());
            if (kind == kPhysicsJointWheel)
                return static_cast<b2WheelJoint*>(j)->GetMotorTorque(InverseStep());
            return 0;
        case kJointMaxMotorTorque:
            if (kind == kPhysicsJointRevolute) return static_cast<b2RevoluteJoint*>(j)->GetMaxMotorTorque();
            if (kind == kPhysicsJointWheel) return static_cast<b2WheelJoint*>(j)->GetMaxMotorTorque();
            return 0;
        case kJointTranslation:
            if (kind == kPhysicsJointPrismatic)
                return scaled(static_cast<b2PrismaticJoint*>(j)->GetJointTranslation());
            if (kind == kPhysicsJointWheel)
                return scaled(static_cast<b2WheelJoint*>(j)->GetJointTranslation());
            return 0;
        case kJointSpeed:
            if (kind == kPhysicsJointPrismatic) return static_cast<b2PrismaticJoint*>(j)->GetJointSpeed();
            if (kind == kPhysicsJointWheel) return static_cast<b2WheelJoint*>(j)->GetJointLinearSpeed();
            return 0;
        case kJointMotorForce:
            return kind == kPhysicsJointPrismatic
                       ? static_cast<b2PrismaticJoint*>(j)->GetMotorForce(InverseStep())
                       : 0;
        case kJointMaxMotorForce:
            return kind == kPhysicsJointPrismatic ? static_cast<b2PrismaticJoint*>(j)->GetMaxMotorForce() : 0;
        case kJointLength1:
            if (kind == kPhysicsJointDistance) return scaled(static_cast<b2DistanceJoint*>(j)->GetLength());
            if (kind == kPhysicsJointPulley) return scaled(static_cast<b2PulleyJoint*>(j)->GetLengthA());
            return 0;
        case kJointLength2:
            return kind == kPhysicsJointPulley ? scaled(static_cast<b2PulleyJoint*>(j)->GetLengthB()) : 0;
        case kJointDampingRatio:
            // Answered from the wrapper, since the library holds only the stiffness and damping
            // worked out from these values.
            return PhysicsJoint_HasSpring(kind) ? m_dampingRatio : 0;
        case kJointFrequency:
            return PhysicsJoint_HasSpring(kind) ? m_frequency : 0;
        case kJointLowerAngleLimit:
            return kind == kPhysicsJointRevolute
                       ? static_cast<b2RevoluteJoint*>(j)->GetLowerLimit() * 180.0f / kPhysicsJoint_Pi
                       : 0;
        case kJointUpperAngleLimit:
            return kind == kPhysicsJointRevolute
                       ? static_cast<b2RevoluteJoint*>(j)->GetUpperLimit() * 180.0f / kPhysicsJoint_Pi
                       : 0;
        case kJointAngleLimits:
            return kind == kPhysicsJointRevolute && static_cast<b2RevoluteJoint*>(j)->IsLimitEnabled() ? 1
                                                                                                       : 0;
        case kJointMaxLength:
            // Only a rope answers here; a distance joint gives 0 even though the library joint has
            // a maximum length.
            return kind == kPhysicsJointRope ? scaled(static_cast<b2DistanceJoint*>(j)->GetMaxLength()) : 0;
        case kJointMaxTorque:
            return kind == kPhysicsJointFriction ? static_cast<b2FrictionJoint*>(j)->GetMaxTorque() : 0;
        case kJointMaxForce:
            return kind == kPhysicsJointFriction ? static_cast<b2FrictionJoint*>(j)->GetMaxForce() : 0;
        default:
            return 0;
    }
}

// Codes that can only be read, such as anchors and reaction forces, fall through to default and do
// nothing.
void CPhysicsJoint::SetValue(int32_t code, double value)
{
    // The checks run on the narrowed float because that is the value the library receives.
    const float v = float(value);
    b2Joint* j = m_joint;
    const int32_t kind = m_kind;
    // Only the kinds that take the code look at the value.
    const auto finite = [v]() { return PhysicsCheck_Value(v, "joint value"); };
    switch (code) {
        case kJointMotorSpeed:
            if (kind == kPhysicsJointRevolute && finite()) static_cast<b2RevoluteJoint*>(j)->SetMotorSpeed(v);
            if (kind == kPhysicsJointPrismatic && finite())
                static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(v);
            if (kind == kPhysicsJointWheel && finite()) {
                // Both bodies are woken even if the speed written equals the present one, so a
                // sleeping vehicle still responds.
                j->GetBodyA()->SetAwake(true);
                j->GetBodyB()->SetAwake(true);
                static_cast<b2WheelJoint*>(j)->SetMotorSpeed(v);
            }
            break;
        case kJointMaxMotorTorque:
            if (kind == kPhysicsJointRevolute && finite())
                static_cast<b2RevoluteJoint*>(j)->SetMaxMotorTorque(v);
            if (kind == kPhysicsJointWheel && finite()) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(v);
            break;
        case kJointMaxMotorForce:
            if (kind == kPhysicsJointPrismatic && finite())
                static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(v);
            break;
        case kJointLength1:
            // Kept on purpose: written in metres, though read back in pixels.
            if (kind == kPhysicsJointDistance && PhysicsCheck_Length(v, "joint length")) {
                static_cast<b2DistanceJoint*>(j)->SetLength(v);
                ApplySpring();
            }
            break;
        case kJointDampingRatio:
        case kJointFrequency:
            // A negative damping ratio would feed the spring until the bodies' places stop
            // being numbers.
            if (PhysicsJoint_HasSpring(kind) && finite() &&
                (code == kJointFrequency ||
                 PhysicsCheck_Holds(!(v < 0), "joint value", "dampingRatio >= 0.0f"))) {
                (code == kJointFrequency ? m_frequency : m_dampingRatio) = v;
                // Both values are kept in the wrapper, so changing one recomputes the spring with
                // the other as it was.
                ApplySpring();
            }
            break;
        case kJointLowerAngleLimit:
        case kJointUpperAngleLimit:
            if (kind == kPhysicsJointRevolute && finite()) {
                auto* r = static_cast<b2RevoluteJoint*>(j);
                const float angle = v * kPhysicsJoint_Pi / 180.0f;
                // The limit not being written keeps its present value, and the pair is refused if
                // it would cross. To move a range of -10 to 10 degrees up to 20 to 40, write the
                // upper limit first: a lower limit of 20 against an upper one of 10 is rejected.
                const float lower = code == kJointLowerAngleLimit ? angle : r->GetLowerLimit();
                const float upper = code == kJointUpperAngleLimit ? angle : r->GetUpperLimit();
                if (PhysicsCheck_Holds(lower <= upper, "revolute joint", "lower <= upper"))
                    r->SetLimits(lower, upper);
            }
            break;
        case kJointAngleLimits:
            // Scripts pass a number, so anything above 0.5 counts as on; this reads the double and
            // needs no range check.
            if (kind == kPhysicsJointRevolute) static_cast<b2RevoluteJoint*>(j)->EnableLimit(value > 0.5);
            break;
        case kJointMaxLength:
            // Kept on purpose: written in metres, though read back in pixels.
            if (kind == kPhysicsJointRope && PhysicsCheck_Length(v, "joint maximum length"))
                static_cast<b2DistanceJoint*>(j)->SetMaxLength(v);
            break;
        case kJointMaxTorque:
            // The kind is tested first, so a bad value written to another kind of joint is ignored
            // without a report.
            if (kind == kPhysicsJointFriction && PhysicsCheck_NotNegative(v, "friction joint torque") &&
                PhysicsCheck_Value(v, "friction joint torque"))
                static_cast<b2FrictionJoint*>(j)->SetMaxTorque(v);
            break;
        case kJointMaxForce:
            if (kind == kPhysicsJointFriction && PhysicsCheck_NotNegative(v, "friction joint force") &&
                PhysicsCheck_Value(v, "friction joint force"))
                static_cast<b2FrictionJoint*>(j)->SetMaxForce(v);
            break;
        default:
            break;
    }
}
