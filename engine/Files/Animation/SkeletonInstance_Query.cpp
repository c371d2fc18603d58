// The operations behind the skeleton built-ins: animations, mixes, skins, attachments, bone
// data and state through maps, slot colours, bounding boxes and lists of names.
#include "Files/Animation/SkeletonInstance_Class.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skel_Atlas.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_State.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"

#include <algorithm>
#include <cmath>

// The string value built here is released once the list has been handed it, so nothing is left
// owned by this function. SkeletonQuery_AddReal has no matching release because a number holds no
// string.
void SkeletonQuery_AddString(CDS_List* list, const std::string& text)
{
    RValue v;
    RValue_InitUnset(&v);
    RValue_CreateString(&v, text.c_str());
    list->Add(&v);
    RValue_Free(&v);
}

namespace {
// Angles arrive in degrees while std::cos and std::sin take radians: 90 becomes about 1.5708.
constexpr float kSkeletonQuery_DegToRad = 3.14159265358979f / 180.0f;

void SkeletonQuery_AddReal(CDS_List* list, double value)
{
    RValue v;
    RValue_InitUnset(&v);
    RValue_SetReal(&v, value);
    list->Add(&v);
}

// The number under a key of the map, when the key is there.
bool SkeletonQuery_MapReal(const CDS_Map* map, const char* key, float& out)
{
    // The key is freed straight after the lookup, before the early return, so both outcomes
    // release it. When the key is absent, out keeps its old value; the bone setters rely on this
    // to change just the fields the map names.
    RValue k;
    RValue_InitUnset(&k);
    RValue_CreateString(&k, key);
    const CDS_Map::Node* node = map->Find(&k);
    RValue_Free(&k);
    if (!node) return false;
    out = float(RValue_ToReal(&node->value));
    return true;
}

// A map {"name", "bone", "attachment"} of a slot, its index added to the list.
void SkeletonQuery_AddSlotMap(CDS_List* list, const std::string& name, const std::string& bone,
                              const std::string& attachment)
{
    // Entries go in as key, number, string triples. A slot with no attachment gets the text
    // "(none)" here, whereas GetAttachment reports the same state as an empty string. The list
    // holds only the map's index as a number, so a reader has to look the map up by it.
    const int32_t map =
        DS_CreateMapWithEntries(3, "name", 0.0, name.c_str(), "bone", 0.0, bone.c_str(), "attachment", 0.0,
                                attachment.empty() ? "(none)" : attachment.c_str());
    SkeletonQuery_AddReal(list, map);
}

// A null name selects the first animation in the data, or null when there are none. A name that is
// given goes to FindAnimation, with no fallback to the first one.
const TSkelAnimation* SkeletonQuery_Animation(const CSkelData* data, const char* name)
{
    if (!data) return nullptr;
    if (!name) return data->m_animations.empty() ? nullptr : data->m_animations.front().get();
    return data->FindAnimation(name);
}
}  // namespace

// ---- animations ----

void CSkeletonInstance::SetAnimation(const char* name)
{
    SetAnimationOnTrack(name, 0);
}

// Nothing changes unless the animation is found and the state accepts it on that track. Only track
// 0 defines m_currentAnimation and restarts m_lastFrame, so animations layered on other tracks
// leave the instance's main animation and its frame position alone.
void CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track)
{
    const TSkelAnimation* a = SkeletonQuery_Animation(m_skeletonData, name);
    if (!a || !m_state || !m_state->SetAnimation(track, a, true)) return;
    if (track == 0) {
        m_lastFrame = 0;
        m_currentAnimation = a;
    }
}

void CSkeletonInstance::ClearTrack(int32_t track)
{
    // A negative track or one past the tracks in use is ignored, so clearing a track that was
    // never set does nothing.
    if (m_state && track >= 0 && track < m_state->TrackCount()) m_state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (m_stateData && from && to) m_stateData->SetMix(from, to, duration);
}

