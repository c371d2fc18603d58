// Audio groups loaded from their own files beside the program: reading and checking the file,
// the loader thread, the load event, unloading behind playing voices, and group gain.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "datafile/DataFile_Manifest.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS_Map.h"
#include "os/Folders.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <filesystem>

namespace {
// Takes audio groups through loading, unloading and gain changes, using group files that each test
// writes to its own temporary directory. AudioGroup_LoadFile checks the file and starts the
// loader, AudioGroup_JoinLoader waits for it, and the next Tick marks the group loaded and queues
// one event, which TakeLoadEvents collects. Unloading also advances by Ticks, because the group's
// voices must end before its buffers can go. The game file name and the list of async requests are
// global, so TearDown puts back the one and empties the other.
class AudioGroupTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = Folders_Temp() + "zv-agroup-" + info->name() + "/";
        // A run that was cut short may have left files here, and a stale group file would let a
        // load succeed that the test expects to fail.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_oldGame = g_runnerSettings.gameFileName;
        // Group files are looked for beside the game file. No game.win needs to exist, since only
        // the directory part matters here.
        g_runnerSettings.gameFileName = m_dir + "game.win";
    }
    void TearDown() override
    {
        Async_FreeRequests();
        AudioTest::TearDown();
        g_runnerSettings.gameFileName = m_oldGame;
        std::filesystem::remove_all(m_dir);
    }

    // Four groups; sounds 1 and 2 live in group 1's file, sound 3 in group 2's.
    void LoadGroups()
    {
        const std::string wav = WavHex(std::vector<int16_t>(48000, 2000));
        // Wave numbers count within each group's own file: snd_main and snd_a both say wave=0 but
        // mean different blobs. The group named empty has no sounds, which is a reason for a load
        // to be refused.
        Load(
            "sound snd_main kind=0 group=0 wave=0\n"
            "sound snd_a kind=0 group=1 wave=0\n"
            "sound snd_b kind=0 group=1 wave=1\n"
            "sound snd_c kind=0 group=2 wave=0\n"
            "audiogroup audiogroup_default\naudiogroup music\naudiogroup voices\naudiogroup empty\n"
            "wave " +
            wav + "\n");
    }
    // Writes "audiogroupN.dat" from a manifest of wave lines.
    void WriteGroupFile(int group, const std::string& manifest, const char* tag = nullptr)
    {
        std::vector<uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(DataFile_BuildFromManifest(manifest, m_dir, bytes, why)) << why;
        // Overwrites the four-character name of the first chunk, which sits just before the length
        // word at offset 12 that another test patches. The tag must have four characters.
        if (tag) std::memcpy(bytes.data() + 8, tag, 4);
        std::ofstream(m_dir + "audiogroup" + std::to_string(group) + ".dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The maps of the queued subtype-72 events, in order; the records are dropped.
    static std::vector<std::pair<std::string, std::string>> TakeLoadEvents()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) {
            int32_t map = -1;
            // Running the handler is what builds the map and tells the kind of event; records of
            // another kind are passed over.
            if (r->m_handler(r, r->m_data, &map) != kAsyncSaveLoad) continue;
            CDS_Map* m = DS_GetMap(map);
            const CDS_Map::Node* type = m ? m->Find(Test_Str("type").Get()) : nullptr;
            const CDS_Map::Node* id = m ? m->Find(Test_Str("group_id").Get()) : nullptr;
            out.emplace_back(type ? Test_Print(&type->value) : "missing",
                             id ? Test_Print(&id->value) : "missing");
            // The texts were copied into out above, so the map can go now.
            DS_DestroyMapById(map);
        }
        // The records are freed only after the walk, which still needs their m_next links.
        Async_FreeRequests();
        return out;
    }

    std::string m_dir, m_oldGame;
};
}  // namespace

TEST_F(AudioGroupTest, DefaultGroupAndRefusedLoads)
{
    LoadGroups();
    WriteGroupFile(2, "wave " + WavHex(std::vector<int16_t>(480, 5)) + "\n", "AUDX");
    CConsoleRecorder console;
    // The default group has no file of its own to load, yet it counts as loaded with progress 100.
    EXPECT_FALSE(AudioGroup_LoadFile(0));
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_EQ(AudioGroup_LoadProgress(0), 100);
    EXPECT_FALSE(AudioGroup_LoadFile(3));  // no sounds
    EXPECT_FALSE(AudioGroup_LoadFile(9));  // outside the table
    EXPECT_STREQ(AudioGroup_GetName(2), "voices");
    EXPECT_STREQ(AudioGroup_GetName(9), "<undefined>");

    // No file was written for group 1, so this is the missing-file message; group 2's file exists
    // but carries the wrong chunk name.
    EXPECT_FALSE(AudioGroup_LoadFile(1));
    EXPECT_NE(console.Text().find("Failed to load audiogroup1.dat\n"), std::string::npos);
    EXPECT_FALSE(AudioGroup_LoadFile(2));
    EXPECT_NE(console.Text().find("Format error loading audiogroup2.dat\n"), std::string::npos);
    // A chunk length reaching past the file is refused the same way.
    WriteGroupFile(2, "wave 0102\npatch 12 ffff0000\n");
    console.Clear();
    EXPECT_FALSE(AudioGroup_LoadFile(2));
    EXPECT_EQ(console.Text(), "Format error loading audiogroup2.dat\n");
    // A refused load leaves no trace: the group is neither loaded nor partly loaded, and the Tick
    // below queues no event for it.
    for (int g : {1, 2}) {
        EXPECT_FALSE(AudioGroup_IsLoaded(g));
        EXPECT_EQ(AudioGroup_LoadProgress(g), 0);
    }
    EXPECT_LT(Audio_PlaySound(3, 1, 0), 0);  // its group is not loaded
    Tick();
    EXPECT_TRUE(TakeLoadEvents().empty());
}

