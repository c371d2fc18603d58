/*
 * Turns an instance into a flat record for a saved game and back again. Saving copies the
 * instance's fields into a TSavedInstance and writes that; loading parses the complete record
 * before the instance is touched, so a short or damaged stream changes nothing in it. The stream
 * carries no field names, so the write and read functions must list the same fields in the same
 * order. Nor does it say whether variables follow: both sides decide that from the instance's slot
 * count being nonzero, which must agree between save and load.
 */
#include "Files/IO/IO_SaveRecord.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/IO_SaveReader.h"
#include "Files/Object/Instance_Class.h"

#include <algorithm>

namespace {
// Instance flags that say where the instance is kept (on a layer, in the collision tree):
// they describe this process's structures, not saved state, so a load never takes them.
constexpr uint32_t kInstanceRecord_KeptFlags = kInstanceFlagOnLayer | kInstanceFlagInTree;
// Every saved value needs at least its 4-byte kind word.
constexpr size_t kInstanceRecord_MinValueBytes = 4;

// A slot's value without making a slot that is not there: null for an absent map node.
const RValue* InstanceRecord_PeekSlot(ZVObjectBase& object, int32_t slot)
{
    // The unsigned cast makes one test cover both ends: slot -1 becomes 4294967295 and fails the
    // capacity check.
    if (object.m_slots) return uint32_t(slot) < object.m_slotCapacity ? &object.m_slots[slot] : nullptr;
    return object.m_variables ? object.FindMapNode(slot) : nullptr;
}
}  // namespace

// The path block is optional and announced by its own flag word. The variable block has no such
// word: when hasVariables is false not even a count is written, so the reader has to know
// beforehand.
void SaveRecord_WriteInstance(IBuffer* b, const TSavedInstance& r)
{
    Buffer_WriteS32(b, r.id);
    Buffer_WriteU32(b, r.flags);
    Buffer_WriteS32(b, r.objectIndex);
    Buffer_WriteS32(b, r.spriteIndex);
    for (float f : {r.imageIndex, r.imageSpeed, r.imageXScale, r.imageYScale, r.imageAngle, r.imageAlpha})
        Buffer_WriteF32(b, f);
    Buffer_WriteU32(b, r.imageBlend);
    Buffer_WriteS32(b, r.maskIndex);
    Buffer_WriteF32(b, r.depth);
    for (float f : {r.x, r.y, r.xstart, r.ystart, r.xprevious, r.yprevious, r.direction, r.speed, r.friction,
                    r.gravityDirection, r.gravity, r.hspeed, r.vspeed})
        Buffer_WriteF32(b, f);
    for (int32_t n : {r.bboxLeft, r.bboxRight, r.bboxTop, r.bboxBottom}) Buffer_WriteS32(b, n);
    Buffer_WriteS32(b, r.persistent ? 1 : 0);
    for (int32_t alarm : r.alarms) Buffer_WriteS32(b, alarm);
    Buffer_WriteS32(b, r.hasPathState ? 1 : 0);
    if (r.hasPathState) {
        const PathTimelineState& p = r.path;
        Buffer_WriteS32(b, p.pathIndex);
        for (float f : {p.pathPosition, p.pathPositionPrevious, p.pathSpeed, p.pathScale, p.pathOrientation})
            Buffer_WriteF32(b, f);
        Buffer_WriteS32(b, p.pathEndAction);
        Buffer_WriteF32(b, p.pathOriginX);
        Buffer_WriteF32(b, p.pathOriginY);
        Buffer_WriteS32(b, p.timelineIndex);
        for (float f : {p.timelinePosition, p.timelinePositionPrevious, p.timelineSpeed})
            Buffer_WriteF32(b, f);
    }
    Buffer_WriteS32(b, r.layerId);
    if (r.hasVariables) {
        Buffer_WriteS32(b, int32_t(r.variables.size()));
        for (const CValueHolder& v : r.variables) RValue::WriteToBuffer(v.Get(), b);
    }
}

