#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CPhysicsWorld;
class b2Joint;
struct b2JointDef;

// Joint kinds, as the library numbers them. The library has no rope joint any more: a rope is
// a distance joint that only holds its bodies within a maximum length, known here as kind 10.
constexpr int32_t kPhysicsJointRevolute = 1, kPhysicsJointPrismatic = 2, kPhysicsJointDistance = 3,
                  kPhysicsJointPulley = 4, kPhysicsJointGear = 6, kPhysicsJointWheel = 7,
                  kPhysicsJointWeld = 8, kPhysicsJointFriction = 9, kPhysicsJointRope = 10;

// The property codes scripts read and write (the phy_joint_* constants).
enum EPhysicsJointCode : int32_t {
    kJointAnchor1X = 0,
    kJointAnchor1Y = 1,
    kJointAnchor2X = 2,
    kJointAnchor2Y = 3,
    kJointReactionForceX = 4,
    kJointReactionForceY = 5,
    kJointReactionTorque = 6,
    kJointMotorSpeed = 7,
    kJointAngle = 8,
    kJointMotorTorque = 9,
    kJointMaxMotorTorque = 10,
    kJointTranslation = 11,
    kJointSpeed = 12,
    kJointMotorForce = 13,
    kJointMaxMotorForce = 14,
    kJointLength1 = 15,
    kJointLength2 = 16,
    kJointDampingRatio = 17,
    kJointFrequency = 18,
    kJointLowerAngleLimit = 19,
    kJointUpperAngleLimit = 20,
    kJointAngleLimits = 21,
    kJointMaxLength = 22,
    kJointMaxTorque = 23,
    kJointMaxForce = 24,
};

// What scripts give the joint constructors after the two instances: positions and lengths in
// pixels (room positions unless said), angles in degrees, the rest as the library takes them.
struct TPhysicsDistanceJointArgs
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool collide = false;
};
struct TPhysicsRopeJointArgs
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, maxLength = 0;
    bool collide = false;
};
struct TPhysicsRevoluteJointArgs
{
    float x = 0, y = 0, lowerAngle = 0, upperAngle = 0;
    bool limit = false;
    float maxMotorTorque = 0, motorSpeed = 0;
    bool motor = false, collide = false;
};
struct TPhysicsPrismaticJointArgs
{
    float x = 0, y = 0, axisX = 0, axisY = 0, lower = 0, upper = 0;
    bool limit = false;
    float maxMotorForce = 0, motorSpeed = 0;
    bool motor = false, collide = false;
};
// The local anchors are metres in each body's own frame.
struct TPhysicsPulleyJointArgs
{
    float groundX1 = 0, groundY1 = 0, groundX2 = 0, groundY2 = 0;
    float localX1 = 0, localY1 = 0, localX2 = 0, localY2 = 0, ratio = 1;
    bool collide = false;
};
// The spring's defaults are the ones the library had: 2 Hz and a damping ratio of 0.7.
struct TPhysicsWheelJointArgs
{
    float x = 0, y = 0, axisX = 0, axisY = 0;
    bool motor = false;
    float maxMotorTorque = 0, motorSpeed = 0, frequency = 2, dampingRatio = 0.7f;
    bool collide = false;
};
struct TPhysicsWeldJointArgs
{
    float x = 0, y = 0, referenceAngle = 0, frequency = 0, dampingRatio = 0;
    bool collide = false;
};
struct TPhysicsFrictionJointArgs
{
    float x = 0, y = 0, maxForce = 0, maxTorque = 0;
    bool collide = false;
};

// A joint between the bodies of two instances, known to scripts by its id. Joints live in a
// global table (ids from 1, never reused); a wrapper never outlives its library joint. Lengths
// read are pixels (metres divided by the world's scale), angles radians unless a code says
// degrees.
class CPhysicsJoint
{
public:
    // Makes the library joint in the world's library world and enters it under the next id.
    // Null when the world is inside its step. Springs (frequency in Hz and damping ratio) are
    // kept here and turned into the library's stiffness and damping.
    static CPhysicsJoint* Create(CPhysicsWorld* world, const b2JointDef& definition, int32_t kind,
                                 float frequency = 0, float dampingRatio = 0);
    static inline CPhysicsJoint* Find(int32_t id);
    static CPhysicsJoint* FindByLibraryJoint(const b2Joint* joint);
    // Destroys the library joint and forgets the id; a gear joint built on it goes first (the
    // library would leave the gear pointing at a freed joint). False when the id is unknown.
    static bool Delete(int32_t id);
    // The world goes and frees its joints with it: every wrapper of it is forgotten.
    static void ForgetWorld(const CPhysicsWorld* world);
    // The kind of a library joint made here (a rope is 10), else the library's own.
    static int32_t KindOf(const b2Joint* joint);
    // Forgets every wrapper without touching the library (the end of the process, tests).
    static void DeleteAll();

    int32_t Id() const { return m_id; }
    int32_t Kind() const { return m_kind; }
    b2Joint* Library() const { return m_joint; }
    CPhysicsWorld* World() const { return m_world; }
    float Frequency() const { return m_frequency; }
    float DampingRatio() const { return m_dampingRatio; }

    // Revolute, prismatic and wheel joints switch their motor; other kinds ignore it.
    void EnableMotor(bool on);
    // A property code's value; 0 for a code the kind lacks or one outside 0..24.
    double GetValue(int32_t code) const;
    // Writes a property code; nothing for a code the kind lacks, or a value the library would
    // refuse (reported through the physics check).
    void SetValue(int32_t code, double value);

private:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int32_t id, int32_t kind, float frequency,
                  float dampingRatio);
    // The library's stiffness and damping from the kept frequency and damping ratio; a distance
    // joint without a spring is held at its length.
    void ApplySpring();
    float InverseStep() const;

    CPhysicsWorld* m_world;
    b2Joint* m_joint;
    int32_t m_id;
    int32_t m_kind;
    float m_frequency;
    float m_dampingRatio;
    std::vector<int32_t> m_gears;  // the gear joints built on this one
};

// The id table as CPhysicsJoint::Find reads it in line: ids first to end - 1 have slots, each
// null once its joint is deleted. The table keeps it whenever it changes.
struct TPhysicsJointIndex
{
    const std::unique_ptr<CPhysicsJoint>* slots = nullptr;
    int32_t first = 1;
    int32_t end = 1;
};
extern TPhysicsJointIndex g_physicsJointIndex;

inline CPhysicsJoint* CPhysicsJoint::Find(int32_t id)
{
    const TPhysicsJointIndex& t = g_physicsJointIndex;
    return id >= t.first && id < t.end ? t.slots[id - t.first].get() : nullptr;
}
