// The sound hardware's start-up, frame tick and shutdown around the audio engine, over an
// output backend the test controls: one that is lost in the middle of a sound, and one
// that stops pulling.
#include "Files/Sound/Sound_Hardware.h"

#include "Files/Runner/Runner_Options.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_playback.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "os/Audio.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {
// Pulls only when the test says, and reports itself lost on demand.
class SoundHardwareTest_Out : public IAudioOut
{
public:
    bool Open(const TAudioFormat& want, AudioPull pull, void* user, std::string&) override
    {
        m_format = want;
        m_format.sample = TAudioSample::S16;
        m_pull = pull;
        m_user = user;
        s_current = this;
        return true;
    }
    TAudioFormat Format() const override { return m_format; }
    void SetPaused(bool) override {}
    void Close() override { s_current = nullptr; }
    int64_t FramesPulled() const override { return m_frames; }
    std::string DriverName() const override { return "test"; }
    bool Lost() const override { return m_lost; }

    void Pull(int frames)
    {
        std::vector<int16_t> block(size_t(frames) * 2);
        m_pull(m_user, block.data(), frames);
        m_frames += frames;
    }

    static inline SoundHardwareTest_Out* s_current = nullptr;
    bool m_lost = false;

private:
    TAudioFormat m_format;
    AudioPull m_pull = nullptr;
    void* m_user = nullptr;
    int64_t m_frames = 0;
};

std::atomic<int64_t> SoundHardwareTest_now{0};
int64_t SoundHardwareTest_Clock()
{
    return SoundHardwareTest_now.load();
}

class SoundHardware : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioOut_SetBackendFactory([]() -> std::unique_ptr<IAudioOut> { return std::make_unique<SoundHardwareTest_Out>(); });
        AudioOut_SetNullClockManual(true);
        SoundHardwareTest_now = 1000;
        Timing_SetTestClock(&SoundHardwareTest_Clock, nullptr);
        g_options.newAudio = true;
        g_runnerSettings.noAudio = false;
        // 0.1 s of sound at 48 kHz.
        m_file = std::make_unique<CLoadedFile>("gen8 bv=15\nsound a wave=0\nwave " + Wav(4800) + "\n");
        Audio_Load(m_file->Payload("SOND"), m_file->Length("SOND"), m_file->Image());
        Audio_WAVs(m_file->Payload("AUDO"), m_file->Length("AUDO"), m_file->Image(), 0, m_file->Bytes().size());
        Sound_InitHardware();
        Audio_PrepareSounds();
    }
    void TearDown() override
    {
        Sound_Quit();
        Audio_State() = TAudioState{};
        m_file.reset();
        Timing_SetTestClock(nullptr, nullptr);
        AudioOut_SetNullClockManual(false);
        AudioOut_SetBackendFactory(nullptr);
        g_options.newAudio = false;
    }

    static std::string Wav(int frames)
    {
        std::string hex = "52494646";
        auto word = [&](uint32_t v) {
            char b[9];
            std::snprintf(b, sizeof b, "%02x%02x%02x%02x", v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24);
            hex += b;
        };
        word(36 + uint32_t(frames) * 2);
        hex += "57415645666d7420";
        word(16);
        hex += "01000100";
        word(48000);
        word(96000);
        hex += "02001000";
        hex += "64617461";
        word(uint32_t(frames) * 2);
        for (int i = 0; i < frames; ++i) hex += "e803";
        return hex;
    }

    ALCdevice_playback* Device()
    {
        return dynamic_cast<ALCdevice_playback*>(alcGetContextsDevice(alcGetCurrentContext()));
    }

    std::unique_ptr<CLoadedFile> m_file;
};
}  // namespace

TEST_F(SoundHardware, AVoiceEndsOnTimeWhenTheOutputIsLostMidSound)
{
    ASSERT_NE(Device(), nullptr);
    ASSERT_NE(SoundHardwareTest_Out::s_current, nullptr);
    const int32_t v = Audio_PlaySound(0, 1, 0);
    Sound_Tick();
    SoundHardwareTest_Out::s_current->Pull(1600);
    SoundHardwareTest_Out::s_current->m_lost = true;
    CConsoleRecorder console;
    Sound_Tick();
    EXPECT_EQ(console.m_text, "The audio output device was lost; going on without sound output.\n");
    ASSERT_TRUE(Device()->OnNullOutput());
    Device()->AdvanceNull(1600);
    Sound_Tick();
    EXPECT_TRUE(Audio_IsPlaying(v));
    Device()->AdvanceNull(1600 * 2);
    Sound_Tick();
    EXPECT_FALSE(Audio_IsPlaying(v));
}

TEST_F(SoundHardware, AnOutputThatStopsPullingIsReplaced)
{
    const int32_t v = Audio_PlaySound(0, 1, 0);
    Sound_Tick();
    SoundHardwareTest_Out::s_current->Pull(1600);
    SoundHardwareTest_now += 100000;
    Sound_Tick();  // the last pull is seen here
    SoundHardwareTest_now += 400000;
    Sound_Tick();
    EXPECT_FALSE(Device()->OnNullOutput());  // still within half a second of it
    SoundHardwareTest_now += 200000;
    CConsoleRecorder console;
    Sound_Tick();
    EXPECT_TRUE(Device()->OnNullOutput());
    Device()->AdvanceNull(4800);
    Sound_Tick();
    EXPECT_FALSE(Audio_IsPlaying(v));
}

TEST_F(SoundHardware, NoAudioOpensNothingAndTicksNothing)
{
    Sound_Quit();
    g_runnerSettings.noAudio = true;
    Sound_InitHardware();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(g_options.newAudio);
    Sound_Tick();
    g_runnerSettings.noAudio = false;
}
