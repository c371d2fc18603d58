// Voices: starting, mixing, priorities and stealing, stopping, pausing, positions, the channel
// count and the falloff model each source gets.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "support/Test_Console.h"

#include <cmath>
#include <cstdlib>

namespace {
// The largest absolute sample of a mixed block.
int AudioVoiceTest_Peak(const std::vector<int16_t>& block)
{
    int peak = 0;
    for (int16_t s : block) peak = std::max(peak, std::abs(int(s)));
    return peak;
}
}  // namespace

class AudioVoiceTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // 0.1 s of a constant level, and a sound of half that volume.
        Load("sound loud wave=0\nsound quiet volume=0.5 wave=0\nwave " +
             WavHex(std::vector<int16_t>(4800, 8000)) + "\n");
    }
};

TEST_F(AudioVoiceTest, PlayedSoundsReachTheMixAtTheirGainAndEnd)
{
    EXPECT_EQ(Audio_SourceCount(), 128);
    const int32_t first = Audio_PlaySound(0, 1, 0);
    EXPECT_EQ(first, 400001);
    Tick();
    const int loud = AudioVoiceTest_Peak(Mix(960));
    EXPECT_GT(loud, 4000);
    EXPECT_TRUE(Audio_IsPlaying(first));
    EXPECT_TRUE(Audio_IsPlaying(0));  // by sound id too
    Audio_StopAll(true);
    const int32_t second = Audio_PlaySound(1, 1, 0);
    EXPECT_EQ(second, 400002);
    Tick();
    EXPECT_NEAR(AudioVoiceTest_Peak(Mix(960)), loud / 2, 2);
    // The sound is 4800 frames long: it has ended once they are mixed, and its voice is reused.
    Mix(4800);
    Tick();
    EXPECT_FALSE(Audio_IsPlaying(second));
    const int32_t third = Audio_PlaySound(0, 1, 0);
    EXPECT_EQ(Audio_FindVoice(third)->slot, 0);
    EXPECT_EQ(Audio_VoiceCount(), 1);
}

TEST_F(AudioVoiceTest, AFullPoolStealsTheLowestPriorityBelowTheNewOne)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 128; ++i) ids.push_back(Audio_PlaySound(0, i == 5 || i == 9 ? 0.5 : 1.0, 1));
    EXPECT_EQ(Audio_VoiceCount(), 128);
    EXPECT_EQ(Audio_PlaySound(0, 0.5, 1), -1);  // nothing below 0.5
    const int32_t stolen = Audio_PlaySound(0, 2, 1);
    EXPECT_GT(stolen, ids.back());
    EXPECT_EQ(Audio_FindVoice(ids[5]), nullptr);  // the first of the two lowest
    EXPECT_NE(Audio_FindVoice(ids[9]), nullptr);
    EXPECT_EQ(Audio_FindVoice(stolen)->slot, 5);
}

