/*
 * Implements the action_ built-ins with which scripts move, create, change and destroy instances
 * and set their paths, alarms, timelines and sprites. A typical handler resolves self, reads its
 * arguments by index and hands the work to the instance or to a Command or Motion function. One
 * shared flag, set through action_set_relative, makes many handlers add their arguments to the
 * current values, and no handler resets it after use. The table near the end ties script names to
 * handlers, and Action_RegisterFunctions registers it along with the game and drawing tables.
 */
#include "Files/Function/Function_Action.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Command/Command_Move.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Motion.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Random.h"

#include <cmath>
#include <cstring>
#include <iterator>

// One flag for the whole program, not one per instance: once on, it affects the following actions
// of whichever instance runs them.
bool g_actionRelative = false;

namespace {
// A position argument pair, offset by self when the relative flag is on.
float ActionMotion_X(const CInstance* self, const RValue* a, int i)
{
    const float x = Arg_GetFloat(a, i);
    // Without a self there is nothing to offset from, so the position counts as absolute. With
    // self at x 100 and an argument of 20 the result is 120 when relative, else 20.
    return g_actionRelative && self ? self->m_x + x : x;
}
float ActionMotion_Y(const CInstance* self, const RValue* a, int i)
{
    const float y = Arg_GetFloat(a, i);
    return g_actionRelative && self ? self->m_y + y : y;
}
// A value argument: the current value plus it when the relative flag is on.
float ActionMotion_Value(float current, const RValue* a, int i)
{
    const float v = Arg_GetFloat(a, i);
    return g_actionRelative ? current + v : v;
}

// Finishes a new instance: pre-create event, create event, then the created flag, which is
// therefore still unset by this function while the two events run. A null instance passes through
// as null.
CInstance* ActionMotion_Made(CInstance* instance)
{
    if (!instance) return nullptr;
    PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_PRECREATE, 0);
    PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0);
    instance->m_instanceFlags |= kInstanceFlagCreated;
    return instance;
}

// Nearest integer, halves to even.
int ActionMotion_Round(double v)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// The plain-drawing flag: scale 1, angle 0, white and opaque.
void ActionMotion_PlainTest(CInstance* self)
{
    // The flag is a cached answer, so it has to be recomputed after a change to any of these five
    // values; one that differs is enough to clear it.
    const bool plain = self->m_imageXScale == 1 && self->m_imageYScale == 1 && self->m_imageAngle == 0 &&
                       self->m_imageBlend == 0xFFFFFF && self->m_imageAlpha == 1;
    self->m_instanceFlags = plain ? self->m_instanceFlags | kInstanceFlagUntransformed
                                  : self->m_instanceFlags & ~kInstanceFlagUntransformed;
}
}  // namespace

CInstance* Action_CreateInstance(int32_t object, float x, float y)
{
    return Command_CreateInstance(object, x, y);
}

// Speed and direction are set before the creation events run, so event code sees the instance
// already moving. An unknown object is reported as an error, while a missing room just gives null.
CInstance* Action_CreateInstanceMotion(int32_t object, float x, float y, float speed, float direction)
{
    CRoom* room = Room_Current();
    if (!Object_Find(object)) {
        Error_ReportFatal(
            Command_NumberMessage("Creating instance for non-existing object: ", object).c_str(), false);
        return nullptr;
    }
    CInstance* instance = room ? room->CreateInstance(x, y, object) : nullptr;
    if (!instance) return nullptr;
    instance->SetSpeed(speed);
    instance->SetDirection(direction);
    return ActionMotion_Made(instance);
}

void F_action_set_relative(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    g_actionRelative = Arg_GetBool(a, 0);
}

// ---- motion ----

