#pragma once

#include "Files/Code/Code_Object.h"

#include <cstdint>

class CObject;
class CRoom;
class CSkeletonInstance;
class CSprite;
class CPhysicsObject;
class IBuffer;

// Flag bits of an instance.
constexpr uint32_t kInstanceFlagDestroyed = 0x1;  // marked for removal; id lookups skip it
constexpr uint32_t kInstanceFlagDeactivated = 0x2;
constexpr uint32_t kInstanceFlagCreated = 0x4;   // Create ran for an instance made by a command
constexpr uint32_t kInstanceFlagBoxDirty = 0x8;  // bounding box out of date
constexpr uint32_t kInstanceFlagVisible = 0x10;
constexpr uint32_t kInstanceFlagSolid = 0x20;
constexpr uint32_t kInstanceFlagPersistent = 0x40;
constexpr uint32_t kInstanceFlagDestroying = 0x80;    // destroy in progress, before Destroy runs
constexpr uint32_t kInstanceFlagRoomCreated = 0x100;  // handled by the room's creation pass
constexpr uint32_t kInstanceFlagPrecise = 0x200;      // precise collision masks
constexpr uint32_t kInstanceFlagOnLayer = 0x400;
constexpr uint32_t kInstanceFlagTimelineRunning = 0x800;
constexpr uint32_t kInstanceFlagTimelineLoops = 0x1000;
constexpr uint32_t kInstanceFlagOutside = 0x2000;        // was outside the room at the last check
constexpr uint32_t kInstanceFlagUntransformed = 0x4000;  // scale 1, angle 0, white, opaque
constexpr uint32_t kInstanceFlagInTree = 0x8000;         // in the collision tree

constexpr int kInstanceAlarms = 12;
// The first id given to instances.
constexpr int32_t kInstanceFirstId = 100000;

// Path and timeline state of an instance, made on first use.
struct PathTimelineState
{
    int32_t pathIndex = -1;
    float pathPosition = 0, pathPositionPrevious = 0;
    float pathSpeed = 0, pathScale = 0, pathOrientation = 0;
    int32_t pathEndAction = 0;  // 0 stop, 1 restart, 2 continue, 3 reverse
    float pathOriginX = 0, pathOriginY = 0;
    int32_t timelineIndex = -1;
    float timelinePosition = 0, timelinePositionPrevious = 0;
    float timelineSpeed = 1.0f;
};

class CInstance;
// A link of an intrusive list that an instance can be in: at rest it points to itself and
// belongs to no list.
struct TInstanceLink
{
    TInstanceLink* previous = this;
    TInstanceLink* next = this;
    void* owner = nullptr;
    CInstance* item = nullptr;  // the instance whose link it is, set when it joins a list
    TInstanceLink() = default;
    TInstanceLink(const TInstanceLink&) = delete;
    TInstanceLink& operator=(const TInstanceLink&) = delete;
};

// An instance of an object in the running room: a script object of kind 1 whose user
// variables live in its variable map and whose built-in variables are the fields below.
class CInstance : public ZVObjectBase
{
public:
    // Made by the room; joins its object's instance lists when addToObject is set.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObject);
    ~CInstance() override;
    // Each record starts a cache line (see the record's fields below). The type keeps its
    // natural alignment: self pointers of this type may hold other script objects.
    static void* operator new(size_t size);
    static void operator delete(void* at) noexcept;
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    // ---- object ----
    void SetObjectIndex(int32_t index, bool addToObject);
    // A change of object of a running instance, applied after the event phase.
    void ChangeObject(int32_t index);
    void ApplyObjectChange();
    // instance_copy: this instance becomes a copy of source.
    void CopyFrom(const CInstance& source, bool joinObjectLists);
    // ---- physics body ----
    // An instance of an object that uses physics gets its body in the room's world from the
    // object's shape and the instance's scales; nothing without a sprite or a world.
    void CreatePhysicsObject(CRoom* room);
    // The body goes, and a new one is made when the object uses physics.
    void RecreatePhysics(CRoom* room);

