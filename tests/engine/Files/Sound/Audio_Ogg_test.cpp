// Ogg Vorbis sounds: whole-sound decoding against a direct decode, and streams through the
// decoder channels, stepped by hand and mixed by hand on a 44.1 kHz stereo device so that
// the mixed samples are the decoded ones.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "Main/QuillbornM.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/MemoryManager.h"
#include "os/Folders.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_Env.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
struct TOggTestMemory
{
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

size_t OggTest_Read(void* out, size_t size, size_t n, void* source)
{
    auto* m = static_cast<TOggTestMemory*>(source);
    const size_t take = std::min(size * n, m->bytes->size() - m->pos);
    std::memcpy(out, m->bytes->data() + m->pos, take);
    m->pos += take;
    return take / size;
}

// The whole stream decoded straight through the decoder, as 16-bit samples.
std::vector<int16_t> OggTest_Decode(const std::vector<uint8_t>& bytes)
{
    TOggTestMemory m{&bytes, 0};
    OggVorbis_File vf;
    const ov_callbacks cb{OggTest_Read, nullptr, nullptr, nullptr};
    std::vector<int16_t> out;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) < 0) return out;
    char block[4096];
    int section = 0;
    for (long n; (n = ov_read(&vf, block, sizeof block, &section)) > 0;) {
        const auto* s = reinterpret_cast<const int16_t*>(block);
        out.insert(out.end(), s, s + n / 2);
    }
    ov_clear(&vf);
    return out;
}

std::string OggTest_Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Mixed samples that differ from the decoded ones by more than the tolerance, counted. A
// source at the listener reaches each of the two speakers at 1/sqrt(2).
int OggTest_Differences(const int16_t* mixed, const int16_t* decoded, size_t n, int tolerance)
{
    int bad = 0;
    for (size_t i = 0; i < n; ++i)
        bad += std::abs(int(mixed[i]) - int(std::lround(decoded[i] * 0.70710678))) > tolerance;
    return bad;
}
}  // namespace

class AudioOggTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Open(AL_FORMAT_STEREO16, 44100);
        m_music = ReadSound("music_stereo.ogg");
        m_tone = ReadSound("tone_mono.ogg");
        ASSERT_FALSE(m_music.empty());
        m_musicPcm = OggTest_Decode(m_music);
        ASSERT_EQ(m_musicPcm.size(), size_t(66150 * 2));
    }

    // Steps the stream threads and mixes frames, a 2048-frame block at a time, appending them.
    void Run(std::vector<int16_t>& out, int frames)
    {
        for (int done = 0; done < frames; done += 2048) {
            COggAudio::StepThreads();
            const std::vector<int16_t> block = Mix(2048);
            out.insert(out.end(), block.begin(), block.end());
        }
    }

    std::vector<uint8_t> m_music, m_tone;
    std::vector<int16_t> m_musicPcm;
};

TEST_F(AudioOggTest, WholeSoundDecodingMatchesADirectDecode)
{
    Load("sound tone kind=103 file=tone.ogg wave=0\nwave " + OggTest_Hex(m_tone) + "\n");
    const CAudioSound* s = Audio_GetSound(0);
    ASSERT_GT(s->alBuffer, 0);
    const ALbuffer* b = AL_FindBuffer(m_context, ALuint(s->alBuffer));
    ASSERT_NE(b, nullptr);
    const std::vector<int16_t> direct = OggTest_Decode(m_tone);
    ASSERT_EQ(size_t(b->size), direct.size() * 2);
    EXPECT_EQ(std::memcmp(b->data, direct.data(), size_t(b->size)), 0);
    EXPECT_EQ(b->format, AL_FORMAT_MONO16);
    EXPECT_EQ(b->frequency, 22050);
}

// An error an earlier call left standing (here a buffer name that does not exist, as a stream
// thread's call can leave) is not taken for the new buffer's: the buffer keeps its block.
TEST_F(AudioOggTest, AnErrorLeftStandingBeforeTheDecodeLeavesTheBufferItsBlock)
{
    Load("sound tone kind=103 file=tone.ogg wave=0\nwave " + OggTest_Hex(m_tone) + "\n");
    CAudioSound* s = Audio_GetSound(0);
    ASSERT_NE(s, nullptr);
    ALint unused = 0;
    alGetBufferi(0xFFFFFFu, AL_SIZE, &unused);
    CConsoleRecorder console;
    const ALuint again = DecompressOgg(s);
    const ALbuffer* b = AL_FindBuffer(m_context, again);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(b->data));
    const std::vector<int16_t> direct = OggTest_Decode(m_tone);
    ASSERT_EQ(size_t(b->size), direct.size() * 2);
    EXPECT_EQ(std::memcmp(b->data, direct.data(), size_t(b->size)), 0);
    EXPECT_EQ(console.m_text.find("OpenAL error"), std::string::npos) << console.m_text;
}

