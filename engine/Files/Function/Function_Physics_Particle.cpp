// The physics particle built-ins: particles and groups of the room's world, made, deleted,
// flagged, read into buffers and drawn. Each reports its prefix and the missing-world text when
// the room has no world; results are -1 until set.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Degrees in one radian, about 57.29578. An angle of 0.5 radians comes out as about 28.65 degrees.
constexpr float kParticleDegrees = 180.0f / 3.1415927f;

// The room's world, or null after "<prefix> <missing world>".
CPhysicsWorld* ParticleFn_World(const char* prefix)
{
    CPhysicsWorld* world = FunctionPhysics_World();
    // The joined string is a temporary that lives until the report call has returned, so the
    // pointer from c_str() is good for the length of that call and no longer.
    if (!world) Error_ReportFatal((std::string(prefix) + " " + kPhysicsNoWorld).c_str(), false);
    return world;
}

float ParticleFn_R(const RValue* args, int i)
{
    // No unit is changed here. Positions and sizes go to the world as the script gave them, and
    // the one length scaled in this file is the radius in F_physics_particle_set_radius.
    return Arg_GetFloat(args, i);
}

uint32_t ParticleFn_Flags(const RValue* args, int i)
{
    // The bits go through a signed integer and are then taken as unsigned, so a script's -1
    // becomes 0xFFFFFFFF with all 32 flags set.
    return uint32_t(Arg_GetInt32(args, i));
}

void ParticleFn_Set(RValue& result, double value)
{
    // Results pass through here as a double, so counts, flags and measures all reach the script as
    // reals.
    RValue_SetReal(&result, value);
}

// A group's figure: 0 when the index holds no group.
template <typename F>
void ParticleFn_Group(RValue& result, RValue* args, const char* prefix, F&& figure)
{
    // Two outcomes besides a real figure: -1 with a report when there is no world, and 0 without a
    // report when the index holds no group. A true figure can also be 0, for example an angle.
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World(prefix);
    if (!world) return;
    const CPhysicsParticleGroup* group = world->Group(Arg_GetInt32(args, 0));
    // The figure function takes references, so it must run only behind this null test. Its own
    // return type may be an integer or a float, and the cast brings them to one type for the
    // result.
    ParticleFn_Set(result, group ? double(figure(*world, *group)) : 0.0);
}

// The buffer an argument names, or null after "Illegal Buffer Index".
IBuffer* ParticleFn_Buffer(const RValue* args, int i)
{
    // The lookup runs on each call and the pointer is not kept, so a script's buffer index is
    // checked afresh each time.
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, i));
    if (!buffer) Error_ReportFatal("Illegal Buffer Index", false);
    return buffer;
}

void F_physics_particle_create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // -1 is set first, then the world is looked up, and the rest depends on it. The functions
    // below keep this order, and those that only act never replace the -1, so a script can't tell
    // success from failure by their result.
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_create()");
    if (!world) return;
    // The arguments are read inside the call, after the world test, so without a world none of
    // them is converted. The sixth gets the same signed to unsigned cast as the flags.
    ParticleFn_Set(result, world->CreateParticle(ParticleFn_Flags(args, 0), ParticleFn_R(args, 1),
                                                 ParticleFn_R(args, 2), ParticleFn_R(args, 3),
                                                 ParticleFn_R(args, 4), uint32_t(Arg_GetInt32(args, 5)),
                                                 ParticleFn_R(args, 6), Arg_GetInt32(args, 7)));
}

void F_physics_particle_delete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // The index goes to the world unchecked by this function. Declaring the world in the condition
    // keeps it in scope for just this one call.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_delete()"))
        world->DeleteParticle(Arg_GetInt32(args, 0));
}

void F_physics_particle_delete_region_circle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // Arguments 0 to 2 are passed as given, with no check on them here. How many particles went is
    // not returned.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_delete_region_circle()"))
        world->DeleteParticlesInCircle(ParticleFn_R(args, 0), ParticleFn_R(args, 1), ParticleFn_R(args, 2));
}

void F_physics_particle_delete_region_box(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_delete_region_box()"))
        world->DeleteParticlesInBox(ParticleFn_R(args, 0), ParticleFn_R(args, 1), ParticleFn_R(args, 2),
                                    ParticleFn_R(args, 3));
}

