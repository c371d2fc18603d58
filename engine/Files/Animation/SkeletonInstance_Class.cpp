// A skeleton instance's life, its posing by image index, and the events its animations raise.
#include "Files/Animation/SkeletonInstance_Class.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skel_Atlas.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_State.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_Global.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {
// Both numbers go to PerformEvent_Instance as the sub-event of EVENT_OTHER: the first from Pose,
// the second from the listener below.
constexpr int32_t kSkeletonInstance_AnimationUpdate = 58;
constexpr int32_t kSkeletonInstance_AnimationEvent = 59;

// A user event keyed in an animation runs the current instance's Animation Event with the
// event's values in event_data.
void SkeletonInstance_Listener(CSkelAnimationState*, int32_t kind, TSkelTrackEntry* entry,
                               const TSkelEvent* event)
{
    // The receiver is whichever instance is current while the state drains its queue, not one
    // stored with the skeleton. With none current the event is dropped.
    CInstance* instance = Skeleton_CurrentInstance();
    if (kind != kSkelEventUser || !event || !instance) return;
    // The event's own string wins. An empty one falls back to the event data's string, so an event
    // cannot override that default with an empty text.
    const std::string& text =
        !event->stringValue.empty() || !event->data ? event->stringValue : event->data->stringValue;
    int32_t map = -1;
    {
        // The lock covers only the making and, later, the destroying of the map. It is not held
        // while the event's game code runs.
        DS_Lock lock;
        // Each entry is a key, a number and a string, with a null string for numeric entries. The
        // leading 5 must match the number of entries.
        map = DS_CreateMapWithEntries(5, "name", 0.0, event->data ? event->data->name.c_str() : "", "track",
                                      double(entry ? entry->trackIndex : 0), nullptr, "integer",
                                      double(event->intValue), nullptr, "float", double(event->floatValue),
                                      nullptr, "string", 0.0, text.c_str());
    }
    g_eventDataMap = map;
    PerformEvent_Instance(instance, instance, EVENT_OTHER, kSkeletonInstance_AnimationEvent);
    {
        DS_Lock lock;
        DS_DestroyMapById(map);
    }
    g_eventDataMap = -1;
}

// Zero counts as positive, so the result is never 0 and can be used as a mirror factor.
float SkeletonInstance_Sign(float v)
{
    return v < 0 ? -1.0f : 1.0f;
}
}  // namespace

// Uses floor rather than fmod so that negative values wrap upwards: -1 with n = 10 gives 9. A
// length of zero or less leaves v unchanged, which avoids a division by zero.
float Skeleton_Wrap(float v, float n)
{
    return n > 0 ? v - std::floor(v / n) * n : v;
}

// Image indices per second. A null sprite is allowed and gives the game's rate, or without
// version2 the room's speed, with 30 when there is no room.
float Skeleton_FrameRate(const CSprite* sprite)
{
    if (g_loader.version2) {
        if (sprite && sprite->m_speedType == 0) return sprite->m_playbackSpeed;
        return float(g_FrameTimer.GetFPS());
    }
    const CRoom* room = Room_Current();
    return room ? float(room->m_speed) : 30.0f;
}

// Event code run during a pose may ask for the skeleton's deletion. That only marks it pending,
// and the outermost guard to end carries it out, so nested poses never lose their object.
TSkeletonBusy::~TSkeletonBusy()
{
    if (m_skeleton && --m_skeleton->m_busy == 0 && m_skeleton->m_deletePending) delete m_skeleton;
}

