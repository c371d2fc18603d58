// The timelines of an animation: the value of each keyed property at a time, and how far a
// skeleton's property moves towards it.
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_Types.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
// The shortest turn from one angle to another, in -180..180.
float SkelAnimation_Turn(float from, float to)
{
    // fmod keeps the sign of its first argument and stays within 360 either way, so one correction
    // is enough. From 350 to 10 the difference is -340, which becomes a turn of 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

float SkelAnimation_Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

TSkelColour SkelAnimation_Mix(const TSkelColour& a, const TSkelColour& b, float t)
{
    return {SkelAnimation_Lerp(a.r, b.r, t), SkelAnimation_Lerp(a.g, b.g, t), SkelAnimation_Lerp(a.b, b.b, t),
            SkelAnimation_Lerp(a.a, b.a, t)};
}
}  // namespace

int32_t CSkelTimeline::KeyAt(float time) const
{
    // upper_bound: the first key after time; the one before it is at or before time.
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), time);
    // -1 before the first key or with no keys, and the last key for any later time. Needs m_times
    // in ascending order. With keys at 0, 0.5 and 1, time 0.5 gives key 1.
    return int32_t(it - m_times.begin()) - 1;
}

// False before the first key, with the outputs untouched. On a stepped key or the last one, next
// equals key and t is 0, so callers can interpolate without a special case and the value holds.
// Between keys at 1 and 3, time 1.5 gives t = 0.25.
bool CSkelTimeline::Span(float time, size_t& key, size_t& next, float& t) const
{
    const int32_t i = KeyAt(time);
    if (i < 0) return false;
    key = next = size_t(i);
    t = 0;
    if (key + 1 >= m_times.size() || m_stepped[key]) return true;
    const float span = m_times[key + 1] - m_times[key];
    t = span > 0 ? std::clamp((time - m_times[key]) / span, 0.0f, 1.0f) : 0;
    if (t > 0) next = key + 1;
    return true;
}

// Moves the bone from its present value towards the keyed one by alpha: 0 leaves it, 1 lands on
// it. Key values are relative to the bone's setup data.
void CSkelBoneTimeline::Apply(CSkeleton& skeleton, float time, float alpha) const
{
    size_t k = 0, n = 0;
    float t = 0;
    if (!Span(time, k, n, t)) return;
    CSkelBone& bone = skeleton.m_bones[size_t(m_target)];
    const TSkelBoneData& d = *bone.m_data;
    switch (m_kind) {
        case ESkelTimeline::Rotate: {
            // Both steps take the shorter way round: halfway between keys 170 and -170 the angle
            // is 180, not 0.
            const float angle = m_x[k] + SkelAnimation_Turn(m_x[k], m_x[n]) * t;
            bone.m_rotation += SkelAnimation_Turn(bone.m_rotation, d.rotation + angle) * alpha;
            break;
        }
        case ESkelTimeline::Translate:
            bone.m_x += (d.x + SkelAnimation_Lerp(m_x[k], m_x[n], t) - bone.m_x) * alpha;
            bone.m_y += (d.y + SkelAnimation_Lerp(m_y[k], m_y[n], t) - bone.m_y) * alpha;
            break;
        // Scale keys multiply the setup scale, so a key of 1 keeps it.
        default:
            bone.m_scaleX += (d.scaleX * SkelAnimation_Lerp(m_x[k], m_x[n], t) - bone.m_scaleX) * alpha;
            bone.m_scaleY += (d.scaleY * SkelAnimation_Lerp(m_y[k], m_y[n], t) - bone.m_scaleY) * alpha;
            break;
    }
}

