/*
 * Gives scripts their particle types, systems, particles, emitters and ready-made effects. Each
 * built-in unpacks the argument array by index, converts the values to integers, floats or
 * booleans, and forwards them to the particle modules, which hold all the state; nothing is kept
 * here. A script creates a type or system, gets a number back and passes it as the first argument
 * of later calls, while an emitter needs its system's number as well. Particle_RegisterFunctions
 * publishes the table at the end, where each entry's argument count must cover the highest index
 * its function reads.
 */
#include "Files/Function/Function_Particle.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Layer.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Effects.h"
#include "Files/Particle/Particle_Layers.h"
#include "Files/Particle/Particle_Update.h"

#include <iterator>

namespace {
// All answers in this family pass through here, so ids, counts and yes-or-no results alike reach
// the script as doubles.
void FunctionParticle_Real(RValue& r, double v)
{
    RValue_SetReal(&r, v);
}
// Conversion only: no range or existence check is made, so the callee receives whatever number the
// script gave.
int32_t FunctionParticle_I(const RValue* a, int i)
{
    return Arg_GetInt32(a, i);
}
// Narrows to single precision, so a script's 0.1 arrives as about 0.1000000015 and whole numbers
// are exact only up to 16777216.
float FunctionParticle_R(const RValue* a, int i)
{
    return Arg_GetFloat(a, i);
}
// The layer argument of the layer built-ins, by name or id in their target room; -1 for none.
int32_t FunctionParticle_LayerId(const RValue* a, int i)
{
    // The target room is looked up at each call, so the same layer name can find another layer
    // after the script changes its target. A null result becomes -1, which both users of this
    // helper test before they touch a system.
    const CLayer* layer = FunctionLayer_Layer(Layer_GetTargetRoom(), a, i);
    return layer ? layer->id : -1;
}
}  // namespace

// ---- types ----

void F_part_type_create(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // The number returned here is what the other part_type_ built-ins expect at index 0.
    FunctionParticle_Real(r, ParticleType_Create());
}
void F_part_type_destroy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The id isn't tested first, here or in the setters below; dealing with an unknown type is
    // left to the ParticleType_ functions.
    ParticleType_Destroy(FunctionParticle_I(a, 0));
}
void F_part_type_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The boolean becomes exactly 1 or 0, as the script has to receive a number.
    FunctionParticle_Real(r, ParticleType_Exists(FunctionParticle_I(a, 0)) ? 1 : 0);
}
void F_part_type_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_Clear(FunctionParticle_I(a, 0));
}
void F_part_type_shape(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetShape(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1));
}
void F_part_type_sprite(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Two ids followed by three booleans, all forwarded in the script's order; swapping two of the
    // booleans would still compile.
    ParticleType_SetSprite(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), Arg_GetBool(a, 2),
                           Arg_GetBool(a, 3), Arg_GetBool(a, 4));
}
void F_part_type_size(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The four floats go on in the script's order, and nothing here sorts or clamps them. The
    // speed and direction setters use the same layout.
    ParticleType_SetSize(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                         FunctionParticle_R(a, 3), FunctionParticle_R(a, 4));
}
void F_part_type_scale(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetScale(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2));
}
void F_part_type_life(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Both bounds are read as integers, unlike sizes and speeds, so a fractional lifetime can't
    // get through.
    ParticleType_SetLife(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2));
}
void F_part_type_step(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetStep(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2));
}
void F_part_type_death(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Same layout as part_type_step: three integers with the type being changed first. Only the
    // function called tells them apart.
    ParticleType_SetDeath(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2));
}
void F_part_type_speed(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetSpeed(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                          FunctionParticle_R(a, 3), FunctionParticle_R(a, 4));
}
void F_part_type_direction(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetDirection(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                              FunctionParticle_R(a, 3), FunctionParticle_R(a, 4));
}
void F_part_type_orientation(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Has the layout of part_type_direction plus a boolean at index 5, hence 6 arguments in the
    // table instead of 5.
    ParticleType_SetOrientation(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                                FunctionParticle_R(a, 3), FunctionParticle_R(a, 4), Arg_GetBool(a, 5));
}
void F_part_type_gravity(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetGravity(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2));
}
void F_part_type_colour_mix(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Colours are passed as signed integers in the type setters, while the particle and effect
    // creators below convert them to unsigned.
    ParticleType_SetColourMix(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2));
}
void F_part_type_colour_rgb(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Six separate integers follow the type at indexes 1 to 6. The HSV form reads the same
    // indexes, so only the callee decides how the numbers are understood.
    ParticleType_SetColourRGB(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2),
                              FunctionParticle_I(a, 3), FunctionParticle_I(a, 4), FunctionParticle_I(a, 5),
                              FunctionParticle_I(a, 6));
}
void F_part_type_colour_hsv(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetColourHSV(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2),
                              FunctionParticle_I(a, 3), FunctionParticle_I(a, 4), FunctionParticle_I(a, 5),
                              FunctionParticle_I(a, 6));
}
void F_part_type_colour1(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetColour1(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1));
}
void F_part_type_colour2(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetColour2(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2));
}
void F_part_type_colour3(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Also serves the names without a digit: part_type_color and part_type_colour both lead here
    // and therefore need three colours, 4 arguments in all.
    ParticleType_SetColour3(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2),
                            FunctionParticle_I(a, 3));
}
void F_part_type_alpha1(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The alpha setters mirror the colour ones, with one, two or three values after the type, but
    // read them as floats.
    ParticleType_SetAlpha1(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1));
}
void F_part_type_alpha2(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetAlpha2(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2));
}
void F_part_type_alpha3(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // part_type_alpha is registered to this function too, so the name without a digit takes three
    // alphas.
    ParticleType_SetAlpha3(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                           FunctionParticle_R(a, 3));
}
void F_part_type_blend(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleType_SetBlend(FunctionParticle_I(a, 0), Arg_GetBool(a, 1));
}

