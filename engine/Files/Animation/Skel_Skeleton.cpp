/*
 * Poses a skeleton and turns the pose into world coordinates. The constructor builds bones and
 * slots that point into shared CSkelData, which must outlive the skeleton, and puts them in the
 * setup pose. After the local values of bones change, UpdateWorldTransform must run before any
 * attachment computes its vertices, since those read the bones' world matrices. Attachments are
 * looked up by slot and name in the current skin first and then in the default skin.
 */
#include "Files/Animation/Skel_Skeleton.h"

#include <cmath>
#include <cstddef>

namespace {
constexpr float kSkelSkeleton_DegToRad = 3.14159265358979f / 180.0f;
constexpr float kSkelSkeleton_RadToDeg = 180.0f / 3.14159265358979f;

// One setting for all skeletons. It is read while root bones are updated, so a change shows only
// after the next UpdateWorldTransform.
bool g_skelYDown = true;
}  // namespace

void Skel_SetYDown(bool on)
{
    g_skelYDown = on;
}

bool Skel_YDown()
{
    return g_skelYDown;
}

// ---- data lookups ----

CSkelAttachment* TSkelSkin::Find(int32_t slot, const std::string& attachmentName) const
{
    const auto it = attachments.find({slot, attachmentName});
    return it == attachments.end() ? nullptr : it->second.get();
}

bool TSkelAnimation::Keys(ESkelTimeline kind, int32_t target) const
{
    for (const auto& t : timelines)
        if (t->m_kind == kind && t->m_target == target) return true;
    return false;
}

// A linear search by exact name that gives the bone's stored index, or -1. Callers use the result
// to index the bone list, so index must equal the bone's position there.
int32_t CSkelData::FindBone(const std::string& name) const
{
    for (const TSkelBoneData& b : m_bones)
        if (b.name == name) return b.index;
    return -1;
}

int32_t CSkelData::FindSlot(const std::string& name) const
{
    for (const TSkelSlotData& s : m_slots)
        if (s.name == name) return s.index;
    return -1;
}

const TSkelSkin* CSkelData::FindSkin(const std::string& name) const
{
    for (const auto& s : m_skins)
        if (s->name == name) return s.get();
    return nullptr;
}

const TSkelAnimation* CSkelData::FindAnimation(const std::string& name) const
{
    for (const auto& a : m_animations)
        if (a->name == name) return a.get();
    return nullptr;
}

const TSkelEventData* CSkelData::FindEvent(const std::string& name) const
{
    for (const auto& e : m_events)
        if (e->name == name) return e.get();
    return nullptr;
}

// ---- attachments ----

void CSkelRegionAttachment::SetUVs(float u, float v, float u2, float v2)
{
    // Same corner order as in UpdateOffset, so that texture corner i belongs to vertex i.
    const float uvs[8] = {u, v, u2, v, u2, v2, u, v2};
    for (int i = 0; i < 8; ++i) m_uvs[i] = uvs[i];
}

void CSkelRegionAttachment::UpdateOffset()
{
    // Scales, then turns, then shifts the corners into the bone's space. Run it again after
    // changing size, scale, rotation or position. With width 4, height 2, scale 1, rotation 90 and
    // x 10, the corner (-2, -1) lands at (11, -2).
    const float hw = m_width / 2 * m_scaleX, hh = m_height / 2 * m_scaleY;
    const float r = m_rotation * kSkelSkeleton_DegToRad, c = std::cos(r), s = std::sin(r);
    const float corners[8] = {-hw, -hh, hw, -hh, hw, hh, -hw, hh};
    for (int i = 0; i < 8; i += 2) {
        m_offset[i] = corners[i] * c - corners[i + 1] * s + m_x;
        m_offset[i + 1] = corners[i] * s + corners[i + 1] * c + m_y;
    }
}

// Writes four x, y pairs, so out needs room for 8 floats.
void CSkelRegionAttachment::ComputeWorldVertices(const CSkelBone& bone, float* out) const
{
    for (int i = 0; i < 8; i += 2) {
        const float x = m_offset[i], y = m_offset[i + 1];
        out[i] = bone.m_a * x + bone.m_b * y + bone.m_worldX;
        out[i + 1] = bone.m_c * x + bone.m_d * y + bone.m_worldY;
    }
}