std::string CSkeletonInstance::GetAnimationName(int32_t track)
{
    // No state and a track with nothing on it both give an empty string, so a caller cannot tell
    // the two apart.
    const TSkelTrackEntry* e = m_state ? m_state->GetCurrent(track) : nullptr;
    return e ? e->animation->name : std::string();
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    // A null name is treated as not found here, giving the warning and 0, unlike SetAnimation,
    // where null picks the first animation.
    const TSkelAnimation* a = m_skeletonData && name ? m_skeletonData->FindAnimation(name) : nullptr;
    if (!a) {
        g_debugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonInstance::GetAnimationFrameCount(const char* name) const
{
    const TSkelAnimation* a = m_skeletonData && name ? m_skeletonData->FindAnimation(name) : nullptr;
    if (!a) {
        g_debugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    // Adding 0.5 before cutting off the fraction rounds to the nearest frame. At a rate of 30, a
    // duration of 1.25 gives 37.5 + 0.5 = 38 frames, and 1.21 gives about 36.8, cut to 36.
    const double frames = std::trunc(double(Skeleton_FrameRate(nullptr)) * a->duration + 0.5);
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined. NaN fails the first two comparisons, so frames != frames is what catches it
    // and returns 0.
    return frames >= 2147483647.0 ? INT32_MAX : frames <= 0 || frames != frames ? 0 : int32_t(frames);
}

// ---- skins and attachments ----

void CSkeletonInstance::SetSkin(const char* name)
{
    // A null name selects the default skin. A name the skeleton does not accept returns early,
    // leaving both the skin and the slots as they were.
    if (!m_skeleton) return;
    if (name) {
        if (!m_skeleton->SetSkinByName(name)) return;
    } else {
        m_skeleton->SetSkin(m_skeletonData->DefaultSkin());
    }
    // Slots hold direct pointers to their attachments, so after a change of skin they are put back
    // to the setup pose; otherwise they could go on showing pieces of the earlier skin.
    m_skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const
{
    return m_skeleton && m_skeleton->m_skin ? m_skeleton->m_skin->name : std::string();
}

// Looks the name up in the current skin, then in the other skins in data order, then among the
// created attachments, and takes the first match. An unknown slot or attachment name leaves
// everything as it was; only a null name empties the slot.
void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool onlyCreated)
{
    CSkelSlot* s = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr;
    if (!s) return;
    if (!name) {
        s->m_attachment = nullptr;
        return;
    }
    const int32_t index = s->m_data->index;
    const CSkelAttachment* found = nullptr;
    // With onlyCreated set the skins are skipped, which is how a created attachment is reached
    // when a skin has one of the same name for this slot.
    if (!onlyCreated) {
        if (m_skeleton->m_skin) found = m_skeleton->m_skin->Find(index, name);
        for (size_t i = 0; !found && i < m_skeletonData->m_skins.size(); ++i)
            if (m_skeletonData->m_skins[i].get() != m_skeleton->m_skin)
                found = m_skeletonData->m_skins[i]->Find(index, name);
    }
    // Created attachments are matched by name alone, so one can go into any slot. CreateAttachment
    // does not reject a repeated name, and this search starts at the oldest, so the earliest one
    // made wins.
    for (size_t i = 0; !found && i < m_createdAttachments.size(); ++i)
        if (m_createdAttachments[i]->m_name == name) found = m_createdAttachments[i].get();
    // The slot borrows the pointer. The attachment stays owned by its skin or by
    // m_createdAttachments and has to outlive its use in the slot.
    if (found) s->m_attachment = found;
}

std::string CSkeletonInstance::GetAttachment(const char* slot) const
{
    const CSkelSlot* s = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr;
    return s && s->m_attachment ? s->m_attachment->m_name : std::string();
}

// The result is the caller's own name pointer, not a stored string, so it lasts only as long as
// the argument does. An unknown slot rules out the skins but not the created attachments, which
// belong to no slot and can still match.
const char* CSkeletonInstance::FindAttachment(const char* slot, const char* name) const
{
    if (!m_skeleton || !slot || !name) return nullptr;
    const int32_t index = m_skeletonData->FindSlot(slot);
    if (index >= 0)
        for (const auto& skin : m_skeletonData->m_skins)
            if (skin->Find(index, name)) return name;
    for (const auto& a : m_createdAttachments)
        if (a->m_name == name) return name;
    return nullptr;
}

// Turns one sprite frame into a region attachment by wrapping its texture page in a one-region
// atlas. Nothing is stored until the end, so a rejected sprite leaves the instance unchanged. The
// new attachment is not put into any slot; SetAttachment does that by name.
void CSkeletonInstance::CreateAttachment(const char* name, const CSprite& sprite, int32_t frame,
                                         float xorigin, float yorigin, float xscale, float yscale,
                                         float angle, uint32_t colour, float alpha)
{
    const char* spriteName = sprite.m_name ? sprite.m_name : "";
    const TPageEntry* e = sprite.m_numFrames > 0 ? sprite.GetPageEntry(frame) : nullptr;
    const TextureSlot* page = e ? GR_Texture_GetSlot(e->tp) : nullptr;
    if (!m_skeleton || !e || !page) {
        g_debugConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
        return;
    }
    // Cropping only earns a warning. The attachment is still built, from the stored part of the
    // frame.
    if (e->cropWidth != e->originalWidth || e->cropHeight != e->originalHeight)
        g_debugConsole->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                               spriteName);
    // The page size is recovered from the size of one texel: 1 / 2048 gives back 2048. Rounding
    // rather than truncating keeps a float result just under the whole number from losing a texel.
    // The stored width and height serve when the texel size is not positive.
    const int32_t pw = page->texelWidth > 0 ? int32_t(std::lround(1.0f / page->texelWidth)) : page->width;
    const int32_t ph = page->texelHeight > 0 ? int32_t(std::lround(1.0f / page->texelHeight)) : page->height;
    const std::string n = name ? name : "";
    std::unique_ptr<CSkelAtlas> atlas =
        CSkelAtlas::MakeSingle(spriteName, e->tp, pw, ph, n, e->x, e->y, e->w, e->h);
    auto a = std::make_unique<CSkelRegionAttachment>(n);
    a->m_width = float(e->w);
    a->m_height = float(e->h);
    a->m_scaleX = xscale;
    a->m_scaleY = yscale;
    a->m_rotation = angle;
    // The origin of the image (measured from the stored part of the frame) sits on the bone:
    // the rectangle's centre lies that far away, scaled and turned.
    const float px = xorigin - float(e->xOffset), py = yorigin - float(e->yOffset);
    // A 64 by 32 frame stored whole, with origin (0, 0) and scale 1, has cx = 32 and cy = 16. At
    // angle 0 that is the position; at 90 the turn makes it (-16, 32). With the origin at (32, 16)
    // both are 0, and the angle no longer matters.
    const float cx = (a->m_width / 2 - px) * xscale, cy = (a->m_height / 2 - py) * yscale;
    const float r = angle * kSkeletonQuery_DegToRad;
    a->m_x = cx * std::cos(r) - cy * std::sin(r);
    a->m_y = cx * std::sin(r) + cy * std::cos(r);
    // Red is in the lowest byte, then green, then blue. The top byte is ignored, since alpha comes
    // as its own argument and is stored unclamped.
    a->m_colour = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                   float((colour >> 16) & 0xFF) / 255.0f, alpha};
    atlas->Bind(atlas->m_regions.front(), *a);
    // Called last, when size, scale, rotation, position and the bound region are all in place.
    a->UpdateOffset();
    // The arguments are recorded as given, not the derived position, alongside the attachment and
    // its atlas. The atlas has to be kept because the attachment was bound to a region inside it;
    // moving the unique_ptr leaves that region where it is.
    m_createdParameters.push_back(
        {n, sprite.m_index, frame, xorigin, yorigin, xscale, yscale, angle, colour, alpha});
    m_createdAttachments.push_back(std::move(a));
    m_createdAtlases.push_back(std::move(atlas));
}

// ---- bones ----

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t map) const
{
    DS_Lock lock;
    CDS_Map* m = DS_GetMap(map);
    const int32_t i = m_skeletonData && bone ? m_skeletonData->FindBone(bone) : -1;
    // Map and bone are both checked before Clear, so a failed call leaves the caller's map
    // contents intact.
    if (!m || i < 0) return false;
    const TSkelBoneData& b = m_skeletonData->m_bones[size_t(i)];
    m->Clear();
    m->AddKeyValue("length", b.length, nullptr);
    m->AddKeyValue("x", b.x, nullptr);
    m->AddKeyValue("y", b.y, nullptr);
    m->AddKeyValue("angle", b.rotation, nullptr);
    m->AddKeyValue("xscale", b.scaleX, nullptr);
    m->AddKeyValue("yscale", b.scaleY, nullptr);
    // A bone without a parent gets an empty "parent" string here, while GetBoneState leaves the
    // key out altogether.
    m->AddKeyValue("parent", 0, b.parent >= 0 ? m_skeletonData->m_bones[size_t(b.parent)].name.c_str() : "");
    return true;
}

