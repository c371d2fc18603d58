/*
 * Keeps an instance's fields in step with what is derived from them: its object's instance list,
 * its collision entry, its skeleton, its two forms of velocity and the untransformed flag. Many
 * setters drop a write that changes nothing, then store the value and refresh what depends on it.
 * Writes that affect the bounding box only mark it dirty, and it is recomputed later on demand.
 * Changing object takes two steps: ChangeObject swaps the fields at once and ApplyObjectChange
 * moves the list membership afterwards. Path state and skeletons are made when first needed and
 * released by the destructor.
 */
#include "Files/Object/Instance_Class.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/javascript/JS_Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

bool g_instanceListsChanged = false;
uint64_t g_instanceDepthWrites = 0;
bool g_instanceActivationChanged = false;

namespace {
// The comparisons are exact, so an angle of 360 counts as transformed although it looks the same
// as 0.
bool InstanceClass_Untransformed(const CInstance& i)
{
    return i.m_imageXScale == 1.0f && i.m_imageYScale == 1.0f && i.m_imageAngle == 0.0f &&
           i.m_imageBlend == 0xFFFFFF && i.m_imageAlpha == 1.0f;
}

// Has to run after a write to any of the five fields tested above, or the flag goes stale.
// CopyFrom gets by without it because it copies the flag along with the fields.
void InstanceClass_UpdateUntransformed(CInstance& i)
{
    if (InstanceClass_Untransformed(i))
        i.m_instanceFlags |= kInstanceFlagUntransformed;
    else
        i.m_instanceFlags &= ~kInstanceFlagUntransformed;
}

// Releases every user variable and the map that held them.
void InstanceClass_ReleaseVariables(CInstance& i)
{
    if (!i.m_variables) return;
    int32_t cursor = 0;
    RValue* node = nullptr;
    while (i.m_variables->Next(&cursor, nullptr, &node)) {
        // The value is released before its node is recycled, since the node is what holds it.
        RValue_Free(node);
        ValueNode_Recycle(node);
    }
    delete i.m_variables;
    // A null map makes a second call return at once.
    i.m_variables = nullptr;
}

void InstanceClass_SetFlag(CInstance& i, uint32_t flag, bool on)
{
    if (on)
        i.m_instanceFlags |= flag;
    else
        i.m_instanceFlags &= ~flag;
}
}  // namespace

// aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
// whole 64-byte lines: 200 bytes become (200 + 63) / 64 * 64 = 256.
void* CInstance::operator new(size_t size)
{
    constexpr size_t kLine = 64;
    if (void* at = std::aligned_alloc(kLine, (size + kLine - 1) / kLine * kLine)) return at;
    OutOfMemoryHandler(size);
}

// Memory from aligned_alloc goes back through free, so this has to stay paired with the operator
// new above.
void CInstance::operator delete(void* at) noexcept
{
    std::free(at);
}

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObject)
    : ZVObjectBase(Variable_InstanceVariableCount(), VALUE_UNSET)
{
    // Takes the mask, depth, flags and sprite from the object. The position is stored directly
    // afterwards.
    SetObjectIndex(objectIndex, addToObject);
    m_x = x;
    m_y = y;
    m_id = id;
    m_xstart = m_xprevious = x;
    m_ystart = m_yprevious = y;
    m_createCounter = g_eventCounter;
    InstanceClass_UpdateUntransformed(*this);
    GC_RegisterObject(this);
    if (GC_IsEnabled()) {
        m_generation = 0;
        m_creationEpoch = GC_Epoch();
        GC_WidenRange(0, m_gcSlot);
    }
    // Instance_OfSelf tests this kind to tell an instance from other script objects.
    m_objectKind = OBJECT_KIND_INSTANCE;
    if (g_loader.gcOn) JS_AddInstanceBuiltinAccessors(this);
}

CInstance::~CInstance()
{
    Room_ForgetInstance(this);
    delete m_pathTimeline;
    m_pathTimeline = nullptr;
    Collision_RemoveInstance(this);
    // While an object change is pending the instance still sits in the old object's list, so both
    // objects are asked to drop it.
    if (m_previousObject) m_previousObject->RemoveInstance(this);
    if (m_object) m_object->RemoveInstance(this);
    Skeleton_Destroy(m_skeleton);
    m_skeleton = nullptr;
    delete m_physicsObject;
    m_physicsObject = nullptr;
    if (GC_IsEnabled()) GC_RemoveFromRememberedSets(this);
    GC_UnregisterObject(this);
    Collision_RemoveInstance(this);
}

// Sets the flag that EnsureBoundingBox tests and also tells the collision tree. Setting the flag
// alone would leave the tree unaware that its stored box is stale.
void CInstance::MarkBoxDirty()
{
    m_instanceFlags |= kInstanceFlagBoxDirty;
    Collision_MarkDirty(this);
}