// Without skeleton data this leaves m_skeleton and m_state null, which is why the other methods
// test them before use.
void CSkeletonInstance::Init(CSkeletonSprite& sprite)
{
    m_sprite = &sprite;
    // The skeleton refers to data the sprite owns, so a share in the sprite is held here. Locking
    // the weak pointer gives an empty one, not an exception, when no shared pointer owns the
    // sprite.
    m_keepSprite = sprite.weak_from_this().lock();
    m_skeletonData = sprite.m_skeletonData.get();
    if (!m_skeletonData) return;
    m_skeleton = std::make_unique<CSkeleton>(*m_skeletonData);
    // Pose overwrites the root's scale, so the authored values are kept here and multiplied in
    // afresh each time instead of compounding.
    if (const CSkelBone* root = m_skeleton->Root()) {
        m_rootScaleX = root->m_scaleX;
        m_rootScaleY = root->m_scaleY;
    }
    m_stateData = std::make_unique<CSkelAnimationStateData>(*m_skeletonData);
    m_state = std::make_unique<CSkelAnimationState>(*m_stateData);
    m_state->m_userData = this;
    // Set before SetAnimation, because the state discards events while it has no listener.
    m_state->m_listener = SkeletonInstance_Listener;
    if (!m_skeletonData->m_animations.empty()) {
        m_currentAnimation = m_skeletonData->m_animations.front().get();
        m_lastFrame = 0;
        m_state->SetAnimation(0, m_currentAnimation, true);
    }
    // The skin must come before the slots' setup pose, since SetSkin alone does not change the
    // attachments already in the slots.
    if (const TSkelSkin* skin = m_skeletonData->DefaultSkin()) m_skeleton->SetSkin(skin);
    m_skeleton->SetSlotsToSetupPose();
}

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite& sprite)
{
    Init(sprite);
}

CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance& source, bool)
{
    Init(*source.m_sprite);
    if (!m_skeleton || !source.m_skeleton) return;
    // Copies which animation each track plays and whether it loops, but not its time. The Pose
    // call below moves the tracks on from 0 to the source's frame.
    for (int32_t t = 0; t < source.m_state->TrackCount(); ++t)
        if (const TSkelTrackEntry* e = source.m_state->GetCurrent(t)) {
            m_state->SetAnimation(t, e->animation, e->loop);
            if (t == 0) {
                m_currentAnimation = e->animation;
                m_lastFrame = 0;
            }
        }
    const TSkelSkin* skin = source.m_skeleton->m_skin;
    if (!skin || !m_skeleton->SetSkinByName(skin->name)) m_skeleton->SetSkin(m_skeletonData->DefaultSkin());
    m_skeleton->SetSlotsToSetupPose();
    // The attachments made at run time, made again as they are: the sprite they were made of
    // may have gone or changed since.
    m_createdParameters = source.m_createdParameters;
    // Attachment i and atlas i belong together, so both lists must grow in step. Corners and
    // texture coordinates are copied as computed, not derived again.
    for (size_t i = 0; i < source.m_createdAttachments.size(); ++i) {
        const CSkelRegionAttachment& from = *source.m_createdAttachments[i];
        auto a = std::make_unique<CSkelRegionAttachment>(from.m_name);
        a->m_x = from.m_x, a->m_y = from.m_y, a->m_rotation = from.m_rotation;
        a->m_scaleX = from.m_scaleX, a->m_scaleY = from.m_scaleY;
        a->m_width = from.m_width, a->m_height = from.m_height;
        a->m_colour = from.m_colour;
        std::copy(std::begin(from.m_offset), std::end(from.m_offset), a->m_offset);
        std::copy(std::begin(from.m_uvs), std::end(from.m_uvs), a->m_uvs);
        a->m_texture = from.m_texture;
        m_createdAttachments.push_back(std::move(a));
        const TSkelAtlasPage& page = source.m_createdAtlases[i]->m_pages.front();
        const TSkelAtlasRegion& region = source.m_createdAtlases[i]->m_regions.front();
        m_createdAtlases.push_back(CSkelAtlas::MakeSingle(page.name, page.texture, page.width, page.height,
                                                          region.name, region.x, region.y, region.width,
                                                          region.height));
    }
    for (size_t i = 0; i < m_skeleton->m_slots.size() && i < source.m_skeleton->m_slots.size(); ++i)
        if (const CSkelAttachment* a = source.m_skeleton->m_slots[i].m_attachment)
            SetAttachment(m_skeleton->m_slots[i].m_data->name.c_str(), a->m_name.c_str(), false);
    // Copied only after the tracks are set. With the mixes already present, SetAnimation above
    // could blend from the animation Init started instead of replacing it at once.
    m_stateData->m_mixes = source.m_stateData->m_mixes;
    m_drawCollision = source.m_drawCollision;
    // The copy is posed where the source was; its scale is the source's own (the root's scale
    // over the authored one, with the mirror signs) so an authored root scale counts once.
    const CSkelBone* root = source.m_skeleton->Root();
    // Undoes the multiplication Pose will repeat. With an authored scale of -2 and an instance
    // scale of 3, the source holds 6 in the root and -1 in the skeleton: 6 / -2 = -3, times -1
    // gives 3 again. A zero authored scale is not divided by.
    const float sx = m_rootScaleX != 0 ? root->m_scaleX / m_rootScaleX : root->m_scaleX;
    const float sy = m_rootScaleY != 0 ? root->m_scaleY / m_rootScaleY : root->m_scaleY;
    // Forces the pose through even if the values match what the new skeleton already holds. The
    // angle is passed negated because Pose negates it again.
    m_dirty = true;
    Pose(source.m_lastFrame, source.m_skeleton->m_x, source.m_skeleton->m_y,
         sx * SkeletonInstance_Sign(source.m_skeleton->m_scaleX),
         sy * SkeletonInstance_Sign(source.m_skeleton->m_scaleY), -root->m_rotation, nullptr, nullptr);
    m_direction = 0;
    m_dirty = false;
}

