/*
 * Exposes a room's physics world, its shared fixture definitions and an instance's body to scripts
 * as built-in functions. Handlers share a small set of lookup helpers that fetch the world, the
 * fixture or the body and report an error when it is missing, so a handler only has to stop on
 * null. Lengths and positions given in pixels are mostly multiplied by the world's pixel-to-metre
 * scale before they go to the physics classes, which is why many calls need a world to exist
 * first. A script normally creates the world, then a definition, gives it a shape and properties,
 * and binds it to instances. The handlers become callable through a table handed over in the
 * registration function at the end, which also registers the joint and particle built-ins.
 */
#include "Files/Function/Function_Physics.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"

#include <iterator>
#include <string>

const char* const kPhysicsNoWorld = "The current room does not have a physics world representation";
const char* const kPhysicsNoBody = "The instance does not have an associated physics representation";
const char* const kPhysicsNoJoint = "A joint does not exist";

// Looks up the world without reporting anything, and returns null both when there is no current
// room and when the room has no world. Callers that need their own error text use this one; the
// rest go through the reporting helpers below.
CPhysicsWorld* FunctionPhysics_World()
{
    CRoom* room = Room_Current();
    return room ? room->m_physicsWorld : nullptr;
}

namespace {
const char* const kPhysicsNoFixture = "The physics fixture does not exist";
// Raised by physics_remove_fixture, which checks for the world itself instead of using the shared
// helper.
const char* const kPhysicsNoBindWorld =
    "Cannot bind a fixture if no physics world exists for the current room";
const char* const kPhysicsNoRoom = "No room is available to create a physics world for";
// Kept on purpose: the float value of pi, as script angles have always been converted.
constexpr float kFunctionPhysics_Pi = 3.1415927f;
// The most velocity and position iterations a world's sub-step runs.
constexpr int32_t kPhysicsMaxIterations = 1000;

// Single route for the errors raised in this file. Control can come back after the report, so each
// caller still has to return or pass null on.
void FunctionPhysics_Report(const char* text)
{
    Error_ReportFatal(text, false);
}

// The room's world, or null after the report.
CPhysicsWorld* FunctionPhysics_NeedWorld()
{
    CPhysicsWorld* world = FunctionPhysics_World();
    if (!world) FunctionPhysics_Report(kPhysicsNoWorld);
    return world;
}

// The room and its world, or null after the report: no room, then no world.
CPhysicsWorld* FunctionPhysics_NeedRoomWorld()
{
    // The room is tested first so that a missing room gets its own message. Without this test
    // FunctionPhysics_World would return null for it and the script would be told about a missing
    // world instead.
    if (!Room_Current()) {
        FunctionPhysics_Report(kPhysicsNoRoom);
        return nullptr;
    }
    return FunctionPhysics_NeedWorld();
}

// Self's body, or null after the report.
CPhysicsObject* FunctionPhysics_NeedBody(CInstance* self)
{
    // Both steps can give null: self may not resolve to an instance, and an instance may have no
    // body. Either way the script gets the same message.
    CInstance* instance = Instance_OfSelf(self);
    CPhysicsObject* body = instance ? instance->m_physicsObject : nullptr;
    if (!body) FunctionPhysics_Report(kPhysicsNoBody);
    return body;
}

// The fixture definition the first argument names, or null after the report.
CPhysicsFixture* FunctionPhysics_NeedFixture(const RValue* args)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(Arg_GetInt32(args, 0));
    if (!fixture) FunctionPhysics_Report(kPhysicsNoFixture);
    return fixture;
}

// Shorthand for reading a script argument as a float, the type the physics calls here take.
float FunctionPhysics_R(const RValue* args, int i)
{
    return Arg_GetFloat(args, i);
}
}  // namespace

// ---- the world ----

