// How the runner core meets skeletons: an instance's skeleton made, copied and destroyed, its
// frame count, its collision box, the instance being drawn or tested, and load errors.
#include "Files/Animation/Skeleton_Main.h"

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>
#include <cstdio>

namespace {
// Not owned. Each TSkeletonCurrent saves the previous value in itself, so nested scopes work as a
// stack and must end in the reverse order of their start, as local objects do.
CInstance* SkeletonMain_current = nullptr;

struct TSkeletonLoadErrors
{
    int32_t count = 0;
    std::string last;
};
TSkeletonLoadErrors SkeletonMain_errors;
}  // namespace

CInstance* Skeleton_CurrentInstance()
{
    return SkeletonMain_current;
}

TSkeletonCurrent::TSkeletonCurrent(CInstance* instance) : m_previous(SkeletonMain_current)
{
    SkeletonMain_current = instance;
}

TSkeletonCurrent::~TSkeletonCurrent()
{
    SkeletonMain_current = m_previous;
}

// The caller owns the result and must give it back through Skeleton_Destroy rather than delete it,
// because the skeleton may be busy at that moment. Null means that the sprite is missing, of
// another kind, or has no valid skeleton data.
CSkeletonInstance* Skeleton_Create(const CSprite* sprite)
{
    if (!sprite || sprite->m_kind != kSpriteKindSkeletal || !sprite->m_skeleton ||
        !sprite->m_skeleton->IsValid())
        return nullptr;
    return new CSkeletonInstance(*sprite->m_skeleton);
}

CSkeletonInstance* Skeleton_Copy(const CSkeletonInstance* skeleton)
{
    if (!skeleton || !skeleton->m_skeleton) return nullptr;
    return new CSkeletonInstance(*skeleton, true);
}

// Null is accepted. On return the object may still exist with only m_deletePending set, but the
// caller must treat its pointer as gone either way.
void Skeleton_Destroy(CSkeletonInstance* skeleton)
{
    if (!skeleton) return;
    // Destroyed by game code that its own events are running: it goes when they return.
    if (skeleton->m_busy > 0) {
        skeleton->m_deletePending = true;
        return;
    }
    delete skeleton;
}

float Skeleton_FrameCount(CSkeletonInstance* skeleton, const CSprite* sprite)
{
    // Without a skeleton the count is 0, so a caller that divides or wraps by it must test for
    // that first.
    return skeleton ? skeleton->GetAnimationFrames(sprite, 0) : 0;
}

void Skeleton_SetFrame(CSkeletonInstance* skeleton, float frame)
{
    // The image index was rescaled to a new frame count: the skeleton's last frame follows,
    // so that the next pose does not read the rescale as a step of the animation.
    if (skeleton) skeleton->m_lastFrame = frame;
}

float Skeleton_InstanceFrame(CInstance* instance)
{
    const float index = instance->GetImageIndex();
    CSkeletonInstance* skeleton = instance->GetSkeleton();
    // With 10 frames on track 0, an image index of 12.5 is posed at frame 2.5. The stored image
    // index itself is not changed.
    return skeleton
               ? Skeleton_Wrap(index, skeleton->GetAnimationFrames(Sprite_Data(instance->m_spriteIndex), 0))
               : index;
}

CSkeletonInstance* Skeleton_ForCollision(CInstance* instance)
{
    // A mask index of 0 or more names another sprite as the mask, so the skeleton has no say. The
    // sprite's kind is tested before the instance is asked for its skeleton.
    if (!instance || instance->m_maskIndex >= 0) return nullptr;
    const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
    if (!sprite || sprite->m_kind != kSpriteKindSkeletal) return nullptr;
    return instance->GetSkeleton();
}

bool Skeleton_UpdateInstanceBox(CInstance* instance)
{
    CSkeletonInstance* skeleton = Skeleton_ForCollision(instance);
    if (!skeleton) return false;
    const TSkeletonCurrent current(instance);
    // Posing can run game code that destroys this skeleton. While it is marked busy,
    // Skeleton_Destroy only flags it, so the object outlives the computation below.
    const TSkeletonBusy busy(skeleton);
    // Left, top, right, bottom. The result goes to a local array first, so a false answer leaves
    // the instance's box and its flags as they were.
    int32_t box[4];
    if (!skeleton->ComputeBoundingBox(box, Skeleton_InstanceFrame(instance), instance->m_x, instance->m_y,
                                      instance->m_imageXScale, instance->m_imageYScale,
                                      instance->m_imageAngle))
        return false;
    instance->m_bboxLeft = box[0];
    instance->m_bboxTop = box[1];
    instance->m_bboxRight = box[2];
    instance->m_bboxBottom = box[3];
    instance->m_instanceFlags &= ~kInstanceFlagBoxDirty;
    instance->m_instanceFlags |= kInstanceFlagPrecise;
    return true;
}

void Skeleton_ReportLoadError(const char* spriteName, const std::string& reason)
{
    char text[1536];
    // snprintf cuts a long reason at 1535 characters and still terminates the text.
    std::snprintf(text, sizeof text, "Spine Error Detected: %s - %s\n", spriteName ? spriteName : "",
                  reason.c_str());
    ++SkeletonMain_errors.count;
    SkeletonMain_errors.last = text;
    const std::string bar(77, '!');
    g_debugConsole->Output("%s\n%s\n", bar.c_str(), bar.c_str());
    // The text goes through "%s" because a sprite name or reason may contain percent signs, which
    // must not be read as a format.
    g_debugConsole->Output("%s", text);
    g_debugConsole->Output("%s\n%s\n", bar.c_str(), bar.c_str());
}

int32_t Skeleton_LoadErrorCount()
{
    return SkeletonMain_errors.count;
}

const std::string& Skeleton_LastLoadError()
{
    return SkeletonMain_errors.last;
}

void Skeleton_ResetLoadErrors()
{
    SkeletonMain_errors = TSkeletonLoadErrors{};
}

std::string Skeleton_LoadErrorReport()
{
    if (SkeletonMain_errors.count == 0) return std::string();
    char text[1536];
    std::snprintf(
        text, sizeof text,
        "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
        SkeletonMain_errors.count, SkeletonMain_errors.last.c_str());
    return text;
}

bool CSprite::SkeletonFindSlot(CInstance* instance, float x, float y, int32_t list)
{
    if (m_kind != kSpriteKindSkeletal || !m_skeleton || !instance || list < 0) return false;
    const float frame = Skeleton_InstanceFrame(instance);
    const TSkeletonCurrent current(instance);
    m_skeleton->FindSlotsAtPoint(instance, nullptr, nullptr, frame, instance->m_x, instance->m_y,
                                 instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle, x,
                                 y, list);
    // True says that the search was made, not that a slot was hit; the hits are in the list. The
    // search uses the same frame, position, scale and angle as Skeleton_UpdateInstanceBox.
    return true;
}
