/*
 * Walks the null audio output through its life on a clock that the test moves by hand: open
 * paused, resume, advance, pause, close, then a refused reopen. Each advance says how many frames
 * of time have passed, and the test checks how many whole blocks were pulled for it. The pulls
 * come from another thread, so what they see is gathered in a counter struct that the test thread
 * reads back. The clock has to be manual before the output is made.
 */
#include "os/Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// caller and expected are plain because they are set before Open and only read afterwards; the
// members a pull writes are atomic, since two threads touch them.
struct NullAudioTest_Counter
{
    std::atomic<int> pulls{0};
    std::atomic<int> badSize{0};
    std::atomic<bool> offThread{false};
    std::thread::id caller;
    int expected = 0;
};

void NullAudioTest_Pull(void* user, void*, int frames)
{
    auto* c = static_cast<NullAudioTest_Counter*>(user);
    if (frames != c->expected) ++c->badSize;
    if (std::this_thread::get_id() != c->caller) c->offThread = true;
    ++c->pulls;
}

// Null outputs made while this lives keep the test's time.
struct NullAudioTest_ManualClock
{
    NullAudioTest_ManualClock() { AudioOut_SetNullClockManual(true); }
    ~NullAudioTest_ManualClock() { AudioOut_SetNullClockManual(false); }
};

}  // namespace

TEST(NullAudio, KeepsTimeInWholeBlocksOnItsOwnThreadAndStopsPullingWhenClosed)
{
    const NullAudioTest_ManualClock manual;
    std::unique_ptr<IAudioOut> out = AudioOut_CreateNull();
    NullAudioTest_Counter counter;
    counter.expected = 480;
    counter.caller = std::this_thread::get_id();
    TAudioFormat f;
    f.rate = 48000;
    f.channels = 2;
    f.frames = 480;  // 10 ms blocks
    f.sample = TAudioSample::S16;
    std::string why;
    ASSERT_TRUE(out->Open(f, &NullAudioTest_Pull, &counter, why));
    EXPECT_EQ(out->Format().rate, 48000);
    EXPECT_EQ(out->DriverName(), "null");
    // The count is read straight after, so with true the call must not return before the pulls
    // owed are done.
    AudioOut_AdvanceNull(*out, 4800, true);
    EXPECT_EQ(counter.pulls.load(), 0) << "opened paused, and a paused output owes nothing";

    out->SetPaused(false);
    struct Step
    {
        const char* name;
        int64_t frames;
        int pulls;  // in all, after the step
    };
    // Blocks are 480 frames: 479 + 1 completes the first, 1200 is two blocks with 240 over, 240 +
    // 240 makes the fourth, and 48000 adds 100.
    const Step steps[] = {
        {"less than a block pulls nothing", 479, 0},
        {"the frame that completes the block", 1, 1},
        {"two and a half blocks", 1200, 3},
        {"the carried half and half of this make one more", 240, 4},
        {"a second of time", 48000, 104},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        AudioOut_AdvanceNull(*out, s.frames, true);
        EXPECT_EQ(counter.pulls.load(), s.pulls);
        EXPECT_EQ(out->FramesPulled(), int64_t(s.pulls) * 480);
    }
    EXPECT_EQ(counter.badSize.load(), 0);
    EXPECT_TRUE(counter.offThread.load()) << "pulls run on the output's thread";

    // Pausing forgets the time owed; resuming starts the clock afresh.
    AudioOut_AdvanceNull(*out, 240, true);
    out->SetPaused(true);
    out->SetPaused(false);
    // Had the 240 frames from before the pause survived, these would complete a block and the
    // count would be 105.
    AudioOut_AdvanceNull(*out, 240, true);
    EXPECT_EQ(counter.pulls.load(), 104);

    // Close waits for a thread that is still working through what it owes, and nothing is
    // pulled afterwards.
    AudioOut_AdvanceNull(*out, 480 * 1000, false);
    out->Close();
    // Up to 1,000 more blocks were owed, and how many ran before Close took hold is a matter of
    // timing, so the count is read and not predicted.
    const int pulls = counter.pulls.load();
    EXPECT_EQ(out->FramesPulled(), int64_t(pulls) * 480);
    AudioOut_AdvanceNull(*out, 4800, true);
    EXPECT_EQ(counter.pulls.load(), pulls);

    TAudioFormat bad = f;
    bad.rate = 0;
    EXPECT_FALSE(out->Open(bad, &NullAudioTest_Pull, &counter, why));
    EXPECT_EQ(why, "null audio: bad format");
    EXPECT_TRUE(AudioIn_CreateNull()->Devices().empty());
}