void F_physics_world_create(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Creates the room's world, or retunes the one it already has. A second call in the same room
    // therefore changes the scale and the rate but keeps the world object and whatever it holds.
    CRoom* room = Room_Current();
    if (!room) {
        FunctionPhysics_Report(kPhysicsNoRoom);
        return;
    }
    // The scale goes through PhysicsWorld_CheckScale before either path uses it, with the
    // built-in's name passed along for its messages. The update rate comes from the room, not from
    // the script.
    const float scale = PhysicsWorld_CheckScale(FunctionPhysics_R(args, 0), "physics_world_create");
    const int32_t speed = PhysicsWorld_RoomRate(*room);
    if (CPhysicsWorld* world = room->m_physicsWorld) {
        world->SetPixelToMetre(scale);
        world->SetUpdateSpeed(speed);
        return;
    }
    // The new world is handed straight to the room and no pointer is kept here; from now on every
    // lookup in this file reaches it through the room.
    room->SetPhysicsWorld(new CPhysicsWorld(scale, speed));
}

void F_physics_world_gravity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Gravity is passed on as the script gave it, without the pixel-to-metre scaling that
    // positions get.
    if (CPhysicsWorld* world = FunctionPhysics_NeedRoomWorld())
        world->SetGravity(FunctionPhysics_R(args, 0), FunctionPhysics_R(args, 1));
}

void F_physics_world_update_speed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsWorld* world = FunctionPhysics_NeedRoomWorld()) world->SetUpdateSpeed(Arg_GetInt32(args, 0));
}

void F_physics_world_update_iterations(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Limits the requested count before it reaches the world. A request for 5000 is logged and
    // becomes 1000, while 1000 itself passes unchanged because the test is strictly greater.
    CPhysicsWorld* world = FunctionPhysics_NeedRoomWorld();
    if (!world) return;
    int32_t iterations = Arg_GetInt32(args, 0);
    // Each sub-step runs every contact and joint this many times: past the cap a frame would
    // never end.
    if (iterations > kPhysicsMaxIterations) {
        // Logged before the value is overwritten, so the message can show the number the script
        // asked for.
        g_debugConsole->Output(
            "physics_world_update_iterations: %d iterations are more than %d, so %d are used\n", iterations,
            kPhysicsMaxIterations, kPhysicsMaxIterations);
        iterations = kPhysicsMaxIterations;
    }
    world->SetIterations(iterations);
}

void F_physics_pause_enable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Uses the silent lookup because this error carries the function's name in front of the shared
    // text. With FunctionPhysics_NeedWorld the script would get the plain message.
    CPhysicsWorld* world = FunctionPhysics_World();
    if (!world) {
        FunctionPhysics_Report((std::string("physics_pause_enable() ") + kPhysicsNoWorld).c_str());
        return;
    }
    // The argument is read as a real and compared with zero, so 0.25 or -1 pauses the world just
    // as 1 does; only 0 resumes it.
    world->SetPaused(Arg_GetReal(args, 0) != 0);
}

void F_physics_world_draw_debug(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsWorld* world = FunctionPhysics_NeedWorld()) world->DrawDebug(Arg_GetInt32(args, 0));
}

void F_physics_draw_debug(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    // A missing world is reported, but an instance without a body simply draws nothing. The
    // inverse scale turns metres back into pixels for drawing: a scale of 0.1 gives a factor of
    // 10.
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CInstance* instance = Instance_OfSelf(self);
    if (world && instance && instance->m_physicsObject)
        instance->m_physicsObject->DebugDraw(1.0f / world->GetPixelToMetre());
}

// ---- fixture definitions ----

void F_physics_fixture_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The script receives the definition's id, not a pointer. The other fixture functions find the
    // definition again from that id through PhysicsFixture_Find.
    RValue_SetReal(&result, PhysicsFixture_Create()->Id());
}

void F_physics_fixture_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!PhysicsFixture_Delete(Arg_GetInt32(args, 0))) FunctionPhysics_Report(kPhysicsNoFixture);
}

void F_physics_fixture_bind(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // Same binding as physics_fixture_bind_ext with both offsets at zero. The first argument is
    // the fixture id and the second the target; self and other are passed along so that the target
    // can be resolved relative to them.
    RValue_SetReal(&result,
                   PhysicsFixture_Bind(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), 0, 0));
}