CSkeletonInstance::~CSkeletonInstance()
{
    // The state refers to the mix data, and slots may point at the created attachments, so users
    // are released before what they use.
    m_state.reset();
    m_stateData.reset();
    m_skeleton.reset();
    m_createdAtlases.clear();
    m_createdAttachments.clear();
}

// Turns the change of image index since the last pose into a time step for the tracks, applies
// them, then puts the placement on top. A null instance means no Animation Update event; the
// sprite only serves to choose the frame rate.
void CSkeletonInstance::Pose(float frame, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance, const CSprite* sprite)
{
    if (!m_skeleton) return;
    const TSkeletonBusy busy(this);
    Skel_SetYDown(true);
    CSkelBone& root = *m_skeleton->Root();
    // The size of the scale goes to the root bone and its sign to the skeleton, which mirrors the
    // whole figure.
    const float gx = m_rootScaleX * xscale, gy = m_rootScaleY * yscale;
    const float fx = gx < 0 ? -1.0f : 1.0f, fy = gy < 0 ? -1.0f : 1.0f;
    const float rotation = -angle;
    const bool same = !m_dirty && frame == m_lastFrame && x == m_skeleton->m_x && y == m_skeleton->m_y &&
                      std::fabs(gx) == root.m_scaleX && std::fabs(gy) == root.m_scaleY &&
                      fx == m_skeleton->m_scaleX && fy == m_skeleton->m_scaleY && rotation == root.m_rotation;
    // With an instance the work goes on even for an unchanged pose: its Animation Update event
    // still runs, and the world matrices must pick up what that event does to the bones.
    if (same && !instance) return;
    if (!same) {
        if (!sprite && instance) sprite = Sprite_Data(instance->m_spriteIndex);
        const float T = GetAnimationFrames(sprite, 0);
        if (T > 0 && std::isfinite(frame) && std::isfinite(m_lastFrame)) {
            float a = Skeleton_Wrap(frame, T);
            const float b = Skeleton_Wrap(m_lastFrame, T);
            // Steps of less than half the length have a direction; longer ones count as 0, as they
            // are probably a wrap.
            const int32_t direction = std::fabs(a - b) < T / 2 ? (a > b ? 1 : a < b ? -1 : 0) : 0;
            // After forward play a smaller index means the loop wrapped. With T = 10, going from
            // 8.5 to 0.5 makes a 10.5, a step of 2 frames and not -8. A real step back from 5 to 4
            // also becomes 9 forwards, but it stores direction -1, so the next one goes back by 1.
            if (m_direction > 0 && a < b) a += T;
            m_direction = direction;
            // Catches a wrap of up to one frame when no forward direction is known: from 9 to 0
            // with T = 10 makes a 10, a step of 1.
            if (b - a >= T - 1) a += T;
            if (m_currentAnimation) m_state->Update((a - b) / T * m_currentAnimation->duration);
        }
        m_state->Apply(*m_skeleton);
        // The listener may have run game code that changed this skeleton's animation; the
        // pose below is still this call's.
        m_lastFrame = frame;
        m_skeleton->m_x = x;
        m_skeleton->m_y = y;
        m_skeleton->m_scaleX = fx;
        m_skeleton->m_scaleY = fy;
        // Written after Apply, so the instance's scale and angle replace whatever the animation
        // keyed on the root. The position goes to the skeleton instead, which leaves the root's
        // own offset in effect.
        CSkelBone& r = *m_skeleton->Root();
        r.m_scaleX = std::fabs(gx);
        r.m_scaleY = std::fabs(gy);
        r.m_rotation = rotation;
        m_dirty = false;
    }
    // The flag stops the event from raising itself again when its code poses this skeleton.
    if (instance && !m_inUpdateEvent) {
        m_inUpdateEvent = true;
        PerformEvent_Instance(instance, instance, EVENT_OTHER, kSkeletonInstance_AnimationUpdate);
        m_inUpdateEvent = false;
    }
    // Set again because event code may have changed the switch. Matrices and bounds come last so
    // that they include bone changes made in the event.
    Skel_SetYDown(true);
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
}

