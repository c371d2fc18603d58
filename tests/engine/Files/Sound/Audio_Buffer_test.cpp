// Buffer sounds over script buffers, play queues and their hand-back events, streams from the
// save area or the program folder, and recorders.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_Async.h"
#include "Main/QuillbornM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Support/Support_DS_Map.h"
#include "os/Audio.h"
#include "os/Folders.h"
#include "support/Test_Console.h"
#include "support/Test_Env.h"
#include "support/Test_Values.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {
// Returns the largest magnitude in the block, 0 for silence or an empty block. The result is an
// int because -32768 has the magnitude 32768, which an int16_t cannot hold.
int AudioBufferTest_Peak(const std::vector<int16_t>& block)
{
    int peak = 0;
    for (int16_t s : block) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

class AudioBufferTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // Loading comes after the base SetUp, which puts the test clock and manual stream threads
        // in place before Load starts the engine. The one sound is 480 samples at level 1; these
        // tests play their own buffers instead.
        Load("sound snd wave=0\nwave " + WavHex(std::vector<int16_t>(480, 1)) + "\n");
    }
    void TearDown() override
    {
        Async_FreeRequests();
        AudioTest::TearDown();
        // The buffers go last, because buffer sounds and queues count references on them until
        // AudioTest::TearDown has shut the engine down.
        Buffer_FreeAll();
    }
    // A buffer of n 16-bit samples of one level.
    static int32_t Samples(int n, int16_t level)
    {
        // Sizes are in bytes, two for each sample: 480 samples make a buffer of 960 bytes.
        const int32_t id = Buffer_Create(n * 2, 1, 1);
        std::vector<int16_t> v(size_t(n), level);
        Buffer_WriteBytes(id, v.data(), n * 2);
        return id;
    }
    // The maps of the queued events of that subtype, as key -> printed value, in order.
    static std::vector<std::map<std::string, std::string>> TakeEvents(int32_t subtype)
    {
        std::vector<std::map<std::string, std::string>> out;
        for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) {
            int32_t id = -1;
            // The handler builds the event's map, stores its id and returns the subtype, just as
            // the engine would ask of it when the event is delivered.
            if (r->m_handler(r, r->m_data, &id) != subtype) continue;
            auto& row = out.emplace_back();
            if (CDS_Map* m = DS_GetMap(id))
                for (const char* key :
                     {"queue_id", "buffer_id", "queue_shutdown", "channel_index", "data_len"})
                    if (const CDS_Map::Node* n = m->Find(Test_Str(key).Get()))
                        row[key] = Test_Print(&n->value);
            DS_DestroyMapById(id);
        }
        // Empties the whole queue, other subtypes included, so the next call sees only events
        // queued after this one.
        Async_FreeRequests();
        return out;
    }
};
}  // namespace

