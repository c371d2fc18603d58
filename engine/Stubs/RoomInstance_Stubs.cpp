// TODO(issue 5): the instance record's methods, sprites and the collision tracking the room
// and the frame step call; these bodies go when the instances branch merges.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>

CSprite* Sprite_Data(int)
{
    return nullptr;
}
bool Sprite_Exists(int)
{
    return false;
}
void Collision_MarkDirty(CInstance*) {}

// Copies the id too, so the copy answers to the same id as its source. The sprite and the path
// state are not among the copied fields.
void CInstance::CopyFrom(const CInstance& source, bool)
{
    m_id = source.m_id;
    m_objectIndex = source.m_objectIndex;
    m_object = source.m_object;
    m_x = source.m_x;
    m_y = source.m_y;
    m_depth = source.m_depth;
    m_instanceFlags = source.m_instanceFlags;
    std::copy(std::begin(source.m_alarm), std::end(source.m_alarm), std::begin(m_alarm));
}
void CInstance::ApplyObjectChange()
{
    // The instance leaves its old object's list before it joins the new one, and m_previousObject
    // is cleared in between.
    RoomInstances_LeaveObject(this);
    m_previousObject = nullptr;
    RoomInstances_JoinObject(this);
}
void CInstance::ApplyFrictionGravity() {}
bool CInstance::AdvancePath()
{
    return false;
}
void CInstance::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
}
int CInstance::GetImageNumber() const
{
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    // Sprite_Data above answers null for any index, so the frame count is 0.
    return sprite ? sprite->m_numFrames : 0;
}
void CInstance::ComputeBoundingBox(bool) {}
PathTimelineState& CInstance::PathState()
{
    // Made on first use, so callers get a valid reference and instances that never ask for it
    // carry no path state.
    if (!m_pathTimeline) m_pathTimeline = new PathTimelineState();
    return *m_pathTimeline;
}
