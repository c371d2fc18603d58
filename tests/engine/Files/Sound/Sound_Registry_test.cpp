// The legacy sound registry read from SOND and AUDO as our writer writes them, only while the
// new audio system is off; adds from files, replace and delete; damaged chunks.
#include "Files/Sound/Sound_Registry.h"

#include "Files/Runner/Runner_Form.h"
#include "Main/Quillborn_Settings.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {
// Four sound entries over two waves. Index 1 is an empty slot, snd_hit at index 2 uses the four
// bytes of wave 0, snd_jump at index 0 uses the six bytes of wave 1, and snd_far asks for wave 7
// where only 0 and 1 exist. The counts, indexes and sizes expected in the tests below follow from
// this order.
const char* const kSoundTest_Sounds =
    "sound snd_jump kind=1 ext=.ogg file=jump.ogg volume=0.5 pan=-0.25 preload=0 wave=1\n"
    "sound -\n"
    "sound snd_hit wave=0\n"
    "sound snd_far wave=7\n"
    "wave 52494646\n"
    "wave 4f676753aabb\n";

class SoundRegistry : public ::testing::Test
{
protected:
    SoundRegistry() : m_file(std::string("gen8 bv=15\n") + kSoundTest_Sounds) {}
    void SetUp() override { ASSERT_TRUE(Load()); }
    void TearDown() override { Sound_Free(); }
    // Stops at the first chunk that fails, so AUDO is read only after SOND has been accepted. The
    // damage test runs it again on the changed image.
    bool Load()
    {
        return Sound_Init(m_file.Payload("SOND"), m_file.Length("SOND"), m_file.Image()) &&
               Wave_Init(m_file.Payload("AUDO"), m_file.Length("AUDO"), m_file.Image());
    }
    CLoadedFile m_file;
};
}  // namespace

TEST_F(SoundRegistry, ChunksFillTheRegistryAndFindTheWaveData)
{
    EXPECT_EQ(Sound_Count(), 4);
    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_STREQ(Sound_Name(1), "<undefined>");
    EXPECT_EQ(Sound_Find("snd_hit"), 2);
    const CSound* jump = Sound_Data(0);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->m_kind, 1);
    EXPECT_EQ(jump->m_extension, ".ogg");
    EXPECT_EQ(jump->m_fileName, "jump.ogg");
    EXPECT_FLOAT_EQ(jump->m_volume, 0.5f);
    EXPECT_FLOAT_EQ(jump->m_pan, -0.25f);
    EXPECT_FALSE(jump->m_preload);
    ASSERT_EQ(jump->m_waveSize, 6u);
    EXPECT_EQ(std::memcmp(jump->m_waveData, "OggS\xaa\xbb", 6), 0);
    EXPECT_EQ(Sound_Data(2)->m_waveSize, 4u);
    EXPECT_EQ(Sound_Data(3)->m_waveData, nullptr);  // an index past the list
    // Without the sound hardware: preparing marks the preloaded sounds.
    g_runnerSettings.noAudio = true;
    // With noAudio set, the call still has to succeed and set m_prepared.
    EXPECT_TRUE(Sound_Prepare());
    // The setting is global, so it goes back before the checks and before other tests run.
    g_runnerSettings.noAudio = false;
    // snd_jump has preload=0 and stays unmarked, while snd_hit names no preload value and counts
    // as preloaded.
    EXPECT_FALSE(Sound_Data(0)->m_prepared);
    EXPECT_TRUE(Sound_Data(2)->m_prepared);
}