void F_physics_particle_delete_region_poly(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_delete_region_poly()");
    if (!world) return;
    // A null list ends the call at once with the result still -1. This comes after the world test,
    // so with neither a world nor a list the missing world is what gets reported.
    CDS_List* list = DS_GetListChecked(Arg_GetInt32(args, 0));
    if (!list) return;
    // x, y pairs; an odd last value is left out, and only the points a polygon takes are read.
    const int32_t pairs = std::min<int32_t>(list->Size() / 2, 8);
    // An empty list or one with a single value stops here without a report. One or two pairs are
    // no polygon yet, but they are still handed to the world.
    if (pairs == 0) return;
    std::vector<float> points;
    // The values are copied as x0, y0, x1, y1 and so on, because the world takes flat floats with
    // a pair count. With 3 pairs the loop runs over indices 0 to 5.
    for (int32_t i = 0; i < 2 * pairs; ++i) points.push_back(float(RValue_ToReal(list->GetItem(i))));
    // The count passed is in pairs, not floats. The array belongs to this function and is freed
    // when it returns.
    world->DeleteParticlesInPolygon(points.data(), pairs);
}

void F_physics_particle_set_flags(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // The first argument picks one particle by index. F_physics_particle_set_category_flags has
    // the same shape, but its first argument is a category.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_set_flags()"))
        world->SetParticleFlags(Arg_GetInt32(args, 0), ParticleFn_Flags(args, 1));
}

void F_physics_particle_set_category_flags(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // The first argument is a category, so one call may touch many particles or none. Nothing is
    // returned to say how many.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_set_category_flags()"))
        world->SetParticleFlagsByCategory(Arg_GetInt32(args, 0), ParticleFn_Flags(args, 1));
}

void F_physics_particle_draw(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particles_draw()");
    // The sprite argument is read before the world test, unlike the other arguments, which are
    // converted only once both tests have passed.
    const int32_t sprite = Arg_GetInt32(args, 2);
    // A missing world has already been reported by this point. A sprite that doesn't exist just
    // ends the call, with no report from this function.
    if (!world || !Sprite_Exists(sprite)) return;
    world->DrawParticles(ParticleFn_Flags(args, 0), Arg_GetInt32(args, 1), sprite, Arg_GetInt32(args, 3));
}

void F_physics_particle_draw_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particles_draw()");
    const int32_t sprite = Arg_GetInt32(args, 2);
    if (!world || !Sprite_Exists(sprite)) return;
    // Arguments 0 to 3 match the plain draw and five more follow. Index 7 is cast to unsigned like
    // the flags, while the other four are plain floats.
    world->DrawParticlesExt(ParticleFn_Flags(args, 0), Arg_GetInt32(args, 1), sprite, Arg_GetInt32(args, 3),
                            ParticleFn_R(args, 4), ParticleFn_R(args, 5), ParticleFn_R(args, 6),
                            uint32_t(Arg_GetInt32(args, 7)), ParticleFn_R(args, 8));
}

void F_physics_particle_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Set(result, -1);
    // An empty system gives 0, so -1 here can only mean that there is no world.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_count()"))
        ParticleFn_Set(result, world->Particles().Count());
}

void F_physics_particle_get_data(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_data()");
    if (!world) return;
    // The last two arguments are a half-open range, first index and one past the end, so 0 and
    // Count() take in all particles. The buffer is looked up after the world, and a bad one is
    // reported and nothing written.
    if (IBuffer* buffer = ParticleFn_Buffer(args, 0))
        world->WriteParticleData(buffer, ParticleFn_Flags(args, 1), 0, world->Particles().Count());
}

void F_physics_particle_get_data_particle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_get_data_particle()");
    if (!world) return;
    // The particle comes first here and the buffer second, so buffer and flags sit one index later
    // than in F_physics_particle_get_data.
    const int32_t index = Arg_GetInt32(args, 0);
    // The buffer is tested before the index, so an illegal buffer is reported even when the
    // particle index is bad too.
    if (IBuffer* buffer = ParticleFn_Buffer(args, 1))
        if (index >= 0 && index < world->Particles().Count())
            world->WriteParticleData(buffer, ParticleFn_Flags(args, 2), index, index + 1);
}

void F_physics_particle_group_begin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // This opens the sequence begin, then a shape, then end. The later calls carry no group id, so
    // the group in the making is held by the world between them, and all of them must reach the
    // same room's world.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_begin()"))
        world->BeginParticleGroup(ParticleFn_Flags(args, 0), ParticleFn_Flags(args, 1), ParticleFn_R(args, 2),
                                  ParticleFn_R(args, 3), ParticleFn_R(args, 4), ParticleFn_R(args, 5),
                                  ParticleFn_R(args, 6), ParticleFn_R(args, 7),
                                  uint32_t(Arg_GetInt32(args, 8)), ParticleFn_R(args, 9),
                                  ParticleFn_R(args, 10), Arg_GetInt32(args, 11));
}