// withVariables must match what the writer had in hasVariables, or the variable count is read from
// the wrong place. out is written last and keeps its old content on failure.
bool SaveRecord_ReadInstance(IBuffer* buffer, bool withVariables, TSavedInstance& out, std::string& why)
{
    TSavedInstance r;
    CSaveReader in(buffer);
    in.S32(r.id);
    in.U32(r.flags);
    in.S32(r.objectIndex);
    in.S32(r.spriteIndex);
    for (float* f :
         {&r.imageIndex, &r.imageSpeed, &r.imageXScale, &r.imageYScale, &r.imageAngle, &r.imageAlpha})
        in.F32(*f);
    in.U32(r.imageBlend);
    in.S32(r.maskIndex);
    in.F32(r.depth);
    for (float* f : {&r.x, &r.y, &r.xstart, &r.ystart, &r.xprevious, &r.yprevious, &r.direction, &r.speed,
                     &r.friction, &r.gravityDirection, &r.gravity, &r.hspeed, &r.vspeed})
        in.F32(*f);
    for (int32_t* n : {&r.bboxLeft, &r.bboxRight, &r.bboxTop, &r.bboxBottom}) in.S32(*n);
    in.S32(r.persistent);
    for (int32_t& alarm : r.alarms) in.S32(alarm);
    in.Flag(r.hasPathState);
    if (r.hasPathState) {
        PathTimelineState& p = r.path;
        in.S32(p.pathIndex);
        for (float* f :
             {&p.pathPosition, &p.pathPositionPrevious, &p.pathSpeed, &p.pathScale, &p.pathOrientation})
            in.F32(*f);
        in.S32(p.pathEndAction);
        in.F32(p.pathOriginX);
        in.F32(p.pathOriginY);
        in.S32(p.timelineIndex);
        for (float* f : {&p.timelinePosition, &p.timelinePositionPrevious, &p.timelineSpeed}) in.F32(*f);
        // Path positions are held to 0..1, so a saved 1.2 becomes 1 and -0.1 becomes 0. The
        // timeline positions are left as read.
        p.pathPosition = std::clamp(p.pathPosition, 0.0f, 1.0f);
        p.pathPositionPrevious = std::clamp(p.pathPositionPrevious, 0.0f, 1.0f);
    }
    in.S32(r.layerId);
    // One check covers the whole fixed part, and it has to pass before the variable count is read
    // straight from the buffer.
    if (!in.Ok()) {
        why = "instance record cut short";
        return false;
    }
    if (withVariables) {
        int32_t count = 0;
        // The count is tested before the resize, so a damaged one cannot ask for a huge
        // allocation: with 36 bytes left the limit is 9 values. A value may need more than its
        // kind word, so the reads below are checked as well.
        if (!Buffer_ReadS32(buffer, &count) || count < 0 ||
            size_t(count) > buffer->Remaining() / kInstanceRecord_MinValueBytes) {
            why = "instance " + std::to_string(r.id) + ": variable count does not fit the save";
            return false;
        }
        r.hasVariables = true;
        r.variables.resize(size_t(count));
        for (CValueHolder& v : r.variables) {
            RValue_Free(v.Get());
            if (!RValue::ReadFromBuffer(v.Get(), buffer)) {
                why = "instance " + std::to_string(r.id) + ": damaged variable value";
                return false;
            }
        }
    }
    out = std::move(r);
    return true;
}

TSavedInstance SaveRecord_CaptureInstance(CInstance& i)
{
    // Brings the box up to date first, since its four edges are copied below.
    i.EnsureBoundingBox();
    TSavedInstance r;
    r.id = i.m_id;
    r.flags = i.m_instanceFlags;
    r.objectIndex = i.m_objectIndex;
    r.spriteIndex = i.m_spriteIndex;
    r.imageIndex = i.m_imageIndex;
    r.imageSpeed = i.m_imageSpeed;
    r.imageXScale = i.m_imageXScale;
    r.imageYScale = i.m_imageYScale;
    r.imageAngle = i.m_imageAngle;
    r.imageAlpha = i.m_imageAlpha;
    r.imageBlend = i.m_imageBlend;
    r.maskIndex = i.m_maskIndex;
    r.depth = i.m_depth;
    r.x = i.m_x;
    r.y = i.m_y;
    r.xstart = i.m_xstart;
    r.ystart = i.m_ystart;
    r.xprevious = i.m_xprevious;
    r.yprevious = i.m_yprevious;
    r.direction = i.m_direction;
    r.speed = i.m_speed;
    r.friction = i.m_friction;
    r.gravityDirection = i.m_gravityDirection;
    r.gravity = i.m_gravity;
    r.hspeed = i.m_hspeed;
    r.vspeed = i.m_vspeed;
    r.bboxLeft = i.m_bboxLeft;
    r.bboxRight = i.m_bboxRight;
    r.bboxTop = i.m_bboxTop;
    r.bboxBottom = i.m_bboxBottom;
    // The same bit also travels inside flags; on load this separate word decides.
    r.persistent = (i.m_instanceFlags & kInstanceFlagPersistent) ? 1 : 0;
    std::copy(std::begin(i.m_alarm), std::end(i.m_alarm), r.alarms);
    if (const PathTimelineState* p = i.PathStateIfAny()) {
        r.hasPathState = true;
        r.path = *p;
    }
    r.layerId = i.m_layerId;
    if (i.m_slotCount != 0) {
        r.hasVariables = true;
        // The number saved is the general count of instance variables, not this instance's
        // m_slotCount, and the load compares against that same count.
        const int32_t count = Variable_InstanceVariableCount();
        r.variables.resize(size_t(count > 0 ? count : 0));
        // Peeking leaves the instance unchanged while it is saved. An absent slot keeps its
        // default holder, so positions still match slot numbers.
        for (int32_t slot = 0; slot < count; ++slot)
            if (const RValue* v = InstanceRecord_PeekSlot(i, slot))
                r.variables[size_t(slot)] = CValueHolder(*v);
    }
    return r;
}