void F_physics_fixture_bind_ext(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // The two offsets are forwarded exactly as the script gave them; no scale is applied here,
    // unlike in the shape functions.
    RValue_SetReal(&result, PhysicsFixture_Bind(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                                FunctionPhysics_R(args, 2), FunctionPhysics_R(args, 3)));
}

void F_physics_fixture_set_circle_shape(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args);
    // The world is looked up only when the fixture was found, so a call raises at most one error.
    // A non-null world also proves that the fixture is valid, which is why one test is enough. At
    // a scale of 0.1, a radius of 32 pixels is stored as 3.2 metres.
    CPhysicsWorld* world = fixture ? FunctionPhysics_NeedWorld() : nullptr;
    if (world) fixture->SetCircle(FunctionPhysics_R(args, 1) * world->GetPixelToMetre());
}

void F_physics_fixture_set_box_shape(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args);
    // Same chained lookup as for the circle: testing the world covers the fixture too.
    CPhysicsWorld* world = fixture ? FunctionPhysics_NeedWorld() : nullptr;
    if (!world) return;
    // Read at the time of the call, so the size is converted with whatever scale the world has
    // now. With 0.1, arguments of 32 and 16 become 3.2 and 1.6.
    const float k = world->GetPixelToMetre();
    fixture->SetBox(FunctionPhysics_R(args, 1) * k, FunctionPhysics_R(args, 2) * k);
}

void F_physics_fixture_set_edge_shape(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args);
    CPhysicsWorld* world = fixture ? FunctionPhysics_NeedWorld() : nullptr;
    if (!world) return;
    // Both end points are converted with the same factor, so the edge keeps its direction.
    const float k = world->GetPixelToMetre();
    fixture->SetEdge(FunctionPhysics_R(args, 1) * k, FunctionPhysics_R(args, 2) * k,
                     FunctionPhysics_R(args, 3) * k, FunctionPhysics_R(args, 4) * k);
}

void F_physics_fixture_set_polygon_shape(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Only selects the shape; the points follow through physics_fixture_add_point. No length is
    // converted here, so no world is needed yet.
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args)) fixture->SetPolygon();
}

void F_physics_fixture_set_chain_shape(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Like the polygon, a chain gets its points afterwards, one call each, and needs no world at
    // this step.
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args)) fixture->SetChain(Arg_GetBool(args, 1));
}

void F_physics_fixture_add_point(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args);
    CPhysicsWorld* world = fixture ? FunctionPhysics_NeedWorld() : nullptr;
    if (!world) return;
    const float k = world->GetPixelToMetre();
    // Noted before the point is added, so that a failure can be told apart afterwards. A refused
    // point on a shaped definition gets the message below; a refusal for want of a shape stays
    // quiet here, as a second report would only repeat the first.
    const bool shaped = fixture->Shape() != EPhysicsShape::None;
    // A definition without a shape has been reported as the runtime error already.
    if (!fixture->AddPoint(FunctionPhysics_R(args, 1) * k, FunctionPhysics_R(args, 2) * k) && shaped)
        FunctionPhysics_Report(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 "
            "points");
}

void F_physics_fixture_set_density(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args))
        fixture->m_density = FunctionPhysics_R(args, 1);
}

void F_physics_fixture_set_friction(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args);
    // Read before the fixture is tested, so the argument is converted even if the id is unknown.
    // Negative friction is raised to zero: -0.5 is stored as 0, and 0.3 stays as it is.
    const float friction = FunctionPhysics_R(args, 1);
    if (fixture) fixture->m_friction = friction < 0 ? 0 : friction;
}

void F_physics_fixture_set_restitution(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args))
        fixture->m_restitution = FunctionPhysics_R(args, 1);
}

