// The sound family as game code calls it: registration, the "-noaudio" rule, the overlay
// switch and the deprecated names.
#include "Files/Function/Function_Sound.h"

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "engine/Files/Sound/AudioTestFixture.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The 137 names in registration order with their argument counts.
const std::vector<std::pair<const char*, int>> kSoundFamilyList = {
    {"sound_play", 1},
    {"sound_loop", 1},
    {"sound_stop", 1},
    {"sound_stop_all", 0},
    {"sound_isplaying", 1},
    {"sound_volume", 2},
    {"sound_fade", 3},
    {"sound_pan", 2},
    {"sound_background_tempo", 1},
    {"sound_global_volume", 1},
    {"sound_set_search_directory", 1},
    {"sound_effect_set", 2},
    {"sound_effect_chorus", 8},
    {"sound_effect_compressor", 7},
    {"sound_effect_echo", 6},
    {"sound_effect_flanger", 8},
    {"sound_effect_gargle", 3},
    {"sound_effect_equalizer", 4},
    {"sound_effect_reverb", 5},
    {"sound_3d_set_sound_position", 4},
    {"sound_3d_set_sound_velocity", 4},
    {"sound_3d_set_sound_distance", 3},
    {"sound_3d_set_sound_cone", 7},
    {"cd_init", 0},
    {"cd_present", 0},
    {"cd_number", 0},
    {"cd_playing", 0},
    {"cd_paused", 0},
    {"cd_track", 0},
    {"cd_length", 0},
    {"cd_track_length", 1},
    {"cd_position", 0},
    {"cd_track_position", 0},
    {"cd_play", 2},
    {"cd_stop", 0},
    {"cd_pause", 0},
    {"cd_resume", 0},
    {"cd_set_position", 1},
    {"cd_set_track_position", 1},
    {"cd_open_door", 0},
    {"cd_close_door", 0},
    {"MCI_command", 1},
    {"audio_play_sound", 3},
    {"audio_play_sound_at", 9},
    {"audio_play_sound_on", 4},
    {"audio_stop_sound", 1},
    {"audio_stop_all", 0},
    {"audio_pause_sound", 1},
    {"audio_resume_sound", 1},
    {"audio_pause_all", 0},
    {"audio_resume_all", 0},
    {"audio_is_playing", 1},
    {"audio_is_paused", 1},
    {"audio_exists", 1},
    {"audio_sound_is_playable", 1},
    {"audio_get_type", 1},
    {"audio_get_name", 1},
    {"audio_sound_length", 1},
    {"audio_sound_gain", 3},
    {"audio_sound_get_gain", 1},
    {"audio_sound_pitch", 2},
    {"audio_sound_get_pitch", 1},
    {"audio_sound_set_track_position", 2},
    {"audio_sound_get_track_position", 1},
    {"audio_sound_set_listener_mask", 2},
    {"audio_sound_get_listener_mask", 1},
    {"audio_channel_num", 1},
    {"audio_system", 0},
    {"audio_system_is_available", 0},
    {"audio_emitter_create", 0},
    {"audio_emitter_free", 1},
    {"audio_emitter_exists", 1},
    {"audio_emitter_position", 4},
    {"audio_emitter_velocity", 4},
    {"audio_emitter_gain", 2},
    {"audio_emitter_pitch", 2},
    {"audio_emitter_falloff", 4},
    {"audio_emitter_get_gain", 1},
    {"audio_emitter_get_pitch", 1},
    {"audio_emitter_get_x", 1},
    {"audio_emitter_get_y", 1},
    {"audio_emitter_get_z", 1},
    {"audio_emitter_get_vx", 1},
    {"audio_emitter_get_vy", 1},
    {"audio_emitter_get_vz", 1},
    {"audio_emitter_set_listener_mask", 2},
    {"audio_emitter_get_listener_mask", 1},
    {"audio_listener_position", 3},
    {"audio_listener_velocity", 3},
    {"audio_listener_orientation", 6},
    {"audio_listener_set_position", 4},
    {"audio_listener_set_velocity", 4},
    {"audio_listener_set_orientation", 7},
    {"audio_listener_get_data", 1},
    {"audio_get_listener_count", 0},
    {"audio_get_listener_info", 1},
    {"audio_set_listener_mask", 1},
    {"audio_get_listener_mask", 0},
    {"audio_master_gain", 1},
    {"audio_set_master_gain", 2},
    {"audio_get_master_gain", 1},
    {"audio_falloff_set_model", 1},
    {"audio_group_load", 1},
    {"audio_group_unload", 1},
    {"audio_group_is_loaded", 1},
    {"audio_group_load_progress", 1},
    {"audio_group_name", 1},
    {"audio_group_stop_all", 1},
    {"audio_group_set_gain", 3},
    {"audio_create_buffer_sound", 6},
    {"audio_free_buffer_sound", 1},
    {"audio_create_play_queue", 3},
    {"audio_free_play_queue", 1},
    {"audio_queue_sound", 4},
    {"audio_create_stream", 1},
    {"audio_destroy_stream", 1},
    {"audio_start_recording", 1},
    {"audio_stop_recording", 1},
    {"audio_get_recorder_count", 0},
    {"audio_get_recorder_info", 1},
    {"audio_create_sync_group", 1},
    {"audio_destroy_sync_group", 1},
    {"audio_play_in_sync_group", 4},
    {"audio_start_sync_group", 1},
    {"audio_stop_sync_group", 1},
    {"audio_pause_sync_group", 1},
    {"audio_resume_sync_group", 1},
    {"audio_sync_group_get_track_pos", 1},
    {"audio_sync_group_is_playing", 1},
    {"audio_sync_group_debug", 1},
    {"audio_debug", 1},
    {"audio_play_music", 2},
    {"audio_stop_music", 0},
    {"audio_pause_music", 0},
    {"audio_resume_music", 0},
    {"audio_music_gain", 2},
    {"audio_music_is_playing", 0},
};

