#include "Files/Animation/Skel_State.h"

#include "Files/Animation/Skel_Skeleton.h"

#include <algorithm>
#include <cmath>

namespace {
// The most events one apply hands to the listener: a listener that keeps making events
// cannot hold the game in one call.
constexpr size_t kSkelState_MaxDrained = 65536;

// The time within the animation: wrapped for a looping one, held at its ends otherwise.
float SkelState_AnimationTime(const TSkelTrackEntry& e)
{
    const float d = e.animation->duration;
    if (e.loop && d > 0) {
        const float t = std::fmod(e.trackTime, d);
        return t < 0 ? t + d : t;
    }
    return std::clamp(e.trackTime, 0.0f, std::max(d, 0.0f));
}
}  // namespace

bool CSkelAnimationStateData::SetMix(const std::string& from, const std::string& to, float duration)
{
    const TSkelAnimation* a = m_data.FindAnimation(from);
    const TSkelAnimation* b = m_data.FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

void CSkelAnimationStateData::SetMix(const TSkelAnimation* from, const TSkelAnimation* to, float duration)
{
    m_mixes[{from, to}] = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
}

float CSkelAnimationStateData::GetMix(const TSkelAnimation* from, const TSkelAnimation* to) const
{
    const auto it = m_mixes.find({from, to});
    return it == m_mixes.end() ? 0 : it->second;
}

TSkelTrackEntry* CSkelAnimationState::SetAnimation(int32_t track, const TSkelAnimation* animation, bool loop)
{
    if (track < 0 || !animation) return nullptr;
    auto entry = std::make_unique<TSkelTrackEntry>();
    entry->trackIndex = track;
    entry->animation = animation;
    entry->loop = loop;
    entry->serial = m_nextSerial++;
    std::unique_ptr<TSkelTrackEntry>& slot = m_tracks[track];
    if (slot) {
        const float mix = m_data.GetMix(slot->animation, animation);
        if (mix > 0) {
            slot->mixingFrom.reset();
            entry->mixDuration = mix;
            entry->mixingFrom = std::move(slot);
        } else {
            Queue(kSkelEventEnd, *slot, nullptr);
        }
    }
    Queue(kSkelEventStart, *entry, nullptr);
    slot = std::move(entry);
    return slot.get();
}

void CSkelAnimationState::ClearTrack(int32_t track)
{
    const auto it = m_tracks.find(track);
    if (it == m_tracks.end()) return;
    Queue(kSkelEventEnd, *it->second, nullptr);
    m_tracks.erase(it);
}

TSkelTrackEntry* CSkelAnimationState::GetCurrent(int32_t track)
{
    const auto it = m_tracks.find(track);
    return it == m_tracks.end() ? nullptr : it->second.get();
}

int32_t CSkelAnimationState::TrackCount() const
{
    return m_tracks.empty() ? 0 : m_tracks.rbegin()->first + 1;
}

void CSkelAnimationState::Update(float delta)
{
    // A time step made of a damaged image index must not poison the tracks.
    if (!std::isfinite(delta)) return;
    for (auto& [index, entry] : m_tracks) {
        entry->trackTime += delta;
        if (TSkelTrackEntry* from = entry->mixingFrom.get()) {
            from->trackTime += delta;
            entry->mixTime = std::max(entry->mixTime + delta, 0.0f);
        }
    }
}

void CSkelAnimationState::Apply(CSkeleton& skeleton)
{
    bool first = true;
    for (auto& [index, entry] : m_tracks) {
        ApplyEntry(skeleton, *entry, first);
        first = false;
    }
    Drain();
}

void CSkelAnimationState::ApplyEntry(CSkeleton& skeleton, TSkelTrackEntry& e, bool first)
{
    TSkelTrackEntry* from = e.mixingFrom.get();
    const float mix = !from ? 1 : e.mixDuration > 0 ? std::clamp(e.mixTime / e.mixDuration, 0.0f, 1.0f) : 1;
    const float time = SkelState_AnimationTime(e);
    if (first) {
        // The lowest track starts what it keys from the setup pose, so a property keyed by
        // only one of two mixed animations moves between that and the setup value.
        for (const auto& t : e.animation->timelines) t->Setup(skeleton, 1);
        if (from)
            for (const auto& t : from->animation->timelines) t->Setup(skeleton, 1);
    }
    if (from) {
        const float fromTime = SkelState_AnimationTime(*from);
        for (const auto& t : from->animation->timelines) {
            t->Apply(skeleton, fromTime, first ? 1 : 1 - mix);
            if (first && !e.animation->Keys(t->m_kind, t->m_target)) t->Setup(skeleton, mix);
        }
    }
    for (const auto& t : e.animation->timelines) t->Apply(skeleton, time, mix);

    // Events and completed passes between the last apply and this one, going forwards only.
    const float d = e.animation->duration;
    if (e.trackTime >= e.lastTime || e.lastTime < 0) {
        std::vector<TSkelEvent> fired;
        const CSkelEventTimeline* events = e.animation->events;
        if (e.loop && d > 0) {
            const double lastPass = e.lastTime < 0 ? 0.0 : std::floor(double(e.lastTime) / d);
            const double pass = std::floor(double(e.trackTime) / d);
            const float lastLocal = e.lastTime < 0 ? -1.0f : float(double(e.lastTime) - lastPass * d);
            if (pass == lastPass) {
                if (events) events->Collect(lastLocal, time, fired);
            } else {
                if (events) events->Collect(lastLocal, d, fired);
                // However far one step goes, one full pass more is told at the most.
                if (events && pass - lastPass >= 2) events->Collect(-1, d, fired);
                if (events) events->Collect(-1, time, fired);
                Queue(kSkelEventComplete, e, nullptr);
            }
        } else {
            const float last = e.lastTime < 0 ? -1.0f : std::min(e.lastTime, std::max(d, 0.0f));
            if (events && time > last) events->Collect(last, time, fired);
            if (e.trackTime >= d && e.lastTime < d) Queue(kSkelEventComplete, e, nullptr);
        }
        for (const TSkelEvent& ev : fired) Queue(kSkelEventUser, e, &ev);
    }
    e.lastTime = e.trackTime;
    if (from && mix >= 1) {
        Queue(kSkelEventEnd, *from, nullptr);
        e.mixingFrom.reset();
    }
}

void CSkelAnimationState::Queue(int32_t kind, const TSkelTrackEntry& entry, const TSkelEvent* event)
{
    if (!m_listener) return;
    TQueued q{kind, entry.trackIndex, entry.serial, event ? *event : TSkelEvent{}};
    m_queue.push_back(std::move(q));
}

void CSkelAnimationState::Drain()
{
    // A listener that applies this state again adds to the queue this loop is walking.
    if (m_draining) return;
    m_draining = true;
    for (size_t i = 0; i < m_queue.size() && i < kSkelState_MaxDrained; ++i) {
        const TQueued q = m_queue[i];
        TSkelTrackEntry* current = GetCurrent(q.track);
        // The listener sees the entry as it is now; an entry that has gone is shown as a copy.
        TSkelTrackEntry gone;
        gone.trackIndex = q.track;
        gone.serial = q.serial;
        TSkelTrackEntry* entry = current && current->serial == q.serial ? current : &gone;
        if (m_listener) m_listener(this, q.kind, entry, q.kind == kSkelEventUser ? &q.event : nullptr);
    }
    m_queue.clear();
    m_draining = false;
}
