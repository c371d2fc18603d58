#pragma once

#include "Files/Animation/Skel_Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CSkeleton;
class CSkelAnimationState;

// Mix durations between pairs of animations of one skeleton data.
class CSkelAnimationStateData
{
public:
    explicit CSkelAnimationStateData(const CSkelData& data) : m_data(data) {}
    // False when either name is not an animation of the data.
    bool SetMix(const std::string& from, const std::string& to, float duration);
    void SetMix(const TSkelAnimation* from, const TSkelAnimation* to, float duration);
    float GetMix(const TSkelAnimation* from, const TSkelAnimation* to) const;

    const CSkelData& m_data;
    std::map<std::pair<const TSkelAnimation*, const TSkelAnimation*>, float> m_mixes;
};

// What plays on one track: an animation, its time, and the one it is mixing from.
struct TSkelTrackEntry
{
    int32_t trackIndex = 0;
    const TSkelAnimation* animation = nullptr;
    bool loop = false;
    float trackTime = 0;  // seconds since it was set
    float lastTime = -1;  // the track time events were collected up to; below 0 before the first apply
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<TSkelTrackEntry> mixingFrom;
    uint32_t serial = 0;  // tells entries apart after a track is set again
};

// Listener kinds: an entry starts, ends, completes a pass, or a keyed event fires.
enum : int32_t { kSkelEventStart = 0, kSkelEventEnd = 2, kSkelEventComplete = 3, kSkelEventUser = 5 };
// Called on the main thread after the state has been applied, once per queued event; the
// entry and the event are valid for the call only. The listener may change the state.
using SkelStateListener = void (*)(CSkelAnimationState* state, int32_t kind, TSkelTrackEntry* entry,
                                   const TSkelEvent* event);

class CSkelAnimationState
{
public:
    explicit CSkelAnimationState(CSkelAnimationStateData& data) : m_data(data) {}
    CSkelAnimationState(const CSkelAnimationState&) = delete;
    CSkelAnimationState& operator=(const CSkelAnimationState&) = delete;

    // Plays the animation on the track (0 or more), mixing from what played there before by
    // the pair's mix duration. Null for a negative track or no animation.
    TSkelTrackEntry* SetAnimation(int32_t track, const TSkelAnimation* animation, bool loop);
    void ClearTrack(int32_t track);
    TSkelTrackEntry* GetCurrent(int32_t track);
    // One more than the highest track in use; 0 when none is.
    int32_t TrackCount() const;
    // Advances every track by delta seconds (negative goes back).
    void Update(float delta);
    // Poses the skeleton from the tracks in order, then tells the listener what happened.
    void Apply(CSkeleton& skeleton);

    CSkelAnimationStateData& m_data;
    void* m_userData = nullptr;
    SkelStateListener m_listener = nullptr;

private:
    struct TQueued
    {
        int32_t kind;
        int32_t track;
        uint32_t serial;
        TSkelEvent event;
    };
    void ApplyEntry(CSkeleton& skeleton, TSkelTrackEntry& entry, bool first);
    void Queue(int32_t kind, const TSkelTrackEntry& entry, const TSkelEvent* event);
    void Drain();

    std::map<int32_t, std::unique_ptr<TSkelTrackEntry>> m_tracks;
    std::vector<TQueued> m_queue;
    uint32_t m_nextSerial = 1;
    bool m_draining = false;
};
