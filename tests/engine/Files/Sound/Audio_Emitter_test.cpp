// Emitters: the table, reuse with reset settings, gain and pitch reaching their voices, and
// the listener.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "Files/Function/Function_Misc.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

// Loads one sound, index 0, a second of constant samples at 48 kHz, and plays it through emitters.
// Settings made on an emitter's record are compared with what the sound source of its voice
// reports, some at once and some only after a Tick. The remaining tests cover slot reuse, plays
// that are refused, and the listener with its master gain.
class AudioEmitterTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Load("sound a wave=0\nwave " + WavHex(std::vector<int16_t>(48000, 8000)) + "\n");
    }
};

TEST_F(AudioEmitterTest, TheTableGrowsByEightAndAFreedSlotComesBackReset)
{
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    EXPECT_EQ(Audio_EmitterSlots(), 8);
    CAudioEmitter* e = Audio_EmitterAt(1);
    // Each value differs from its default, so the checks after the slot is reused cannot pass on
    // leftovers.
    e->falloffRef = 5, e->falloffMax = 6, e->falloffFactor = 7, e->gain = 0.5f, e->pitch = 3, e->x = 9;
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_EmitterCount(), 3);  // a freed emitter keeps its slot
    {
        // The debug output's resource counts ask the table too.
        CConsoleRecorder console;
        Misc_DebugEvent("ResourceCountsNow");
        EXPECT_NE(console.m_text.find("\nAudio Emitters: 3\n"), std::string::npos) << console.m_text;
    }
    // Slot 1 is taken again before the unused slot 3. The checks below read through the pointer
    // fetched before the free, so they also rely on the record staying where it was.
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_FLOAT_EQ(e->falloffRef, 100);
    EXPECT_FLOAT_EQ(e->falloffMax, 100000);
    EXPECT_FLOAT_EQ(e->falloffFactor, 1);
    EXPECT_FLOAT_EQ(e->gain, 1);
    EXPECT_FLOAT_EQ(e->pitch, 1);
    EXPECT_FLOAT_EQ(e->x, 0);
    // Creates 3 to 7 to fill the eight slots, so the next emitter is 8 and the table goes to 16.
    for (int i = 3; i < 8; ++i) Audio_CreateEmitter();
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(Audio_EmitterSlots(), 16);
}

TEST_F(AudioEmitterTest, GainAndPitchReachTheEmittersVoices)
{
    const int32_t e = Audio_CreateEmitter();
    Audio_SetPitch(0, 0.5f);
    const int32_t v = Audio_PlaySoundOn(e, 0, 1, 1);
    ASSERT_GT(v, 0);
    const uint32_t source = SourceOf(v);
    Audio_EmitterSetPitch(e, 2);
    // The sound's 0.5 times the emitter's 2 gives 1.0, and it reaches the source without a Tick,
    // unlike the gain below.
    EXPECT_FLOAT_EQ(SourceF(source, AL_PITCH), 1.0f);
    // A negative gain is ignored and the old 1.0 stays, whereas a negative master gain becomes 0.
    Audio_EmitterSetGain(e, -0.5);
    EXPECT_FLOAT_EQ(Audio_EmitterAt(e)->gain, 1.0f);
    Audio_EmitterSetGain(e, 0);
    EXPECT_FLOAT_EQ(SourceGain(source), 1.0f);  // from the next frame
    Tick();
    EXPECT_FLOAT_EQ(SourceGain(source), 0.0f);
    // The emitter's position follows at each tick.
    Audio_EmitterAt(e)->x = 12;
    Tick();
    EXPECT_FLOAT_EQ(AL_FindSource(m_context, source)->position[0], 12);
    // Freeing it soft-stops its voices.
    Audio_FreeEmitter(e);
    EXPECT_FALSE(Audio_IsPlaying(v));
}

TEST_F(AudioEmitterTest, PlayingOnABadOrInactiveEmitter)
{
    CConsoleRecorder console;
    // An index that was never created fails silently; only a freed emitter, below, prints a
    // message.
    EXPECT_EQ(Audio_PlaySoundOn(3, 0, 0, 1), -1);
    EXPECT_EQ(console.m_text, "");
    Audio_CreateEmitter();
    Audio_CreateEmitter();
    Audio_FreeEmitter(1);
    EXPECT_EQ(Audio_PlaySoundOn(1, 0, 0, 1), -1);
    EXPECT_EQ(console.m_text, "Audio_PlaySound Attempting to play sound on inactive emitter 1\n");
    // Emitter 0 is still active, so this fails on the sound instead and returns 0, not -1.
    EXPECT_EQ(Audio_PlaySoundOn(0, 5, 0, 1), 0);  // no such sound
}

TEST_F(AudioEmitterTest, ListenerValuesAndMasterGain)
{
    Audio_Listener()->pos[0] = 4;
    Tick();
    EXPECT_FLOAT_EQ(m_context->listenerPosition[0], 4);
    EXPECT_FLOAT_EQ(m_context->listenerAt[2], 1);  // start-up faces +z with +y up
    EXPECT_FLOAT_EQ(m_context->listenerUp[1], 1);
    Audio_SetMasterGain(-2);
    EXPECT_FLOAT_EQ(m_context->listenerGain, 0);
    Audio_SetMasterGain(0.5);
    EXPECT_FLOAT_EQ(m_context->listenerGain, 0.5f);

    const int32_t data = Audio_ListenerGetData(0);
    CDS_Map* m = DS_GetMap(data);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Size(), 12);
    const CDS_Map::Node* x = m->Find(Test_Str("x").Get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Test_Print(&x->value), "4");
    // The map is the caller's to destroy once it has been read.
    DS_DestroyMapById(data);
    EXPECT_EQ(Audio_ListenerGetData(1), -1);
    EXPECT_EQ(Audio_ListenerGetInfo(1), -1);
}