void F_action_move(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const char* text = Arg_GetString(a, 0);
    // The text is nine characters, one per keypad direction, with '1' marking an allowed one.
    if (!text || std::strlen(text) != 9) {
        Error_ReportFatal("Wrong argument to action_move().", false);
        return;
    }
    // At least one '1' is required, or the random search below would not end.
    if (!self || !std::strchr(text, '1')) return;
    self->SetSpeed(ActionMotion_Value(self->m_speed, a, 1));
    // Draws again until it hits an allowed position, so a text such as "100000001" chooses between
    // 225 and 45 degrees. The number of random draws varies from call to call.
    int at = Random_Int(9);
    while (text[at] != '1') at = Random_Int(9);
    // Keypad order from the bottom row up; the centre stops.
    static const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    self->SetDirection(kDirections[at]);
    // Index 4 is the centre. It overrides the speed set above, even one that was added relatively.
    if (at == 4) self->SetSpeed(0);
}
void F_action_set_motion(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float direction = Arg_GetFloat(a, 0), speed = Arg_GetFloat(a, 1);
    if (!self) return;
    // In relative mode direction and speed go to AddMotion as one pair, instead of each being
    // added to its own current value as the other setters do.
    if (g_actionRelative) {
        self->AddMotion(direction, speed);
        return;
    }
    self->SetDirection(direction);
    self->SetSpeed(speed);
}
void F_action_set_hspeed(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (self) self->SetHSpeed(ActionMotion_Value(self->m_hspeed, a, 0));
}
void F_action_set_vspeed(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (self) self->SetVSpeed(ActionMotion_Value(self->m_vspeed, a, 0));
}
void F_action_set_gravity(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (!self) return;
    // The flag applies to both values: direction 270 and strength 0.5 with arguments 0 and 0.25
    // become 270 and 0.75.
    self->m_gravityDirection = ActionMotion_Value(self->m_gravityDirection, a, 0);
    self->m_gravity = ActionMotion_Value(self->m_gravity, a, 1);
}
void F_action_set_friction(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (self) self->m_friction = ActionMotion_Value(self->m_friction, a, 0);
}
void F_action_reverse_xdir(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    // Takes no argument and ignores the relative flag.
    if (self) self->SetHSpeed(-self->m_hspeed);
}
void F_action_reverse_ydir(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    if (self) self->SetVSpeed(-self->m_vspeed);
}
void F_action_move_point(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    // The flag offsets the target point, while the speed is used as given. Reading before the self
    // test works because the position helpers accept a null self.
    const float x = ActionMotion_X(self, a, 0), y = ActionMotion_Y(self, a, 1), speed = Arg_GetFloat(a, 2);
    if (self) Command_MoveTowardsPoint(self, x, y, speed);
}
void F_action_move_to(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionMotion_X(self, a, 0), y = ActionMotion_Y(self, a, 1);
    if (self) self->SetPosition(x, y);
}
void F_action_move_start(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    if (self) self->SetPosition(self->m_xstart, self->m_ystart);
}
void F_action_move_random(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float hsnap = Arg_GetFloat(a, 0), vsnap = Arg_GetFloat(a, 1);
    const CRoom* room = Room_Current();
    if (!self || !room) return;
    double x0 = 0, x1 = room->m_width, y0 = 0, y1 = room->m_height;
    // With a sprite or mask the range is narrowed so that the bounding box fits in the room;
    // without either, the whole room is used.
    if (Sprite_Exists(self->m_spriteIndex) || Sprite_Exists(self->m_maskIndex)) {
        self->EnsureBoundingBox();
        // The box's distance from the origin sets the limits. At x 100 with a box from 84 to 116
        // in a room 640 wide, x0 is 16 and x1 is 640 + 100 - 116 = 624.
        x0 = ActionMotion_Round(self->m_x - self->m_bboxLeft);
        x1 = ActionMotion_Round(room->m_width + self->m_x - self->m_bboxRight);
        y0 = ActionMotion_Round(self->m_y - self->m_bboxTop);
        y1 = ActionMotion_Round(room->m_height + self->m_y - self->m_bboxBottom);
    }
    // Gives up after 99 tries, leaving the instance where it was, so that a crowded room cannot
    // hang the game.
    for (int attempt = 0; attempt < 99; ++attempt) {
        double x = x0 + Random_Int(int32_t(x1 - x0)), y = y0 + Random_Int(int32_t(y1 - y0));
        // Snapping rounds down to the grid: with a step of 32, 70 becomes 64. A step of zero or
        // less leaves that axis alone.
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        // The test uses the snapped point, which is the one the instance is moved to.
        if (Command_PlaceFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}
void F_action_snap(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float h = Arg_GetFloat(a, 0), v = Arg_GetFloat(a, 1);
    if (self) Command_MoveSnap(self, h, v);
}
void F_action_wrap(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int direction = Arg_GetInt32(a, 0);
    // 0 turns on the first flag, 1 the second and 2 both; another value leaves both off.
    if (self) Command_Wrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}
void F_action_move_contact(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float direction = Arg_GetFloat(a, 0), maximum = Arg_GetFloat(a, 1);
    const bool all = Arg_GetBool(a, 2);
    if (self) Command_MoveContact(self, direction, maximum, all);
}
void F_action_bounce(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const bool precise = Arg_GetBool(a, 0), all = Arg_GetBool(a, 1);
    if (self) Command_Bounce(self, precise, all);
}
void F_action_linear_step(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionMotion_X(self, a, 0), y = ActionMotion_Y(self, a, 1), speed = Arg_GetFloat(a, 2);
    const bool all = Arg_GetBool(a, 3);
    if (self) Motion_LinearStep(self, x, y, speed, -3, all);
}
void F_action_potential_step(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionMotion_X(self, a, 0), y = ActionMotion_Y(self, a, 1), speed = Arg_GetFloat(a, 2);
    // The last argument is compared as a number here, so a negative value means false;
    // F_action_linear_step reads its own as a boolean.
    const bool all = Arg_GetInt32(a, 3) > 0;
    if (self) Motion_PotentialStep(self, x, y, speed, -3, all);
}

// ---- instances ----

void F_action_create_object(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t object = Arg_GetInt32(a, 0);
    // Works without a self too; the position is then absolute even in relative mode.
    Action_CreateInstance(object, ActionMotion_X(self, a, 1), ActionMotion_Y(self, a, 2));
}
void F_action_create_object_motion(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t object = Arg_GetInt32(a, 0);
    const float x = ActionMotion_X(self, a, 1), y = ActionMotion_Y(self, a, 2);
    // The relative flag affects the position alone; speed and direction are passed on as given.
    Action_CreateInstanceMotion(object, x, y, Arg_GetFloat(a, 3), Arg_GetFloat(a, 4));
}
void F_action_create_object_random(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t objects[4] = {Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2),
                                Arg_GetInt32(a, 3)};
    const float x = ActionMotion_X(self, a, 4), y = ActionMotion_Y(self, a, 5);
    bool any = false;
    // At least one of the four objects must exist, because the loop below draws until it finds one
    // that does.
    for (int32_t o : objects) any = any || Object_Exists(o);
    if (!any) return;
    // Missing objects are skipped by drawing again. Listing an object twice raises its share: with
    // 5, 5, 7 and a missing one, two of the three usable entries are 5.
    int pick = Random_Int(4);
    while (!Object_Exists(objects[pick])) pick = Random_Int(4);
    Action_CreateInstance(objects[pick], x, y);
}
void F_action_change_object(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t object = Arg_GetInt32(a, 0);
    const bool perform = Arg_GetBool(a, 1);
    if (self) Command_ChangeInstance(self, object, perform);
}
void F_action_kill_object(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    Command_DestroyInstance(self);
}
void F_action_kill_position(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    // Self serves just as the origin for relative mode, so the action also runs without one.
    Command_PositionDestroy(ActionMotion_X(self, a, 0), ActionMotion_Y(self, a, 1));
}
void F_action_inherited(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    // Both instances are handed on exactly as received, without the Instance_OfSelf step the other
    // handlers use.
    Event_Inherited(self, other);
}

// ---- paths ----

void F_action_path(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t path = Arg_GetInt32(a, 0);
    const float speed = Arg_GetFloat(a, 1);
    const int32_t end = Arg_GetInt32(a, 2);
    const bool absolute = Arg_GetBool(a, 3);
    // The script's fourth argument means absolute, and StartPath is given the opposite, hence the
    // negation.
    if (self) self->StartPath(path, speed, 1, 0, !absolute, end);
}
void F_action_path_end(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    // Ending a path is done by starting path -1 at speed 0.
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}
void F_action_path_position(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (!self) return;
    // An instance without path state counts as being at 0, so a relative 0.25 sets 0.25; at 0.5 it
    // would set 0.75.
    const PathTimelineState* state = self->PathStateIfAny();
    self->SetPathPosition(ActionMotion_Value(state ? state->pathPosition : 0, a, 0));
}
void F_action_path_speed(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (!self) return;
    // As for the position, missing path state counts as speed 0 when the argument is added.
    const PathTimelineState* state = self->PathStateIfAny();
    self->SetPathSpeed(ActionMotion_Value(state ? state->pathSpeed : 0, a, 0));
}

// ---- alarms and timelines ----

void F_action_set_alarm(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    int32_t value = Arg_GetInt32(a, 0);
    const int n = Arg_GetInt32(a, 1);
    if (!self) return;
    // A negative alarm is not added to. At 10, a relative 30 gives 40; at -1 it gives 30, not 29.
    if (g_actionRelative && self->GetAlarm(n) >= 0) value += self->GetAlarm(n);
    self->SetAlarm(n, value);
}
// Replaces the timeline, its position and both of its flags in one go, but leaves the timeline
// speed as it was.
void ActionMotion_SetTimeline(CInstance* self, int32_t timeline, float position, bool running, bool loops)
{
    PathTimelineState& state = self->PathState();
    state.timelineIndex = timeline;
    state.timelinePosition = position;
    self->m_instanceFlags = running ? self->m_instanceFlags | kInstanceFlagTimelineRunning
                                    : self->m_instanceFlags & ~kInstanceFlagTimelineRunning;
    self->m_instanceFlags = loops ? self->m_instanceFlags | kInstanceFlagTimelineLoops
                                  : self->m_instanceFlags & ~kInstanceFlagTimelineLoops;
}
void F_action_set_timeline(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t timeline = Arg_GetInt32(a, 0);
    const float position = Arg_GetFloat(a, 1);
    if (!self) return;
    // This action has no loop argument, so the current loop flag is read and passed back; without
    // that, the helper would overwrite it. The timeline is started in any case.
    const bool loops = (self->m_instanceFlags & kInstanceFlagTimelineLoops) != 0;
    ActionMotion_SetTimeline(self, timeline, position, true, loops);
}
void F_action_timeline_set(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t timeline = Arg_GetInt32(a, 0);
    const float position = Arg_GetFloat(a, 1);
    const int32_t noStart = Arg_GetInt32(a, 2), loop = Arg_GetInt32(a, 3);
    // The two numbers are tested differently: the timeline runs just when noStart is 0, and loops
    // just when loop is exactly 1.
    if (self) ActionMotion_SetTimeline(self, timeline, position, noStart == 0, loop == 1);
}
void F_action_set_timeline_position(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (!self) return;
    PathTimelineState& state = self->PathState();
    state.timelinePosition = ActionMotion_Value(state.timelinePosition, a, 0);
}
void F_action_set_timeline_speed(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    if (!self) return;
    PathTimelineState& state = self->PathState();
    state.timelineSpeed = ActionMotion_Value(state.timelineSpeed, a, 0);
}
void F_action_timeline_start(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    // Sets the running flag alone, so a paused timeline goes on from the position it had.
    if (self) self->m_instanceFlags |= kInstanceFlagTimelineRunning;
}
void F_action_timeline_pause(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    // Keeps the position, unlike F_action_timeline_stop.
    if (self) self->m_instanceFlags &= ~kInstanceFlagTimelineRunning;
}
void F_action_timeline_stop(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    self = Instance_OfSelf(self);
    if (!self) return;
    // Rewinds but keeps the timeline index, so a later start plays the same timeline from the
    // beginning.
    self->PathState().timelinePosition = 0;
    self->m_instanceFlags &= ~kInstanceFlagTimelineRunning;
}

// ---- sprite settings of self ----

void F_action_set_sprite(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t sprite = Arg_GetInt32(a, 0);
    const float scale = Arg_GetFloat(a, 1);
    if (!self) return;
    Command_SetSprite(self, sprite);
    // A scale of zero or less means the present scale is kept.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}
void F_action_sprite_set(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t sprite = Arg_GetInt32(a, 0);
    const float subimage = Arg_GetFloat(a, 1), speed = Arg_GetFloat(a, 2);
    if (!self) return;
    Command_SetSprite(self, sprite);
    // Written after the sprite, so the requested frame is the one that remains. A negative
    // subimage leaves the index alone, while the speed below is taken whatever its value.
    if (subimage >= 0) self->m_imageIndex = subimage;
    self->m_imageSpeed = speed;
}
void F_action_sprite_transform(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    float xscale = Arg_GetFloat(a, 0), yscale = Arg_GetFloat(a, 1);
    const float angle = Arg_GetFloat(a, 2);
    const int32_t mirror = Arg_GetInt32(a, 3);
    if (!self) return;
    // 1 mirrors x, 2 mirrors y and 3 both: scales 2 and 1 with mirror 3 become -2 and -1. A scale
    // that is already negative turns positive.
    if (mirror == 1 || mirror == 3) xscale = -xscale;
    if (mirror == 2 || mirror == 3) yscale = -yscale;
    self->SetImageXScale(xscale);
    self->SetImageYScale(yscale);
    self->SetImageAngle(angle);
}
void F_action_sprite_color(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const uint32_t colour = Arg_GetUInt32(a, 0);
    const float alpha = Arg_GetFloat(a, 1);
    if (!self) return;
    self->SetImageBlend(colour);
    ActionMotion_PlainTest(self);
    self->SetImageAlpha(alpha);
    // The plain flag depends on alpha as well, so the test has to follow this change too: white at
    // alpha 0.5 may pass the first test and must be cleared here.
    ActionMotion_PlainTest(self);
}

namespace {
// The number in each row matches the arguments its handler reads by index. The handlers do not
// check how many they were given, so both must be changed together. The two spellings of colour
// share one handler.
const TBuiltinReg kActionMotionBuiltins[] = {
    {"action_set_relative", F_action_set_relative, 1},
    {"action_move", F_action_move, 2},
    {"action_set_motion", F_action_set_motion, 2},
    {"action_set_hspeed", F_action_set_hspeed, 1},
    {"action_set_vspeed", F_action_set_vspeed, 1},
    {"action_set_gravity", F_action_set_gravity, 2},
    {"action_set_friction", F_action_set_friction, 1},
    {"action_reverse_xdir", F_action_reverse_xdir, 0},
    {"action_reverse_ydir", F_action_reverse_ydir, 0},
    {"action_move_point", F_action_move_point, 3},
    {"action_move_to", F_action_move_to, 2},
    {"action_move_start", F_action_move_start, 0},
    {"action_move_random", F_action_move_random, 2},
    {"action_snap", F_action_snap, 2},
    {"action_wrap", F_action_wrap, 1},
    {"action_move_contact", F_action_move_contact, 3},
    {"action_bounce", F_action_bounce, 2},
    {"action_linear_step", F_action_linear_step, 4},
    {"action_potential_step", F_action_potential_step, 4},
    {"action_create_object", F_action_create_object, 3},
    {"action_create_object_motion", F_action_create_object_motion, 5},
    {"action_create_object_random", F_action_create_object_random, 6},
    {"action_change_object", F_action_change_object, 2},
    {"action_kill_object", F_action_kill_object, 0},
    {"action_kill_position", F_action_kill_position, 2},
    {"action_inherited", F_action_inherited, 0},
    {"action_path", F_action_path, 4},
    {"action_path_end", F_action_path_end, 0},
    {"action_path_position", F_action_path_position, 1},
    {"action_path_speed", F_action_path_speed, 1},
    {"action_set_alarm", F_action_set_alarm, 2},
    {"action_set_timeline", F_action_set_timeline, 2},
    {"action_timeline_set", F_action_timeline_set, 4},
    {"action_set_timeline_position", F_action_set_timeline_position, 1},
    {"action_set_timeline_speed", F_action_set_timeline_speed, 1},
    {"action_timeline_start", F_action_timeline_start, 0},
    {"action_timeline_pause", F_action_timeline_pause, 0},
    {"action_timeline_stop", F_action_timeline_stop, 0},
    {"action_set_sprite", F_action_set_sprite, 2},
    {"action_sprite_set", F_action_sprite_set, 3},
    {"action_sprite_transform", F_action_sprite_transform, 4},
    {"action_sprite_color", F_action_sprite_color, 2},
    {"action_sprite_colour", F_action_sprite_color, 2},
};
}  // namespace

TActionTable ActionMotion_Table()
{
    // The count is taken from the array, so an added row needs no other change here.
    return {kActionMotionBuiltins, std::size(kActionMotionBuiltins)};
}

void Action_RegisterFunctions()
{
    Action_ResetParticles();
    // Script names become known to the program through this loop, so a further action table would
    // have to join this list.
    for (TActionTable table : {ActionMotion_Table(), ActionGame_Table(), ActionDraw_Table()})
        Code_Function_RegisterTable(table.rows, table.count);
}