void CSkeletonInstance::PoseAtTime(float time, float x, float y, float xscale, float yscale, float angle)
{
    const float frames = GetAnimationFrames(nullptr, 0);
    const float duration = m_currentAnimation ? m_currentAnimation->duration : 0;
    // Rounds to the nearest whole frame: 0.51 s of a 2 s animation with 60 frames is 15.3, so
    // frame 15.
    const float frame = duration > 0 ? std::trunc(time / duration * frames + 0.5f) : 0;
    Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
}

// The length in frames need not be whole; it is 0 for an empty track, which Pose takes as no time
// step.
float CSkeletonInstance::GetAnimationFrames(const CSprite* sprite, int32_t track)
{
    const TSkelTrackEntry* e = m_state ? m_state->GetCurrent(track) : nullptr;
    return e ? e->animation->duration * Skeleton_FrameRate(sprite) : 0;
}

void CSkeletonInstance::SetAnimationFrame(int32_t track, float frame)
{
    TSkelTrackEntry* e = m_state && track >= 0 ? m_state->GetCurrent(track) : nullptr;
    const float rate = Skeleton_FrameRate(nullptr);
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!e || !(rate > 0) || !std::isfinite(frame)) return;
    // Frame 70 of a 60-frame animation at 30 per second wraps to 10 and becomes 0.33 s.
    e->trackTime = Skeleton_Wrap(frame, e->animation->duration * rate) / rate;
    // A jump fires none of the events it passes over.
    if (e->lastTime >= 0) e->lastTime = e->trackTime;
    // Without this, a pose at the same image index would be skipped and the jump would not show.
    m_dirty = true;
}

float CSkeletonInstance::GetAnimationFrame(int32_t track)
{
    const TSkelTrackEntry* e = m_state && track >= 0 ? m_state->GetCurrent(track) : nullptr;
    const float rate = Skeleton_FrameRate(nullptr);
    if (!e || rate <= 0) return 0;
    // A looping track's time keeps growing over its passes, so it is wrapped back to a frame
    // within one pass.
    return Skeleton_Wrap(e->trackTime * rate, e->animation->duration * rate);
}

// Returns false and leaves out untouched when there is no skeleton or no bounding polygon. Asking
// for the box also poses the skeleton and can run the current instance's events.
bool CSkeletonInstance::ComputeBoundingBox(int32_t out[4], float frame, float x, float y, float xscale,
                                           float yscale, float angle)
{
    if (!m_skeleton) return false;
    // Posed before the polygons are counted, so the first box already follows the pose.
    Pose(frame, x, y, xscale, yscale, angle, Skeleton_CurrentInstance(), nullptr);
    if (m_bounds.Count() == 0) return false;
    const float box[4] = {m_bounds.m_minX, m_bounds.m_minY, m_bounds.m_maxX, m_bounds.m_maxY};
    for (int i = 0; i < 4; ++i) {
        const float v = std::trunc(box[i] + 0.5f);
        // Converting a float outside the int range is undefined, so NaN becomes 0 and large values
        // are held at the limits first. 2147483647.0f is stored as 2147483648, hence >= for the
        // upper test.
        out[i] = !(v == v)             ? 0
                 : v >= 2147483647.0f  ? INT32_MAX
                 : v <= -2147483648.0f ? INT32_MIN
                                       : int32_t(v);
    }
    return true;
}