// The same blend as Apply, but towards the setup pose itself, without reading a key.
void CSkelBoneTimeline::Setup(CSkeleton& skeleton, float alpha) const
{
    CSkelBone& bone = skeleton.m_bones[size_t(m_target)];
    const TSkelBoneData& d = *bone.m_data;
    switch (m_kind) {
        case ESkelTimeline::Rotate:
            bone.m_rotation += SkelAnimation_Turn(bone.m_rotation, d.rotation) * alpha;
            break;
        case ESkelTimeline::Translate:
            bone.m_x += (d.x - bone.m_x) * alpha;
            bone.m_y += (d.y - bone.m_y) * alpha;
            break;
        default:
            bone.m_scaleX += (d.scaleX - bone.m_scaleX) * alpha;
            bone.m_scaleY += (d.scaleY - bone.m_scaleY) * alpha;
            break;
    }
}

void CSkelAttachmentTimeline::Apply(CSkeleton& skeleton, float time, float alpha) const
{
    const int32_t i = KeyAt(time);
    // An attachment can't be blended, so it switches only from half weight upwards.
    if (i < 0 || alpha < 0.5f) return;
    CSkelSlot& slot = skeleton.m_slots[size_t(m_target)];
    slot.m_attachment = m_empty[size_t(i)] ? nullptr : skeleton.GetAttachment(m_target, m_names[size_t(i)]);
}

void CSkelAttachmentTimeline::Setup(CSkeleton& skeleton, float alpha) const
{
    if (alpha < 0.5f) return;
    CSkelSlot& slot = skeleton.m_slots[size_t(m_target)];
    const std::string& name = slot.m_data->attachment;
    slot.m_attachment = name.empty() ? nullptr : skeleton.GetAttachment(m_target, name);
}

void CSkelColourTimeline::Apply(CSkeleton& skeleton, float time, float alpha) const
{
    size_t k = 0, n = 0;
    float t = 0;
    if (!Span(time, k, n, t)) return;
    CSkelSlot& slot = skeleton.m_slots[size_t(m_target)];
    // The inner mix is between the two keys, the outer one from the slot's present colour to that
    // result.
    slot.m_colour = SkelAnimation_Mix(slot.m_colour, SkelAnimation_Mix(m_colours[k], m_colours[n], t), alpha);
    if (slot.m_hasDark)
        slot.m_dark = SkelAnimation_Mix(slot.m_dark, SkelAnimation_Mix(m_darks[k], m_darks[n], t), alpha);
}

void CSkelColourTimeline::Setup(CSkeleton& skeleton, float alpha) const
{
    CSkelSlot& slot = skeleton.m_slots[size_t(m_target)];
    slot.m_colour = SkelAnimation_Mix(slot.m_colour, slot.m_data->colour, alpha);
    slot.m_dark = SkelAnimation_Mix(slot.m_dark, slot.m_data->dark, alpha);
}

void CSkelEventTimeline::Collect(float from, float to, std::vector<TSkelEvent>& out) const
{
    // Open at from, closed at to: when one call's to is the next one's from, an event on the
    // boundary is collected once. An event at time 0 needs a from below 0.
    for (const TSkelEvent& e : m_events)
        if (e.time > from && e.time <= to) out.push_back(e);
}

void CSkelDrawOrderTimeline::Apply(CSkeleton& skeleton, float time, float alpha) const
{
    const int32_t i = KeyAt(time);
    if (i < 0 || alpha < 0.5f) return;
    const std::vector<int32_t>& order = m_orders[size_t(i)];
    // An empty order stands for the setup order. The weight passed is 1 because alpha has already
    // been tested.
    if (order.empty()) {
        Setup(skeleton, 1);
        return;
    }
    // The reader checked that each order names every slot once.
    for (size_t k = 0; k < order.size() && k < skeleton.m_drawOrder.size(); ++k)
        skeleton.m_drawOrder[k] = &skeleton.m_slots[size_t(order[k])];
}

void CSkelDrawOrderTimeline::Setup(CSkeleton& skeleton, float alpha) const
{
    if (alpha < 0.5f) return;
    // Slot order is the setup draw order. m_drawOrder must already be at least as long as m_slots,
    // and it points into that vector, so the slots must not be reallocated afterwards.
    for (size_t k = 0; k < skeleton.m_slots.size(); ++k) skeleton.m_drawOrder[k] = &skeleton.m_slots[k];
}