// Adds two loaded sounds to the audio fixture. They are numbered in the order of the text: 0 is
// snd_hit, using wave 0, and 1 is snd_music, using wave 1. The tests below pass these numbers to
// the built-ins.
class SoundFamily : public AudioTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, since loading the sounds relies on the fixture it
        // prepares.
        AudioTest::SetUp();
        Harness_Start();
        // Wave 0 is a real one, made of 4800 samples of the constant value 100, so it can be
        // played. Wave 1 is only four bytes long, and the tests ask for nothing but the name of
        // the sound that uses it.
        Load("sound snd_hit wave=0\nsound snd_music kind=102 wave=1\nwave " +
             WavHex(std::vector<int16_t>(4800, 100)) + "\nwave 4f676753\n");
    }
};
}  // namespace

// Needs no loaded sounds, so it is a plain test without the fixture.
TEST(SoundFamilyList, RegistersItsNamesInOrder)
{
    Harness_Start();
    // Guards the list itself: a row lost from it would otherwise just shorten the comparison, and
    // a row missing at the end would go unnoticed.
    ASSERT_EQ(kSoundFamilyList.size(), 137u);
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("sound_play", &first));
    // The loop reads the table by position, so the whole block must fit within the registered
    // entries.
    ASSERT_LE(first + int32_t(kSoundFamilyList.size()), g_builtinCount);
    for (size_t i = 0; i < kSoundFamilyList.size(); ++i) {
        SCOPED_TRACE(kSoundFamilyList[i].first);
        // Row i must stand exactly i places after sound_play; being registered somewhere else is
        // not enough.
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        EXPECT_STREQ(e.m_name, kSoundFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kSoundFamilyList[i].second);
    }
}

TEST_F(SoundFamily, TheGamesFourBuiltIns)
{
    // Plays sound 0 with priority 1 and without looping. The result is kept in its holder because
    // the later calls need it as their argument.
    const CValueHolder voice =
        Test_CallBuiltin("audio_play_sound", {Test_Real(0), Test_Real(1), Test_Real(0)});
    // The result is a handle for this one playing voice, 400001, and not the sound's index 0.
    EXPECT_EQ(Test_Print(voice.Get()), "400001");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_is_playing", {voice}).Get()), "1");
    Test_CallBuiltin("audio_master_gain", {Test_Real(0.5)});
    // The gain set by game code arrives at the audio context as the gain of its listener.
    EXPECT_FLOAT_EQ(m_context->listenerGain, 0.5f);
    Test_CallBuiltin("audio_stop_sound", {voice});
    // The voice counts as stopped at once, with no update step between the two calls, and asking
    // about a finished handle is allowed.
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_is_playing", {voice}).Get()), "0");
    // Here the argument is a sound index and not a voice, so 1 gives the second sound loaded.
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_get_name", {Test_Real(1)}).Get()), "snd_music");
}