void CSkelVertexAttachment::ComputeWorldVertices(const CSkeleton& skeleton, const CSkelSlot& slot,
                                                 float* out) const
{
    // Without weights, all vertices follow the slot's own bone. In both cases out needs room for
    // two floats per vertex.
    if (!Weighted()) {
        const CSkelBone& b = *slot.m_bone;
        for (int32_t i = 0; i < m_vertexCount; ++i) {
            const float x = m_vertices[size_t(i) * 2], y = m_vertices[size_t(i) * 2 + 1];
            out[i * 2] = b.m_a * x + b.m_b * y + b.m_worldX;
            out[i * 2 + 1] = b.m_c * x + b.m_d * y + b.m_worldY;
        }
        return;
    }
    // The reader checked every count and bone index against the data.
    size_t bi = 0, vi = 0;
    // m_bones holds, for each vertex, a count and then that many bone indices; m_vertices holds x,
    // y and weight for each of those. A vertex on bones 0 and 3 reads 2, 0, 3 and six floats. The
    // sum is not divided by the total weight, so weights must add up to 1 to keep the vertex in
    // place.
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int32_t n = m_bones[bi++];
        float wx = 0, wy = 0;
        for (int32_t k = 0; k < n; ++k) {
            const CSkelBone& b = skeleton.m_bones[size_t(m_bones[bi++])];
            const float x = m_vertices[vi], y = m_vertices[vi + 1], w = m_vertices[vi + 2];
            vi += 3;
            wx += (b.m_a * x + b.m_b * y + b.m_worldX) * w;
            wy += (b.m_c * x + b.m_d * y + b.m_worldY) * w;
        }
        out[i * 2] = wx;
        out[i * 2 + 1] = wy;
    }
}

void CSkelMeshAttachment::UpdateUVs(float u, float v, float u2, float v2)
{
    m_uvs.resize(m_regionUVs.size());
    for (size_t i = 0; i + 1 < m_regionUVs.size(); i += 2) {
        // Maps 0..1 within the image to its rectangle in the atlas: 0.5 between u = 0.2 and u2 =
        // 0.6 gives 0.4. The source values stay unchanged, so this can be repeated for another
        // rectangle.
        m_uvs[i] = u + m_regionUVs[i] * (u2 - u);
        m_uvs[i + 1] = v + m_regionUVs[i + 1] * (v2 - v);
    }
}

// ---- bones and slots ----

void CSkelBone::SetToSetupPose()
{
    m_x = m_data->x;
    m_y = m_data->y;
    m_rotation = m_data->rotation;
    m_scaleX = m_data->scaleX;
    m_scaleY = m_data->scaleY;
}

void CSkelBone::UpdateWorldTransform(const CSkeleton& skeleton)
{
    m_appliedRotation = m_rotation;
    const float r = m_rotation * kSkelSkeleton_DegToRad, c = std::cos(r), s = std::sin(r);
    const float la = c * m_scaleX, lb = -s * m_scaleY, lc = s * m_scaleX, ld = c * m_scaleY;
    if (!m_parent) {
        // The skeleton's scale and position enter only at root bones, and children inherit them
        // through the parent's matrix. With y pointing up, the y row is negated.
        const float sx = skeleton.m_scaleX, sy = g_skelYDown ? skeleton.m_scaleY : -skeleton.m_scaleY;
        m_a = la * sx;
        m_b = lb * sx;
        m_c = lc * sy;
        m_d = ld * sy;
        m_worldX = m_x * sx + skeleton.m_x;
        m_worldY = m_y * sy + skeleton.m_y;
        return;
    }
    // Multiplies the parent's world matrix by the local one, so the parent must already have been
    // updated in the same pass.
    const CSkelBone& p = *m_parent;
    m_a = p.m_a * la + p.m_b * lc;
    m_b = p.m_a * lb + p.m_b * ld;
    m_c = p.m_c * la + p.m_d * lc;
    m_d = p.m_c * lb + p.m_d * ld;
    m_worldX = p.m_a * m_x + p.m_b * m_y + p.m_worldX;
    m_worldY = p.m_c * m_x + p.m_d * m_y + p.m_worldY;
}

