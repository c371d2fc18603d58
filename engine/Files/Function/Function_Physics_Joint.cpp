// The joint built-ins of the physics family: the nine constructors, then deleting, motors and
// the property codes.
#include "Files/Function/Function_Physics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"

#include <cstdio>
#include <iterator>

namespace {
// The two instances a constructor joins, with their bodies and the room's world.
struct TPhysicsJointPair
{
    // All three pointers stay null until PhysicsJoint_Pair fills them. After a failed call the
    // struct may be half filled, for instance with a world but no bodies, so the constructors read
    // it only when the call returned true.
    CPhysicsWorld* world = nullptr;
    // Bodies of the instances named by arguments 0 and 1, in that order. They are borrowed from
    // the instances' m_physicsObject and nothing here releases them.
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
};

// An instance argument: -1 is self, anything else an instance id of the room. Null after the
// report when there is none (a destroyed instance is gone already).
CInstance* PhysicsJoint_Instance(CInstance* self, const RValue* args, int index)
{
    // The id is kept in a local because the report prints it as well. For a self that can't be
    // used, the text therefore ends in -1.
    const int32_t id = Arg_GetInt32(args, index);
    CInstance* instance = id == -1 ? Instance_OfSelf(self) : Instance_FindById(id);
    // A lookup can still hand back an instance that is marked destroyed, so being found is not
    // enough. The test covers self too, since both ways of finding the instance meet here.
    if (instance && !instance->IsDestroyed()) return instance;
    // 64 characters are enough: the fixed text takes 25, the longest 32-bit number 11 with its
    // minus sign, and the terminator 1, which makes 37.
    char text[64];
    std::snprintf(text, sizeof text, "Unable to find instance: %d", id);
    Error_ReportFatal(text, false);
    return nullptr;
}

// Both instances, then the world, then both bodies (noBody is the constructor's own text).
bool PhysicsJoint_Pair(CInstance* self, const RValue* args, const char* noBody, TPhysicsJointPair& out)
{
    // The steps run in a fixed order and stop at the first failure, so a script gets one report
    // per call. With a bad first instance and no world, it hears about the instance and not about
    // the world.
    CInstance* a = PhysicsJoint_Instance(self, args, 0);
    // The second lookup is skipped when the first failed, which avoids a second report. b is then
    // null as well, so the single test on b below covers both instances.
    CInstance* b = a ? PhysicsJoint_Instance(self, args, 1) : nullptr;
    if (!b) return false;
    out.world = FunctionPhysics_World();
    if (!out.world) {
        Error_ReportFatal(kPhysicsNoWorld, false);
        return false;
    }
    out.a = a->m_physicsObject;
    out.b = b->m_physicsObject;
    // One text serves for either body, so the report doesn't say which of the two instances lacks
    // one. The same instance given twice is not turned away here.
    if (!out.a || !out.b) {
        Error_ReportFatal(noBody, false);
        return false;
    }
    return true;
}

// A joint argument, or null after the report.
CPhysicsJoint* PhysicsJoint_Find(const RValue* args, int index)
{
    // Joints are looked up by id on each call and no pointer is kept between calls, so an id whose
    // joint has gone ends in the report and not in a stale pointer.
    CPhysicsJoint* joint = CPhysicsJoint::Find(Arg_GetInt32(args, index));
    if (!joint) Error_ReportFatal(kPhysicsNoJoint, false);
    return joint;
}

// Short form for the float arguments of the constructors. Positions, angles and limits pass
// through as the script gave them, with no change of unit in this file.
float PhysicsJoint_R(const RValue* args, int i)
{
    return Arg_GetFloat(args, i);
}
}  // namespace

void F_physics_joint_distance_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The failure value goes in before anything can return, so each early exit leaves -1 in the
    // result. The other constructors begin the same way and overwrite it with what the world's
    // create call returns.
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    // Arguments 0 and 1 are the instances and are used up here, which is why the joint's own
    // arguments start at index 2 in the constructors that fill an argument struct.
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_distance_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsDistanceJointArgs j;
    // The comma operator runs its left side first, so the arguments are converted in index order:
    // 2, 3, 4, 5.
    j.x1 = PhysicsJoint_R(args, 2), j.y1 = PhysicsJoint_R(args, 3);
    j.x2 = PhysicsJoint_R(args, 4), j.y2 = PhysicsJoint_R(args, 5);
    j.collide = Arg_GetBool(args, 6);
    RValue_SetReal(&result, pair.world->CreateDistanceJoint(pair.a, pair.b, j));
}