void F_physics_particle_group_circle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // The shape calls only describe the group begun before. They give the script nothing back, and
    // the group's result comes from F_physics_particle_group_end.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_circle()"))
        world->SetGroupCircle(ParticleFn_R(args, 0));
}

void F_physics_particle_group_box(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_box()"))
        world->SetGroupBox(ParticleFn_R(args, 0), ParticleFn_R(args, 1));
}

void F_physics_particle_group_polygon(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Set(result, -1);
    // This call picks the polygon shape without any points. They are added one at a time through
    // F_physics_particle_group_add_point before the group is ended.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_polygon()")) world->SetGroupPolygon();
}

void F_physics_particle_group_add_point(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // One point per call, in the order the script makes them. Neither their number nor their order
    // is checked in this function.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_add_point()"))
        world->AddGroupPoint(ParticleFn_R(args, 0), ParticleFn_R(args, 1));
}

void F_physics_particle_group_end(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Set(result, -1);
    // The one step of the sequence that replaces the -1. What EndParticleGroup returns is the
    // script's answer for the whole group, so it should be kept for the later group calls.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_end()"))
        ParticleFn_Set(result, world->EndParticleGroup());
}

void F_physics_particle_group_join(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // Both group indices go over in the script's order, and neither is tested here for holding a
    // group.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_join()"))
        world->JoinParticleGroups(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_physics_particle_group_delete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_group_delete()"))
        world->DeleteParticleGroup(Arg_GetInt32(args, 0));
}

void F_physics_particle_group_count(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_count()",
                     [](const CPhysicsWorld&, const CPhysicsParticleGroup& g) { return g.Count(); });
}

void F_physics_particle_group_get_data(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_group_get_data()");
    if (!world) return;
    const CPhysicsParticleGroup* group = world->Group(Arg_GetInt32(args, 0));
    // The buffer is looked up even when the group is null, so an illegal buffer is reported in
    // either case.
    IBuffer* buffer = ParticleFn_Buffer(args, 1);
    // An unknown or empty group writes nothing and gives no report. Otherwise the group's
    // particles are one unbroken run: with First() 10 and Count() 4 the range passed is 10 to 14,
    // which is particles 10 to 13.
    if (group && buffer && group->Count() > 0)
        world->WriteParticleData(buffer, ParticleFn_Flags(args, 2), group->First(),
                                 group->First() + group->Count());
}

void F_physics_particle_group_get_mass(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(
        result, args, "physics_particle_group_get_mass()",
        [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) { return w.Particles().GroupMass(g); });
}

void F_physics_particle_group_get_inertia(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(
        result, args, "physics_particle_group_get_inertia()",
        [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) { return w.Particles().GroupInertia(g); });
}

void F_physics_particle_group_get_centre_x(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_centre_x()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // The system works in metres and scripts in pixels, so dividing by the
                         // metres per pixel turns one into the other. At 0.1 metres per pixel, a
                         // centre at 3.2 m is given as 32.
                         return w.Particles().GroupCentre(g).x / w.GetPixelToMetre();
                     });
}

void F_physics_particle_group_get_centre_y(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_centre_y()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // Same scale as for x, and the sign is kept: y is not flipped on the way
                         // to the script.
                         return w.Particles().GroupCentre(g).y / w.GetPixelToMetre();
                     });
}

void F_physics_particle_group_get_vel_x(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_vel_x()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // Only the length part of the velocity is converted. At 0.1 metres per
                         // pixel, 2 metres per second becomes 20 pixels per second.
                         return w.Particles().GroupLinearVelocity(g).x / w.GetPixelToMetre();
                     });
}

void F_physics_particle_group_get_vel_y(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_vel_y()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // x and y each ask the system for the group's velocity anew, so a script
                         // reading both has the figure worked out in two separate calls.
                         return w.Particles().GroupLinearVelocity(g).y / w.GetPixelToMetre();
                     });
}

void F_physics_particle_group_get_ang_vel(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_ang_vel()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // Radians become degrees, with no pixel scale since an angle has no
                         // length. A rate of 2 comes out as about 114.59.
                         return w.Particles().GroupAngularVelocity(g) * kParticleDegrees;
                     });
}

void F_physics_particle_group_get_x(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_x()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // This is the position in the group's own transform, whereas
                         // F_physics_particle_group_get_centre_x asks the system for the centre.
                         // Don't swap one for the other.
                         return g.Transform().p.x / w.GetPixelToMetre();
                     });
}