TEST_F(AudioBufferTest, BufferSoundRatesLengthsAndRefusals)
{
    const int32_t big = Buffer_Create(96000, 1, 1);
    struct LengthCase
    {
        int32_t format, rate, length, channels;
        int32_t wantRate;
        float wantLength;
    };
    // Length in seconds is bytes / bytes per sample / channels / rate. Format 4 takes two bytes
    // and format 1 takes one; channels 1 means stereo, while 0 and 2 both count as mono. Rates are
    // held to 1000..48000, so 2000 bytes at rate 500 become 1000 samples at 1000, which is 1.0 s.
    // A length of 0 takes the whole buffer: 96000 one-byte samples at 48000 last 2.0 s.
    for (const LengthCase& c :
         {LengthCase{4, 48000, 96000, 0, 48000, 1.0f}, LengthCase{4, 48000, 96000, 1, 48000, 0.5f},
          LengthCase{1, 48000, 48000, 0, 48000, 1.0f}, LengthCase{4, 500, 2000, 2, 1000, 1.0f},
          LengthCase{1, 96000, 0, 0, 48000, 2.0f}}) {
        SCOPED_TRACE(c.rate);
        const int32_t id = Audio_CreateBufferSound(big, c.format, c.rate, 0, c.length, c.channels);
        ASSERT_GE(id, kAudioBufferSoundBase);
        EXPECT_EQ(Audio_GetSound(id)->sampleRate, c.wantRate);
        EXPECT_FLOAT_EQ(Audio_GetSoundLength(id), c.wantLength);
    }
    // Each of the five sounds holds one reference on the buffer.
    EXPECT_EQ(Buffer_Get(big)->m_refCount, 5);

    CConsoleRecorder console;
    // The format refused is an error report: recorded here, so that it ends no game.
    CErrorRecorder errors;
    EXPECT_EQ(Audio_CreateBufferSound(big, 2, 48000, 0, 0, 0), -1);
    EXPECT_EQ(errors.Text(), "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
    EXPECT_EQ(Audio_CreateBufferSound(big, 4, 48000, 0, 0, 3), -1);
    EXPECT_EQ(Audio_CreateBufferSound(77, 4, 48000, 0, 0, 0), -1);
    // 90000 + 8000 is 98000, more than the 96000 bytes in the buffer.
    EXPECT_EQ(Audio_CreateBufferSound(big, 4, 48000, 90000, 8000, 0), -1);
    EXPECT_NE(console.Text().find("audio_create_buffer_sound: Invalid buffer id: 77\n"), std::string::npos);
    EXPECT_NE(console.Text().find("not enough data in buffer to create sound with offset 90000 length 8000"),
              std::string::npos);
    // Freeing returns 1 only when there was a sound to free: a slot that was not filled and a
    // second free both give 0, and neither may lower the reference count.
    EXPECT_EQ(Audio_FreeBufferSound(kAudioBufferSoundBase + 40), 0);
    EXPECT_EQ(Audio_FreeBufferSound(kAudioBufferSoundBase + 1), 1);
    EXPECT_EQ(Audio_FreeBufferSound(kAudioBufferSoundBase + 1), 0);
    EXPECT_EQ(Buffer_Get(big)->m_refCount, 4);
    // The emptied slot is taken first.
    EXPECT_EQ(Audio_CreateBufferSound(big, 4, 48000, 0, 0, 0), kAudioBufferSoundBase + 1);
    // An error an earlier call left standing does not fail the next sound.
    ALint unused = 0;
    alGetBufferi(0xFFFFFFu, AL_SIZE, &unused);
    EXPECT_EQ(Audio_CreateBufferSound(big, 4, 48000, 0, 0, 0), kAudioBufferSoundBase + 5);
    // Four references were left after the free, and the two sounds made since bring them to 6.
    EXPECT_EQ(Buffer_Get(big)->m_refCount, 6);
}

TEST_F(AudioBufferTest, BufferSoundPlaysItsOwnCopyAfterTheBufferChanges)
{
    // At 48000 samples a second this is 0.1 s of sound.
    const int32_t buffer = Samples(4800, 8000);
    const int32_t sound = Audio_CreateBufferSound(buffer, 4, 48000, 0, 0, 0);
    ASSERT_GE(sound, 0);
    // The script's buffer moves and its bytes change: the sound keeps what it was made from.
    ASSERT_TRUE(Buffer_Get(buffer)->Resize(1 << 20));
    // With the bytes zeroed, a sound that still read the script's buffer would mix to silence and
    // fail the peak check below.
    std::memset(Buffer_Get(buffer)->Data(), 0, size_t(Buffer_Get(buffer)->Size()));
    const int32_t voice = Audio_PlaySound(sound, 1, 0);
    ASSERT_GE(voice, kAudioVoiceBase);
    Tick();
    EXPECT_GT(AudioBufferTest_Peak(Mix(960)), 4000);
    // Freeing the sound stops its voice at once.
    EXPECT_EQ(Audio_FreeBufferSound(sound), 1);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    EXPECT_EQ(AudioBufferTest_Peak(Mix(960)), 0);
    // The sound kept its reference through the resize and gave it up when freed.
    EXPECT_EQ(Buffer_Get(buffer)->m_refCount, 0);
}

TEST_F(AudioBufferTest, PlayQueueHandsBackEachBufferInOrder)
{
    CConsoleRecorder console;
    const int32_t queue = Audio_CreatePlayQueue(4, 48000, 0);
    EXPECT_EQ(queue, kAudioQueueBase);
    EXPECT_NE(console.Text().find("create queue 200000\n"), std::string::npos);
    {
        // Recorded, so that the report ends no game.
        CErrorRecorder errors;
        EXPECT_EQ(Audio_CreatePlayQueue(3, 48000, 0), -1);
        EXPECT_EQ(errors.Text(), "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
    }
    // A queue id that was not handed out is refused with -1.
    EXPECT_EQ(Audio_QueueSound(queue + 5, 0, 0, 0), -1);
    std::vector<int32_t> buffers;
    int32_t voice = -1;
    for (int i = 0; i < 4; ++i) {
        // The levels are 1000, 2000, 3000 and 4000, so sound mixed too early would show up as a
        // peak above 0.
        buffers.push_back(Samples(480, int16_t(1000 * (i + 1))));
        const int32_t v = Audio_QueueSound(queue, buffers.back(), 0, 0);
        if (i == 0) voice = v;
        EXPECT_EQ(v, voice);  // one voice for the whole queue
    }
    ASSERT_GE(voice, kAudioVoiceBase);
    Tick();
    EXPECT_EQ(AudioBufferTest_Peak(Mix(480)), 0);  // queueing does not start it
    ASSERT_GE(Audio_PlaySound(queue, 1, 0), kAudioVoiceBase);
    // Mixing comes before the tick: the device must use up a block before the engine can find it
    // finished and queue its event. Two rounds of 480 samples finish two of the four buffers.
    for (int i = 0; i < 2; ++i) {
        Mix(480);
        Tick();
    }
    auto events = TakeEvents(kAsyncAudioPlayback);
    ASSERT_EQ(events.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i]["queue_id"], "200000");
        EXPECT_EQ(events[i]["buffer_id"], std::to_string(buffers[i]));
        EXPECT_EQ(events[i]["queue_shutdown"], "0");
    }
    // Freeing the queue hands back the two buffers still waiting, this time with queue_shutdown
    // set to 1, so a script gets each of its buffers back once. A second free finds no queue and
    // returns 0.
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    events = TakeEvents(kAsyncAudioPlayback);
    ASSERT_EQ(events.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i]["buffer_id"], std::to_string(buffers[i + 2]));
        EXPECT_EQ(events[i]["queue_shutdown"], "1");
    }
    // Every buffer sound the queue made is gone; the script's buffers stay.
    for (const int32_t b : buffers) {
        ASSERT_NE(Buffer_Get(b), nullptr);
        EXPECT_EQ(Buffer_Get(b)->m_refCount, 0);
    }
}

