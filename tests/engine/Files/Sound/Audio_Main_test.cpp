// Sounds as the SOND, AGRP and AUDO readers leave them, their preparation, the identifier
// spaces and the sound-level settings.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <cstring>

namespace {
// Builds small game files from manifest text, has the sound readers fill their tables from them,
// and checks what each sound record then holds. WAV data is generated, while Ogg files are read
// from disk and written into the manifest as hex. Most tests go through the fixture's Load; the
// one for damaged chunks calls the readers itself so it can alter the bytes first. Later tests
// cover which identifiers exist, sounds held back by their group, pitch, gain and position limits,
// and the queued system status event.
std::string AudioMainTest_Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    char two[3];
    for (uint8_t b : bytes) {
        // Two digits with a leading zero, so byte 10 becomes 0a; the third char of the array holds
        // the terminator.
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}
}  // namespace

TEST_F(AudioTest, ReadersFillTheTablesAndKindsChooseThePlayback)
{
    const std::string wav = WavHex(std::vector<int16_t>(4800, 1000));
    const std::string ogg = AudioMainTest_Hex(ReadSound("tone_mono.ogg"));
    // Stops here if the Ogg file could not be read, as the checks below would otherwise fail for a
    // misleading reason.
    ASSERT_FALSE(ogg.empty());
    CConsoleRecorder console;
    Load(
        "sound snd_wav kind=0 volume=0.5 wave=0\n"
        "sound -\n"
        "sound snd_stream kind=1 file=music.ogg wave=1\n"
        "sound snd_wav kind=101 wave=0\n"
        "sound snd_mem kind=102 wave=1\n"
        "sound snd_decoded kind=103 file=tone.ogg wave=1\n"
        "sound snd_other kind=104 wave=9\n"
        "wave " +
        wav + "\nwave " + ogg + "\n");
    // The nameless entry counts as well: it keeps its index, so the sounds after it are not
    // renumbered.
    ASSERT_EQ(Audio_SoundCount(), 7);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_EQ(Audio_SoundSlotName(1), nullptr);
    // The later of two equal names wins.
    EXPECT_EQ(Audio_FindSoundIndex("snd_wav"), 3);
    EXPECT_EQ(Audio_FindSoundIndex("nothing"), -1);
    EXPECT_FLOAT_EQ(Audio_GetSound(0)->gain, 0.5f);

    struct KindCase
    {
        int sound;
        bool streamed, compressed, decoded;
    };
    // Kind 1 is streamed and compressed, 102 is compressed but held in memory, and 103 is decoded
    // at load. Kinds 0, 101 and 104 set none of the flags.
    for (const KindCase& k : {KindCase{0, false, false, false}, KindCase{2, true, true, false},
                              KindCase{3, false, false, false}, KindCase{4, false, true, false},
                              KindCase{5, false, false, true}, KindCase{6, false, false, false}}) {
        SCOPED_TRACE(k.sound);
        const CAudioSound* s = Audio_GetSound(k.sound);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->streamed, k.streamed);
        EXPECT_EQ(s->compressed, k.compressed);
        EXPECT_EQ(s->decompressOnLoad, k.decoded);
        // The type tells only streamed from not streamed: sound 4 is compressed but still reports
        // 0.
        EXPECT_EQ(Audio_GetSoundType(k.sound), k.streamed ? 1 : 0);
    }
    // A WAV and a decoded Ogg hold a buffer; in-memory Ogg keeps its bytes instead; an
    // AUDO index past the list leaves the sound without data.
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
    EXPECT_GT(Audio_GetSound(5)->alBuffer, 0);
    EXPECT_EQ(Audio_GetSound(4)->alBuffer, 0);
    EXPECT_GT(Audio_GetSound(4)->compressedSize, 0);
    EXPECT_EQ(Audio_GetSound(6)->waveData, nullptr);
    EXPECT_NE(console.m_text.find("Decoding ogg tone.ogg ...\n"), std::string::npos);

    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 0.1f);  // 4800 mono frames at 48 kHz
    EXPECT_NEAR(Audio_GetSoundLength(5), 0.5f, 1e-3);
    EXPECT_NEAR(Audio_GetSoundLength(4), 0.5f, 1e-3);  // from the stream's own header
    // Slot 1 is empty, and -1 keeps it apart from a sound of no length.
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(1), -1.0f);
    EXPECT_STREQ(Audio_GetSoundName(2), "snd_stream");
    EXPECT_STREQ(Audio_GetSoundName(99), "<undefined>");
}