    // ---- setters with side effects ----
    void SetPosition(float x, float y);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    void SetImageBlend(uint32_t value);
    void SetImageAlpha(float value);
    void SetSpriteIndex(int32_t index);
    void SetMaskIndex(int32_t index);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void SetSpeed(float value);
    void SetDirection(float value);
    void SetAlarm(int n, int32_t value);
    int32_t GetAlarm(int n) const;
    void SetDeactivated(bool on);
    float GetImageIndex();
    int GetImageNumber() const;
    CSkeletonInstance* GetSkeleton();

    // ---- path and timeline state (made on first write) ----
    PathTimelineState& PathState();
    const PathTimelineState* PathStateIfAny() const { return m_pathTimeline; }
    void SetPathIndex(int32_t value);
    void SetPathPosition(float value);  // clamped to 0..1
    void SetPathPositionPrevious(float value);
    void SetPathSpeed(float value);
    void SetPathScale(float value);
    void SetPathOrientation(float value);
    void SetPathEndAction(int32_t value);
    void SetPathOriginX(float value);
    void SetPathOriginY(float value);

    // ---- motion, box and paths ----
    void ComputeDirectionSpeed();
    void ComputeComponents();
    void AddMotion(float direction, float speed);
    void ApplyFrictionGravity();
    void ComputeBoundingBox(bool updateTree);
    // The box, recomputed first when it is out of date.
    void EnsureBoundingBox()
    {
        if (m_instanceFlags & kInstanceFlagBoxDirty) ComputeBoundingBox(true);
    }
    void StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                   int32_t endAction);
    bool AdvancePath();

    // ---- collision tests (precise asks for the sprite's per-pixel masks) ----
    bool CollidePoint(float x, float y, bool precise);
    bool CollideRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollideLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollideEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollideInstance(CInstance* other, bool precise);
    // a decides by its skeleton's bounding boxes; b by its own skeleton's or its mask.
    static bool CollideSkeleton(CInstance* a, CInstance* b, bool precise);
    // ---- saved record ----
    void WriteToBuffer(IBuffer* buffer);
    // False, with the instance unchanged, when the record is damaged or cut short.
    bool ReadFromBuffer(IBuffer* buffer, bool joinObjectLists);

    bool IsDestroyed() const { return (m_instanceFlags & kInstanceFlagDestroyed) != 0; }
    bool IsDeactivated() const { return (m_instanceFlags & kInstanceFlagDeactivated) != 0; }
    bool IsActive() const
    {
        return (m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) == 0;
    }
    void MarkBoxDirty();

    // ---- the record ----
    // What the walks of every frame read (the step and draw passes, motion, animation, the
    // sweeps' liveness test) comes first and together, so that a walk reads two or three cache
    // lines of each instance. The record starts a cache line, and the first two lines it takes
    // from here hold everything the box update and the collision pass read of an instance (the
    // fields from the flags up to the object).
    uint32_t m_instanceFlags = 0;
    int32_t m_objectIndex = 0;
    int32_t m_spriteIndex = -1;
    int32_t m_maskIndex = -1;
    int32_t m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;  // inclusive
    float m_x = 0, m_y = 0;
    float m_xprevious = 0, m_yprevious = 0;
    float m_hspeed = 0, m_vspeed = 0;
    float m_imageAngle = 0;
    CSkeletonInstance* m_skeleton = nullptr;
    float m_imageXScale = 1, m_imageYScale = 1;
    uint32_t m_treePlace = ~0u;       // the collision tree's place for it, while it is in the tree
    uint32_t m_candidateEntry = ~0u;  // its entry in the collision pass's candidates, while listed
    uint32_t m_dirtyEntry = ~0u;      // its entry in the collision tree's changed boxes, while listed
    int32_t m_collisionPass = -1;
    int64_t m_createCounter = 0;  // the event-pass counter when the instance was made
    PathTimelineState* m_pathTimeline = nullptr;
    CObject* m_object = nullptr;
    int32_t m_id = 0;
    float m_imageIndex = 0;
    float m_imageSpeed = 1;
    float m_imageAlpha = 1;
    uint32_t m_imageBlend = 0xFFFFFF;
    float m_depth = 0;
    float m_knownFrameCount = -1;
    float m_direction = 0, m_speed = 0, m_friction = 0;
    float m_gravityDirection = 270, m_gravity = 0;
    float m_xstart = 0, m_ystart = 0;
    // The mouse phase's hover word: bits 0-1 the last state (0 untested, 1 inside, 2 outside),
    // bits 2-3 what changed at the last update; and the pass that last updated it.
    int64_t m_hoverPass = -1;
    uint16_t m_mouseHover = 0;
    CPhysicsObject* m_physicsObject = nullptr;
    int32_t m_alarm[kInstanceAlarms] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_creationCode = 0, m_preCreationCode = 0;  // code indices + 1; 0 none
    CObject* m_previousObject = nullptr;
    int32_t m_layerId = -1;
    CInstance* m_next = nullptr;  // the room's active or inactive list, by depth
    CInstance* m_previous = nullptr;
    TInstanceLink m_withLink;  // a with-statement's walk
    float m_placedDepth = 0;
};