TEST_F(AudioOggTest, ATruncatedStreamDecodesWhatItHas)
{
    // Half of the minute-long piece: the decoder gets its first half, less the page cut through.
    const std::vector<uint8_t> whole = ReadSound("bench_music.ogg");
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    const std::vector<int16_t> pcm = OggTest_Decode(whole);
    CConsoleRecorder console;
    Load("sound cut kind=103 file=cut.ogg wave=0\nwave " + OggTest_Hex(cut) + "\n");
    const CAudioSound* s = Audio_GetSound(0);
    ASSERT_GT(s->alBuffer, 0) << console.m_text;
    const ALbuffer* b = AL_FindBuffer(m_context, ALuint(s->alBuffer));
    ASSERT_GT(b->size, 0);
    ASSERT_LT(size_t(b->size), pcm.size() * 2);
    EXPECT_GT(size_t(b->size), pcm.size() / 2);
    EXPECT_EQ(std::memcmp(b->data, pcm.data(), size_t(b->size)), 0);
    // The decoder takes the length of a cut stream from its last whole page, so the sizes
    // agree and nothing more is said.
    EXPECT_EQ(console.m_text, "Decoding ogg cut.ogg ...\n");
}

TEST_F(AudioOggTest, AStreamWithAStretchMissingPrintsTheSizeMismatch)
{
    // The last page still gives the whole length; decoding stops at the hole (the decoder's
    // OV_HOLE), so fewer samples come than the stream announced.
    const std::vector<uint8_t> whole = ReadSound("bench_music.ogg");
    std::vector<uint8_t> holed(whole.begin(), whole.begin() + long(whole.size() * 2 / 5));
    holed.insert(holed.end(), whole.end() - long(whole.size() * 2 / 5), whole.end());
    const size_t full = OggTest_Decode(whole).size() * 2;
    CConsoleRecorder console;
    Load("sound holed kind=103 file=holed.ogg wave=0\nwave " + OggTest_Hex(holed) + "\n");
    const CAudioSound* s = Audio_GetSound(0);
    ASSERT_GT(s->alBuffer, 0) << console.m_text;
    const ALbuffer* b = AL_FindBuffer(m_context, ALuint(s->alBuffer));
    ASSERT_GT(b->size, 0);
    EXPECT_LT(size_t(b->size), full);
    EXPECT_EQ(console.m_text,
              "Decoding ogg holed.ogg ...\nov_read error: -3\nOgg unexpected decompressed size: " +
                  std::to_string(b->size) + " (expected: " + std::to_string(full) + ")\n");
}

TEST_F(AudioOggTest, AStreamPlaysTheDecodedSamplesAndEnds)
{
    Load("sound music kind=102 wave=0\nwave " + OggTest_Hex(m_music) + "\n");
    // Four stream threads share the 128 stream voices: voice v is thread v mod 4's channel v / 4.
    EXPECT_EQ(COggAudio::ThreadCount(), 4);
    EXPECT_EQ(COggAudio::ChannelCount(), 128);
    const int32_t v = Audio_PlaySound(0, 1, 0);
    ASSERT_GT(v, 0);
    EXPECT_EQ(COggAudio::FindChannel(Audio_FindVoice(v)->slot, -1)->voice, Audio_FindVoice(v)->slot);
    std::vector<int16_t> out;
    Run(out, 66150 + 4 * 4096);
    ASSERT_GE(out.size(), m_musicPcm.size());
    EXPECT_EQ(OggTest_Differences(out.data(), m_musicPcm.data(), m_musicPcm.size(), 2), 0);
    // Decoding has ended and the source drained: the channel lets the voice go.
    Tick();
    EXPECT_FALSE(Audio_IsPlaying(v));
    EXPECT_EQ(Audio_FindVoice(v), nullptr);
}

TEST_F(AudioOggTest, ALoopingStreamHasNoGapAtTheLoopPoint)
{
    Load("sound music kind=102 wave=0\nwave " + OggTest_Hex(m_music) + "\n");
    const int32_t v = Audio_PlaySound(0, 1, 1);
    std::vector<int16_t> out;
    Run(out, 66150 + 8192);
    const size_t end = m_musicPcm.size();
    EXPECT_EQ(OggTest_Differences(out.data() + end, m_musicPcm.data(), 8192 * 2, 2), 0);
    // Its position wraps at the length.
    Tick();
    const float position = Audio_GetTrackPosition(v);
    EXPECT_GE(position, 0.0f);
    EXPECT_LT(position, 0.5f);
}

