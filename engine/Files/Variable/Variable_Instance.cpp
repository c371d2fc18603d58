// The built-in variables of one instance: each getter reads the instance it is given, each
// setter writes it. They register first, in this order, so their ids are 0 to 85.
#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Code/Code_Args.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Value.h"
#include "Files/Collision/Collision_Tree.h"

#include <cmath>

namespace {

// Object flag: the object's instances stay in the collision tree for queries.
constexpr uint32_t kVariableInstance_ObjectKeptInTree = 0x20;

// ---- position, motion and identity ----

bool VariableInstance_GetX(CInstance* self, int32_t, RValue* out)
{
    // The pattern for the getters below: the result goes into out, and the bool that comes back is
    // the one the VarValue helper returned. The unnamed int32_t is the array index, which only
    // alarm makes use of.
    return VarValue_Real(out, self->m_x);
}
bool VariableInstance_SetX(CInstance* self, int32_t, RValue* v)
{
    // SetPosition takes both coordinates, so the y the instance already has is handed back
    // unchanged. The SetY counterpart does the same with x.
    self->SetPosition(VarValue_Float(v), self->m_y);
    return true;
}
bool VariableInstance_GetY(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_y);
}
bool VariableInstance_SetY(CInstance* self, int32_t, RValue* v)
{
    self->SetPosition(self->m_x, VarValue_Float(v));
    return true;
}

// The variables that only store a float field of the instance.
#define VARIABLE_INSTANCE_FLOAT_FIELD(name, field)                          \
    bool VariableInstance_Get_##name(CInstance* self, int32_t, RValue* out) \
    {                                                                       \
        return VarValue_Real(out, self->field);                             \
    }                                                                       \
    bool VariableInstance_Set_##name(CInstance* self, int32_t, RValue* v)   \
    {                                                                       \
        self->field = VarValue_Float(v);                                    \
        return true;                                                        \
    }
// Each line defines a pair such as VariableInstance_Get_xprevious and
// VariableInstance_Set_xprevious, the names used in the registration at the end. These setters
// touch nothing but the one field, so a variable whose change must reach other state cannot be
// made this way. The order here has no effect on the ids; image_speed, for one, registers much
// later than gravity_direction.
VARIABLE_INSTANCE_FLOAT_FIELD(xprevious, m_xprevious)
VARIABLE_INSTANCE_FLOAT_FIELD(yprevious, m_yprevious)
VARIABLE_INSTANCE_FLOAT_FIELD(xstart, m_xstart)
VARIABLE_INSTANCE_FLOAT_FIELD(ystart, m_ystart)
VARIABLE_INSTANCE_FLOAT_FIELD(friction, m_friction)
VARIABLE_INSTANCE_FLOAT_FIELD(gravity, m_gravity)
VARIABLE_INSTANCE_FLOAT_FIELD(gravity_direction, m_gravityDirection)
VARIABLE_INSTANCE_FLOAT_FIELD(image_speed, m_imageSpeed)
#undef VARIABLE_INSTANCE_FLOAT_FIELD

bool VariableInstance_GetHSpeed(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_hspeed);
}
bool VariableInstance_SetHSpeed(CInstance* self, int32_t, RValue* v)
{
    // hspeed, vspeed, direction and speed are four separate fields that describe one motion. The
    // setters go through CInstance members for that reason: a plain store to m_hspeed would leave
    // m_speed and m_direction at their old values.
    self->SetHSpeed(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetVSpeed(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_vspeed);
}
bool VariableInstance_SetVSpeed(CInstance* self, int32_t, RValue* v)
{
    self->SetVSpeed(static_cast<float>(v->Real()));
    return true;
}
bool VariableInstance_GetDirection(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_direction);
}
bool VariableInstance_SetDirection(CInstance* self, int32_t, RValue* v)
{
    self->SetDirection(static_cast<float>(v->Real()));
    return true;
}
bool VariableInstance_GetSpeed(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_speed);
}
bool VariableInstance_SetSpeed(CInstance* self, int32_t, RValue* v)
{
    self->SetSpeed(static_cast<float>(v->Real()));
    return true;
}
bool VariableInstance_GetInCollisionTree(CInstance* self, int32_t, RValue* out)
{
    // Membership of the tree is read from the instance's own flag, so no search of the tree is
    // needed. There is no setter, because scripts change membership only indirectly, for example
    // through solid.
    return VarValue_Bit(out, self->m_instanceFlags, kInstanceFlagInTree);
}
bool VariableInstance_GetObjectIndex(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_objectIndex);
}
bool VariableInstance_GetId(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_id);
}

