#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include "Files/Sound/ZVOpenAL/ALCdevice_null.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_playback.h"
#include "Files/Sound/ZVOpenAL/AL_Objects.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Platform/Timing.h"
#include "support/Test_Env.h"

#include <cstdlib>
#include <string>

namespace {

// Null devices started while this lives keep the test's time: Advance mixes by hand.
struct ALCdeviceTest_ManualClock
{
    ALCdeviceTest_ManualClock() { AudioOut_SetNullClockManual(true); }
    ~ALCdeviceTest_ManualClock() { AudioOut_SetNullClockManual(false); }
};

ALCdevice_null* ALCdeviceTest_CurrentNull()
{
    return dynamic_cast<ALCdevice_null*>(alcGetContextsDevice(alcGetCurrentContext()));
}

ALint ALCdeviceTest_State(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

TEST(ALCdevice, StringsAndIntegers)
{
    ALCdevice_struct device;
    EXPECT_STREQ(alcGetString(&device, ALC_DEVICE_SPECIFIER), "ZVOpenAL Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(&device, AL_GAIN), nullptr);
    CConsoleRecorder console;
    EXPECT_EQ(alcGetString(&device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    ALint n = -1;
    alcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 1, &n);
    EXPECT_EQ(n, 0);
    alcGetIntegerv(&device, AL_GAIN, 1, &n);
    EXPECT_EQ(console.m_text,
              "ZVOpenAl alcGetString currently does not support getting the name of a device\n"
              "ZVOpenAl alcGetIntegerv currently does not support parameter 4106\n");
}

TEST(ALCdevice, OutputFormatOfTheDevice)
{
    EXPECT_EQ(ALCdevice_FormatOf(TAudioSample::F32, 2), AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(ALCdevice_FormatOf(TAudioSample::S16, 2), AL_FORMAT_STEREO16);
    EXPECT_EQ(ALCdevice_FormatOf(TAudioSample::F32, 6), AL_FORMAT_51CHN32);
    EXPECT_EQ(ALCdevice_FormatOf(TAudioSample::S16, 3), AL_FORMAT_MONO16);
    EXPECT_EQ(ALCdevice_FormatOf(TAudioSample::U8, 2), 0);
}

TEST(ALCdevice, NoSoundDeviceFallsBackToTheNullDeviceWhichKeepsTime)
{
    CTestEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    const ALCdeviceTest_ManualClock manual;
    CConsoleRecorder console;
    ASSERT_TRUE(alOpenDefault(0, nullptr));
    EXPECT_FALSE(alOpenDefault(0, nullptr));  // already open: nothing changes
    ALCdevice_null* device = ALCdeviceTest_CurrentNull();
    ASSERT_NE(device, nullptr);
    const std::string fallback =
        "Could not initialize audio output device.  Falling back to use dummy output.\n";
    EXPECT_NE(console.m_text.find(fallback), std::string::npos);
    EXPECT_EQ(console.m_text.find(fallback), console.m_text.rfind(fallback));
    EXPECT_EQ(device->frequency, 48000);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO16);

    // 0.1 s of sound (4800 frames) in blocks of 1600 frames: it plays through three blocks of
    // the device's time and is stopped by the end of the third.
    static const std::vector<int16_t> samples(4800, 1000);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 9600, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    EXPECT_EQ(ALCdeviceTest_State(source), AL_PLAYING);
    device->Advance(1599);
    EXPECT_EQ(device->FramesMixed(), 0) << "no block is due before its last frame's time";
    device->Advance(1);
    EXPECT_EQ(device->FramesMixed(), 1600);
    device->Advance(1600);
    EXPECT_EQ(ALCdeviceTest_State(source), AL_PLAYING) << "stopped early, at 3200 frames";
    device->Advance(1600);
    EXPECT_EQ(device->FramesMixed(), 4800);
    EXPECT_EQ(ALCdeviceTest_State(source), AL_STOPPED);

    EXPECT_TRUE(alCloseDefault());
    EXPECT_FALSE(alCloseDefault());
    EXPECT_FALSE(alOpenDefault(1, nullptr));  // inconsistent arguments
}

TEST(ALCdevice, CloseWaitsForTheDeviceThreadWhileItMixes)
{
    // A looping source keeps the null device's thread inside the mixer; closing the default
    // device and context must end the thread before the context goes.
    CTestEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    const ALCdeviceTest_ManualClock manual;
    CConsoleRecorder console;
    static const std::vector<int16_t> samples(64, 1000);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(alOpenDefault(0, nullptr));
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 128, 48000);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSourcePlay(source);
        ALCdevice_null* device = ALCdeviceTest_CurrentNull();
        ASSERT_NE(device, nullptr);
        device->Advance(int64_t(round) * 1600);  // a different number of blocks mixed each round
        EXPECT_EQ(device->FramesMixed(), int64_t(round) * 1600);
        device->Advance(int64_t(1600) * 100000, false);  // the thread is busy mixing when closed
        EXPECT_TRUE(alCloseDefault());
    }

    // A context destroyed under a running device: the device mixes silence from then on.
    ALCdevice_struct* opened = alcOpenDevice(nullptr);
    auto* device = dynamic_cast<ALCdevice_null*>(opened);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    device->Advance(1600);
    EXPECT_EQ(device->FramesMixed(), 1600);
    device->Advance(int64_t(1600) * 1000, false);
    alcDestroyContext(context);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    const int64_t before = device->FramesMixed();
    device->Advance(1600);
    EXPECT_GT(device->FramesMixed(), before);
    EXPECT_TRUE(alcCloseDevice(device));
}

namespace {
int64_t ALCdeviceTest_mixClock = 0;
int64_t ALCdeviceTest_MixClock()
{
    return ALCdeviceTest_mixClock;
}
}  // namespace

TEST(ALCdevice, PlaybackTakesTheOutputsFormatAndMixesEverySampleUnchanged)
{
    // A device closed before mixed last at 1 s on the mixer's clock: a source played 2 ms after
    // that would start 96 frames into the first block if the new device took that time as its
    // own.
    ALu_SetClock(ALCdeviceTest_MixClock);
    ALCdeviceTest_mixClock = 1000000;
    {
        CTestEnv driver("SDL_AUDIODRIVER", "dummy");
        ASSERT_TRUE(alOpenDefault(0, nullptr));
        auto* earlier = dynamic_cast<ALCdevice_playback*>(alcGetContextsDevice(alcGetCurrentContext()));
        ASSERT_NE(earlier, nullptr);
        earlier->Pause();
        std::vector<float> block(512 * 2);
        ALCdevice_PullBlock(earlier, block.data(), 512);
        EXPECT_TRUE(alCloseDefault());
    }
    const int64_t tick = AL_AudioTickTime();
    AL_SetAudioTickTime(1002000);

    CTestEnv driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_TRUE(alOpenDefault(0, nullptr));
    auto* playback = dynamic_cast<ALCdevice_playback*>(alcGetContextsDevice(alcGetCurrentContext()));
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->DriverName(), "dummy");
    ASSERT_EQ(playback->format, AL_FORMAT_STEREO_FLOAT32);
    ASSERT_EQ(playback->frequency, 48000);
    // The output's thread is stopped; the test pulls the blocks itself, as that thread would.
    playback->Pause();

    // A direct stereo source: every sample reaches the output unchanged (as a float), then
    // silence follows.
    std::vector<int16_t> samples;
    for (int i = 0; i < 2400; ++i) {
        samples.push_back(int16_t(1 + i));
        samples.push_back(int16_t(-1 - i));
    }
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(), ALsizei(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_SOURCE_DIRECT, 1);
    alSourcePlay(source);
    std::vector<float> written;
    std::vector<float> block(512 * 2);
    for (int i = 0; i < 6; ++i) {
        ALCdevice_PullBlock(playback, block.data(), 512);
        written.insert(written.end(), block.begin(), block.end());
    }
    EXPECT_EQ(ALCdeviceTest_State(source), AL_STOPPED);
    EXPECT_TRUE(alCloseDefault());
    ALu_SetClock(nullptr);
    AL_SetAudioTickTime(tick);

    ASSERT_GE(written.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(written[i], float(samples[i]) / 32768.0f) << "sample " << i;
    for (size_t i = samples.size(); i < written.size(); ++i) ASSERT_EQ(written[i], 0.0f) << i;
}