// ---- object ----

void CInstance::SetObjectIndex(int32_t index, bool addToObject)
{
    // The old object's list is left before m_object is overwritten, as the pointer is the only way
    // back to that list.
    if (m_object) m_object->RemoveInstance(this);
    // An index of -1 selects object 0.
    if (index == -1) index = 0;
    m_objectIndex = index;
    m_object = Object_FindByIndex(index);
    CObject* object = m_object;
    if (!object) return;
    if (addToObject) object->AddInstance(this);
    m_maskIndex = object->m_mask;
    m_depth = float(object->m_depth);
    if (object->m_solid) {
        m_instanceFlags |= kInstanceFlagSolid | kInstanceFlagBoxDirty;
        Collision_MarkDirty(this);
    } else {
        m_instanceFlags &= ~kInstanceFlagSolid;
        // An instance that is not solid keeps its place in the tree only when its object has
        // collisions or is tracked there for another reason.
        if ((m_instanceFlags & kInstanceFlagInTree) &&
            !(object->m_flags & (kObjectFlagHasCollision | kObjectFlagTreeTracked)))
            Collision_RemoveInstance(this);
    }
    InstanceClass_SetFlag(*this, kInstanceFlagVisible, object->m_visible);
    InstanceClass_SetFlag(*this, kInstanceFlagPersistent, object->m_persistent);
    SetSpriteIndex(object->m_sprite);
    // SetSpriteIndex returns early when the sprite is unchanged, but the mask may have changed, so
    // the box is marked here in any case.
    MarkBoxDirty();
}

// Takes on the new object's properties at once but leaves the instance lists alone, so a walk over
// an object's list is not disturbed. ApplyObjectChange must follow to move the membership.
void CInstance::ChangeObject(int32_t index)
{
    Room_AddObjectChange(this);
    // Only the first change is remembered. With A to B to C before the lists are updated, the
    // instance is still in A's list, so A is the one to remove it from.
    if (!m_previousObject) m_previousObject = m_object;
    m_objectIndex = index;
    m_object = Object_FindByIndex(index);
    CObject* object = m_object;
    if (!object) return;
    m_maskIndex = object->m_mask;
    // With version2 set, the instance keeps the depth it had.
    if (!g_loader.version2) m_depth = float(object->m_depth);
    InstanceClass_SetFlag(*this, kInstanceFlagSolid, object->m_solid);
    if (object->m_solid) {
        m_instanceFlags |= kInstanceFlagBoxDirty;
        Collision_MarkDirty(this);
    }
    InstanceClass_SetFlag(*this, kInstanceFlagVisible, object->m_visible);
    InstanceClass_SetFlag(*this, kInstanceFlagPersistent, object->m_persistent);
    SetSpriteIndex(object->m_sprite);
    if (!g_loader.version2) Room_AddActivationChange(this);
    RecreatePhysics(Room_Current());
    MarkBoxDirty();
}

// Second half of ChangeObject: leaves the remembered object's list and joins the current one's.
// Either may be null, when there was no earlier object or the new index named none.
void CInstance::ApplyObjectChange()
{
    if (m_previousObject) m_previousObject->RemoveInstance(this);
    m_previousObject = nullptr;
    if (m_object) m_object->AddInstance(this);
    // The reinsertion works on the room's active list, so a deactivated instance is left out of
    // it.
    if (!IsDeactivated()) Room_ReinsertByDepth(this);
}

