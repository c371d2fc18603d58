#include "os/Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct NullAudioTest_Counter
{
    std::atomic<int> pulls{0};
    std::atomic<int> badSize{0};
    int expected = 0;
};

void NullAudioTest_Pull(void* user, void*, int frames)
{
    auto* c = static_cast<NullAudioTest_Counter*>(user);
    if (frames != c->expected) ++c->badSize;
    ++c->pulls;
}

}  // namespace

TEST(NullAudio, KeepsTimeInBlocksAndStopsPullingWhenClosed)
{
    std::unique_ptr<IAudioOut> out = AudioOut_CreateNull();
    NullAudioTest_Counter counter;
    counter.expected = 480;
    TAudioFormat f;
    f.rate = 48000;
    f.channels = 2;
    f.frames = 480;  // 10 ms blocks
    f.sample = TAudioSample::S16;
    std::string why;
    ASSERT_TRUE(out->Open(f, &NullAudioTest_Pull, &counter, why));
    EXPECT_EQ(out->Format().rate, 48000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counter.pulls.load(), 0);  // opened paused
    const auto start = std::chrono::steady_clock::now();
    out->SetPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    out->Close();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int pulls = counter.pulls.load();
    EXPECT_GE(pulls, 5);                   // about 20 in 200 ms; generous for a loaded machine
    EXPECT_LE(pulls, int(ms / 10.0) + 1);  // never ahead of the clock
    EXPECT_EQ(counter.badSize.load(), 0);
    EXPECT_EQ(out->FramesPulled(), int64_t(pulls) * 480);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counter.pulls.load(), pulls);

    TAudioFormat bad = f;
    bad.rate = 0;
    EXPECT_FALSE(out->Open(bad, &NullAudioTest_Pull, &counter, why));
    EXPECT_TRUE(AudioIn_CreateNull()->Devices().empty());
}