// ---- systems ----

void F_part_system_create(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Layer -1 means that the system is tied to no named layer, and true makes it persistent.
    // part_system_create_layer differs on both points: it needs a layer, and persistence is off
    // unless asked for.
    FunctionParticle_Real(r, ParticleSystem_Create(-1, true));
}
void F_part_system_destroy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleSystem_Destroy(FunctionParticle_I(a, 0));
}
void F_part_system_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionParticle_Real(r, ParticleSystem_Exists(FunctionParticle_I(a, 0)) ? 1 : 0);
}
void F_part_system_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Acts on the system itself through ParticleSystem_Clear; part_particles_clear is a separate
    // call that goes to Particles_Clear.
    ParticleSystem_Clear(FunctionParticle_I(a, 0));
}
void F_part_system_draw_order(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleSystem_SetDrawOrder(FunctionParticle_I(a, 0), Arg_GetBool(a, 1));
}
void F_part_system_depth(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The depth is a float, so fractions are kept, but a large whole depth may be rounded:
    // 16777217 becomes 16777216.
    ParticleSystem_SetDepth(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1));
}
void F_part_system_position(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleSystem_SetPosition(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2));
}
void F_part_system_automatic_update(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Updating and drawing have a switch each, so a script can take over one of them and leave the
    // other automatic.
    ParticleSystem_SetAutoUpdate(FunctionParticle_I(a, 0), Arg_GetBool(a, 1));
}
void F_part_system_automatic_draw(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleSystem_SetAutoDraw(FunctionParticle_I(a, 0), Arg_GetBool(a, 1));
}
void F_part_system_update(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Runs whenever the script asks; the automatic switch isn't consulted here. The same holds for
    // part_system_drawit.
    ParticleSystem_Update(FunctionParticle_I(a, 0));
}
void F_part_system_drawit(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleSystem_Draw(FunctionParticle_I(a, 0));
}
// The persistent flag is read only when it is passed.
void F_part_system_create_layer(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const int32_t layer = FunctionParticle_LayerId(a, 0);
    // The count is tested first, so a[1] isn't touched when only the layer was given; persistent
    // is then false.
    const bool persistent = argc >= 2 && Arg_GetBool(a, 1);
    // When the layer isn't found no system is created, and the script gets the same -1 that marks
    // a missing layer.
    FunctionParticle_Real(r, layer == -1 ? -1 : ParticleSystem_Create(layer, persistent));
}
void F_part_system_get_layer(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionParticle_Real(r, ParticleSystem_GetLayer(FunctionParticle_I(a, 0)));
}
// Kept on purpose: the result is -1 whether or not the system moved.
void F_part_system_layer(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Written before the layer is looked up, so both paths below end with the same answer.
    FunctionParticle_Real(r, -1);
    const int32_t system = FunctionParticle_I(a, 0);
    const int32_t layer = FunctionParticle_LayerId(a, 1);
    // An unknown layer leaves the system where it is. Without this test, -1 would be passed on as
    // the layer to move to.
    if (layer != -1) ParticleSystem_MoveToLayer(system, layer);
}