// Copies the source's state field by field, id included, so both carry the same id afterwards. The
// physics body and the room's list links are not touched. With joinObjectLists false the instance
// ends up in no object's list, having left its old one.
void CInstance::CopyFrom(const CInstance& source, bool joinObjectLists)
{
    if (m_object) m_object->RemoveInstance(this);
    // Unknown again, so the next GetImageIndex records the frame count without rescaling the
    // copied image index.
    m_knownFrameCount = -1;
    m_id = source.m_id;
    m_spriteIndex = source.m_spriteIndex;
    m_imageIndex = source.m_imageIndex;
    m_imageSpeed = source.m_imageSpeed;
    m_imageXScale = source.m_imageXScale;
    m_imageYScale = source.m_imageYScale;
    m_imageAngle = source.m_imageAngle;
    m_imageAlpha = source.m_imageAlpha;
    m_imageBlend = source.m_imageBlend;
    m_maskIndex = source.m_maskIndex;
    m_depth = source.m_depth;
    // The depth is written directly, so the counter is raised here to show that a kept drawing
    // order may be stale.
    ++g_instanceDepthWrites;
    m_x = source.m_x;
    m_y = source.m_y;
    m_xstart = source.m_xstart;
    m_ystart = source.m_ystart;
    m_xprevious = source.m_xprevious;
    m_yprevious = source.m_yprevious;
    m_direction = source.m_direction;
    m_speed = source.m_speed;
    m_friction = source.m_friction;
    m_gravityDirection = source.m_gravityDirection;
    m_gravity = source.m_gravity;
    m_hspeed = source.m_hspeed;
    m_vspeed = source.m_vspeed;
    // The flag itself is also copied further down; this call is what informs the collision tree.
    if (source.m_instanceFlags & kInstanceFlagBoxDirty) MarkBoxDirty();
    m_bboxLeft = source.m_bboxLeft;
    m_bboxTop = source.m_bboxTop;
    m_bboxRight = source.m_bboxRight;
    m_bboxBottom = source.m_bboxBottom;
    m_objectIndex = source.m_objectIndex;
    m_object = source.m_object;
    if (joinObjectLists && m_object) m_object->AddInstance(this);
    std::copy(std::begin(source.m_alarm), std::end(source.m_alarm), std::begin(m_alarm));
    if (source.m_variables) {
        // The old variables go first, so names that the source does not have do not survive the
        // copy.
        InstanceClass_ReleaseVariables(*this);
        int32_t cursor = 0;
        int32_t id = 0;
        RValue* value = nullptr;
        while (source.m_variables->Next(&cursor, &id, &value)) {
            RValue* slot = GetMapSlot(id);
            RValue::Assign(slot, value);
            // The collector has to learn that this instance now refers to the object.
            if (value->Kind() == VALUE_OBJECT && value->m_obj) GC_WriteBarrier(this, value->m_obj);
        }
    }
    // Whether this instance is in the collision tree is its own state, not the source's: a
    // copy flagged as in it would never be entered and would answer no query.
    m_instanceFlags =
        (source.m_instanceFlags & ~kInstanceFlagInTree) | (m_instanceFlags & kInstanceFlagInTree);
    if (source.m_pathTimeline) {
        // Copies the contents into this instance's own state, so the two never share one
        // allocation that both destructors would delete.
        PathState() = *source.m_pathTimeline;
        // The struct copy bypasses SetPathPosition, so its 0 to 1 range is enforced again here.
        m_pathTimeline->pathPosition = std::clamp(m_pathTimeline->pathPosition, 0.0f, 1.0f);
    }
    m_creationCode = source.m_creationCode;
    m_preCreationCode = source.m_preCreationCode;
    Skeleton_Destroy(m_skeleton);
    // Each instance owns its skeleton and destroys it, hence a copy and not the source's pointer.
    m_skeleton = Skeleton_Copy(source.m_skeleton);
    m_layerId = source.m_layerId;
}

// ---- setters ----

void CInstance::SetPosition(float x, float y)
{
    // With a skeleton, even an unchanged position goes on to mark the box dirty.
    if (!m_skeleton && x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    MarkBoxDirty();
}

void CInstance::SetImageXScale(float value)
{
    if (value == m_imageXScale) return;
    m_imageXScale = value;
    InstanceClass_UpdateUntransformed(*this);
    MarkBoxDirty();
}

void CInstance::SetImageYScale(float value)
{
    if (value == m_imageYScale) return;
    m_imageYScale = value;
    InstanceClass_UpdateUntransformed(*this);
    MarkBoxDirty();
}

void CInstance::SetImageAngle(float value)
{
    if (value == m_imageAngle) return;
    m_imageAngle = value;
    InstanceClass_UpdateUntransformed(*this);
    MarkBoxDirty();
}

void CInstance::SetImageBlend(uint32_t value)
{
    if (value == m_imageBlend) return;
    m_imageBlend = value;
    InstanceClass_UpdateUntransformed(*this);
}

void CInstance::SetImageAlpha(float value)
{
    if (value == m_imageAlpha) return;
    m_imageAlpha = value;
    InstanceClass_UpdateUntransformed(*this);
}

void CInstance::SetSpriteIndex(int32_t index)
{
    if (index == m_spriteIndex) return;
    m_knownFrameCount = -1;
    m_spriteIndex = index;
    int frames = 0;
    if (const CSprite* sprite = Sprite_Data(index)) {
        // The old skeleton belongs to the previous sprite. The pointer must be null before
        // GetSkeleton, which creates one only when none is held.
        Skeleton_Destroy(m_skeleton);
        m_skeleton = nullptr;
        GetSkeleton();
        frames = sprite->m_numFrames;
    }
    // An index past the new sprite's last frame restarts at 0. With 4 frames, 3.9 is kept and 4.0
    // is reset; with no sprite, frames is 0 and any index from 0 up is reset.
    if (std::floor(m_imageIndex) >= float(frames)) m_imageIndex = 0;
    MarkBoxDirty();
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index == m_maskIndex) return;
    m_instanceFlags |= kInstanceFlagBoxDirty;
    m_maskIndex = index;
    Collision_MarkDirty(this);
}