// The cast keeps the low 16 bits of the argument, so values from -32768 to 32767 arrive unchanged
// while 70000 would become 4464.
void F_physics_fixture_set_collision_group(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The library's group index has 16 bits.
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args))
        fixture->m_groupIndex = int16_t(Arg_GetInt32(args, 1));
}

void F_physics_fixture_set_sensor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args))
        fixture->m_sensor = Arg_GetBool(args, 1);
}

void F_physics_fixture_set_linear_damping(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args))
        fixture->m_linearDamping = FunctionPhysics_R(args, 1);
}

void F_physics_fixture_set_angular_damping(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args))
        fixture->m_angularDamping = FunctionPhysics_R(args, 1);
}

void F_physics_fixture_set_awake(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args)) fixture->m_awake = Arg_GetBool(args, 1);
}

void F_physics_fixture_set_kinematic(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Kept on purpose: there is no way back to a static body.
    if (CPhysicsFixture* fixture = FunctionPhysics_NeedFixture(args)) fixture->m_kinematic = true;
}

// ---- self's body ----

void F_physics_apply_force(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The world comes first and the body is looked up only if it exists, so one call raises one
    // error at most and a non-null body means the world is valid too. The other force and impulse
    // functions follow the same pattern.
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CPhysicsObject* body = world ? FunctionPhysics_NeedBody(self) : nullptr;
    if (!body) return;
    // Only the point of application is a length in pixels and gets scaled; the force components go
    // through as given. With a scale of 0.1, a force at (200, 100) acts at (20, 10).
    const float k = world->GetPixelToMetre();
    body->ApplyForce(FunctionPhysics_R(args, 0) * k, FunctionPhysics_R(args, 1) * k,
                     FunctionPhysics_R(args, 2), FunctionPhysics_R(args, 3));
}

void F_physics_apply_impulse(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CPhysicsObject* body = world ? FunctionPhysics_NeedBody(self) : nullptr;
    if (!body) return;
    // As with forces, the position is converted and the impulse itself is not.
    const float k = world->GetPixelToMetre();
    body->ApplyImpulse(FunctionPhysics_R(args, 0) * k, FunctionPhysics_R(args, 1) * k,
                       FunctionPhysics_R(args, 2), FunctionPhysics_R(args, 3));
}

void F_physics_apply_local_force(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Differs from physics_apply_force only in the body method it ends in; the checks and the
    // scaling of the first two arguments are the same.
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CPhysicsObject* body = world ? FunctionPhysics_NeedBody(self) : nullptr;
    if (!body) return;
    const float k = world->GetPixelToMetre();
    body->ApplyLocalForce(FunctionPhysics_R(args, 0) * k, FunctionPhysics_R(args, 1) * k,
                          FunctionPhysics_R(args, 2), FunctionPhysics_R(args, 3));
}

void F_physics_apply_local_impulse(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CPhysicsObject* body = world ? FunctionPhysics_NeedBody(self) : nullptr;
    if (!body) return;
    const float k = world->GetPixelToMetre();
    body->ApplyLocalImpulse(FunctionPhysics_R(args, 0) * k, FunctionPhysics_R(args, 1) * k,
                            FunctionPhysics_R(args, 2), FunctionPhysics_R(args, 3));
}

void F_physics_apply_torque(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Torque has no position to convert, so the world's scale is not needed and only the body is
    // checked.
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self)) body->ApplyTorque(FunctionPhysics_R(args, 0));
}

void F_physics_apply_angular_impulse(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // No scale is used here, but a missing world is still reported, and ahead of a missing body.
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CPhysicsObject* body = world ? FunctionPhysics_NeedBody(self) : nullptr;
    if (body) body->ApplyAngularImpulse(FunctionPhysics_R(args, 0));
}

void F_physics_mass_properties(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    CPhysicsObject* body = world ? FunctionPhysics_NeedBody(self) : nullptr;
    if (!body) return;
    // The two middle arguments are lengths and are scaled; the first and the last are passed
    // unchanged.
    const float k = world->GetPixelToMetre();
    body->SetMassProperties(FunctionPhysics_R(args, 0), FunctionPhysics_R(args, 1) * k,
                            FunctionPhysics_R(args, 2) * k, FunctionPhysics_R(args, 3));
}