// Kept on purpose: an alarm index outside 0..11 means alarm 0, for reads and writes alike.
int VariableInstance_AlarmIndex(int32_t index)
{
    // With twelve alarms, index 11 is the last one used as given. Indexes 12 and -1 both become 0,
    // so writing 30 to alarm[12] replaces the count of alarm 0.
    return (index >= 0 && index < kInstanceAlarms) ? index : 0;
}
bool VariableInstance_GetAlarm(CInstance* self, int32_t index, RValue* out)
{
    return VarValue_Real(out, self->GetAlarm(VariableInstance_AlarmIndex(index)));
}
bool VariableInstance_SetAlarm(CInstance* self, int32_t index, RValue* v)
{
    // Alarms count whole steps, and floor rounds towards negative infinity, not towards zero: 2.7
    // becomes 2, while -0.5 becomes -1.
    const double floored = std::floor(static_cast<double>(VarValue_Float(v)));
    // Converting a double that does not fit into int32_t is undefined in C++, so the range is
    // tested first. Values outside it become INT32_MIN, whichever side they are on: 3e9 does, and
    // so does NaN, because it fails both comparisons.
    const int32_t steps =
        (floored >= -2147483648.0 && floored <= 2147483647.0) ? int32_t(floored) : INT32_MIN;
    self->SetAlarm(VariableInstance_AlarmIndex(index), steps);
    return true;
}

// ---- flags and depth ----

bool VariableInstance_GetSolid(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Bit(out, self->m_instanceFlags, kInstanceFlagSolid);
}
// Turning solid on marks the instance for a collision update and returns early. Turning it off may
// take the instance out of the collision tree, but only when nothing else needs it there.
bool VariableInstance_SetSolid(CInstance* self, int32_t, RValue* v)
{
    if (VarValue_Nonzero(v)) {
        // The solid and box-dirty bits are set together and before Collision_MarkDirty, so that
        // call already finds the instance in its new state.
        self->m_instanceFlags |= kInstanceFlagSolid | kInstanceFlagBoxDirty;
        Collision_MarkDirty(self);
        return true;
    }
    self->m_instanceFlags &= ~kInstanceFlagSolid;
    // The tree keeps instances that queries or collision events still need.
    const CObject* object = self->m_object ? self->m_object : Object_Find(self->m_objectIndex);
    // The cached object pointer is preferred, with a lookup by index as the fallback. If both give
    // null, the && stops before the flags are read and the instance counts as not tracked. Either
    // flag alone is enough: an object with only 0x20 set keeps its instances in the tree after
    // solid is cleared.
    const bool tracked =
        object && (object->m_flags & (kObjectFlagHasCollision | kVariableInstance_ObjectKeptInTree));
    // Removal needs both conditions: the game does not track all objects, and this object has no
    // reason of its own to be tracked. Dropping either test would hide the instance from queries
    // or collision events that still expect it.
    if (!Collision_AllObjectsTracked() && !tracked) Collision_RemoveInstance(self);
    return true;
}
bool VariableInstance_GetVisible(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Bit(out, self->m_instanceFlags, kInstanceFlagVisible);
}
bool VariableInstance_SetVisible(CInstance* self, int32_t, RValue* v)
{
    // Only the one bit changes; the flag word is shared with solid, persistent, the layer and
    // timeline bits and others, so it must be updated with |= and &= and not assigned.
    if (VarValue_Nonzero(v))
        self->m_instanceFlags |= kInstanceFlagVisible;
    else
        self->m_instanceFlags &= ~kInstanceFlagVisible;
    return true;
}
bool VariableInstance_GetPersistent(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Bit(out, self->m_instanceFlags, kInstanceFlagPersistent);
}
bool VariableInstance_SetPersistent(CInstance* self, int32_t, RValue* v)
{
    if (VarValue_Nonzero(v))
        self->m_instanceFlags |= kInstanceFlagPersistent;
    else
        self->m_instanceFlags &= ~kInstanceFlagPersistent;
    return true;
}
bool VariableInstance_GetDepth(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_depth);
}
bool VariableInstance_SetDepth(CInstance* self, int32_t, RValue* v)
{
    const float depth = VarValue_Float(v);
    // Writing the depth the instance already has ends here, so a script that sets the same depth
    // every step does not queue the instance each time.
    if (depth == self->m_depth) return true;
    self->m_depth = depth;
    // The field is stored before the instance is queued, so a script that reads depth straight
    // after writing it gets the new value, even though the room handles the change from its
    // pending list.
    Room_AddPendingDepth(self);
    return true;
}