TEST_F(SoundRegistry, AddReplaceAndDelete)
{
    // A file that cannot be read gives -1, yet the entry and its name stay.
    EXPECT_EQ(Sound_Add("sounds/missing.wav", 0, true), -1);
    // The new entry goes to the end, at index 4, and the empty slot 1 is not reused.
    EXPECT_EQ(Sound_Count(), 5);
    EXPECT_TRUE(Sound_Exists(4));
    EXPECT_STREQ(Sound_Name(4), "sounds/missing.wav");
    EXPECT_EQ(Sound_Find("sounds/missing.wav"), 4);
    // Names are compared whole, so the file part of a path finds nothing.
    EXPECT_EQ(Sound_Find("missing.wav"), -1);
    // With five entries the last valid index is 4, so 5 and -1 are the nearest indexes on either
    // side of the range.
    EXPECT_FALSE(Sound_Replace(5, "x.wav", 0, true));
    EXPECT_FALSE(Sound_Replace(-1, "x.wav", 0, true));
    EXPECT_FALSE(Sound_Replace(1, "x.wav", 0, true));  // an empty slot gets a sound that failed to load
    // A false result does not mean that nothing changed: the slot is now in use.
    EXPECT_TRUE(Sound_Exists(1));
    EXPECT_FALSE(Sound_Replace(0, "x.wav", 0, true));
    // Replacing changes the file name but keeps the sound's name, even when the new file cannot be
    // loaded.
    EXPECT_STREQ(Sound_Name(0), "snd_jump");
    EXPECT_EQ(Sound_Data(0)->m_fileName, "x.wav");
    EXPECT_TRUE(Sound_Delete(2));
    EXPECT_FALSE(Sound_Delete(2));
    EXPECT_EQ(Sound_Find("snd_hit"), -1);
    // Deleting empties the slot without moving later entries, so the count stays 5 and other
    // indexes remain valid.
    EXPECT_EQ(Sound_Count(), 5);
}

TEST_F(SoundRegistry, DamagedChunksFailWithTheirReason)
{
    std::vector<uint8_t>& bytes = m_file.Bytes();
    // Positions in the chunks count from the start of the image, so the payload pointers are
    // turned into offsets of the same kind.
    const size_t sond = size_t(m_file.Payload("SOND") - m_file.Image());
    const size_t audo = size_t(m_file.Payload("AUDO") - m_file.Image());
    uint32_t record = 0, blob = 0;
    // The word after the entry count is the position of entry 0, the record of snd_jump.
    std::memcpy(&record, bytes.data() + sond + 4, 4);
    // Two words past the payload start is the position of wave 1. That is the wave snd_jump uses,
    // which is why the last case reports sound 0.
    std::memcpy(&blob, bytes.data() + audo + 8, 4);
    auto put = [&](size_t at, uint32_t v) { m_file.PutWord(at, v); };
    const uint32_t past = uint32_t(bytes.size());
    const std::vector<TChunkDamage> cases = {
        {"record past the end", [&] { put(sond + 4, past - 2); }, "SOND: entry 0 lies outside the file\n"},
        {"file name past the end", [&] { put(record + 12, past); }, "SOND: entry 0 could not be read\n"},
        {"wave count too large", [&] { put(audo, 100); }, "AUDO: the entry count runs past the chunk\n"},
        {"wave data too long", [&] { put(blob, 1000); },
         "AUDO: the wave data of sound 0 lies outside the file\n"},
    };
    Test_EachDamage(m_file, cases, [&] { return Load(); });
}

TEST(SoundChunks, ReachTheLegacyRegistryOnlyWithoutTheNewAudioSystem)
{
    for (bool newAudio : {false, true}) {
        // The two flag values differ only in bit 0x4, which is what turns the new audio system on
        // here.
        SCOPED_TRACE(newAudio);
        std::vector<uint8_t> file = Test_DataFile(std::string("gen8 bv=15 rooms=0\noptn layout=new flags=") +
                                                  (newAudio ? "0x14" : "0x10") + "\n" + kSoundTest_Sounds);
        CConsoleCapture capture;
        std::string why;
        ASSERT_TRUE(Loader_PreScan(file.data(), file.size(), why) &&
                    Loader_ProcessChunks(file.data(), file.size()))
            << capture.Text() << why;
        EXPECT_EQ(Sound_Count(), newAudio ? 0 : 4);
        Test_ResetLoader();
        // The round without the new system comes first and leaves four sounds, so the 0 expected
        // in the next round depends on this clean-up.
        Sound_Free();
    }
}
