#include "os/Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// What the device thread's pulls saw. The test waits on these flags, never on a length of time:
// the second pull holds the device thread until the test has begun to close it.
struct SdlAudioTest_Counter
{
    std::atomic<int> pulls{0};
    std::atomic<int> badSize{0};
    std::atomic<bool> inside{false};
    std::atomic<int> stage{0};  // 1 once the second pull has begun
    std::atomic<bool> closing{false};
    int expected = 0;
};

void SdlAudioTest_Pull(void* user, void*, int frames)
{
    auto* c = static_cast<SdlAudioTest_Counter*>(user);
    if (frames != c->expected) ++c->badSize;
    c->inside = true;
    if (c->pulls.load() == 1) {
        c->stage = 1;
        c->stage.notify_all();
        while (!c->closing) std::this_thread::yield();
        // Still busy for a while once Close has been called: Close must wait for it.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    }
    c->inside = false;
    ++c->pulls;
}

}  // namespace

TEST(SdlAudio, DummyDriverPullsAsAskedAndCloseWaitsForThePull)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<IAudioOut> out = AudioOut_CreateBackend();
    SdlAudioTest_Counter counter;
    TAudioFormat f;
    f.frames = 512;
    counter.expected = 512;
    std::string why;
    ASSERT_TRUE(out->Open(f, &SdlAudioTest_Pull, &counter, why)) << why;
    EXPECT_EQ(out->DriverName(), "dummy");
    EXPECT_EQ(out->Format().rate, 48000);
    EXPECT_EQ(out->Format().channels, 2);
    EXPECT_EQ(out->Format().sample, TAudioSample::F32);
    EXPECT_EQ(counter.pulls.load(), 0) << "paused until asked";
    out->SetPaused(false);
    counter.stage.wait(0);  // the first pull is done and the second is under way
    counter.closing = true;
    out->Close();
    EXPECT_FALSE(counter.inside) << "Close returned during a pull";
    const int pulls = counter.pulls.load();
    EXPECT_GE(pulls, 2);
    EXPECT_EQ(counter.badSize.load(), 0);
    EXPECT_EQ(out->FramesPulled(), int64_t(pulls) * 512);

    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(AudioOut_CreateBackend()->Open(f, &SdlAudioTest_Pull, &counter, why));
    EXPECT_NE(why.find("SDL audio"), std::string::npos);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
