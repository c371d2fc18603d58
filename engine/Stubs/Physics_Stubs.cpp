/*
 * Registers the particle built-ins of the physics family, which share one templated body instead
 * of having one function each. Every row of the table instantiates that body with the text that
 * starts its error message, so the text travels as a template argument and the handlers keep the
 * plain built-in signature. A call writes -1 as its result and then, if no physics world is
 * current, reports an error made of that text and the shared missing-world message.
 * Physics_RegisterParticleBuiltins hands over the whole table in one call, and its rows must keep
 * their order.
 */
#include "Stubs/Physics_Stubs.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Physics.h"

#include <iterator>
#include <string>

// TODO(physics-particles issue): the particle rows answer -1, and report their prefix with the missing-world
// text.
namespace {
// Carries a string literal as a template argument. A pointer to a literal is not allowed there,
// but a class whose members are all public and hold plain values is, so the characters are copied
// into an array.
struct TPhysicsStubPrefix
{
    // Zero-filled, so the unused tail is the same for equal texts. Two rows with the same text,
    // such as physics_particle_draw and physics_particle_draw_ext, therefore share one
    // instantiation.
    char text[48] = {};
    template <size_t N>
    constexpr TPhysicsStubPrefix(const char (&from)[N])
    {
        // N counts the closing zero, so a text may have up to 47 characters; a longer one stops
        // the build. The longest in the table, for the circle region, takes 40 with its zero.
        static_assert(N <= sizeof text);
        for (size_t i = 0; i < N; ++i) text[i] = from[i];
    }
};

// The prefix is given apart from the built-in's name because the two can differ:
// physics_particle_get_max_count reports itself as physics_particle_max_count(). Deriving one from
// the other would change the messages.
template <TPhysicsStubPrefix Prefix>
void PhysicsStub_Particle(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Written before the world check, so the result is set whether or not an error is reported.
    // With a world present the call answers -1 silently.
    RValue_SetReal(&result, -1);
    // The arguments are not looked at, so a missing world is the one error this body reports.
    if (!FunctionPhysics_World())
        Error_ReportFatal((std::string(Prefix.text) + " " + kPhysicsNoWorld).c_str(), false);
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kPhysicsParticleBuiltins[] = {
    {"physics_particle_create", PhysicsStub_Particle<"physics_particle_create()">, 8},
    {"physics_particle_delete", PhysicsStub_Particle<"physics_particle_delete()">, 1},
    {"physics_particle_delete_region_circle", PhysicsStub_Particle<"physics_particle_delete_region_circle()">,
     3},
    {"physics_particle_delete_region_box", PhysicsStub_Particle<"physics_particle_delete_region_box()">, 4},
    {"physics_particle_delete_region_poly", PhysicsStub_Particle<"physics_particle_delete_region_poly()">, 1},
    {"physics_particle_set_flags", PhysicsStub_Particle<"physics_particle_set_flags()">, 2},
    {"physics_particle_set_category_flags", PhysicsStub_Particle<"physics_particle_set_category_flags()">, 2},
    {"physics_particle_draw", PhysicsStub_Particle<"physics_particles_draw()">, 4},
    {"physics_particle_draw_ext", PhysicsStub_Particle<"physics_particles_draw()">, 9},
    {"physics_particle_count", PhysicsStub_Particle<"physics_particle_count()">, 0},
    {"physics_particle_get_data", PhysicsStub_Particle<"physics_particle_data()">, 2},
    {"physics_particle_get_data_particle", PhysicsStub_Particle<"physics_particle_get_data_particle()">, 3},
    {"physics_particle_group_begin", PhysicsStub_Particle<"physics_particle_group_begin()">, 12},
    {"physics_particle_group_circle", PhysicsStub_Particle<"physics_particle_group_circle()">, 2},
    {"physics_particle_group_box", PhysicsStub_Particle<"physics_particle_group_box()">, 3},
    {"physics_particle_group_polygon", PhysicsStub_Particle<"physics_particle_group_polygon()">, 1},
    {"physics_particle_group_add_point", PhysicsStub_Particle<"physics_particle_group_add_point()">, 3},
    {"physics_particle_group_end", PhysicsStub_Particle<"physics_particle_group_end()">, 0},
    {"physics_particle_group_join", PhysicsStub_Particle<"physics_particle_group_join()">, 2},
    {"physics_particle_group_delete", PhysicsStub_Particle<"physics_particle_group_delete()">, 1},
    {"physics_particle_group_count", PhysicsStub_Particle<"physics_particle_group_count()">, 1},
    {"physics_particle_group_get_data", PhysicsStub_Particle<"physics_particle_group_get_data()">, 3},
    {"physics_particle_group_get_mass", PhysicsStub_Particle<"physics_particle_group_get_mass()">, 1},
    {"physics_particle_group_get_inertia", PhysicsStub_Particle<"physics_particle_group_get_inertia()">, 1},
    {"physics_particle_group_get_centre_x", PhysicsStub_Particle<"physics_particle_group_get_centre_x()">, 1},
    {"physics_particle_group_get_centre_y", PhysicsStub_Particle<"physics_particle_group_get_centre_y()">, 1},
    {"physics_particle_group_get_vel_x", PhysicsStub_Particle<"physics_particle_group_get_vel_x()">, 1},
    {"physics_particle_group_get_vel_y", PhysicsStub_Particle<"physics_particle_group_get_vel_y()">, 1},
    {"physics_particle_group_get_ang_vel", PhysicsStub_Particle<"physics_particle_group_get_ang_vel()">, 1},
    {"physics_particle_group_get_x", PhysicsStub_Particle<"physics_particle_group_get_x()">, 1},
    {"physics_particle_group_get_y", PhysicsStub_Particle<"physics_particle_group_get_y()">, 1},
    {"physics_particle_group_get_angle", PhysicsStub_Particle<"physics_particle_group_get_angle()">, 1},
    {"physics_particle_set_group_flags", PhysicsStub_Particle<"physics_particle_set_group_flags()">, 2},
    {"physics_particle_get_group_flags", PhysicsStub_Particle<"physics_particle_get_group_flags()">, 1},
    {"physics_particle_get_max_count", PhysicsStub_Particle<"physics_particle_max_count()">, 0},
    {"physics_particle_get_radius", PhysicsStub_Particle<"physics_particle_radius()">, 0},
    {"physics_particle_get_density", PhysicsStub_Particle<"physics_particle_density()">, 0},
    {"physics_particle_get_damping", PhysicsStub_Particle<"physics_particle_damping()">, 0},
    {"physics_particle_get_gravity_scale", PhysicsStub_Particle<"physics_particle_gravity_scale()">, 0},
    {"physics_particle_set_max_count", PhysicsStub_Particle<"physics_particle_set_max_count()">, 1},
    {"physics_particle_set_radius", PhysicsStub_Particle<"physics_particle_set_radius()">, 1},
    {"physics_particle_set_density", PhysicsStub_Particle<"physics_particle_set_density()">, 1},
    {"physics_particle_set_damping", PhysicsStub_Particle<"physics_particle_set_damping()">, 1},
    {"physics_particle_set_gravity_scale", PhysicsStub_Particle<"physics_particle_set_gravity_scale()">, 1},
};
// Pins the row count at build time, since an added or dropped row would shift the ids of the rows
// after it and of tables registered later. It does not notice two rows that changed places.
static_assert(std::size(kPhysicsParticleBuiltins) == 44);
}  // namespace

// When this is called matters as much as the row order: ids follow the global table, so calling it
// earlier or later among the registrations moves all of these ids.
void Physics_RegisterParticleBuiltins()
{
    Code_Function_RegisterTable(kPhysicsParticleBuiltins, std::size(kPhysicsParticleBuiltins));
}