void F_physics_particle_group_get_y(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(result, args, "physics_particle_group_get_y()",
                     [](const CPhysicsWorld& w, const CPhysicsParticleGroup& g) {
                         // The transform is in metres as well, so it needs the same division as
                         // the centre.
                         return g.Transform().p.y / w.GetPixelToMetre();
                     });
}

void F_physics_particle_group_get_angle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Group(
        result, args, "physics_particle_group_get_angle()",
        [](const CPhysicsWorld&, const CPhysicsParticleGroup& g) { return g.Angle() * kParticleDegrees; });
}

void F_physics_particle_set_group_flags(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    // The index goes to the world without a test for a group here, while the matching read goes
    // through ParticleFn_Group and gives 0 for an unknown one.
    if (CPhysicsWorld* world = ParticleFn_World("physics_particle_set_group_flags()"))
        world->SetGroupFlags(Arg_GetInt32(args, 0), ParticleFn_Flags(args, 1));
}

void F_physics_particle_get_group_flags(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // 0 can mean either no group at this index or a group with no flags set.
    ParticleFn_Group(result, args, "physics_particle_get_group_flags()",
                     [](const CPhysicsWorld&, const CPhysicsParticleGroup& g) { return g.GroupFlags(); });
}

// A setting read: the system's figure, lengths in pixels.
template <typename F>
void ParticleFn_Read(RValue& result, const char* prefix, F&& figure)
{
    // This is ParticleFn_Group without the group: there is no index to look up, so the only
    // failure is a missing world, which leaves -1.
    ParticleFn_Set(result, -1);
    if (CPhysicsWorld* world = ParticleFn_World(prefix)) ParticleFn_Set(result, double(figure(*world)));
}

void F_physics_particle_get_max_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Read(result, "physics_particle_max_count()",
                    [](CPhysicsWorld& w) { return w.Particles().GetMaxCount(); });
}

void F_physics_particle_get_radius(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Read(result, "physics_particle_radius()",
                    [](CPhysicsWorld& w) { return w.Particles().GetRadius() / w.GetPixelToMetre(); });
}

void F_physics_particle_get_density(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Read(result, "physics_particle_density()",
                    [](CPhysicsWorld& w) { return w.Particles().GetDensity(); });
}

void F_physics_particle_get_damping(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Read(result, "physics_particle_damping()",
                    [](CPhysicsWorld& w) { return w.Particles().GetDamping(); });
}

void F_physics_particle_get_gravity_scale(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ParticleFn_Read(result, "physics_particle_gravity_scale()",
                    [](CPhysicsWorld& w) { return w.Particles().GetGravityScale(); });
}

void F_physics_particle_set_max_count(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_set_max_count()");
    if (!world) return;
    const int32_t count = Arg_GetInt32(args, 0);
    // A negative count fails the check and leaves the old maximum in place. Zero passes.
    if (PhysicsCheck_Holds(count >= 0, "particle maximum count", "not negative"))
        world->Particles().SetMaxCount(count);
}

void F_physics_particle_set_radius(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_set_radius()");
    if (!world) return;
    // Scaled before the checks, so the limits below are in metres. At 0.1 metres per pixel, 5
    // pixels become 0.5 m, and the smallest radius let through is 0.001 pixels.
    const float radius = ParticleFn_R(args, 0) * world->GetPixelToMetre();
    // The pair search's cells are a diameter wide: no radius of nothing, none beyond lengths.
    if (PhysicsCheck_Length(radius, "particle radius") &&
        PhysicsCheck_Holds(radius >= 1e-4f, "particle radius", "at least 1e-4 m"))
        world->Particles().SetRadius(radius);
}

void F_physics_particle_set_density(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_set_density()");
    if (!world) return;
    const float density = ParticleFn_R(args, 0);
    // Zero is refused as well as negative numbers, and so is a NaN, since comparing it with 0 is
    // false. The general value check comes first and ends the test when it fails.
    if (PhysicsCheck_Value(density, "particle density") &&
        PhysicsCheck_Holds(density > 0, "particle density", "above 0"))
        world->Particles().SetDensity(density);
}

void F_physics_particle_set_damping(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_set_damping()");
    if (!world) return;
    const float damping = ParticleFn_R(args, 0);
    // A single check covers damping, where density needs two. A refused value changes nothing, and
    // the result is -1 whether it was taken or not.
    if (PhysicsCheck_NotNegative(damping, "particle damping")) world->Particles().SetDamping(damping);
}