void F_physics_get_density(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Set before the lookup so that the script gets -1 when self has no body. The friction and
    // restitution getters do the same.
    RValue_SetReal(&result, -1);
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self))
        RValue_SetReal(&result, body->GetDensity(Arg_GetInt32(args, 0)));
}

void F_physics_get_friction(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self))
        RValue_SetReal(&result, body->GetFriction(Arg_GetInt32(args, 0)));
}

void F_physics_get_restitution(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self))
        RValue_SetReal(&result, body->GetRestitution(Arg_GetInt32(args, 0)));
}

void F_physics_set_density(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The result is 0 whether or not a body was found, so a script cannot tell success from it; a
    // missing body shows up only as the reported error. This holds for the other two setters as
    // well.
    RValue_SetReal(&result, 0);
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self))
        body->SetDensity(Arg_GetInt32(args, 0), FunctionPhysics_R(args, 1));
}

void F_physics_set_friction(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    // Negative values are raised to zero, the same rule that physics_fixture_set_friction applies
    // to a definition.
    const float friction = FunctionPhysics_R(args, 1);
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self))
        body->SetFriction(Arg_GetInt32(args, 0), friction < 0 ? 0 : friction);
}

void F_physics_set_restitution(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (CPhysicsObject* body = FunctionPhysics_NeedBody(self))
        body->SetRestitution(Arg_GetInt32(args, 0), FunctionPhysics_R(args, 1));
}

void F_physics_remove_fixture(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // Stays -1 if there is no world or if no instance passes the filter in the loop.
    RValue_SetReal(&result, -1);
    if (!FunctionPhysics_World()) {
        FunctionPhysics_Report(kPhysicsNoBindWorld);
        return;
    }
    // Both arguments are read once, before the loop, and the same fixture id is then tried on
    // every instance the target yields.
    const int32_t target = Arg_GetInt32(args, 0), id = Arg_GetInt32(args, 1);
    InstanceIterator it;
    for (it.Init(target, self, other, false); it.Current(); it.Next()) {
        CInstance* instance = it.Current();
        // Skips anything that is not a plain active instance with a body. Such entries leave the
        // result untouched and raise no error; the body test also guards the call below.
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive() ||
            !instance->m_physicsObject)
            continue;
        // Each match overwrites the result, so the script sees the outcome for the last one. If
        // two instances lose the fixture and a third does not have it removed, the answer is 0.
        RValue_SetReal(&result, instance->m_physicsObject->RemoveFixture(id) ? 1 : 0);
    }
}

void F_physics_test_overlap(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // Preset to 0, so a missing world, a missing body and a target with no overlap all give the
    // same answer; the first two also report an error.
    RValue_SetReal(&result, 0);
    CPhysicsWorld* world = FunctionPhysics_NeedWorld();
    // The body is only checked for presence here; the overlap test below is given the instance,
    // not the body.
    if (!world || !FunctionPhysics_NeedBody(self)) return;
    // The test position is converted once, outside the loop, since it is the same for every
    // candidate.
    const float k = world->GetPixelToMetre();
    const float x = FunctionPhysics_R(args, 0) * k, y = FunctionPhysics_R(args, 1) * k;
    // Script angles are in degrees and are turned into radians here: 90 becomes 90 * 3.1415927 /
    // 180, about 1.5708.
    const float angle = FunctionPhysics_R(args, 2) * kFunctionPhysics_Pi / 180.0f;
    InstanceIterator it;
    for (it.Init(Arg_GetInt32(args, 3), self, other, false); it.Current(); it.Next()) {
        CInstance* instance = it.Current();
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive()) continue;
        // The first overlap settles the answer and ends the search, so 1 means at least one
        // candidate overlaps and later ones are not tested.
        if (world->TestOverlap(self, instance, x, y, angle)) {
            RValue_SetReal(&result, 1);
            return;
        }
    }
}