TEST_F(AudioVoiceTest, ASoftStopIsSilentAtOnceAndStopsOnTheSecondTick)
{
    const int32_t v = Audio_PlaySound(0, 1, 1);
    const uint32_t source = SourceOf(v);
    Tick();
    Audio_StopSound(v);
    EXPECT_FALSE(Audio_IsPlaying(v));
    EXPECT_FLOAT_EQ(SourceGain(source), 0);
    EXPECT_EQ(Geti(source, AL_SOURCE_STATE), AL_PLAYING);
    Tick();
    EXPECT_EQ(Geti(source, AL_SOURCE_STATE), AL_PLAYING);
    Tick();
    EXPECT_EQ(Geti(source, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(AudioVoiceTest, MissingSoundsAndPausing)
{
    CConsoleRecorder console;
    EXPECT_EQ(Audio_PlaySound(7, 1, 0), 0);
    EXPECT_EQ(console.m_text, "Error: no sound exists for soundid 7\n");
    const int32_t v = Audio_PlaySound(0, 1, 1);
    Audio_PauseSound(0);
    EXPECT_TRUE(Audio_IsPaused(v));
    EXPECT_TRUE(Audio_IsPlaying(v));  // a paused voice still counts as playing
    Audio_ResumeSound(v);
    EXPECT_FALSE(Audio_IsPaused(v));
    Audio_PauseAll();
    EXPECT_TRUE(Audio_IsPaused(0));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(0));
}

TEST_F(AudioVoiceTest, ChannelCountRounding)
{
    struct Case
    {
        int asked, sources;
    };
    // Kept as it always was: n + n mod 4, after a floor of 2 (so 1 and 2 both give 4).
    CConsoleRecorder console;
    // Mended: a count past the bound is the bound, never an overflow or a huge allocation.
    for (const Case& c : {Case{3, 6}, Case{5, 6}, Case{7, 10}, Case{1, 4}, Case{8, 8}, Case{2147483647, 1024},
                          Case{-2147483647 - 1, 4}, Case{1023, 1024}}) {
        SCOPED_TRACE(c.asked);
        console.m_text.clear();
        Audio_SetChannelCount(c.asked);
        EXPECT_EQ(Audio_SourceCount(), c.sources);
        // Asking for the count there already is does nothing.
        EXPECT_EQ(console.m_text,
                  c.asked == 5 ? "" : "Audio setting channel count to " + std::to_string(c.sources) + "\n");
    }
    const int32_t v = Audio_PlaySound(0, 1, 0);
    EXPECT_GT(v, 0);
}

TEST_F(AudioVoiceTest, PositionedVoicesTakeTheCurrentFalloffModel)
{
    CConsoleRecorder console;
    const int32_t before = Audio_PlaySoundAt(0, 10, 0, 0, 1, 100, 1, 0, 1);
    EXPECT_EQ(Geti(SourceOf(before), AL_DISTANCE_MODEL), AL_NONE);
    EXPECT_EQ(m_context->distanceModel, AL_INVERSE_DISTANCE);
    Audio_FalloffSetModel(2);
    const int32_t clamped = Audio_PlaySoundAt(0, 10, 0, 0, 1, 100, 1, 0, 1);
    EXPECT_EQ(Geti(SourceOf(clamped), AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(m_context->distanceModel, AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(console.m_text, "");
    Audio_FalloffSetModel(9);
    EXPECT_EQ(console.m_text, "Attempting to set audio falloff to unknown model\n");
    EXPECT_EQ(m_context->distanceModel, AL_INVERSE_DISTANCE_CLAMPED);
    console.m_text.clear();
    Audio_PlaySoundAt(0, 10, 0, 0, 1, 100, 1, 0, 1);
    EXPECT_EQ(console.m_text, "Audio falloff is an unknown model\n");
}

TEST_F(AudioVoiceTest, DistanceAttenuatesAPositionedVoice)
{
    Audio_FalloffSetModel(1);  // inverse distance: reference 1 at distance 4 gives a quarter
    const int32_t near = Audio_PlaySoundAt(0, 0, 0, 0, 1, 100, 1, 0, 1);
    Tick();
    const int full = AudioVoiceTest_Peak(Mix(480));
    Audio_StopVoice(Audio_FindVoice(near), true);
    Audio_PlaySoundAt(0, 0, 0, -4, 1, 100, 1, 0, 1);
    Tick();
    EXPECT_NEAR(AudioVoiceTest_Peak(Mix(480)), full / 4.0, full * 0.05);
}

TEST_F(AudioVoiceTest, TrackPositionOfAVoiceStaysInsideItsSound)
{
    const int32_t v = Audio_PlaySound(0, 1, 0);
    Audio_SetTrackPosition(v, 0.05f);
    EXPECT_NEAR(Audio_GetTrackPosition(v), 0.05f, 1e-4);
    // Past the 0.1 s sound: at its end, not beyond it.
    Audio_SetTrackPosition(v, 7.0f);
    EXPECT_LE(Audio_GetTrackPosition(v), 0.1f);
    Mix(480);
    Audio_SetSoundGain(v, 0.25f, 0);
    EXPECT_FLOAT_EQ(SourceGain(SourceOf(v)), 0.25f);
    Audio_SetVoiceListenerMask(v, 6);
    EXPECT_EQ(Audio_GetVoiceListenerMask(v), 6);
    EXPECT_EQ(Audio_GetVoiceListenerMask(123), 1);
}

TEST_F(AudioVoiceTest, NoAudioAnswersTheNeutralResults)
{
    g_runnerSettings.noAudio = true;
    EXPECT_EQ(Audio_PlaySound(0, 1, 0), -1);
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), -1);
    EXPECT_EQ(Audio_GetSoundType(0), -1);
    EXPECT_FLOAT_EQ(Audio_GetPitch(0), 1);
    Audio_Init();
    EXPECT_FALSE(g_options.newAudio);  // start-up under "-noaudio" turns the engine off
}