TEST_F(AudioOggTest, PlayingAStreamVoiceAgainRestartsIt)
{
    Load("sound music kind=102 wave=0\nwave " + OggTest_Hex(m_music) + "\n");
    const int32_t v = Audio_PlaySound(0, 1, 0);
    std::vector<int16_t> out;
    Run(out, 8192);
    COggAudio::PlaySound(Audio_FindVoice(v)->slot, Audio_GetSound(0), false, 0, 1, -1);
    out.clear();
    Run(out, 8192);
    EXPECT_EQ(OggTest_Differences(out.data(), m_musicPcm.data(), 8192 * 2, 2), 0);
}

TEST_F(AudioOggTest, ASeekWhilePausedStaysPausedAndResumesThere)
{
    Load("sound music kind=102 wave=0\nwave " + OggTest_Hex(m_music) + "\n");
    const int32_t v = Audio_PlaySound(0, 1, 0);
    std::vector<int16_t> out;
    Run(out, 4096);
    Audio_PauseSound(v);
    const uint32_t source = SourceOf(v);
    Audio_SetTrackPosition(v, 0.5f);
    COggAudio::StepThreads();
    EXPECT_EQ(Geti(source, AL_SOURCE_STATE), AL_PAUSED);
    Audio_ResumeSound(v);
    out.clear();
    Run(out, 4096);
    // 0.5 s in is frame 22050; the decoder's millisecond seek lands on it.
    EXPECT_EQ(OggTest_Differences(out.data(), m_musicPcm.data() + 22050 * 2, 4096 * 2, 2), 0);
}