void F_physics_joint_rope_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_rope_distance_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsRopeJointArgs j;
    j.x1 = PhysicsJoint_R(args, 2), j.y1 = PhysicsJoint_R(args, 3);
    j.x2 = PhysicsJoint_R(args, 4), j.y2 = PhysicsJoint_R(args, 5);
    // The maximum length sits between the two points and the collide flag. That moves the flag to
    // index 7, where the distance joint has it at 6.
    j.maxLength = PhysicsJoint_R(args, 6);
    j.collide = Arg_GetBool(args, 7);
    RValue_SetReal(&result, pair.world->CreateRopeJoint(pair.a, pair.b, j));
}

void F_physics_joint_revolute_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_revolute_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    // Indices 2 to 10 are read here, which with the two instances makes the 11 arguments in the
    // table. Adding or moving one means changing the indices and the table's count together.
    TPhysicsRevoluteJointArgs j;
    j.x = PhysicsJoint_R(args, 2), j.y = PhysicsJoint_R(args, 3);
    // Lower comes before upper. The two are not compared or swapped here, and they are handed on
    // even when the limit flag at index 6 is false.
    j.lowerAngle = PhysicsJoint_R(args, 4), j.upperAngle = PhysicsJoint_R(args, 5);
    j.limit = Arg_GetBool(args, 6);
    j.maxMotorTorque = PhysicsJoint_R(args, 7), j.motorSpeed = PhysicsJoint_R(args, 8);
    j.motor = Arg_GetBool(args, 9);
    j.collide = Arg_GetBool(args, 10);
    RValue_SetReal(&result, pair.world->CreateRevoluteJoint(pair.a, pair.b, j));
}

void F_physics_joint_prismatic_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_prismatic_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsPrismaticJointArgs j;
    j.x = PhysicsJoint_R(args, 2), j.y = PhysicsJoint_R(args, 3);
    // The axis goes on as two plain components. It is not brought to unit length here, and a zero
    // axis is not caught at this point.
    j.axisX = PhysicsJoint_R(args, 4), j.axisY = PhysicsJoint_R(args, 5);
    j.lower = PhysicsJoint_R(args, 6), j.upper = PhysicsJoint_R(args, 7);
    j.limit = Arg_GetBool(args, 8);
    j.maxMotorForce = PhysicsJoint_R(args, 9), j.motorSpeed = PhysicsJoint_R(args, 10);
    // The motor flag follows the force and speed, as in the revolute constructor. The wheel
    // constructor has it before them.
    j.motor = Arg_GetBool(args, 11);
    j.collide = Arg_GetBool(args, 12);
    RValue_SetReal(&result, pair.world->CreatePrismaticJoint(pair.a, pair.b, j));
}

void F_physics_joint_pulley_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_pulley_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsPulleyJointArgs j;
    // Four points fill indices 2 to 9: the two ground points first, then the two local ones.
    // Within each group the first body's point comes before the second's.
    j.groundX1 = PhysicsJoint_R(args, 2), j.groundY1 = PhysicsJoint_R(args, 3);
    j.groundX2 = PhysicsJoint_R(args, 4), j.groundY2 = PhysicsJoint_R(args, 5);
    j.localX1 = PhysicsJoint_R(args, 6), j.localY1 = PhysicsJoint_R(args, 7);
    j.localX2 = PhysicsJoint_R(args, 8), j.localY2 = PhysicsJoint_R(args, 9);
    // The ratio is passed on without a check here, zero and negative values included.
    j.ratio = PhysicsJoint_R(args, 10);
    j.collide = Arg_GetBool(args, 11);
    RValue_SetReal(&result, pair.world->CreatePulleyJoint(pair.a, pair.b, j));
}

void F_physics_joint_wheel_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_wheel_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsWheelJointArgs j;
    j.x = PhysicsJoint_R(args, 2), j.y = PhysicsJoint_R(args, 3);
    j.axisX = PhysicsJoint_R(args, 4), j.axisY = PhysicsJoint_R(args, 5);
    // Here the motor flag is at index 6, ahead of torque and speed at 7 and 8. Code copied from
    // the revolute or prismatic constructor would read the wrong arguments.
    j.motor = Arg_GetBool(args, 6);
    j.maxMotorTorque = PhysicsJoint_R(args, 7), j.motorSpeed = PhysicsJoint_R(args, 8);
    j.frequency = PhysicsJoint_R(args, 9), j.dampingRatio = PhysicsJoint_R(args, 10);
    j.collide = Arg_GetBool(args, 11);
    RValue_SetReal(&result, pair.world->CreateWheelJoint(pair.a, pair.b, j));
}

void F_physics_joint_weld_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_weld_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsWeldJointArgs j;
    j.x = PhysicsJoint_R(args, 2), j.y = PhysicsJoint_R(args, 3);
    // The reference angle is taken from the script and not worked out from the bodies' present
    // angles here.
    j.referenceAngle = PhysicsJoint_R(args, 4);
    j.frequency = PhysicsJoint_R(args, 5), j.dampingRatio = PhysicsJoint_R(args, 6);
    j.collide = Arg_GetBool(args, 7);
    RValue_SetReal(&result, pair.world->CreateWeldJoint(pair.a, pair.b, j));
}