// The lists of instances that targets name: the room's active and inactive lists, an
// object's instance list, and the instance manager's changed-object and pending-create lists.
enum class TInstanceList {
    Active,
    Inactive,
    Object,  // objectIndex names the object
    ChangedObject,
    PendingCreate,
    PendingActivate,  // the activation-change list
};
// Called once per instance in list order; false stops the walk.
using TInstanceVisit = bool (*)(CInstance* instance, void* user);
void Instance_VisitList(TInstanceList list, int32_t objectIndex, TInstanceVisit visit, void* user);
// The instance with that id, destroyed ones included; null when there is none.
CInstance* Instance_FindById(int32_t id);
// Self as an instance of the room, or null when the code runs outside any instance: with the
// global object as self (a room's creation code, the game's start) or a struct's method.
inline CInstance* Instance_OfSelf(CInstance* self)
{
    return self && self->m_objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}
// Whether the instance's object is objectIndex or has it as an ancestor.
bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex);
// The object's name, or null when there is no such object.
const char* Instance_ObjectName(int32_t objectIndex);
// The engine's instance that runs scripts outside any instance; null when none exists.
CInstance* Instance_DummyInstance();

// Kept by the collision tree: called whenever an instance's box may have changed, and when an
// instance leaves the game.
void Collision_MarkDirty(CInstance* instance);
void Collision_RemoveInstance(CInstance* instance);
void Collision_UpdateInstance(CInstance* instance, const int32_t oldBox[4]);

// Raised when an instance's activation changes, for the instance manager to learn that its
// instance lists changed; the instance manager clears them.
// Asks for what the walks over instances read of one a few places ahead: the leading part of
// its record, from its flags to its motion.
inline void Instance_Prefetch(const CInstance* instance)
{
    __builtin_prefetch(&instance->m_instanceFlags);
    __builtin_prefetch(&instance->m_vspeed);
}

extern bool g_instanceListsChanged;
// Counts writes of an instance's depth that may reorder the drawing (the depth variable, layer
// depths, copies), so that an order kept from before can tell it is stale.
extern uint64_t g_instanceDepthWrites;
extern bool g_instanceActivationChanged;

// The instance manager's lists, as the instance code uses them.
// Forgets a freed instance: its place in the pending, activation and object-change lists.
void Room_ForgetInstance(CInstance* instance);
// Appends the instance to the object-change list, or the activation-change list, unless it
// is there already.
void Room_AddObjectChange(CInstance* instance);
void Room_AddActivationChange(CInstance* instance);
// Unlinks the instance from the running room's active list and inserts it again at its depth.
void Room_ReinsertByDepth(CInstance* instance);

// The skeletal animation of an instance (null when there is none).
CSkeletonInstance* Skeleton_Create(const CSprite* sprite);
CSkeletonInstance* Skeleton_Copy(const CSkeletonInstance* skeleton);
void Skeleton_Destroy(CSkeletonInstance* skeleton);
// Frames of the skeleton's animation on track 0 at the sprite's frame rate.
float Skeleton_FrameCount(CSkeletonInstance* skeleton, const CSprite* sprite);
void Skeleton_SetFrame(CSkeletonInstance* skeleton, float frame);