TEST_F(AudioBufferTest, StreamsPreferTheSaveAreaAndDestroyOnlyMarks)
{
    const std::string base = Folders_Temp() + "zv-audio-stream/";
    // Removes what an interrupted earlier run may have left, since a stray none.ogg or save copy
    // would change the results.
    std::filesystem::remove_all(base);
    // Points the user data folder into the temporary folder, so that the save area used here is
    // not the real one.
    CTestEnv xdg("XDG_DATA_HOME", (base + "xdg").c_str());
    const auto oldName = g_loader.header.gameName;
    const std::string oldGame = g_runnerSettings.gameFileName;
    g_loader.header.gameName = "Game";
    // Called after the environment and game name are set, and again at the end once the old name
    // is back.
    Runner_SetSavePrePend("");
    // The folder of the game file counts as the program folder, here base + "prog/".
    g_runnerSettings.gameFileName = base + "prog/game.win";
    std::filesystem::create_directories(base + "prog");
    std::filesystem::create_directories(Runner_GetSavePrePend());
    // both.ogg exists in both places and only.ogg just in the program folder. A file holding the
    // single letter "x" is enough, since creating a stream does not decode it.
    for (const std::string& path : std::vector<std::string>{
             base + "prog/both.ogg", Runner_GetSavePrePend() + "both.ogg", base + "prog/only.ogg"})
        std::ofstream(path) << "x";

    CConsoleRecorder console;
    const int32_t both = Audio_CreateStream("both.ogg");
    const int32_t only = Audio_CreateStream("only.ogg");
    EXPECT_EQ(both, kAudioStreamBase);
    EXPECT_EQ(only, kAudioStreamBase + 1);
    EXPECT_EQ(Audio_CreateStream("none.ogg"), -1);
    EXPECT_NE(console.Text().find("audio_create_stream : could not file file 'none.ogg'\n"),
              std::string::npos);
    ASSERT_NE(Audio_GetSound(both), nullptr);
    EXPECT_EQ(std::string(Audio_GetSound(both)->streamPath), Runner_GetSavePrePend() + "both.ogg");
    EXPECT_EQ(std::string(Audio_GetSound(only)->streamPath), base + "prog/only.ogg");
    EXPECT_EQ(Audio_GetSoundType(both), 1);

    EXPECT_EQ(Audio_DestroyStream(both), 1);
    EXPECT_EQ(Audio_GetSound(both), nullptr);
    // Slot 9 lies in the stream range but was not handed out; 5 lies below the range altogether.
    // Both give -1.
    EXPECT_EQ(Audio_DestroyStream(kAudioStreamBase + 9), -1);
    EXPECT_EQ(Audio_DestroyStream(5), -1);
    EXPECT_NE(console.Text().find("audio_destroy_stream : Invalid stream id: 5\n"), std::string::npos);
    // A destroyed stream keeps its slot.
    EXPECT_EQ(Audio_CreateStream("only.ogg"), kAudioStreamBase + 2);

    // The globals are put back by hand, the name before the save path is set again.
    g_loader.header.gameName = oldName;
    g_runnerSettings.gameFileName = oldGame;
    Runner_SetSavePrePend("");
    std::filesystem::remove_all(base);
}