// The order matters: flags follow the object, the persistent bit follows the flags, and variables
// are assigned last, once the other fields are in place.
void SaveRecord_ApplyInstance(CInstance& i, TSavedInstance& r, bool join)
{
    i.m_id = r.id;
    // The object goes first: taking an object sets the solid flag, mask and depth from it,
    // and the saved values must win.
    const uint32_t kept = i.m_instanceFlags & kInstanceRecord_KeptFlags;
    // A deactivated instance is not joined even if the caller asks. The test uses the saved flags
    // because the live ones still describe the state before the load.
    i.SetObjectIndex(r.objectIndex, join && !(r.flags & kInstanceFlagDeactivated));
    // The on-layer and in-tree bits come from the live instance and the rest from the record: an
    // instance saved while in the tree but loaded outside it stays marked as outside.
    i.m_instanceFlags = (r.flags & ~kInstanceRecord_KeptFlags) | kept;
    i.m_knownFrameCount = -1;
    i.m_spriteIndex = r.spriteIndex;
    i.m_imageIndex = r.imageIndex;
    i.m_imageSpeed = r.imageSpeed;
    i.m_imageXScale = r.imageXScale;
    i.m_imageYScale = r.imageYScale;
    i.m_imageAngle = r.imageAngle;
    i.m_imageAlpha = r.imageAlpha;
    i.m_imageBlend = r.imageBlend;
    i.m_maskIndex = r.maskIndex;
    i.m_depth = r.depth;
    // The depth is stored directly, so the global count of depth writes is raised by hand, even
    // when the value is the same as before.
    ++g_instanceDepthWrites;
    i.m_x = r.x;
    i.m_y = r.y;
    i.m_xstart = r.xstart;
    i.m_ystart = r.ystart;
    i.m_xprevious = r.xprevious;
    i.m_yprevious = r.yprevious;
    // Direction and speed describe the same motion as hspeed and vspeed. Both forms are restored
    // as saved, and neither is worked out from the other here.
    i.m_direction = r.direction;
    i.m_speed = r.speed;
    i.m_friction = r.friction;
    i.m_gravityDirection = r.gravityDirection;
    i.m_gravity = r.gravity;
    i.m_hspeed = r.hspeed;
    i.m_vspeed = r.vspeed;
    i.m_bboxLeft = r.bboxLeft;
    i.m_bboxRight = r.bboxRight;
    i.m_bboxTop = r.bboxTop;
    i.m_bboxBottom = r.bboxBottom;
    // Overrules the bit that came in with flags: a record with that bit set but persistent 0 gives
    // an instance that is not persistent.
    if (r.persistent)
        i.m_instanceFlags |= kInstanceFlagPersistent;
    else
        i.m_instanceFlags &= ~kInstanceFlagPersistent;
    std::copy(std::begin(r.alarms), std::end(r.alarms), i.m_alarm);
    if (r.hasPathState) i.PathState() = r.path;
    i.m_layerId = r.layerId;
    if (i.m_slotCount != 0 && r.hasVariables) {
        // A different count is reported and the load goes on. Values are matched to slots by
        // number alone, so a changed set of variables can put a value in another variable's slot.
        if (int32_t(r.variables.size()) != Variable_InstanceVariableCount())
            g_debugConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
        CContextScope scope(&i);
        for (size_t slot = 0; slot < r.variables.size(); ++slot)
            RValue::Assign(i.GetSlot(int32_t(slot)), r.variables[slot].Get());
    }
}

void CInstance::WriteToBuffer(IBuffer* buffer)
{
    SaveRecord_WriteInstance(buffer, SaveRecord_CaptureInstance(*this));
}

// Whether variables are expected is decided by m_slotCount as it is before the record is applied.
// After a false return the buffer may stand partway through the record, so nothing further can be
// read from it in step.
bool CInstance::ReadFromBuffer(IBuffer* buffer, bool joinObjectLists)
{
    TSavedInstance record;
    std::string why;
    if (!SaveRecord_ReadInstance(buffer, m_slotCount != 0, record, why)) {
        g_debugConsole->Output("game_load: %s\n", why.c_str());
        return false;
    }
    SaveRecord_ApplyInstance(*this, record, joinObjectLists);
    return true;
}