TEST_F(SoundFamily, NoAudioLeavesResultsUndefinedExceptWhereItSaysOtherwise)
{
    // Set only after SetUp has loaded the sounds, so the results below come from the setting and
    // not from missing sounds.
    g_runnerSettings.noAudio = true;
    // The kind is checked and not the printed text, since undefined has to be told apart from a
    // number such as 0 or -1.
    EXPECT_EQ(Test_CallBuiltin("audio_play_sound", {Test_Real(0), Test_Real(1), Test_Real(0)}).Get()->Kind(),
              VALUE_UNDEFINED);
    // Availability is still reported as 1 in this mode, so game code cannot use it to learn that
    // sound is off.
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_system_is_available", {}).Get()), "1");
    // The same sound 0 that plays in the test above is reported as not playable here.
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_sound_is_playable", {Test_Real(0)}).Get()), "0");
}

TEST_F(SoundFamily, AudioDebugAssignsTheWholeOverlayWord)
{
    // Kept as it always was: turning the audio overlay on turns the others off.
    Overlay_Flags() = kOverlayPanel | kOverlayTiming;
    // The word holds the panel and timing bits at this point, and neither of them survives the
    // call.
    Test_CallBuiltin("audio_debug", {Test_Real(1)});
    EXPECT_EQ(Overlay_Flags(), uint32_t(kOverlayAudio));
    Test_CallBuiltin("audio_debug", {Test_Real(0)});
    // Turning it off writes 0 to the whole word, so any other overlay switched on in the meantime
    // would go as well.
    EXPECT_EQ(Overlay_Flags(), 0u);
}

TEST_F(SoundFamily, DeprecatedMusicAndSyncGroupRefusals)
{
    CConsoleRecorder console;
    // Called twice because the notice is printed on every call and not just the first time; the
    // answer is 0 both times.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_music_is_playing", {}).Get()), "0");
    EXPECT_EQ(console.m_text,
              "audio_music_is_playing :: deprecated function\n"
              "audio_music_is_playing :: deprecated function\n");
    // Emptied so that the comparison below sees only the refusal.
    console.m_text.clear();
    // All four arguments are 0, so the sound is snd_hit, whose wave is uncompressed. No sync group
    // has been created either, yet the message is about the sound.
    const CValueHolder r = Test_CallBuiltin("audio_play_in_sync_group",
                                            {Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)});
    // The refusal gives -1 and a console line, so the caller can tell it from a voice handle.
    EXPECT_EQ(Test_Print(r.Get()), "-1");
    EXPECT_EQ(console.m_text, "Error: cannot play uncompressed sounds in a sync group\n");
}

TEST_F(SoundFamily, EmitterAndListenerDefaults)
{
    // Emitter 4 was never created. Reading it is allowed and gives fixed values that differ by
    // property: pitch 1, but gain 0.
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_emitter_get_pitch", {Test_Real(4)}).Get()), "1");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_emitter_get_gain", {Test_Real(4)}).Get()), "0");
    const CValueHolder e = Test_CallBuiltin("audio_emitter_create", {});
    // The three coordinates are all different, so reading back 4 proves that y was stored in its
    // own place.
    Test_CallBuiltin("audio_emitter_position", {e, Test_Real(3), Test_Real(4), Test_Real(5)});
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_emitter_get_y", {e}).Get()), "4");
    // There is a single listener, number 0, so number 1 is out of range. The call changes nothing:
    // listener 1 reads as 0, and listener 0 keeps its gain of 1 instead of taking the 0.5.
    Test_CallBuiltin("audio_set_master_gain", {Test_Real(1), Test_Real(0.5)});
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_get_master_gain", {Test_Real(1)}).Get()), "0");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_get_master_gain", {Test_Real(0)}).Get()), "1");
    // The count stays at 1, so setting a gain for listener 1 has not created one.
    EXPECT_EQ(Test_Print(Test_CallBuiltin("audio_get_listener_count", {}).Get()), "1");
}