namespace {
// A capture endpoint the test drives: two devices, and the push of the one opened last.
struct AudioBufferTest_Mic : IAudioIn
{
    // The callback and its user pointer are static because the engine creates the microphone
    // through the factory and the test holds no pointer to it; Deliver reaches the open recorder
    // through them.
    static AudioPush& Push()
    {
        static AudioPush push = nullptr;
        return push;
    }
    static void*& User()
    {
        static void* user = nullptr;
        return user;
    }
    std::vector<std::string> Devices() override { return {"Mic A", "Mic B"}; }
    bool Open(const std::string& name, const TAudioFormat& want, AudioPush push, void* user,
              std::string& why) override
    {
        // Refuses before storing the callback, so a failed open leaves Push() as it was.
        if (name == "Mic B") {
            why = "busy";
            return false;
        }
        // The requested format is kept and reported back by Format(), so the engine gets exactly
        // what it asked for.
        m_format = want;
        Push() = push;
        User() = user;
        return true;
    }
    TAudioFormat Format() const override { return m_format; }
    // Clearing the callback makes a Deliver after closing fail its assertion instead of calling
    // into a closed recorder.
    void Close() override { Push() = nullptr; }
    // Delivers n frames of one level as the capture thread would.
    static void Deliver(int frames, float level)
    {
        std::vector<float> data(size_t(frames), level);
        ASSERT_NE(Push(), nullptr);
        Push()(User(), data.data(), frames);
    }
    TAudioFormat m_format;
};
std::unique_ptr<IAudioIn> AudioBufferTest_MakeMic()
{
    return std::make_unique<AudioBufferTest_Mic>();
}
}  // namespace

TEST_F(AudioBufferTest, RecorderDeliversOnceMoreThanATenthOfASecondWaits)
{
    // The factory must be in place before the first recorder call, which already lists the
    // devices.
    AudioIn_SetBackendFactory(&AudioBufferTest_MakeMic);
    CConsoleRecorder console;
    EXPECT_EQ(Audio_GetRecorderCount(), 2);
    const int32_t info = Audio_GetRecorderInfo(0);
    ASSERT_GE(info, 0);
    if (CDS_Map* m = DS_GetMap(info)) {
        const CDS_Map::Node* n = m->Find(Test_Str("name").Get());
        EXPECT_EQ(n ? Test_Print(&n->value) : "", "Mic A");
    }
    // The info map belongs to the caller, who has to destroy it.
    DS_DestroyMapById(info);
    // The count itself is no device; one past it is out of range.
    EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
    EXPECT_NE(console.Text().find("audio_get_recorder_info: device 2 no longer attached\n"),
              std::string::npos);
    EXPECT_EQ(Audio_GetRecorderInfo(3), -1);
    EXPECT_EQ(Audio_StartRecording(2), -1);
    EXPECT_EQ(Audio_StartRecording(1), -1);  // it cannot be opened
    EXPECT_NE(console.Text().find("audio_start_recording : Unable to open recording device 'Mic B'\n"),
              std::string::npos);

    const int32_t rec = Audio_StartRecording(0);
    ASSERT_EQ(rec, 0);
    // A device that is already recording is refused, and the running recorder goes on.
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_NE(console.Text().find("audio_start_recording: device 0 already recording\n"), std::string::npos);
    // 1600 frames are 100 ms, as the recorder takes 16000 frames a second. The limit must be
    // passed, not just reached.
    AudioBufferTest_Mic::Deliver(1600, 0.5f);
    Tick();
    EXPECT_TRUE(TakeEvents(kAsyncAudioRecording).empty());  // exactly 100 ms waits: not yet
    AudioBufferTest_Mic::Deliver(400, 0.5f);
    Tick();
    auto events = TakeEvents(kAsyncAudioRecording);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["channel_index"], "0");
    // 1600 + 400 frames of two bytes each make 4000 bytes, delivered in a single event.
    EXPECT_EQ(events[0]["data_len"], "4000");
    Tick();
    EXPECT_TRUE(TakeEvents(kAsyncAudioRecording).empty());  // everything waiting went at once

    EXPECT_EQ(Audio_StopRecording(rec), 0);
    EXPECT_EQ(Audio_StopRecording(rec), -1);
    EXPECT_NE(console.Text().find("audio_stop_recording : recorder 0 is not currently recording\n"),
              std::string::npos);
    // Removes the test's microphone, so that later tests do not find its two devices.
    AudioIn_SetBackendFactory(nullptr);
}