TEST_F(AudioTest, ExistsFollowsEachIdentifierSpace)
{
    // One real sound and one empty slot, so index 1 lies inside the table and still does not
    // exist.
    Load("sound a wave=0\nsound -\nwave " + WavHex({1, 2, 3}) + "\n");
    struct Case
    {
        int32_t id;
        bool exists;
    };
    // Every queue and stream id answers true, made or not: kept as it always was.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}, Case{100000, false},
                          Case{250000, true}, Case{399999, true}, Case{400000, false}, Case{400001, false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Audio_Exists(c.id), c.exists);
    }
    const int32_t voice = Audio_PlaySound(0, 1, 0);
    EXPECT_TRUE(Audio_Exists(voice));
    // With audio switched off, even the loaded sound 0 is reported as missing.
    g_runnerSettings.noAudio = true;
    EXPECT_FALSE(Audio_Exists(0));
}

TEST_F(AudioTest, AudioGroupsNameTheirRecordsAndHoldBackTheirSounds)
{
    CConsoleRecorder console;
    Load(
        "audiogroup audiogroup_default\naudiogroup music\naudiogroup -\n"
        "sound in_default group=0 wave=0\nsound in_music group=1 wave=0\n"
        "wave " +
        WavHex({5, 6}) + "\n");
    EXPECT_EQ(AudioGroup_Count(), 3);
    EXPECT_STREQ(AudioGroup_Name(1), "music");
    // The nameless group still counts towards the three, but its name is null.
    EXPECT_EQ(AudioGroup_Name(2), nullptr);
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, 0);  // its group is not loaded: not prepared
    // Drops what loading printed, so the comparison below sees only the refusal to play.
    console.m_text.clear();
    EXPECT_EQ(Audio_PlaySound(1, 1, 0), -1);
    EXPECT_EQ(console.m_text, "in_music: Audio Group 1 is not loaded\n");
}

TEST_F(AudioTest, WithoutGroupsEverySoundIsInTheDefaultGroup)
{
    // The manifest names no audio groups, so the group=3 in the record is replaced by 0 and the
    // sound is prepared at once.
    Load("sound a group=3 wave=0\nwave " + WavHex({5, 6}) + "\n");
    EXPECT_EQ(Audio_GetSound(0)->audioGroup, 0);
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
}

TEST_F(AudioTest, DamagedChunksLeaveEmptySlotsInsteadOfFailing)
{
    // The file is built without the fixture's Load, because its bytes must be changed between the
    // building and the reading.
    m_file = std::make_unique<CLoadedFile>("gen8 bv=15\nsound a wave=0\nsound b wave=1\nwave " +
                                           WavHex({1, 2}) + "\nwave " + WavHex({3, 4}) + "\n");
    // Both chunks begin with a count followed by one offset per entry, so entry 0 is at +4 and
    // entry 1 at +8.
    const size_t sond = m_file->ChunkAt("SOND"), audo = m_file->ChunkAt("AUDO");
    const uint32_t size = uint32_t(m_file->Bytes().size());
    // A record starting two bytes before the end of the file cannot fit, so slot 0 has to stay
    // empty.
    m_file->PutWord(sond + 4, size - 2);                  // entry 0 runs past the end
    // The inner Word fetches the offset of blob 1, and the word found there is the blob's length.
    m_file->PutWord(m_file->Word(audo + 8), 0x7FFFFFFF);  // blob 1 claims more than there is
    // The sounds are read before the waves, and preparation comes last because it works on what
    // both readers stored. Both readers still report success on the damaged file.
    EXPECT_TRUE(Audio_Load(m_file->Payload("SOND"), m_file->Length("SOND"), m_file->Image()));
    EXPECT_TRUE(Audio_WAVs(m_file->Payload("AUDO"), m_file->Length("AUDO"), m_file->Image(), 0, size));
    Audio_Init();
    Audio_PrepareSounds();
    EXPECT_EQ(Audio_GetSound(0), nullptr);
    ASSERT_NE(Audio_GetSound(1), nullptr);
    // The stored limit must stay within the file although the blob claims 0x7FFFFFFF bytes.
    EXPECT_LE(Audio_GetSound(1)->waveLimit, size);
    // A count beyond the chunk reads no further than the chunk.
    m_file->PutWord(sond, 0x40000000);
    EXPECT_TRUE(Audio_Load(m_file->Payload("SOND"), m_file->Length("SOND"), m_file->Image()));
    EXPECT_LE(Audio_SoundCount(), int(m_file->Length("SOND") / 4));
}

