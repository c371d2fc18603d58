#pragma once

#include <cstdint>
#include <vector>

// Whether the main loop's present trails into the next frame (IGpu::SetPresentTrailing).
// Trailing lets the next frame's own work run beside the GPU's, which pays wherever the GPU has
// processors of its own. A software rasteriser given no more cores than its own threads can
// instead lose more than that: its threads, woken while the game's thread still runs, can be
// queued on one core while the other stays idle, and stay so frame after frame (most costly
// when the frame is bound by its fill). Nothing the device reports tells the cases apart, so
// the gate measures: now and then it runs a few frames each way, alternating, and keeps the way
// with the shorter frames, trailing unless not trailing is clearly faster. A choice to trail is
// watched: trailing frames grown clearly longer than the trial's frames that did not trail
// bring the next trial forward, and from then on trailing is kept only where it is clearly
// faster (a trial can meet the rasteriser's threads still well placed).
class CPresentTrailGate
{
public:
    // Frames trailed before the first trial; frames kept to a choice between trials.
    static constexpr int kWarmUpFrames = 30;
    static constexpr int kSettleFrames = 600;
    // A choice to trail is watched block by block once it has held this many frames.
    static constexpr int kLeastSettleFrames = 40;
    // A trial runs kTrialBlocks blocks of kBlockFrames frames, not trailing and trailing in
    // turn; the first period of each block, which follows the change of way, is not counted.
    static constexpr int kBlockFrames = 8;
    static constexpr int kTrialBlocks = 4;
    static_assert(kBlockFrames >= 2 && kTrialBlocks >= 2, "a trial counts periods each way");
    // Not trailing is chosen when its median frame is at least this much shorter.
    static constexpr double kMargin = 0.05;
    // A period longer than this (a load, a pause, the debugger) starts the gate over.
    static constexpr int64_t kLongestPeriod = 1000000;

    // Called as the main loop's present starts, at `now` (microseconds): whether it may trail.
    // The period since the last present counts for the way that one went.
    bool Present(int64_t now);
    void Reset();

    bool Trailing() const { return m_trailing; }
    bool InTrial() const { return m_block >= 0; }

private:
    void Count(int64_t period);
    void Decide();

    bool m_trailing = true;             // the way the last present went
    bool m_choice = true;               // the way kept between trials
    bool m_slowed = false;              // a choice to trail has slowed after its trial
    int64_t m_last = -1;                // when the last present started
    int m_until = kWarmUpFrames;        // presents before the next trial, outside one (counts
                                        // down from kSettleFrames after a trial)
    int m_block = -1;                   // the trial's block, or -1 outside a trial
    int m_inBlock = 0;                  // presents made in the block so far
    std::vector<int64_t> m_periods[2];  // [not trailing, trailing] counted in this trial
    int64_t m_offMedian = 0;            // the last trial's median frame not trailing
    std::vector<int64_t> m_watch;       // trailing periods since the choice, a block at most
};
