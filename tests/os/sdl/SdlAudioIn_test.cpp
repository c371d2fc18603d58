/*
 * Opens and closes a capture device through SDL's disk driver, so no microphone is needed, then
 * checks that an unknown device name is refused with a message that says where it came from.
 */
#include "os/Audio.h"

#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

TEST(SdlAudioIn, DiskDriverListsOpensAndClosesItsCaptureDevice)
{
    // The disk driver captures from a file of raw samples; the test only opens and closes it.
    const std::string dir = Test_TempDir("capture");
    const std::string file = dir + "/in.raw";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the driver opens it. Its 4,096 bytes are 1,024 mono F32 frames, one block.
    std::ofstream(file, std::ios::binary) << std::string(4096, '\0');
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);

    std::unique_ptr<IAudioIn> in = AudioIn_CreateBackend();
    const std::vector<std::string> names = in->Devices();
    ASSERT_FALSE(names.empty());
    TAudioFormat want;
    want.rate = 16000;
    want.channels = 1;
    want.frames = 1024;
    want.sample = TAudioSample::F32;
    std::string why;
    ASSERT_TRUE(in->Open(
        names[0], want, [](void*, const void*, int) {}, nullptr, why))
        << why;
    EXPECT_EQ(in->Format().channels, 1);
    EXPECT_EQ(in->Format().sample, TAudioSample::F32);
    EXPECT_GT(in->Format().rate, 0);
    in->Close();
    in->Close();  // closing twice is harmless

    EXPECT_FALSE(in->Open(
        "no such microphone", want, [](void*, const void*, int) {}, nullptr, why));
    EXPECT_EQ(why.rfind("SDL audio capture: ", 0), 0u) << why;

    // The environment outlives the test, so the driver goes back to dummy for whatever runs next.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
}