// ---- particles ----

void F_part_particles_create(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The position at 1 and 2 is read as floats, the rest as integers. The colour form below
    // shares this order up to index 3.
    Particles_Create(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                     FunctionParticle_I(a, 3), FunctionParticle_I(a, 4));
}
void F_part_particles_create_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The colour takes index 4, so the final integer moves to 5. The cast keeps the bit pattern:
    // -1 becomes 4294967295.
    Particles_CreateColour(FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                           FunctionParticle_I(a, 3), uint32_t(FunctionParticle_I(a, 4)),
                           FunctionParticle_I(a, 5));
}
void F_part_particles_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Particles_Clear(FunctionParticle_I(a, 0));
}
void F_part_particles_count(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The script receives the count as a real; the system's number is passed on without an
    // existence test.
    FunctionParticle_Real(r, Particles_Count(FunctionParticle_I(a, 0)));
}

// ---- emitters ----

void F_part_emitter_create(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The argument is the owning system, and the answer is the emitter's number. Later calls need
    // both, system first, except part_emitter_destroy_all, which takes only the system.
    FunctionParticle_Real(r, ParticleEmitter_Create(FunctionParticle_I(a, 0)));
}
void F_part_emitter_destroy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleEmitter_Destroy(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1));
}
void F_part_emitter_destroy_all(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleEmitter_DestroyAll(FunctionParticle_I(a, 0));
}
void F_part_emitter_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Asks about the pair, so an emitter number is judged within the system given and not on its
    // own.
    FunctionParticle_Real(r,
                          ParticleEmitter_Exists(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1)) ? 1 : 0);
}
void F_part_emitter_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleEmitter_Clear(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1));
}
void F_part_emitter_region(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // After the two ids come four floats for the region and then two integers, eight arguments in
    // all. The floats are passed as given, with no swap if a pair comes in reverse order.
    ParticleEmitter_SetRegion(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_R(a, 2),
                              FunctionParticle_R(a, 3), FunctionParticle_R(a, 4), FunctionParticle_R(a, 5),
                              FunctionParticle_I(a, 6), FunctionParticle_I(a, 7));
}
void F_part_emitter_burst(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Takes the same four integers as part_emitter_stream, but acts through ParticleEmitter_Burst
    // at the call, whereas the stream form sets a value on the emitter.
    ParticleEmitter_Burst(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2),
                          FunctionParticle_I(a, 3));
}
void F_part_emitter_stream(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    ParticleEmitter_SetStream(FunctionParticle_I(a, 0), FunctionParticle_I(a, 1), FunctionParticle_I(a, 2),
                              FunctionParticle_I(a, 3));
}

// ---- effects ----

void F_effect_create_below(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The leading true selects below; effect_create_above passes false and is otherwise identical.
    // No system number is taken, so the script can't choose which system holds the effect.
    Effect_Create(true, FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                  FunctionParticle_I(a, 3), uint32_t(FunctionParticle_I(a, 4)));
}
void F_effect_create_above(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Effect_Create(false, FunctionParticle_I(a, 0), FunctionParticle_R(a, 1), FunctionParticle_R(a, 2),
                  FunctionParticle_I(a, 3), uint32_t(FunctionParticle_I(a, 4)));
}
void F_effect_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Takes no arguments, so it can't be limited to one effect or to those created below or above.
    Effect_Clear();
}