// Writes into the skeleton data itself, not the live bone that SetBoneState changes. Keys missing
// from the map leave their fields alone, "parent" is not read back, and the result is true even if
// no key matched.
bool CSkeletonInstance::SetBoneData(const char* bone, int32_t map)
{
    DS_Lock lock;
    const CDS_Map* m = DS_GetMap(map);
    const int32_t i = m_skeletonData && bone ? m_skeletonData->FindBone(bone) : -1;
    if (!m || i < 0) return false;
    TSkelBoneData& b = m_skeletonData->m_bones[size_t(i)];
    SkeletonQuery_MapReal(m, "length", b.length);
    SkeletonQuery_MapReal(m, "x", b.x);
    SkeletonQuery_MapReal(m, "y", b.y);
    SkeletonQuery_MapReal(m, "angle", b.rotation);
    SkeletonQuery_MapReal(m, "xscale", b.scaleX);
    SkeletonQuery_MapReal(m, "yscale", b.scaleY);
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* bone, int32_t map) const
{
    DS_Lock lock;
    CDS_Map* m = DS_GetMap(map);
    const CSkelBone* b = m_skeleton && bone ? m_skeleton->FindBone(bone) : nullptr;
    if (!m || !b) return false;
    m->Clear();
    m->AddKeyValue("x", b->m_x, nullptr);
    m->AddKeyValue("y", b->m_y, nullptr);
    m->AddKeyValue("angle", b->m_rotation, nullptr);
    m->AddKeyValue("xscale", b->m_scaleX, nullptr);
    m->AddKeyValue("yscale", b->m_scaleY, nullptr);
    // The world values are those left by the last world transform. Nothing is recomputed here, so
    // after SetBoneState they can lag behind the local values above until the transform is
    // updated, as GetMinMax does.
    m->AddKeyValue("worldX", b->m_worldX, nullptr);
    m->AddKeyValue("worldY", b->m_worldY, nullptr);
    m->AddKeyValue("worldAngleX", b->WorldAngleX(), nullptr);
    m->AddKeyValue("worldAngleY", b->WorldAngleY(), nullptr);
    m->AddKeyValue("worldScaleX", b->WorldScaleX(), nullptr);
    m->AddKeyValue("worldScaleY", b->WorldScaleY(), nullptr);
    m->AddKeyValue("appliedAngle", b->m_appliedRotation, nullptr);
    if (b->m_parent) m->AddKeyValue("parent", 0, b->m_parent->m_data->name.c_str());
    return true;
}