void F_physics_particle_set_gravity_scale(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ParticleFn_Set(result, -1);
    CPhysicsWorld* world = ParticleFn_World("physics_particle_set_gravity_scale()");
    if (!world) return;
    const float scale = ParticleFn_R(args, 0);
    // No sign test is made here, unlike for density and damping, so this function itself doesn't
    // turn away a scale below zero.
    if (PhysicsCheck_Value(scale, "particle gravity scale")) world->Particles().SetGravityScale(scale);
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kPhysicsParticleBuiltins[] = {
    {"physics_particle_create", F_physics_particle_create, 8},
    {"physics_particle_delete", F_physics_particle_delete, 1},
    {"physics_particle_delete_region_circle", F_physics_particle_delete_region_circle, 3},
    {"physics_particle_delete_region_box", F_physics_particle_delete_region_box, 4},
    {"physics_particle_delete_region_poly", F_physics_particle_delete_region_poly, 1},
    {"physics_particle_set_flags", F_physics_particle_set_flags, 2},
    {"physics_particle_set_category_flags", F_physics_particle_set_category_flags, 2},
    {"physics_particle_draw", F_physics_particle_draw, 4},
    {"physics_particle_draw_ext", F_physics_particle_draw_ext, 9},
    {"physics_particle_count", F_physics_particle_count, 0},
    {"physics_particle_get_data", F_physics_particle_get_data, 2},
    {"physics_particle_get_data_particle", F_physics_particle_get_data_particle, 3},
    {"physics_particle_group_begin", F_physics_particle_group_begin, 12},
    {"physics_particle_group_circle", F_physics_particle_group_circle, 2},
    {"physics_particle_group_box", F_physics_particle_group_box, 3},
    {"physics_particle_group_polygon", F_physics_particle_group_polygon, 1},
    {"physics_particle_group_add_point", F_physics_particle_group_add_point, 3},
    {"physics_particle_group_end", F_physics_particle_group_end, 0},
    {"physics_particle_group_join", F_physics_particle_group_join, 2},
    {"physics_particle_group_delete", F_physics_particle_group_delete, 1},
    {"physics_particle_group_count", F_physics_particle_group_count, 1},
    {"physics_particle_group_get_data", F_physics_particle_group_get_data, 3},
    {"physics_particle_group_get_mass", F_physics_particle_group_get_mass, 1},
    {"physics_particle_group_get_inertia", F_physics_particle_group_get_inertia, 1},
    {"physics_particle_group_get_centre_x", F_physics_particle_group_get_centre_x, 1},
    {"physics_particle_group_get_centre_y", F_physics_particle_group_get_centre_y, 1},
    {"physics_particle_group_get_vel_x", F_physics_particle_group_get_vel_x, 1},
    {"physics_particle_group_get_vel_y", F_physics_particle_group_get_vel_y, 1},
    {"physics_particle_group_get_ang_vel", F_physics_particle_group_get_ang_vel, 1},
    {"physics_particle_group_get_x", F_physics_particle_group_get_x, 1},
    {"physics_particle_group_get_y", F_physics_particle_group_get_y, 1},
    {"physics_particle_group_get_angle", F_physics_particle_group_get_angle, 1},
    {"physics_particle_set_group_flags", F_physics_particle_set_group_flags, 2},
    {"physics_particle_get_group_flags", F_physics_particle_get_group_flags, 1},
    {"physics_particle_get_max_count", F_physics_particle_get_max_count, 0},
    {"physics_particle_get_radius", F_physics_particle_get_radius, 0},
    {"physics_particle_get_density", F_physics_particle_get_density, 0},
    {"physics_particle_get_damping", F_physics_particle_get_damping, 0},
    {"physics_particle_get_gravity_scale", F_physics_particle_get_gravity_scale, 0},
    {"physics_particle_set_max_count", F_physics_particle_set_max_count, 1},
    {"physics_particle_set_radius", F_physics_particle_set_radius, 1},
    {"physics_particle_set_density", F_physics_particle_set_density, 1},
    {"physics_particle_set_damping", F_physics_particle_set_damping, 1},
    {"physics_particle_set_gravity_scale", F_physics_particle_set_gravity_scale, 1},
};
// Adding or dropping a row stops the build until this number is changed. The header's comments
// state the 44 and the family's total of 98, so they need the same care.
static_assert(std::size(kPhysicsParticleBuiltins) == 44);
}  // namespace

void Physics_RegisterParticleBuiltins()
{
    // These rows go in as one block after the rest of the family, so their ids depend on all that
    // was registered before. Calling this earlier would shift the ids of these built-ins and of
    // those they overtake.
    Code_Function_RegisterTable(kPhysicsParticleBuiltins, std::size(kPhysicsParticleBuiltins));
}
