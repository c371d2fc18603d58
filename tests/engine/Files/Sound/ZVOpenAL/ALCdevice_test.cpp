#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include "Files/Sound/ZVOpenAL/ALCdevice_null.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_playback.h"
#include "Platform/Timing.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Sets an environment variable for the life of the object (SDL reads its driver choice at
// audio init, so the test sets it first).
class ALCdeviceTest_Env
{
public:
    ALCdeviceTest_Env(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ALCdeviceTest_Env()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Polls a source until it stops, for at most `limit`; returns the time it took.
double ALCdeviceTest_WaitStopped(ALuint source, double limit)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (state == AL_STOPPED || elapsed > limit) return elapsed;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Waits (at most 5 s) until the device has mixed more than `than` frames.
bool ALCdeviceTest_WaitMixed(const ALCdevice_struct* device, int64_t than)
{
    const auto start = std::chrono::steady_clock::now();
    while (device->FramesMixed() <= than) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string ALCdeviceTest_TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/zv_audio_XXXXXX";
    return mkdtemp(dir.data()) ? dir : std::string();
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
    ALCdeviceTest_Env driver("SDL_AUDIODRIVER", "no_such_driver");
    CConsoleRecorder console;
    ASSERT_TRUE(alOpenDefault(0, nullptr));
    EXPECT_FALSE(alOpenDefault(0, nullptr));  // already open: nothing changes
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    const std::string fallback =
        "Could not initialize audio output device.  Falling back to use dummy output.\n";
    EXPECT_NE(console.m_text.find(fallback), std::string::npos);
    EXPECT_EQ(console.m_text.find(fallback), console.m_text.rfind(fallback));
    EXPECT_EQ(device->frequency, 48000);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO16);

    // 0.1 s of sound: still playing at once, stopped after about its length (blocks of 1600
    // frames are 33 ms), and well before the limit.
    static const std::vector<int16_t> samples(4800, 1000);
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 9600, 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    const double took = ALCdeviceTest_WaitStopped(source, 5.0);
    EXPECT_GE(took, 0.05);
    EXPECT_LT(took, 5.0);
    EXPECT_GE(device->FramesMixed(), 4800);

    EXPECT_TRUE(alCloseDefault());
    EXPECT_FALSE(alCloseDefault());
    EXPECT_FALSE(alOpenDefault(1, nullptr));  // inconsistent arguments
}

TEST(ALCdevice, CloseWaitsForTheDeviceThreadWhileItMixes)
{
    // A looping source keeps the null device's thread inside the mixer; closing the default
    // device and context must end the thread before the context goes.
    ALCdeviceTest_Env driver("SDL_AUDIODRIVER", "no_such_driver");
    CConsoleRecorder console;
    static const std::vector<int16_t> samples(64, 1000);
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(alOpenDefault(0, nullptr));
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), 128, 48000);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSourcePlay(source);
        ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
        EXPECT_TRUE(ALCdeviceTest_WaitMixed(device, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 7));  // vary the moment of closing
        EXPECT_TRUE(alCloseDefault());
    }

    // A context destroyed under a running device: the device mixes silence from then on.
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    EXPECT_TRUE(ALCdeviceTest_WaitMixed(device, 0));
    alcDestroyContext(context);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(ALCdeviceTest_WaitMixed(device, device->FramesMixed()));
    EXPECT_TRUE(alcCloseDevice(device));
}

TEST(ALCdevice, DiskDriverWritesTheMixedSamples)
{
    const std::string dir = ALCdeviceTest_TempDir();
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/out.raw";
    ALCdeviceTest_Env driver("SDL_AUDIODRIVER", "disk");
    ALCdeviceTest_Env output("SDL_DISKAUDIOFILE", file);
    ALCdeviceTest_Env delay("SDL_DISKAUDIODELAY", "1");

    ASSERT_TRUE(alOpenDefault(0, nullptr));
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    auto* playback = dynamic_cast<ALCdevice_playback*>(device);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->DriverName(), "disk");
    ASSERT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    ASSERT_EQ(device->frequency, 48000);

    // A direct stereo source: every sample reaches the file unchanged (as a float).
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
    EXPECT_LT(ALCdeviceTest_WaitStopped(source, 10.0), 10.0);
    EXPECT_TRUE(alCloseDefault());

    std::ifstream in(file, std::ios::binary);
    std::vector<float> written;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) written.push_back(v);
    size_t start = 0;
    while (start < written.size() && written[start] == 0.0f) ++start;
    ASSERT_GE(written.size(), start + samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(written[start + i], float(samples[i]) / 32768.0f) << "sample " << i;
    for (size_t i = start + samples.size(); i < written.size(); ++i) ASSERT_EQ(written[i], 0.0f) << i;
    std::filesystem::remove_all(dir);
}
