#include "os/Audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace {

struct SdlAudioTest_Counter
{
    std::atomic<int> pulls{0};
    std::atomic<int> badSize{0};
    int expected = 0;
};

void SdlAudioTest_Pull(void* user, void*, int frames)
{
    auto* c = static_cast<SdlAudioTest_Counter*>(user);
    if (frames != c->expected) ++c->badSize;
    ++c->pulls;
}

}  // namespace

TEST(SdlAudio, DummyDriverOpensAsAsked)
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
    out->SetPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out->Close();
    const int pulls = counter.pulls.load();
    EXPECT_EQ(out->FramesPulled(), int64_t(pulls) * 512);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(counter.pulls.load(), pulls);  // Close waited for the last pull

    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(AudioOut_CreateBackend()->Open(f, &SdlAudioTest_Pull, &counter, why));
    EXPECT_NE(why.find("SDL audio"), std::string::npos);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