// ---- bounding box (read-only; brought up to date first) ----

bool VariableInstance_GetBBoxLeft(CInstance* self, int32_t, RValue* out)
{
    // Reading a box edge can therefore change the instance. The call has to come before the field
    // is read, in each of the four getters, since the stored edges may date from before the last
    // change.
    self->EnsureBoundingBox();
    return VarValue_Real(out, self->m_bboxLeft);
}
bool VariableInstance_GetBBoxRight(CInstance* self, int32_t, RValue* out)
{
    self->EnsureBoundingBox();
    return VarValue_Real(out, self->m_bboxRight);
}
bool VariableInstance_GetBBoxTop(CInstance* self, int32_t, RValue* out)
{
    self->EnsureBoundingBox();
    return VarValue_Real(out, self->m_bboxTop);
}
bool VariableInstance_GetBBoxBottom(CInstance* self, int32_t, RValue* out)
{
    self->EnsureBoundingBox();
    return VarValue_Real(out, self->m_bboxBottom);
}

// ---- sprite and image ----

bool VariableInstance_GetSpriteIndex(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_spriteIndex);
}
bool VariableInstance_SetSpriteIndex(CInstance* self, int32_t, RValue* v)
{
    self->SetSpriteIndex(RValue_ToInt32(v));
    return true;
}
bool VariableInstance_GetImageIndex(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->GetImageIndex());
}
bool VariableInstance_SetImageIndex(CInstance* self, int32_t, RValue* v)
{
    // The number is stored as it comes, with no check against the number of frames, so 7.5 or -1
    // goes into the field unchanged. Reading goes through GetImageIndex(), so code that wants the
    // frame should use that and not the raw field.
    self->m_imageIndex = VarValue_Float(v);
    return true;
}
bool VariableInstance_GetImageSingle(CInstance* self, int32_t, RValue* out)
{
    // image_single has no field of its own; it is worked out from the speed and the frame. A
    // moving animation reads -1, and a stopped one reads its current frame.
    return VarValue_Real(out, self->m_imageSpeed != 0 ? -1.0 : double(self->GetImageIndex()));
}
bool VariableInstance_SetImageSingle(CInstance* self, int32_t, RValue* v)
{
    // A negative value starts the animation and any other value freezes it on that frame. Writing
    // 3 gives speed 0 and index 3, and writing -1 afterwards gives speed 1 with the index still 3.
    const double n = v->Real();
    if (n < 0) {
        // The speed is always set to 1 here. An instance that ran at 0.25 before it was frozen
        // does not get 0.25 back.
        self->m_imageSpeed = 1;
    } else {
        self->m_imageSpeed = 0;
        self->m_imageIndex = static_cast<float>(n);
    }
    return true;
}
bool VariableInstance_GetImageNumber(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->GetImageNumber());
}
// The sprite's size and origin scaled by the instance, or 0 without a sprite.
bool VariableInstance_GetSpriteWidth(CInstance* self, int32_t, RValue* out)
{
    // Sprite_Exists is asked first, so Sprite_Data is called only for an index that is in use. The
    // other three size and origin getters do the same.
    const CSprite* s = Sprite_Exists(self->m_spriteIndex) ? Sprite_Data(self->m_spriteIndex) : nullptr;
    // The sign of the scale is kept: a sprite 32 wide at an x scale of -2 reads -64, so a mirrored
    // instance has a negative width.
    return VarValue_Real(out, s ? s->m_width * double(self->m_imageXScale) : 0.0);
}
bool VariableInstance_GetSpriteHeight(CInstance* self, int32_t, RValue* out)
{
    const CSprite* s = Sprite_Exists(self->m_spriteIndex) ? Sprite_Data(self->m_spriteIndex) : nullptr;
    return VarValue_Real(out, s ? s->m_height * double(self->m_imageYScale) : 0.0);
}
bool VariableInstance_GetSpriteXOffset(CInstance* self, int32_t, RValue* out)
{
    const CSprite* s = Sprite_Exists(self->m_spriteIndex) ? Sprite_Data(self->m_spriteIndex) : nullptr;
    // The origin scales like the size: an x origin of 16 at scale 0.5 reads 8, and at scale -1 it
    // reads -16.
    return VarValue_Real(out, s ? s->m_xorigin * double(self->m_imageXScale) : 0.0);
}
bool VariableInstance_GetSpriteYOffset(CInstance* self, int32_t, RValue* out)
{
    const CSprite* s = Sprite_Exists(self->m_spriteIndex) ? Sprite_Data(self->m_spriteIndex) : nullptr;
    return VarValue_Real(out, s ? s->m_yorigin * double(self->m_imageYScale) : 0.0);
}
bool VariableInstance_GetImageXScale(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_imageXScale);
}
bool VariableInstance_SetImageXScale(CInstance* self, int32_t, RValue* v)
{
    self->SetImageXScale(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetImageYScale(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_imageYScale);
}
bool VariableInstance_SetImageYScale(CInstance* self, int32_t, RValue* v)
{
    self->SetImageYScale(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetImageAngle(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_imageAngle);
}
bool VariableInstance_SetImageAngle(CInstance* self, int32_t, RValue* v)
{
    self->SetImageAngle(VarValue_Float(v));
    return true;
}
// The plain-drawing flag: scale 1, angle 0, white and opaque.
void VariableInstance_UpdateUntransformed(CInstance* self)
{
    // The flag is worked out afresh from all five values, because one of them going back to its
    // default proves nothing about the rest: alpha set to 1 again on an instance with x scale 2
    // must leave the flag clear. The comparisons are exact, so a stored angle of 360 does not
    // count as 0.
    const bool plain = self->m_imageXScale == 1 && self->m_imageYScale == 1 && self->m_imageAngle == 0 &&
                       self->m_imageBlend == 0xFFFFFF && self->m_imageAlpha == 1;
    if (plain)
        self->m_instanceFlags |= kInstanceFlagUntransformed;
    else
        self->m_instanceFlags &= ~kInstanceFlagUntransformed;
}
bool VariableInstance_GetImageAlpha(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_imageAlpha);
}
bool VariableInstance_SetImageAlpha(CInstance* self, int32_t, RValue* v)
{
    self->m_imageAlpha = VarValue_Float(v);
    // This must follow the store, since the flag is computed from the field and not from the
    // argument. Without it the flag would still describe the old alpha.
    VariableInstance_UpdateUntransformed(self);
    return true;
}
bool VariableInstance_GetImageBlend(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_imageBlend);
}
bool VariableInstance_SetImageBlend(CInstance* self, int32_t, RValue* v)
{
    // The value is not cut down to 24 bits here. The plain test compares with 0xFFFFFF exactly, so
    // a stored blend with any higher bit set counts as tinted and clears the flag.
    self->m_imageBlend = Arg_GetUInt32(v, 0);
    VariableInstance_UpdateUntransformed(self);
    return true;
}
bool VariableInstance_GetMaskIndex(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, self->m_maskIndex);
}
bool VariableInstance_SetMaskIndex(CInstance* self, int32_t, RValue* v)
{
    self->SetMaskIndex(VarValue_RoundedFloat(v));
    return true;
}