TEST_F(AudioGroupTest, LoadRunsOnTheLoaderAndAnnouncesOnce)
{
    LoadGroups();
    // The two waves differ in length so that a mix-up would show: 4800 frames at 48 kHz are 0.1 s
    // and 9600 are 0.2 s.
    WriteGroupFile(1, "wave " + WavHex(std::vector<int16_t>(4800, 100)) + "\nwave " +
                          WavHex(std::vector<int16_t>(9600, 200)) + "\n");
    CConsoleRecorder console;
    ASSERT_TRUE(AudioGroup_LoadFile(1));
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    EXPECT_FALSE(AudioGroup_LoadFile(1));  // already loading: no second read
    // Waiting for the thread makes the following checks independent of its timing: all data is
    // read, but the group's state has not changed yet.
    AudioGroup_JoinLoader(1);
    EXPECT_EQ(AudioGroup_LoadProgress(1), 100);
    EXPECT_FALSE(AudioGroup_IsLoaded(1));  // only the frame makes it loaded
    Tick();
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    EXPECT_EQ(console.Text(), "Audio group 1 -> Loading...\nAudio group 1 -> Loaded\n");
    // A second frame shows that the event is queued once, not on each Tick while the group is
    // loaded.
    Tick();
    const auto events = TakeLoadEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "audiogroup_load");
    EXPECT_EQ(events[0].second, "1");
    // Each sound took its own blob of the group file.
    EXPECT_NEAR(Audio_GetSoundLength(1), 0.1f, 1e-4);
    EXPECT_NEAR(Audio_GetSoundLength(2), 0.2f, 1e-4);
    EXPECT_GE(Audio_PlaySound(2, 1, 0), kAudioVoiceBase);
    EXPECT_FALSE(AudioGroup_IsLoaded(2));
}

TEST_F(AudioGroupTest, UnloadWaitsForTheGroupsVoicesThenReloads)
{
    LoadGroups();
    WriteGroupFile(1, "wave " + WavHex(std::vector<int16_t>(48000, 100)) + "\nwave " +
                          WavHex(std::vector<int16_t>(480, 200)) + "\n");
    ASSERT_TRUE(AudioGroup_LoadFile(1));
    AudioGroup_JoinLoader(1);
    Tick();
    TakeLoadEvents();
    const int32_t voice = Audio_PlaySound(1, 1, 1);
    const int32_t main = Audio_PlaySound(0, 1, 1);
    ASSERT_GE(voice, kAudioVoiceBase);
    Tick();
    // The name is kept because the sound's own field is reset to -1 by the unload, and the test
    // must still ask OpenAL about the old buffer.
    const int32_t buffer = Audio_GetSound(1)->alBuffer;
    ASSERT_GT(buffer, 0);

    CConsoleRecorder console;
    EXPECT_TRUE(AudioGroup_Unload(1));
    // The group is already unloading, so a second request is refused.
    EXPECT_FALSE(AudioGroup_Unload(1));
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    EXPECT_FALSE(Audio_IsPlaying(voice));  // fading out
    Tick();
    Tick();  // the soft stop ends the voice here
    // The buffer outlives the voice by one frame. OpenAL refuses to delete a buffer that is still
    // attached to a source, so the voices have to let go first.
    EXPECT_TRUE(alIsBuffer(ALuint(buffer)));
    Tick();  // the first frame without a voice of the group
    EXPECT_FALSE(alIsBuffer(ALuint(buffer)));
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, -1);
    EXPECT_EQ(console.Text(), "Audio group 1 -> Unloading...\nAudio group 1 -> Unloaded\n");
    EXPECT_TRUE(Audio_IsPlaying(main));  // other groups play on

    // After a complete unload the same file can be loaded again, giving the sound a new buffer and
    // queuing a fresh event.
    ASSERT_TRUE(AudioGroup_LoadFile(1));
    AudioGroup_JoinLoader(1);
    Tick();
    EXPECT_TRUE(AudioGroup_IsLoaded(1));
    EXPECT_GT(Audio_GetSound(1)->alBuffer, 0);
    EXPECT_EQ(TakeLoadEvents().size(), 1u);
}

TEST_F(AudioGroupTest, SetGainRampsEachSoundOfTheGroup)
{
    LoadGroups();
    // The two sounds of the group start from different gains, 1.0 and 0.9, to show that each ramps
    // from its own value.
    Audio_SetSoundGain(2, 0.9f, 0);
    AudioGroup_SetGain(1, 0.5f, 1000);
    // Half of the 1000 ms ramp: 1.0 towards 0.5 stands at 0.75, and 0.9 towards 0.5 at 0.70. Sound
    // 0 is in another group and keeps 1.0.
    Advance(500000);
    Tick();
    EXPECT_NEAR(Audio_GetGain(1), 0.75f, 1e-3);
    EXPECT_NEAR(Audio_GetGain(2), 0.70f, 1e-3);
    EXPECT_FLOAT_EQ(Audio_GetGain(0), 1.0f);
    // 1100 ms in all, past the end of the ramp, so both gains must rest on 0.5 and not run below
    // it.
    Advance(600000);
    Tick();
    EXPECT_FLOAT_EQ(Audio_GetGain(1), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetGain(2), 0.5f);
}