namespace {
// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kParticleBuiltins[] = {
    {"part_type_create", F_part_type_create, 0},
    {"part_type_destroy", F_part_type_destroy, 1},
    {"part_type_exists", F_part_type_exists, 1},
    {"part_type_clear", F_part_type_clear, 1},
    {"part_type_shape", F_part_type_shape, 2},
    {"part_type_sprite", F_part_type_sprite, 5},
    {"part_type_size", F_part_type_size, 5},
    {"part_type_scale", F_part_type_scale, 3},
    {"part_type_life", F_part_type_life, 3},
    {"part_type_step", F_part_type_step, 3},
    {"part_type_death", F_part_type_death, 3},
    {"part_type_speed", F_part_type_speed, 5},
    {"part_type_direction", F_part_type_direction, 5},
    {"part_type_orientation", F_part_type_orientation, 6},
    {"part_type_gravity", F_part_type_gravity, 3},
    {"part_type_color_mix", F_part_type_colour_mix, 3},
    {"part_type_color_rgb", F_part_type_colour_rgb, 7},
    {"part_type_color_hsv", F_part_type_colour_hsv, 7},
    {"part_type_color1", F_part_type_colour1, 2},
    {"part_type_color2", F_part_type_colour2, 3},
    {"part_type_color3", F_part_type_colour3, 4},
    {"part_type_color", F_part_type_colour3, 4},
    {"part_type_colour_mix", F_part_type_colour_mix, 3},
    {"part_type_colour_rgb", F_part_type_colour_rgb, 7},
    {"part_type_colour_hsv", F_part_type_colour_hsv, 7},
    {"part_type_colour1", F_part_type_colour1, 2},
    {"part_type_colour2", F_part_type_colour2, 3},
    {"part_type_colour3", F_part_type_colour3, 4},
    {"part_type_colour", F_part_type_colour3, 4},
    {"part_type_alpha1", F_part_type_alpha1, 2},
    {"part_type_alpha2", F_part_type_alpha2, 3},
    {"part_type_alpha3", F_part_type_alpha3, 4},
    {"part_type_alpha", F_part_type_alpha3, 4},
    {"part_type_blend", F_part_type_blend, 2},
    {"part_system_create", F_part_system_create, 0},
    {"part_system_destroy", F_part_system_destroy, 1},
    {"part_system_exists", F_part_system_exists, 1},
    {"part_system_clear", F_part_system_clear, 1},
    {"part_system_draw_order", F_part_system_draw_order, 2},
    {"part_system_depth", F_part_system_depth, 2},
    {"part_system_position", F_part_system_position, 3},
    {"part_system_automatic_update", F_part_system_automatic_update, 2},
    {"part_system_automatic_draw", F_part_system_automatic_draw, 2},
    {"part_system_update", F_part_system_update, 1},
    {"part_system_drawit", F_part_system_drawit, 1},
    {"part_system_create_layer", F_part_system_create_layer, 2},
    {"part_system_get_layer", F_part_system_get_layer, 1},
    {"part_system_layer", F_part_system_layer, 2},
    {"part_particles_create", F_part_particles_create, 5},
    {"part_particles_create_color", F_part_particles_create_colour, 6},
    {"part_particles_create_colour", F_part_particles_create_colour, 6},
    {"part_particles_clear", F_part_particles_clear, 1},
    {"part_particles_count", F_part_particles_count, 1},
    {"part_emitter_create", F_part_emitter_create, 1},
    {"part_emitter_destroy", F_part_emitter_destroy, 2},
    {"part_emitter_destroy_all", F_part_emitter_destroy_all, 1},
    {"part_emitter_exists", F_part_emitter_exists, 2},
    {"part_emitter_clear", F_part_emitter_clear, 2},
    {"part_emitter_region", F_part_emitter_region, 8},
    {"part_emitter_burst", F_part_emitter_burst, 4},
    {"part_emitter_stream", F_part_emitter_stream, 4},
    {"effect_create_below", F_effect_create_below, 5},
    {"effect_create_above", F_effect_create_above, 5},
    {"effect_clear", F_effect_clear, 0},
};
}  // namespace

void Particle_RegisterFunctions()
{
    // The table is private to this file, so this call is the only way its entries get out, and its
    // size is taken from the array. Unlike Network_Register, it resets no state beforehand.
    Code_Function_RegisterTable(kParticleBuiltins, std::size(kParticleBuiltins));
}