// Only local values can be set; world and "appliedAngle" entries in a map filled by GetBoneState
// are ignored.
bool CSkeletonInstance::SetBoneState(const char* bone, int32_t map)
{
    DS_Lock lock;
    const CDS_Map* m = DS_GetMap(map);
    CSkelBone* b = m_skeleton && bone ? m_skeleton->FindBone(bone) : nullptr;
    if (!m || !b) return false;
    SkeletonQuery_MapReal(m, "x", b->m_x);
    SkeletonQuery_MapReal(m, "y", b->m_y);
    SkeletonQuery_MapReal(m, "angle", b->m_rotation);
    SkeletonQuery_MapReal(m, "xscale", b->m_scaleX);
    SkeletonQuery_MapReal(m, "yscale", b->m_scaleY);
    return true;
}

// ---- slots ----

void CSkeletonInstance::SetSlotColour(const char* slot, uint32_t colour)
{
    CSkelSlot* s = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr;
    if (!s) return;
    // Alpha is left alone, so colour and alpha can be set independently. For 0x0080FF, red is 255
    // / 255 = 1, green 128 / 255, about 0.502, and blue 0.
    s->m_colour.r = float(colour & 0xFF) / 255.0f;
    s->m_colour.g = float((colour >> 8) & 0xFF) / 255.0f;
    s->m_colour.b = float((colour >> 16) & 0xFF) / 255.0f;
}

void CSkeletonInstance::SetSlotAlpha(const char* slot, float alpha)
{
    if (CSkelSlot* s = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr) s->m_colour.a = alpha;
}