float CSkelBone::WorldAngleX() const
{
    // Direction of the bone's x axis in the world, in degrees from -180 to 180.
    return std::atan2(m_c, m_a) * kSkelSkeleton_RadToDeg;
}

float CSkelBone::WorldAngleY() const
{
    return std::atan2(m_d, m_b) * kSkelSkeleton_RadToDeg;
}

float CSkelBone::WorldScaleX() const
{
    // Length of the transformed x axis, so a mirrored bone still gives a positive scale.
    return std::sqrt(m_a * m_a + m_c * m_c);
}

float CSkelBone::WorldScaleY() const
{
    return std::sqrt(m_b * m_b + m_d * m_d);
}

void CSkelSlot::SetToSetupPose(const CSkeleton& skeleton)
{
    m_colour = m_data->colour;
    m_hasDark = m_data->hasDark;
    m_dark = m_data->dark;
    // The attachment depends on the skeleton's current skin and is null if neither skin has the
    // name.
    m_attachment =
        m_data->attachment.empty() ? nullptr : skeleton.GetAttachment(m_data->index, m_data->attachment);
}

// ---- the skeleton ----

CSkeleton::CSkeleton(CSkelData& data) : m_data(data)
{
    // Sized once before any pointers are taken: m_parent and the slots' m_bone point into this
    // vector, and a later resize could leave them dangling.
    m_bones.resize(data.m_bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i) {
        CSkelBone& b = m_bones[i];
        b.m_data = &data.m_bones[i];
        const int32_t parent = b.m_data->parent;
        // A parent index that is negative or not below the bone's own makes the bone a root.
        b.m_parent = parent >= 0 && size_t(parent) < i ? &m_bones[size_t(parent)] : nullptr;
        b.SetToSetupPose();
    }
    m_slots.resize(data.m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].m_data = &data.m_slots[i];
        m_slots[i].m_bone = &m_bones[size_t(data.m_slots[i].bone)];
    }
    SetSlotsToSetupPose();
}

void CSkeleton::SetBonesToSetupPose()
{
    for (CSkelBone& b : m_bones) b.SetToSetupPose();
}

void CSkeleton::SetSlotsToSetupPose()
{
    // Also undoes any change of draw order by listing the slots again in data order.
    m_drawOrder.clear();
    for (CSkelSlot& s : m_slots) {
        m_drawOrder.push_back(&s);
        s.SetToSetupPose(*this);
    }
}

void CSkeleton::SetSkin(const TSkelSkin* skin)
{
    // Slots keep the attachments they have; the new skin shows in later lookups, such as those of
    // SetSlotsToSetupPose.
    m_skin = skin;
}

bool CSkeleton::SetSkinByName(const std::string& name)
{
    const TSkelSkin* skin = m_data.FindSkin(name);
    // An unknown name leaves the current skin in place.
    if (!skin) return false;
    SetSkin(skin);
    return true;
}

void CSkeleton::UpdateWorldTransform()
{
    // The data lists every parent before its children.
    for (CSkelBone& b : m_bones) b.UpdateWorldTransform(*this);
}

CSkelBone* CSkeleton::FindBone(const std::string& name)
{
    const int32_t i = m_data.FindBone(name);
    return i < 0 ? nullptr : &m_bones[size_t(i)];
}

CSkelSlot* CSkeleton::FindSlot(const std::string& name)
{
    const int32_t i = m_data.FindSlot(name);
    return i < 0 ? nullptr : &m_slots[size_t(i)];
}

int32_t CSkeleton::FindSlotIndex(const std::string& name) const
{
    return m_data.FindSlot(name);
}

const CSkelAttachment* CSkeleton::GetAttachment(int32_t slot, const std::string& name) const
{
    if (m_skin)
        if (const CSkelAttachment* a = m_skin->Find(slot, name)) return a;
    const TSkelSkin* fallback = m_data.DefaultSkin();
    // The default skin is skipped when it is the current one, as it has just been searched.
    return fallback && fallback != m_skin ? fallback->Find(slot, name) : nullptr;
}