void F_physics_joint_friction_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    TPhysicsJointPair pair;
    if (!PhysicsJoint_Pair(self, args,
                           "physics_joint_friction_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    TPhysicsFrictionJointArgs j;
    j.x = PhysicsJoint_R(args, 2), j.y = PhysicsJoint_R(args, 3);
    // Force comes first, then torque. Both are limits, handed over without a range check in this
    // function.
    j.maxForce = PhysicsJoint_R(args, 4), j.maxTorque = PhysicsJoint_R(args, 5);
    j.collide = Arg_GetBool(args, 6);
    RValue_SetReal(&result, pair.world->CreateFrictionJoint(pair.a, pair.b, j));
}

void F_physics_joint_gear_create(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    // The joints are looked up before the instances although their arguments come later, so an
    // unknown joint id is reported ahead of a missing instance, world or body.
    CPhysicsJoint* joint1 = PhysicsJoint_Find(args, 2);
    CPhysicsJoint* joint2 = joint1 ? PhysicsJoint_Find(args, 3) : nullptr;
    TPhysicsJointPair pair;
    // The || stops at a missing joint, so PhysicsJoint_Pair doesn't run and add a second report.
    // The pair is then still empty, and the function returns before using it.
    if (!joint2 ||
        !PhysicsJoint_Pair(self, args,
                           "physics_joint_gear_create: An instance does not have an associated physics "
                           "representation",
                           pair))
        return;
    // The gear joint has no argument struct: the two joints go over as pointers and the last
    // argument, index 4, directly as a float. There is no collide flag.
    RValue_SetReal(&result,
                   pair.world->CreateGearJoint(pair.a, pair.b, joint1, joint2, PhysicsJoint_R(args, 4)));
}

void F_physics_joint_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPhysicsWorld* world = FunctionPhysics_World();
    if (!world) {
        Error_ReportFatal(kPhysicsNoWorld, false);
        return;
    }
    // The id goes straight to the world without PhysicsJoint_Find, so this function itself reports
    // a missing world but not an unknown joint.
    world->DeleteJoint(Arg_GetInt32(args, 0));
}

void F_physics_joint_enable_motor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // An unknown id is reported by the lookup and the call then does nothing. The joint is found
    // without asking for the room's world, so no missing-world report comes from here.
    if (CPhysicsJoint* joint = PhysicsJoint_Find(args, 0)) joint->EnableMotor(Arg_GetBool(args, 1));
}

void F_physics_joint_get_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CPhysicsJoint* joint = PhysicsJoint_Find(args, 0);
    // -1 stands for an unknown joint, but a property may hold -1 too. The report is what tells the
    // two apart.
    RValue_SetReal(&result, joint ? joint->GetValue(Arg_GetInt32(args, 1)) : -1);
}

void F_physics_joint_set_value(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The property code is read as an integer and the value as a real. Both are converted only
    // once the joint has been found.
    if (CPhysicsJoint* joint = PhysicsJoint_Find(args, 0))
        joint->SetValue(Arg_GetInt32(args, 1), Arg_GetReal(args, 2));
}

namespace {
// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kPhysicsJointBuiltins[] = {
    {"physics_joint_distance_create", F_physics_joint_distance_create, 7},
    {"physics_joint_rope_create", F_physics_joint_rope_create, 8},
    {"physics_joint_revolute_create", F_physics_joint_revolute_create, 11},
    {"physics_joint_prismatic_create", F_physics_joint_prismatic_create, 13},
    {"physics_joint_pulley_create", F_physics_joint_pulley_create, 12},
    {"physics_joint_wheel_create", F_physics_joint_wheel_create, 12},
    {"physics_joint_weld_create", F_physics_joint_weld_create, 8},
    {"physics_joint_friction_create", F_physics_joint_friction_create, 7},
    {"physics_joint_gear_create", F_physics_joint_gear_create, 5},
    {"physics_joint_delete", F_physics_joint_delete, 1},
    {"physics_joint_enable_motor", F_physics_joint_enable_motor, 2},
    {"physics_joint_get_value", F_physics_joint_get_value, 2},
    {"physics_joint_set_value", F_physics_joint_set_value, 3},
};
}  // namespace

void PhysicsJoint_RegisterBuiltins()
{
    // std::size takes the count from the array itself, so a new row is registered without a second
    // number to update. Its place in the table still shifts the ids of all rows after it.
    Code_Function_RegisterTable(kPhysicsJointBuiltins, std::size(kPhysicsJointBuiltins));
}