namespace {
// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kPhysicsBuiltins[] = {
    {"physics_world_create", F_physics_world_create, 1},
    {"physics_world_gravity", F_physics_world_gravity, 2},
    {"physics_world_update_speed", F_physics_world_update_speed, 1},
    {"physics_world_update_iterations", F_physics_world_update_iterations, 1},
    {"physics_pause_enable", F_physics_pause_enable, 1},
    {"physics_world_draw_debug", F_physics_world_draw_debug, 1},
    {"physics_draw_debug", F_physics_draw_debug, 0},
    {"physics_fixture_create", F_physics_fixture_create, 0},
    {"physics_fixture_delete", F_physics_fixture_delete, 1},
    {"physics_fixture_bind", F_physics_fixture_bind, 2},
    {"physics_fixture_bind_ext", F_physics_fixture_bind_ext, 4},
    {"physics_fixture_set_circle_shape", F_physics_fixture_set_circle_shape, 2},
    {"physics_fixture_set_box_shape", F_physics_fixture_set_box_shape, 3},
    {"physics_fixture_set_edge_shape", F_physics_fixture_set_edge_shape, 5},
    {"physics_fixture_set_polygon_shape", F_physics_fixture_set_polygon_shape, 1},
    {"physics_fixture_set_chain_shape", F_physics_fixture_set_chain_shape, 2},
    {"physics_fixture_add_point", F_physics_fixture_add_point, 3},
    {"physics_fixture_set_density", F_physics_fixture_set_density, 2},
    {"physics_fixture_set_friction", F_physics_fixture_set_friction, 2},
    {"physics_fixture_set_restitution", F_physics_fixture_set_restitution, 2},
    {"physics_fixture_set_collision_group", F_physics_fixture_set_collision_group, 2},
    {"physics_fixture_set_sensor", F_physics_fixture_set_sensor, 2},
    {"physics_fixture_set_linear_damping", F_physics_fixture_set_linear_damping, 2},
    {"physics_fixture_set_angular_damping", F_physics_fixture_set_angular_damping, 2},
    {"physics_fixture_set_awake", F_physics_fixture_set_awake, 2},
    {"physics_fixture_set_kinematic", F_physics_fixture_set_kinematic, 1},
    {"physics_apply_force", F_physics_apply_force, 4},
    {"physics_apply_impulse", F_physics_apply_impulse, 4},
    {"physics_apply_local_force", F_physics_apply_local_force, 4},
    {"physics_apply_local_impulse", F_physics_apply_local_impulse, 4},
    {"physics_apply_torque", F_physics_apply_torque, 1},
    {"physics_apply_angular_impulse", F_physics_apply_angular_impulse, 1},
    {"physics_mass_properties", F_physics_mass_properties, 4},
    {"physics_get_density", F_physics_get_density, 1},
    {"physics_get_friction", F_physics_get_friction, 1},
    {"physics_get_restitution", F_physics_get_restitution, 1},
    {"physics_set_density", F_physics_set_density, 2},
    {"physics_set_friction", F_physics_set_friction, 2},
    {"physics_set_restitution", F_physics_set_restitution, 2},
    {"physics_remove_fixture", F_physics_remove_fixture, 2},
    {"physics_test_overlap", F_physics_test_overlap, 4},
};
}  // namespace

// Registers this table first, then the joint and particle built-ins. Since ids are positions in
// the global table, swapping these calls would renumber functions just as reordering the rows
// would.
void Physics_RegisterBuiltins()
{
    // The last number in each row is the argument count. The handlers ignore the count they are
    // passed and index the arguments directly, so a row must cover the highest index its handler
    // reads: physics_test_overlap reads index 3 and is listed with 4.
    Code_Function_RegisterTable(kPhysicsBuiltins, std::size(kPhysicsBuiltins));
    PhysicsJoint_RegisterBuiltins();
    Physics_RegisterParticleBuiltins();
}