// Speed is held twice, as components and as direction with length. Writing a component derives the
// other pair, and SetSpeed and SetDirection go the opposite way.
void CInstance::SetHSpeed(float value)
{
    if (value == m_hspeed) return;
    m_hspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float value)
{
    if (value == m_vspeed) return;
    m_vspeed = value;
    ComputeDirectionSpeed();
}

// A negative speed is kept as it is: the components then point against the direction.
void CInstance::SetSpeed(float value)
{
    if (value == m_speed) return;
    m_speed = value;
    ComputeComponents();
}

void CInstance::SetDirection(float value)
{
    // Kept on purpose: the remainder keeps the sign, so -90 stays -90.
    m_direction = std::fmod(value, 360.0f);
    ComputeComponents();
}

// An index outside the alarms is ignored here, and reads back as -1 from GetAlarm, the same value
// an unset alarm starts with.
void CInstance::SetAlarm(int n, int32_t value)
{
    if (n >= 0 && n < kInstanceAlarms) m_alarm[n] = value;
}

int32_t CInstance::GetAlarm(int n) const
{
    return n >= 0 && n < kInstanceAlarms ? m_alarm[n] : -1;
}

void CInstance::SetDeactivated(bool on)
{
    const bool was = IsDeactivated();
    if (!on && was && g_options.collisionTracking) Collision_MarkDirty(this);
    InstanceClass_SetFlag(*this, kInstanceFlagDeactivated, on);
    // The list flags are raised only on a real change, so repeating a call does not make the lists
    // look changed.
    if (was != on) {
        g_instanceListsChanged = true;
        g_instanceActivationChanged = true;
    }
}

// Not a plain read: when a skeleton's frame count has changed since the last call, the index is
// rescaled to keep the same relative place. Frame 5 of 10 becomes 5 * 20 / 10 = 10 of 20.
float CInstance::GetImageIndex()
{
    if (!m_skeleton) return m_imageIndex;
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (!sprite) return m_imageIndex;
    const float count = sprite->m_kind == kSpriteKindSkeletal ? Skeleton_FrameCount(m_skeleton, sprite)
                                                              : float(sprite->m_numFrames);
    // The first call after a reset finds -1 as the known count, so it only records the new one.
    if (count > 0 && count != m_knownFrameCount && m_knownFrameCount > 0) {
        m_imageIndex = m_imageIndex * count / m_knownFrameCount;
        Skeleton_SetFrame(m_skeleton, m_imageIndex);
    }
    m_knownFrameCount = count;
    return m_imageIndex;
}

int CInstance::GetImageNumber() const
{
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (!sprite) return 0;
    if (sprite->m_kind == kSpriteKindSkeletal) {
        // Adding 0.5 and truncating rounds to the nearest frame, so 9.5 gives 10. The next line
        // saturates huge counts before the cast and turns negative or NaN ones into 0.
        const double frames = std::trunc(double(Skeleton_FrameCount(m_skeleton, sprite)) + 0.5);
        return frames >= 2147483647.0 ? INT32_MAX : frames > 0 ? int(frames) : 0;
    }
    return sprite->m_numFrames;
}

// Creates the skeleton on first request, and only for a skeletal sprite; otherwise returns what is
// held, which may be null.
CSkeletonInstance* CInstance::GetSkeleton()
{
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (sprite && sprite->m_kind == kSpriteKindSkeletal && !m_skeleton) m_skeleton = Skeleton_Create(sprite);
    return m_skeleton;
}

// ---- path and timeline state ----

PathTimelineState& CInstance::PathState()
{
    if (!m_pathTimeline) m_pathTimeline = new PathTimelineState();
    return *m_pathTimeline;
}

// Stores the index only. StartPath is what checks the path and sets its speed, position and
// origin.
void CInstance::SetPathIndex(int32_t value)
{
    PathState().pathIndex = value;
}
// The clamp makes an overshoot land exactly on an end: 1.2 is stored as 1. AdvancePath relies on
// this to recognise that an end was reached.
void CInstance::SetPathPosition(float value)
{
    PathState().pathPosition = std::clamp(value, 0.0f, 1.0f);
}
void CInstance::SetPathPositionPrevious(float value)
{
    PathState().pathPositionPrevious = std::clamp(value, 0.0f, 1.0f);
}
void CInstance::SetPathSpeed(float value)
{
    PathState().pathSpeed = value;
}
void CInstance::SetPathScale(float value)
{
    PathState().pathScale = value;
}
void CInstance::SetPathOrientation(float value)
{
    PathState().pathOrientation = value;
}
void CInstance::SetPathEndAction(int32_t value)
{
    PathState().pathEndAction = value;
}
void CInstance::SetPathOriginX(float value)
{
    PathState().pathOriginX = value;
}
void CInstance::SetPathOriginY(float value)
{
    PathState().pathOriginY = value;
}
