// The sound hardware's start-up, frame tick and shutdown around the audio engine, over an
// output backend the test controls: one that is lost in the middle of a sound, and one
// that stops pulling.
#include "Files/Sound/Sound_Hardware.h"

#include "Files/Run/FrameTimer_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_playback.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/Timing.h"
#include "os/Audio.h"
#include "os/Folders.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {
// Pulls only when the test says, and reports itself lost on demand.
class SoundHardwareTest_Out : public IAudioOut
{
public:
    // Keeps the asked-for format except for the sample type, which is forced to S16 so that Pull
    // can hand the callback a buffer of int16_t. It starts nothing: the callback and its user
    // pointer are stored until a test calls Pull.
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

    // Plays the part of the output's own thread, on the test's thread. The buffer has two samples
    // per frame, so the format that Open was given must not have more than two channels.
    void Pull(int frames)
    {
        std::vector<int16_t> block(size_t(frames) * 2);
        m_pull(m_user, block.data(), frames);
        // FramesPulled reports this count, so without a call to Pull the output looks stalled.
        m_frames += frames;
    }

    // Lets a test reach the output that the engine owns. It is not an owner, and it is null again
    // after Close, so use it only while the output is open.
    static inline SoundHardwareTest_Out* s_current = nullptr;
    bool m_lost = false;

private:
    TAudioFormat m_format;
    AudioPull m_pull = nullptr;
    void* m_user = nullptr;
    int64_t m_frames = 0;
};

// The clock is handed over as a plain function pointer, which cannot carry state, so the time
// lives at namespace scope. It counts microseconds: 400000 is 0.4 s.
std::atomic<int64_t> SoundHardwareTest_now{0};
int64_t SoundHardwareTest_Clock()
{
    return SoundHardwareTest_now.load();
}