TEST_F(AudioOggTest, AStopFollowedByASeekInOneTickKeepsOnlyTheSeek)
{
    Load("sound music kind=102 wave=0\nwave " + OggTest_Hex(m_music) + "\n");
    const int32_t v = Audio_PlaySound(0, 1, 0);
    std::vector<int16_t> out;
    Run(out, 4096);
    const int slot = Audio_FindVoice(v)->slot;
    COggAudio::StopSound(slot);
    COggAudio::SeekSound(slot, 0.25f);
    COggAudio::StepThreads();
    Tick();
    // Kept as it always was: the stop byte gains the seek bit and is no longer a stop.
    EXPECT_TRUE(Audio_IsPlaying(v));
    EXPECT_EQ(Geti(SourceOf(v), AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(AudioOggTest, AStreamThatCannotOpenFreesItsVoice)
{
    CConsoleRecorder console;
    Load("sound bad kind=102 wave=0\nwave 4f67675300000000deadbeef\n");
    const int32_t v = Audio_PlaySound(0, 1, 0);
    ASSERT_GT(v, 0);
    COggAudio::StepThreads();
    Tick();
    EXPECT_EQ(Audio_FindVoice(v), nullptr);
    EXPECT_NE(console.m_text.find("): ov_open_callbacks error "), std::string::npos) << console.m_text;
}

TEST_F(AudioOggTest, AStreamFromAFileAndAMissingFile)
{
    CConsoleRecorder console;
    Load("sound music kind=1 file=nowhere.ogg wave=0\nwave 00\n");
    const int32_t lost = Audio_PlaySound(0, 1, 0);
    EXPECT_EQ(Audio_FindVoice(lost), nullptr);  // its voice never started
    EXPECT_NE(console.m_text.find("COggAudio::PlaySound- could not find audio file for sound nowhere.ogg\n"),
              std::string::npos);
    CAudioSound* s = Audio_GetSound(0);
    const std::string path = SoundPath("music_stereo.ogg");
    s->streamPath = new char[path.size() + 1];
    std::memcpy(s->streamPath, path.c_str(), path.size() + 1);
    EXPECT_NEAR(Audio_GetSoundLength(0), 1.5f, 1e-3);
    ASSERT_GT(Audio_PlaySound(0, 1, 0), 0);
    std::vector<int16_t> out;
    Run(out, 8192);
    EXPECT_EQ(OggTest_Differences(out.data(), m_musicPcm.data(), 8192 * 2, 2), 0);
}

// Mended: the stream reader opened its file with the C library, so a FIFO in its place held
// the stream thread in the open for good. It is refused like any file that is not regular.
TEST_F(AudioOggTest, AStreamWhoseFileIsAFifoIsRefusedWithoutBlocking)
{
    CConsoleRecorder console;
    const std::string fifo = Test_TempDir("ogg-fifo") + "/music.ogg";
    ASSERT_TRUE(Test_MakeFifo(fifo));
    Load("sound music kind=1 file=music.ogg wave=0\nwave 00\n");
    CAudioSound* s = Audio_GetSound(0);
    s->streamPath = new char[fifo.size() + 1];
    std::memcpy(s->streamPath, fifo.c_str(), fifo.size() + 1);
    const int32_t v = Audio_PlaySound(0, 1, 0);
    ASSERT_GT(v, 0);
    COggAudio::StepThreads();
    Tick();
    EXPECT_EQ(Audio_FindVoice(v), nullptr);
    EXPECT_NE(console.m_text.find("Could not open Ogg file " + fifo), std::string::npos) << console.m_text;
}

namespace {
// Two in-memory Ogg layers of 0.5 s and 1 s (mono, 22050 Hz) for sync groups.
class AudioSyncTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Load(
            "sound short kind=102 group=0 wave=0\nsound long kind=102 group=0 wave=1\nsound plain group=0 "
            "wave=2\n"
            "wave " +
            OggTest_Hex(ReadSound("tone_mono.ogg")) + "\nwave " + OggTest_Hex(ReadSound("layer_mono.ogg")) +
            "\nwave " + WavHex(std::vector<int16_t>(100, 1)) + "\n");
    }
    static int64_t Tell(SOggChannel* c)
    {
        return c->file ? ov_pcm_tell(static_cast<OggVorbis_File*>(c->file)) : -1;
    }
    // Plays the group's source until one more block has been queued.
    void NextBlock(int group)
    {
        const int64_t before = COggAudio::SyncGroupFramePosition(group);
        for (int i = 0; i < 8 && COggAudio::SyncGroupFramePosition(group) == before; ++i) {
            Mix(4800);
            Tick();
        }
        ASSERT_GT(COggAudio::SyncGroupFramePosition(group), before);
    }
};
}  // namespace

TEST_F(AudioSyncTest, LoopingLayersStayInStepAcrossWraps)
{
    const int g = COggAudio::CreateSyncGroup(true);
    ASSERT_GE(g, 0);
    CConsoleRecorder console;
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 1), 0);
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 0), 1);
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 2), -1);
    EXPECT_NE(console.Text().find("Error: cannot play uncompressed sounds in a sync group\n"),
              std::string::npos);
    EXPECT_FALSE(COggAudio::SyncGroupIsPlaying(g));
    COggAudio::PlaySyncGroup(g);
    EXPECT_TRUE(COggAudio::SyncGroupIsPlaying(g));
    COggAudio::StepThreads();
    SOggChannel* longLayer = COggAudio::SyncGroupChannel(g, 0);
    SOggChannel* shortLayer = COggAudio::SyncGroupChannel(g, 1);
    ASSERT_NE(shortLayer, nullptr);
    EXPECT_EQ(longLayer->syncLength, 22050);
    EXPECT_EQ(shortLayer->syncLength, 11025);
    // Each layer's decoder sits at the group's position modulo its own length, block after
    // block, through several wraps of both.
    while (COggAudio::SyncGroupFramePosition(g) < 3 * 22050) {
        NextBlock(g);
        const int64_t at = COggAudio::SyncGroupFramePosition(g);
        ASSERT_EQ(Tell(shortLayer), at % 11025) << at;
        ASSERT_EQ(Tell(longLayer), at % 22050) << at;
    }
    EXPECT_GT(COggAudio::SyncGroupPosition(g), 0.0);

    // Faded to silence: one more block ramps it down, then it is no longer decoded...
    Audio_SetSoundGain(0, 0, 0);
    NextBlock(g);
    const int played = shortLayer->buffersPlayed;
    NextBlock(g);
    NextBlock(g);
    EXPECT_EQ(shortLayer->buffersPlayed, played);
    EXPECT_NE(Tell(shortLayer), COggAudio::SyncGroupFramePosition(g) % 11025);
    // ...and faded in again it rejoins at the group's position.
    Audio_SetSoundGain(0, 1, 0);
    NextBlock(g);
    EXPECT_EQ(Tell(shortLayer), COggAudio::SyncGroupFramePosition(g) % 11025);

    // Loud layers saturate at full scale either way.
    Audio_SetSoundGain(0, 4, 0);
    Audio_SetSoundGain(1, 4, 0);
    NextBlock(g);
    NextBlock(g);
    const int16_t* pcm = COggAudio::SyncGroupPcm(g);
    const auto [lo, hi] = std::minmax_element(pcm, pcm + kOggHalfBytes);
    EXPECT_EQ(*hi, 32767);
    EXPECT_EQ(*lo, -32767);

    COggAudio::DestroySyncGroup(g);
    EXPECT_FALSE(COggAudio::SyncGroupIsPlaying(g));
    EXPECT_EQ(COggAudio::SyncGroupPosition(g), -1.0);
    EXPECT_EQ(COggAudio::CreateSyncGroup(false), g);  // the slot is free again
}

