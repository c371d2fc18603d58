#pragma once

#include "Files/Animation/Skel_Bounds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDS_List;
class CInstance;
class CSkeleton;
class CSkeletonSprite;
class CSkelAnimationState;
class CSkelAnimationStateData;
class CSkelAtlas;
class CSkelData;
class CSkelRegionAttachment;
class CSprite;
struct TSkelAnimation;

// One posed copy of a skeleton sprite: the skeleton, its animation state and bounds, and the
// attachments made for it at run time. An instance's skeleton follows its image index: each
// pose with a new frame advances the animation by that many frames' time. Main thread only.
class CSkeletonInstance
{
public:
    explicit CSkeletonInstance(CSkeletonSprite& sprite);
    // A copy of another skeleton: its tracks' animations, skin, created attachments, slot
    // attachments and mixes, posed where the source was.
    CSkeletonInstance(const CSkeletonInstance& source, bool copy);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // ---- posing (angle in degrees) ----
    // instance (may be null) gets its Animation Update event; sprite gives the frame rate.
    void Pose(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance,
              const CSprite* sprite);
    void PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle);
    // The frames of the track's animation at the frame rate (0 without an entry).
    float GetAnimationFrames(const CSprite* sprite, int32_t track);
    void SetAnimationFrame(int32_t track, float frame);
    float GetAnimationFrame(int32_t track);
    // The box of the bounding boxes, rounded; false when there are none.
    bool ComputeBoundingBox(int32_t out[4], float frame, float x, float y, float xscale, float yscale,
                            float angle);
    void DrawBounds();

    // ---- collisions (SkeletonInstance_Collide.cpp): this skeleton's pose first ----
    bool CollidePoint(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                      float py);
    bool CollideLine(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                     float y1, float x2, float y2);
    bool CollideRectangle(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                          float y1, float x2, float y2);
    bool CollideEllipse(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                        float y1, float x2, float y2);
    bool CollideSkeleton(float frame, float x, float y, float xscale, float yscale, float angle,
                         CSkeletonInstance& other, float otherFrame, float otherX, float otherY,
                         float otherXScale, float otherYScale, float otherAngle);
    // box: the sprite instance's box (left, top, right, bottom, inclusive).
    bool CollideMask(float frame, float x, float y, float xscale, float yscale, float angle,
                     const CSprite& sprite, int32_t spriteFrame, const int32_t box[4], float spriteX,
                     float spriteY, float spriteXScale, float spriteYScale, float spriteAngle);

    // ---- operations behind the built-ins (SkeletonInstance_Query.cpp) ----
    // Null: the first animation.
    void SetAnimation(const char* name);
    void SetAnimationOnTrack(const char* name, int32_t track);
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);
    std::string GetAnimationName(int32_t track);
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrameCount(const char* name) const;
    // Null: the default skin; the slots go to the setup pose.
    void SetSkin(const char* name);
    std::string GetSkinName() const;
    // name null empties the slot; onlyCreated looks among the attachments made at run time only.
    void SetAttachment(const char* slot, const char* name, bool onlyCreated);
    std::string GetAttachment(const char* slot) const;
    // The name when a skin or a created attachment has it for the slot; null otherwise.
    const char* FindAttachment(const char* slot, const char* name) const;
    // A region attachment showing a frame of a bitmap sprite, its origin on the slot's bone.
    void CreateAttachment(const char* name, const CSprite& sprite, int32_t frame, float xorigin,
                          float yorigin, float xscale, float yscale, float angle, uint32_t colour,
                          float alpha);
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    int64_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    bool GetMinMax(float out[4]);
    int32_t GetBoundsCount();
    bool GetBounds(int32_t n, std::string& name, int32_t& points, std::vector<float>& xy);
    void ListSlotsInstance(int32_t list) const;

    // ---- state ----
    float m_lastFrame = 0;
    int32_t m_direction = 0;
    bool m_drawCollision = false;
    bool m_dirty = false;
    float m_rootScaleX = 1, m_rootScaleY = 1;
    struct TCreated
    {
        std::string name;
        int32_t sprite;
        int32_t frame;
        float xorigin, yorigin, xscale, yscale, angle;
        uint32_t colour;
        float alpha;
    };
    std::vector<TCreated> m_createdParameters;
    std::vector<std::unique_ptr<CSkelRegionAttachment>> m_createdAttachments;
    std::vector<std::unique_ptr<CSkelAtlas>> m_createdAtlases;
    std::unique_ptr<CSkeleton> m_skeleton;
    CSkelBounds m_bounds;
    const TSkelAnimation* m_currentAnimation = nullptr;
    std::unique_ptr<CSkelAnimationStateData> m_stateData;
    std::unique_ptr<CSkelAnimationState> m_state;
    CSkelData* m_skeletonData = nullptr;  // the sprite's
    CSkeletonSprite* m_sprite = nullptr;

    // Calls that may run game code (the skeleton events) hold the skeleton; one destroyed
    // meanwhile goes when the outermost call returns.
    int32_t m_busy = 0;
    bool m_deletePending = false;
    // The Animation Update event is running: a pose its code asks for (a collision test)
    // does not run it again.
    bool m_inUpdateEvent = false;

private:
    void Init(CSkeletonSprite& sprite);
    std::shared_ptr<CSkeletonSprite> m_keepSprite;  // null for a sprite no one shares
};

// Holds a skeleton for the length of a call (see m_busy).
class TSkeletonBusy
{
public:
    explicit TSkeletonBusy(CSkeletonInstance* skeleton) : m_skeleton(skeleton)
    {
        if (m_skeleton) ++m_skeleton->m_busy;
    }
    ~TSkeletonBusy();
    TSkeletonBusy(const TSkeletonBusy&) = delete;
    TSkeletonBusy& operator=(const TSkeletonBusy&) = delete;

private:
    CSkeletonInstance* m_skeleton;
};

// Adds the text to the list as a string (the caller holds the data-structure lock).
void SkeletonQuery_AddString(CDS_List* list, const std::string& text);
// wrap(v, n) = v - floor(v / n) x n for n > 0; v itself otherwise.
float Skeleton_Wrap(float v, float n);
// Frames per second of skeleton animations (sprite may be null).
float Skeleton_FrameRate(const CSprite* sprite);