// The 64-bit result keeps -1, meaning no such slot, distinct from opaque white, which is
// 4294967295.
int64_t CSkeletonInstance::GetSlotColour(const char* slot) const
{
    const CSkelSlot* s = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr;
    if (!s) return -1;
    // Channels are held to 0..1 before scaling, and NaN fails both comparisons and becomes 0. The
    // fraction is cut, not rounded: 0.5 gives 127.5, stored as 127.
    const auto byte = [](float c) { return uint32_t(std::trunc((c > 1 ? 1 : c > 0 ? c : 0) * 255)); };
    return int64_t(0xFF000000u | (byte(s->m_colour.b) << 16) | (byte(s->m_colour.g) << 8) |
                   byte(s->m_colour.r));
}

float CSkeletonInstance::GetSlotAlpha(const char* slot) const
{
    const CSkelSlot* s = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr;
    // An unknown slot reads as fully opaque, so this value alone does not show whether the slot
    // exists.
    return s ? s->m_colour.a : 1;
}

// ---- bounding boxes ----

bool CSkeletonInstance::GetMinMax(float out[4])
{
    if (!m_skeleton) return false;
    // The boxes are built from bone world positions, so the transform has to be refreshed before
    // m_bounds.Update. When false is returned, out is not written.
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
    if (m_bounds.Count() == 0) return false;
    out[0] = m_bounds.m_minX;
    out[1] = m_bounds.m_minY;
    out[2] = m_bounds.m_maxX;
    out[3] = m_bounds.m_maxY;
    return true;
}

int32_t CSkeletonInstance::GetBoundsCount()
{
    if (!m_skeleton) return 0;
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
    return m_bounds.Count();
}

bool CSkeletonInstance::GetBounds(int32_t n, std::string& name, int32_t& points, std::vector<float>& xy)
{
    // The call to GetBoundsCount is what refreshes m_bounds, and it also covers a missing skeleton
    // by returning 0. It must run before n is compared with the count or a polygon is read.
    if (GetBoundsCount() == 0 || n < 0 || n >= m_bounds.Count()) return false;
    name = m_bounds.Attachment(n)->m_name;
    xy = m_bounds.Polygon(n);
    // The polygon is a flat run of x, y pairs, so 8 floats are 4 points.
    points = int32_t(xy.size() / 2);
    return true;
}

// Reports the attachment each slot holds at this moment, whereas ListSlotData gives the one named
// in the skeleton data.
void CSkeletonInstance::ListSlotsInstance(int32_t list) const
{
    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l || !m_skeleton) return;
    for (const CSkelSlot& s : m_skeleton->m_slots)
        SkeletonQuery_AddSlotMap(l, s.m_data->name, s.m_bone->m_data->name,
                                 s.m_attachment ? s.m_attachment->m_name : std::string());
}

// ---- per sprite ----

void CSkeletonSprite::ListAnimations(int32_t list) const
{
    // The lock is held until return, covering both the lookup and the additions. Like the other
    // listings, this adds to the list without clearing it, so earlier entries stay.
    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l || !m_skeletonData) return;
    for (const auto& a : m_skeletonData->m_animations) SkeletonQuery_AddString(l, a->name);
}

void CSkeletonSprite::ListSkins(int32_t list) const
{
    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l || !m_skeletonData) return;
    for (const auto& s : m_skeletonData->m_skins) SkeletonQuery_AddString(l, s->name);
}

void CSkeletonSprite::ListBones(int32_t list) const
{
    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l || !m_skeletonData) return;
    for (const TSkelBoneData& b : m_skeletonData->m_bones) SkeletonQuery_AddString(l, b.name);
}

void CSkeletonSprite::ListSlots(int32_t list) const
{
    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l || !m_skeletonData) return;
    for (const TSkelSlotData& s : m_skeletonData->m_slots) SkeletonQuery_AddString(l, s.name);
}

void CSkeletonSprite::ListSlotData(int32_t list) const
{
    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l || !m_skeletonData) return;
    // s.bone must be a valid index into m_bones; it is used directly to get the bone's name.
    for (const TSkelSlotData& s : m_skeletonData->m_slots)
        SkeletonQuery_AddSlotMap(l, s.name, m_skeletonData->m_bones[size_t(s.bone)].name, s.attachment);
}