TEST_F(AudioSyncTest, FullGroupsAndRepeatedPlay)
{
    const int g = COggAudio::CreateSyncGroup(false);
    CConsoleRecorder console;
    const int capacity = COggAudio::ChannelCount() / COggAudio::ThreadCount();
    for (int i = 0; i < capacity; ++i) EXPECT_EQ(Audio_PlayInSyncGroup(g, 0), i);
    EXPECT_EQ(Audio_PlayInSyncGroup(g, 0), capacity);
    EXPECT_NE(console.Text().find("Too many sounds added to sync group, not adding this one.\n"),
              std::string::npos);
    EXPECT_EQ(COggAudio::PlaySound(-1, Audio_GetSound(0), false, 0, 1, g + 5), 0);  // no such group
    COggAudio::PlaySyncGroup(g);
    COggAudio::StepThreads();
    ALint state = 0;
    alGetSourcei(COggAudio::SyncGroupSource(g), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    console.Clear();
    COggAudio::PlaySyncGroup(g);
    COggAudio::StepThreads();
    Tick();
    EXPECT_NE(console.Text().find("OggSyncThread already playing, ignoring new play request\n"),
              std::string::npos);
    COggAudio::StopSyncGroup(g);
    EXPECT_FALSE(COggAudio::SyncGroupIsPlaying(g));
    COggAudio::StepThreads();
    alGetSourcei(COggAudio::SyncGroupSource(g), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

// Mended: a destroyed stream's record stayed until the end of the game. It is freed at the first
// frame at which no decoder channel reads it (at once when none played it), and its id stays
// destroyed; a sync group holding it keeps it until the group goes.
TEST_F(AudioOggTest, ADestroyedStreamIsFreedOnceNoChannelReadsIt)
{
    const std::string base = Folders_Temp() + "zv-ogg-destroyed/";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base + "prog");
    std::filesystem::copy_file(SoundPath("music_stereo.ogg"), base + "prog/music.ogg");
    CTestEnv xdg("XDG_DATA_HOME", (base + "xdg").c_str());
    const std::string oldGame = g_runnerSettings.gameFileName;
    const auto oldName = g_loader.header.gameName;
    g_runnerSettings.gameFileName = base + "prog/game.win";
    g_loader.header.gameName = "Game";
    Runner_SetSavePrePend("");
    Load("sound plain wave=0\nwave " + WavHex(std::vector<int16_t>(100, 1)) + "\n");

    const int32_t idle = Audio_CreateStream("music.ogg"), played = Audio_CreateStream("music.ogg"),
                  grouped = Audio_CreateStream("music.ogg");
    ASSERT_EQ(played, idle + 1);
    const int32_t v = Audio_PlaySound(played, 1, 1);
    ASSERT_GT(v, 0);
    const int group = COggAudio::CreateSyncGroup(false);
    ASSERT_GE(group, 0);
    Audio_PlayInSyncGroup(group, grouped);
    std::vector<int16_t> out;
    Run(out, 4096);
    EXPECT_TRUE(Audio_IsPlaying(v));
    EXPECT_NE(*std::max_element(out.begin(), out.end()), 0);
    EXPECT_EQ(Audio_StreamRecordCount(), 3);

    for (const int32_t stream : {idle, played, grouped}) EXPECT_EQ(Audio_DestroyStream(stream), 1);
    Tick();  // the never-played stream goes; the played one waits for its channel's stop
    EXPECT_EQ(Audio_StreamRecordCount(), 2);
    Tick();  // the stop was carried out and the voice let go
    EXPECT_EQ(Audio_FindVoice(v), nullptr);
    EXPECT_EQ(Audio_StreamRecordCount(), 1);
    COggAudio::DestroySyncGroup(group);
    Tick();
    EXPECT_EQ(Audio_StreamRecordCount(), 0);

    EXPECT_EQ(Audio_GetSound(played), nullptr);
    EXPECT_EQ(Audio_DestroyStream(played), 1);
    EXPECT_EQ(Audio_CreateStream("music.ogg"), grouped + 1);
    g_runnerSettings.gameFileName = oldGame;
    g_loader.header.gameName = oldName;
    Runner_SetSavePrePend("");
    std::filesystem::remove_all(base);
}