class SoundHardware : public ::testing::Test
{
protected:
    // The order matters: the backend factory and the clock must be in place before
    // Sound_InitHardware opens an output, and the sound data is loaded before Audio_PrepareSounds
    // works on it.
    void SetUp() override
    {
        AudioOut_SetBackendFactory(
            []() -> std::unique_ptr<IAudioOut> { return std::make_unique<SoundHardwareTest_Out>(); });
        // The null output then moves when a test calls AdvanceNull, not with real time, so the
        // frame counts in the tests are exact.
        AudioOut_SetNullClockManual(true);
        SoundHardwareTest_now = 1000;
        Timing_SetTestClock(&SoundHardwareTest_Clock, nullptr);
        g_options.newAudio = true;
        g_runnerSettings.noAudio = false;
        // 0.1 s of sound at 48 kHz.
        m_file = std::make_unique<CLoadedFile>("gen8 bv=15\nsound a wave=0\nwave " + Wav(4800) + "\n");
        // The loaders are given pointers into m_file's image, which is why the file is a member
        // that lasts as long as the test.
        Audio_Load(m_file->Payload("SOND"), m_file->Length("SOND"), m_file->Image());
        Audio_WAVs(m_file->Payload("AUDO"), m_file->Length("AUDO"), m_file->Image(), 0,
                   m_file->Bytes().size());
        Sound_InitHardware();
        Audio_PrepareSounds();
    }
    // Undoes SetUp from the inside out: the hardware is shut down first, then the audio state is
    // cleared, and only then is the file it was loaded from freed.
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

public:
    // Builds a WAV as hex text, for a data file's "wave" line or to be turned into bytes. Each
    // frame adds four digits, which are two bytes, hence frames * 2 in both sizes.
    static std::string Wav(int frames)
    {
        std::string hex = "52494646";
        auto word = [&](uint32_t v) {
            char b[9];
            // Lowest byte first: for 4800 frames the first size is 36 + 9600 = 9636, written as
            // a4250000. The ninth char is for the terminator.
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

protected:
    // Null when the current device is of another type, so the first test asserts on it before use.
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
    // Nothing happens until the next Sound_Tick, which sees the loss, reports it and moves the
    // device to the null output.
    SoundHardwareTest_Out::s_current->m_lost = true;
    CConsoleRecorder console;
    Sound_Tick();
    EXPECT_EQ(console.m_text, "The audio output device was lost; going on without sound output.\n");
    ASSERT_TRUE(Device()->OnNullOutput());
    // 1600 frames pulled and 1600 advanced make 3200 of the sound's 4800, so it must still be
    // playing.
    Device()->AdvanceNull(1600);
    Sound_Tick();
    EXPECT_TRUE(Audio_IsPlaying(v));
    // That brings the total to 6400, past the end at 4800.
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
    // 0.4 s after the tick that saw the last pull. The wait counts from that tick, not from the
    // pull itself.
    SoundHardwareTest_now += 400000;
    Sound_Tick();
    EXPECT_FALSE(Device()->OnNullOutput());  // still within half a second of it
    // Now 0.6 s without a pull, over the half second allowed.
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
    // SetUp has already opened the hardware, so it is closed before starting again under noAudio.
    Sound_Quit();
    g_runnerSettings.noAudio = true;
    Sound_InitHardware();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(g_options.newAudio);
    Sound_Tick();
    // The flag is global and TearDown does not restore it.
    g_runnerSettings.noAudio = false;
}

namespace {
// A few MPEG-1 Layer I frames (48 kHz mono): only the lowest subband carries a steady value,
// so the decoded signal is a low tone of known length.
std::vector<uint8_t> SoundLegacyTest_Mpeg(int frames)
{
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        std::vector<uint8_t> frame(128, 0);  // 128 kbit/s at 48 kHz: 32 four-byte slots
        frame[0] = 0xff;
        frame[1] = 0xff;  // MPEG-1, Layer I, no CRC
        frame[2] = 0x44;  // 128 kbit/s, 48 kHz
        frame[3] = 0xc0;  // mono
        size_t bit = 32;
        // Writes the low n bits of v, highest first. It can only set bits, so it relies on the
        // frame starting as zeros. Starting at bit 32 skips the four header bytes.
        auto put = [&](uint32_t v, int n) {
            for (int i = n - 1; i >= 0; --i, ++bit)
                if ((v >> i) & 1) frame[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        };
        put(3, 4);  // subband 0: 4-bit samples
        // A subband with allocation 0 has no scale factor and no samples, so the fields after this
        // belong to subband 0 alone.
        for (int sb = 1; sb < 32; ++sb) put(0, 4);
        put(4, 6);  // its scale factor
        // The largest 4-bit code allowed, since all ones is forbidden. The frame uses 214 of its
        // 1024 bits and the rest stay zero.
        for (int s = 0; s < 12; ++s) put(0xe, 4);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// The older sound system: the data file leaves the audio engine off.
class SoundLegacy : public SoundHardware
{
protected:
    void SetUp() override
    {
        // The base class starts with the audio engine on, so the hardware is shut down and started
        // again with the option off.
        SoundHardware::SetUp();
        Sound_Quit();
        g_options.newAudio = false;
        Sound_InitHardware();
        m_oldRate = g_FrameTimer.m_targetRate;
        // Fade lengths are worked out in frames from this rate, so the tick counts in the tests
        // hold only at 60.
        g_FrameTimer.m_targetRate = 60;
        // One folder per test: ctest runs the tests of this suite at the same time.
        m_dir = Folders_Temp() + "zv-legacy-music-" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_oldGame = g_runnerSettings.gameFileName;
        // Music names are looked up beside the game file, so this points them at the test's own
        // folder.
        g_runnerSettings.gameFileName = m_dir + "game.win";
    }
    void TearDown() override
    {
        g_FrameTimer.m_targetRate = m_oldRate;
        g_runnerSettings.gameFileName = m_oldGame;
        std::filesystem::remove_all(m_dir);
        SoundHardware::TearDown();
    }
    static ALint State(ALuint source)
    {
        ALint s = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &s);
        return s;
    }
    // Mixes the device directly, without the test output's Pull, then advances it by the same
    // frames so that the next call carries on from there.
    int Peak(int frames)
    {
        std::vector<int16_t> block(size_t(frames) * 2);
        ALu_Mix(Device(), block.data(), frames);
        ALu_Advance(Device(), frames);
        int peak = 0;
        for (int16_t v : block) peak = std::max(peak, std::abs(int(v)));
        return peak;
    }
    double m_oldRate = 0;
    std::string m_dir, m_oldGame;
};
}  // namespace

TEST_F(SoundLegacy, QuickPlaysTakeTheFourSourcesInTurnAndFadesCountFrames)
{
    const std::vector<uint8_t> wav = [] {
        std::vector<uint8_t> b;
        const std::string hex = SoundHardware::Wav(4800);
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            b.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return b;
    }();
    const int slot = Sound_NewSlotFromData(wav.data(), wav.size(), 0, true);
    // The fifth play wraps round to source 0. Stopping the slot silences the previous source but
    // does not restart the turn.
    for (const int want : {0, 1, 2, 3, 0}) {
        SCOPED_TRACE(want);
        Sound_Stop("a.wav", slot);
        Sound_Play("a.wav", slot, false);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(State(Sound_SlotSource(slot, i)) == AL_PLAYING, i == want);
    }
    EXPECT_TRUE(Sound_IsPlaying("a.wav", slot));

    // 1 / 16 would be 0 frames, but a fade takes at least one.
    Sound_SetVolume(slot, 0.5f, 1);  // as sound_volume: within one frame
    EXPECT_EQ(Sound_SlotFadeTicks(slot), 1);
    Sound_Tick();
    EXPECT_FLOAT_EQ(Sound_SlotVolume(slot), 0.5f);
    // A frame at 60 per second is 16 whole milliseconds, and 1000 / 16 = 62.5 is cut to 62. After
    // 61 ticks one step is left, so the volume is still above 0.
    Sound_SetVolume(slot, 0, 1000);  // as sound_fade: 1000 / 16 frames at 60 per second
    EXPECT_EQ(Sound_SlotFadeTicks(slot), 62);
    for (int i = 0; i < 61; ++i) Sound_Tick();
    EXPECT_GT(Sound_SlotVolume(slot), 0.0f);
    Sound_Tick();
    EXPECT_NEAR(Sound_SlotVolume(slot), 0.0f, 1e-5);
    EXPECT_EQ(Sound_SlotFadeTicks(slot), 0);
}

TEST_F(SoundLegacy, Mp3MusicDecodesAndPlaysAndMidiNamesPlayTheirMp3)
{
    const std::vector<uint8_t> mpeg = SoundLegacyTest_Mpeg(40);
    std::vector<int16_t> pcm;
    int rate = 0, channels = 0;
    ASSERT_TRUE(Sound_DecodeMP3(mpeg.data(), mpeg.size(), pcm, rate, channels));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 1);
    // Each frame decodes to 384 samples. Two of the 40 may be missing, which leaves room for a
    // decoder that drops frames at the ends.
    EXPECT_GE(pcm.size(), size_t(384 * 38));
    int decodedPeak = 0;
    for (int16_t v : pcm) decodedPeak = std::max(decodedPeak, std::abs(int(v)));
    EXPECT_GT(decodedPeak, 1000);
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before anything plays them.
    for (const char* name : {"music.mp3", "tune.mp3"})
        std::ofstream(m_dir + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(mpeg.data()), std::streamsize(mpeg.size()));

    Sound_Play("music.mp3", -1, false);
    EXPECT_TRUE(Sound_IsPlaying("music.mp3", -1));
    EXPECT_GT(Peak(4800), decodedPeak / 2);
    Sound_Stop("music.mp3", -1);
    EXPECT_FALSE(Sound_IsPlaying("music.mp3", -1));
    EXPECT_EQ(Peak(480), 0);

    // A MIDI name plays the MP3 that differs only in its extension.
    for (const char* midi : {"music.mid", "tune.midi"}) {
        SCOPED_TRACE(midi);
        CConsoleRecorder console;
        Sound_Play(midi, -1, true);
        EXPECT_TRUE(Sound_IsPlaying(midi, -1));
        EXPECT_EQ(console.m_text, "");
        // The sound was started looping and would otherwise still be playing in the next round.
        Sound_StopAll();
    }
    // Not MP3 data: nothing plays.
    std::ofstream(m_dir + "bad.mp3") << "not audio at all";
    Sound_Play("bad.mp3", -1, false);
    EXPECT_FALSE(Sound_IsPlaying("bad.mp3", -1));
}