// ---- path and timeline: reads never make the record, writes do ----

const PathTimelineState& VariableInstance_PathOrDefaults(const CInstance* self)
{
    // One read-only set of defaults is shared by all instances and built on the first call. It
    // lets the path getters return sensible values for an instance that never followed a path,
    // without giving it a record of its own.
    static const PathTimelineState kDefaults;
    const PathTimelineState* state = self->PathStateIfAny();
    // The reference points either into the instance's record or at the shared defaults. The
    // getters copy one field out of it at once and do not hold on to it.
    return state ? *state : kDefaults;
}
bool VariableInstance_GetPathIndex(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathIndex);
}
bool VariableInstance_GetPathPosition(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathPosition);
}
bool VariableInstance_SetPathPosition(CInstance* self, int32_t, RValue* v)
{
    // Path writes go through members of CInstance, while the timeline index, position and speed
    // further down are stored straight into the record.
    self->SetPathPosition(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetPathPositionPrevious(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathPositionPrevious);
}
bool VariableInstance_SetPathPositionPrevious(CInstance* self, int32_t, RValue* v)
{
    self->SetPathPositionPrevious(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetPathSpeed(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathSpeed);
}
bool VariableInstance_SetPathSpeed(CInstance* self, int32_t, RValue* v)
{
    self->SetPathSpeed(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetPathScale(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathScale);
}
bool VariableInstance_SetPathScale(CInstance* self, int32_t, RValue* v)
{
    self->SetPathScale(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetPathOrientation(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathOrientation);
}
bool VariableInstance_SetPathOrientation(CInstance* self, int32_t, RValue* v)
{
    self->SetPathOrientation(VarValue_Float(v));
    return true;
}
bool VariableInstance_GetPathEndAction(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Real(out, VariableInstance_PathOrDefaults(self).pathEndAction);
}
bool VariableInstance_SetPathEndAction(CInstance* self, int32_t, RValue* v)
{
    self->SetPathEndAction(VarValue_RoundedFloat(v));
    return true;
}
// Without a record the timeline fields read -1.
bool VariableInstance_GetTimelineIndex(CInstance* self, int32_t, RValue* out)
{
    // The shared path defaults are not used here, so the -1 does not depend on what
    // PathTimelineState starts with.
    const PathTimelineState* state = self->PathStateIfAny();
    return VarValue_Real(out, state ? state->timelineIndex : -1);
}
bool VariableInstance_SetTimelineIndex(CInstance* self, int32_t, RValue* v)
{
    // PathState() makes the record if there is none, unlike PathStateIfAny(). After this first
    // write the timeline getters no longer take their -1 branch: position and speed then read
    // whatever the new record holds.
    self->PathState().timelineIndex = VarValue_RoundedFloat(v);
    return true;
}
bool VariableInstance_GetTimelinePosition(CInstance* self, int32_t, RValue* out)
{
    const PathTimelineState* state = self->PathStateIfAny();
    return VarValue_Real(out, state ? double(state->timelinePosition) : -1.0);
}
bool VariableInstance_SetTimelinePosition(CInstance* self, int32_t, RValue* v)
{
    self->PathState().timelinePosition = VarValue_Float(v);
    return true;
}
bool VariableInstance_GetTimelineSpeed(CInstance* self, int32_t, RValue* out)
{
    const PathTimelineState* state = self->PathStateIfAny();
    return VarValue_Real(out, state ? double(state->timelineSpeed) : -1.0);
}
bool VariableInstance_SetTimelineSpeed(CInstance* self, int32_t, RValue* v)
{
    self->PathState().timelineSpeed = VarValue_Float(v);
    return true;
}
bool VariableInstance_GetTimelineRunning(CInstance* self, int32_t, RValue* out)
{
    // Running and looping are bits of the instance flags, not fields of the record. They can be
    // read and written on an instance without a record, and setting them does not create one.
    return VarValue_Bit(out, self->m_instanceFlags, kInstanceFlagTimelineRunning);
}
bool VariableInstance_SetTimelineRunning(CInstance* self, int32_t, RValue* v)
{
    if (VarValue_Flag(v))
        self->m_instanceFlags |= kInstanceFlagTimelineRunning;
    else
        self->m_instanceFlags &= ~kInstanceFlagTimelineRunning;
    return true;
}
bool VariableInstance_GetTimelineLoop(CInstance* self, int32_t, RValue* out)
{
    return VarValue_Bit(out, self->m_instanceFlags, kInstanceFlagTimelineLoops);
}
bool VariableInstance_SetTimelineLoop(CInstance* self, int32_t, RValue* v)
{
    if (VarValue_Flag(v))
        self->m_instanceFlags |= kInstanceFlagTimelineLoops;
    else
        self->m_instanceFlags &= ~kInstanceFlagTimelineLoops;
    return true;
}

// ---- event data (game-wide values registered with the instance's) ----

bool VariableInstance_GetAsyncLoad(CInstance*, int32_t, RValue* out)
{
    // The instance parameter is unnamed because the value is game-wide; whichever instance a
    // script asks through, the answer is the same.
    return VarValue_Real(out, g_asyncLoadMap);
}
bool VariableInstance_GetEventData(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_eventDataMap);
}

// ---- others ----

bool VariableInstance_GetDisplayAA(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Variable_DisplayAAMask());
}
bool VariableInstance_GetDeltaTime(CInstance*, int32_t, RValue* out)
{
    // The count is a 64-bit integer and script numbers are doubles, so the conversion is written
    // out. It is exact up to 2 to the power 53.
    return VarValue_Real(out, double(Variable_DeltaTime()));
}
bool VariableInstance_GetWebGLEnabled(CInstance*, int32_t, RValue* out)
{
    // A constant: nothing is queried, and the answer is the same in each call.
    return VarValue_Real(out, 1);
}
bool VariableInstance_GetLayer(CInstance* self, int32_t, RValue* out)
{
    // The flag decides whether m_layerId means anything. When it is clear the id is ignored and no
    // lookup is made.
    if (!(self->m_instanceFlags & kInstanceFlagOnLayer)) return VarValue_Real(out, -1);
    const CLayer* layer = Layer_GetFromID(Room_Current(), self->m_layerId);
    // A layer that is missing from the current room, or is already being destroyed, also reads -1,
    // so scripts are not given the id of a layer that is about to go.
    return VarValue_Real(out, (layer && !layer->destroying) ? layer->id : -1);
}
bool VariableInstance_SetLayer(CInstance* self, int32_t, RValue* v)
{
    CRoom* room = Room_Current();
    // The instance leaves its old layer before m_layerId is overwritten. The call is given only
    // the room and the instance, so the old id must still be in place when it runs.
    Layer_RemoveInstance(room, self);
    self->m_layerId = VarValue_Truncated(v);
    // An id that matches no layer in the current room is still stored, but the instance is then
    // added to none.
    if (CLayer* layer = Layer_GetFromID(room, self->m_layerId)) Layer_AddInstanceToLayer(room, layer, self);
    return true;
}

}  // namespace

// The ids follow from the order of these calls, so a new variable placed in the middle would move
// the id of each one after it. A null setter is passed for variables that scripts may only read.
void Variable_BuiltIn_RegisterInstance()
{
    Variable_BuiltIn_Add("x", VariableInstance_GetX, VariableInstance_SetX);
    Variable_BuiltIn_Add("y", VariableInstance_GetY, VariableInstance_SetY);
    Variable_BuiltIn_Add("xprevious", VariableInstance_Get_xprevious, VariableInstance_Set_xprevious);
    Variable_BuiltIn_Add("yprevious", VariableInstance_Get_yprevious, VariableInstance_Set_yprevious);
    Variable_BuiltIn_Add("xstart", VariableInstance_Get_xstart, VariableInstance_Set_xstart);
    Variable_BuiltIn_Add("ystart", VariableInstance_Get_ystart, VariableInstance_Set_ystart);
    Variable_BuiltIn_Add("hspeed", VariableInstance_GetHSpeed, VariableInstance_SetHSpeed);
    Variable_BuiltIn_Add("vspeed", VariableInstance_GetVSpeed, VariableInstance_SetVSpeed);
    Variable_BuiltIn_Add("direction", VariableInstance_GetDirection, VariableInstance_SetDirection);
    Variable_BuiltIn_Add("speed", VariableInstance_GetSpeed, VariableInstance_SetSpeed);
    Variable_BuiltIn_Add("friction", VariableInstance_Get_friction, VariableInstance_Set_friction);
    Variable_BuiltIn_Add("gravity", VariableInstance_Get_gravity, VariableInstance_Set_gravity);
    Variable_BuiltIn_Add("gravity_direction", VariableInstance_Get_gravity_direction,
                         VariableInstance_Set_gravity_direction);
    Variable_BuiltIn_Add("in_collision_tree", VariableInstance_GetInCollisionTree, nullptr);
    Variable_BuiltIn_Add("object_index", VariableInstance_GetObjectIndex, nullptr);
    Variable_BuiltIn_Add("id", VariableInstance_GetId, nullptr);
    // The one entry here whose functions use the array index; a script's alarm[3] arrives with
    // index 3.
    Variable_BuiltIn_Add("alarm", VariableInstance_GetAlarm, VariableInstance_SetAlarm);
    Variable_BuiltIn_Add("solid", VariableInstance_GetSolid, VariableInstance_SetSolid);
    Variable_BuiltIn_Add("visible", VariableInstance_GetVisible, VariableInstance_SetVisible);
    Variable_BuiltIn_Add("persistent", VariableInstance_GetPersistent, VariableInstance_SetPersistent);
    Variable_BuiltIn_Add("depth", VariableInstance_GetDepth, VariableInstance_SetDepth);
    Variable_BuiltIn_Add("bbox_left", VariableInstance_GetBBoxLeft, nullptr);
    Variable_BuiltIn_Add("bbox_right", VariableInstance_GetBBoxRight, nullptr);
    Variable_BuiltIn_Add("bbox_top", VariableInstance_GetBBoxTop, nullptr);
    Variable_BuiltIn_Add("bbox_bottom", VariableInstance_GetBBoxBottom, nullptr);
    Variable_BuiltIn_Add("sprite_index", VariableInstance_GetSpriteIndex, VariableInstance_SetSpriteIndex);
    Variable_BuiltIn_Add("image_index", VariableInstance_GetImageIndex, VariableInstance_SetImageIndex);
    Variable_BuiltIn_Add("image_single", VariableInstance_GetImageSingle, VariableInstance_SetImageSingle);
    Variable_BuiltIn_Add("image_number", VariableInstance_GetImageNumber, nullptr);
    Variable_BuiltIn_Add("sprite_width", VariableInstance_GetSpriteWidth, nullptr);
    Variable_BuiltIn_Add("sprite_height", VariableInstance_GetSpriteHeight, nullptr);
    Variable_BuiltIn_Add("sprite_xoffset", VariableInstance_GetSpriteXOffset, nullptr);
    Variable_BuiltIn_Add("sprite_yoffset", VariableInstance_GetSpriteYOffset, nullptr);
    Variable_BuiltIn_Add("image_xscale", VariableInstance_GetImageXScale, VariableInstance_SetImageXScale);
    Variable_BuiltIn_Add("image_yscale", VariableInstance_GetImageYScale, VariableInstance_SetImageYScale);
    Variable_BuiltIn_Add("image_angle", VariableInstance_GetImageAngle, VariableInstance_SetImageAngle);
    Variable_BuiltIn_Add("image_alpha", VariableInstance_GetImageAlpha, VariableInstance_SetImageAlpha);
    Variable_BuiltIn_Add("image_blend", VariableInstance_GetImageBlend, VariableInstance_SetImageBlend);
    // This pair comes from the field macro near the top, hence the underscore in the function
    // names.
    Variable_BuiltIn_Add("image_speed", VariableInstance_Get_image_speed, VariableInstance_Set_image_speed);
    Variable_BuiltIn_Add("mask_index", VariableInstance_GetMaskIndex, VariableInstance_SetMaskIndex);
    Variable_BuiltIn_Add("path_index", VariableInstance_GetPathIndex, nullptr);
    Variable_BuiltIn_Add("path_position", VariableInstance_GetPathPosition, VariableInstance_SetPathPosition);
    Variable_BuiltIn_Add("path_positionprevious", VariableInstance_GetPathPositionPrevious,
                         VariableInstance_SetPathPositionPrevious);
    Variable_BuiltIn_Add("path_speed", VariableInstance_GetPathSpeed, VariableInstance_SetPathSpeed);
    Variable_BuiltIn_Add("path_scale", VariableInstance_GetPathScale, VariableInstance_SetPathScale);
    Variable_BuiltIn_Add("path_orientation", VariableInstance_GetPathOrientation,
                         VariableInstance_SetPathOrientation);
    Variable_BuiltIn_Add("path_endaction", VariableInstance_GetPathEndAction,
                         VariableInstance_SetPathEndAction);
    Variable_BuiltIn_Add("timeline_index", VariableInstance_GetTimelineIndex,
                         VariableInstance_SetTimelineIndex);
    Variable_BuiltIn_Add("timeline_position", VariableInstance_GetTimelinePosition,
                         VariableInstance_SetTimelinePosition);
    Variable_BuiltIn_Add("timeline_speed", VariableInstance_GetTimelineSpeed,
                         VariableInstance_SetTimelineSpeed);
    Variable_BuiltIn_Add("timeline_running", VariableInstance_GetTimelineRunning,
                         VariableInstance_SetTimelineRunning);
    Variable_BuiltIn_Add("timeline_loop", VariableInstance_GetTimelineLoop, VariableInstance_SetTimelineLoop);
    Variable_BuiltIn_Add("async_load", VariableInstance_GetAsyncLoad, nullptr);
    Variable_BuiltIn_Add("event_data", VariableInstance_GetEventData, nullptr);
    // The physics variables take their ids at this point, so the call cannot be moved. The 54
    // entries above have ids 0 to 53 and four follow, which leaves 54 to 81 for physics if the
    // group is to end at 85.
    Variable_Physics_Register();
    Variable_BuiltIn_Add("display_aa", VariableInstance_GetDisplayAA, nullptr);
    Variable_BuiltIn_Add("delta_time", VariableInstance_GetDeltaTime, nullptr);
    Variable_BuiltIn_Add("webgl_enabled", VariableInstance_GetWebGLEnabled, nullptr);
    // The last of the group, with id 85; variables registered after this function returns start at
    // 86.
    Variable_BuiltIn_Add("layer", VariableInstance_GetLayer, VariableInstance_SetLayer);
}