TEST_F(AudioTest, PitchGainAndStartPositionOfASound)
{
    Load("sound a wave=0\nwave " + WavHex(std::vector<int16_t>(48000, 100)) + "\n");
    struct PitchCase
    {
        float set, stored;
    };
    // Pitch is kept between 0.0039 and 256: 0 is raised to the lower limit, 1000 is cut to the
    // upper one, and 2 is stored as it is.
    for (const PitchCase& c : {PitchCase{0, 0.0039f}, PitchCase{1000, 256}, PitchCase{2, 2}}) {
        Audio_SetPitch(0, c.set);
        EXPECT_FLOAT_EQ(Audio_GetPitch(0), c.stored);
    }
    // A ramp of 1000 ms from 1 to 0, half-way through after 500 ms of ticks.
    Tick();
    Audio_SetSoundGain(0, 0, 1000);
    Advance(500000);
    Tick();
    EXPECT_NEAR(Audio_GetGain(0), 0.5f, 1e-4);
    // 1100 ms in all, beyond the ramp's end, where the gain must rest at 0 and not turn negative.
    Advance(600000);
    Tick();
    EXPECT_FLOAT_EQ(Audio_GetGain(0), 0);
    // A negative target set without a ramp does not take the gain below 0 either.
    Audio_SetSoundGain(0, -3, 0);
    EXPECT_FLOAT_EQ(Audio_GetGain(0), 0);

    Audio_SetTrackPosition(0, 0.25f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(0), 0.25f);
    Audio_SetTrackPosition(0, 5.0f);  // beyond the one-second sound: unchanged
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(0), 0.25f);
}

TEST_F(AudioTest, TheSystemStatusEventIsQueuedWhateverTheFlags)
{
    // Audio is switched off to show that the event is posted regardless, still with the status
    // "available".
    g_runnerSettings.noAudio = true;
    Audio_PostSystemStatus();
    // The record just posted is the last of the list, so the walk goes to the tail. An empty list
    // leaves the pointer null, which the assertion below catches.
    HTTP_REQ_CONTEXT* record = g_asyncRequests;
    while (record && record->m_next) record = record->m_next;
    ASSERT_NE(record, nullptr);
    // The record is finished as soon as it is posted, so its handler can run without waiting for a
    // thread.
    ASSERT_EQ(record->m_state, kAsyncStateFinished);
    int32_t map = -1;
    EXPECT_EQ(record->m_handler(record, record->m_data, &map), kAsyncSystemEvent);
    CDS_Map* m = DS_GetMap(map);
    ASSERT_NE(m, nullptr);
    // Exactly two keys, the ones compared below, so an extra entry would be noticed.
    EXPECT_EQ(m->Size(), 2);
    for (const auto& [key, want] :
         {std::pair{"event_type", "audio_system_status"}, std::pair{"status", "available"}}) {
        const CDS_Map::Node* n = m->Find(Test_Str(key).Get());
        EXPECT_EQ(n ? Test_Print(&n->value) : "missing", want) << key;
    }
    Async_FreeRequests();
    DS_DestroyMapById(map);
}
