// The audio engine in the real runner: the system status event at start, a sound played by
// an instance's Create event mixed into SDL's disk driver's file, "-noaudio", and a machine with no sound
// card.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// 0.1 s of a constant level (0x2000) in a 48 kHz mono WAV, as manifest hex.
std::string AudioCli_WavHex()
{
    std::string hex = "52494646";
    // Appends a 32-bit value as hex with its low byte first, the order WAV uses: 9636 is 0x25a4
    // and becomes a4250000. The buffer holds eight digits and the terminator.
    auto word = [&](uint32_t v) {
        char b[9];
        std::snprintf(b, sizeof b, "%02x%02x%02x%02x", v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24);
        hex += b;
    };
    // The RIFF size leaves out its own eight leading bytes: 4 for the form name, 24 for the format
    // chunk and 8 for the data chunk's header make 36, then come 4800 samples of two bytes. A
    // change to the sample count must change this sum, the data size below and the loop together.
    word(36 + 9600);
    hex += "57415645666d7420";
    word(16);
    hex += "01000100";
    word(48000);
    word(96000);
    hex += "0200100064617461";
    word(9600);
    // Each sample is 0x2000 with its low byte first, hence 0020.
    for (int i = 0; i < 4800; ++i) hex += "0020";
    return hex;
}

// Builds a game whose only sound uses wave 0. The extra sounds go in ahead of the wave line, and a
// caller that adds one appends its own wave line to the result, which makes it wave 1.
std::string AudioCli_Manifest(bool newAudio, const std::string& extraSounds = "")
{
    return std::string("gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n") +
           "optn layout=new flags=" + (newAudio ? "0x14" : "0x10") + "\n" + Test_FixtureCompiledLine() +
           "script fixture_audio_play\nglob\n"
           "sound snd_level wave=0\n" +
           extraSounds + "wave " + AudioCli_WavHex() +
           "\n"
           "object obj_listener\nevent 0 0 qbs_Script_fixture_audio_play\nevent 7 75 "
           "qbs_Object_fixture_audio_system\n"
           "room rm_main width=64 height=64\ninstance 0 0 0 100001\n";
}

// Writes the manifest as a game file in a fresh call to Test_TempDir and runs it headless for at
// most 20 frames. The variables in env are joined to the frame limit by a space, and several are
// separated the same way.
TRunResult AudioCli_Run(const std::string& manifest, const std::vector<std::string>& extra,
                        const std::string& env)
{
    const std::string dir = Test_TempDir("audio");
    const std::string game = dir + "/game.win";
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    std::vector<std::string> args = {"-game", game, "-headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Test_RunProgram("fixture_runner", args, "ZV_TEST_MAX_FRAMES=20 " + env);
}

// Looks for ALSA's PCM device nodes, such as pcmC0D0p. Other entries in the directory, like the
// timer, do not count as a card.
bool AudioCli_HasSoundCard()
{
    std::error_code ec;
    // The error code keeps a missing or unreadable directory from throwing: the loop is then
    // skipped or left, and the answer is false.
    for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("pcmC", 0) == 0) return true;
    return false;
}

// The disk driver's file: 32-bit floats, two channels.
std::vector<float> AudioCli_ReadDisk(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A missing file gives an empty vector, which the callers catch with their "no sound"
    // assertion. Bytes past the last whole float are dropped.
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Must match the runner's output to the letter, with its two spaces and the newline. One test
// needs it absent and another needs it exactly once.
const char* const kAudioCli_Fallback =
    "Could not initialize audio output device.  Falling back to use dummy output.\n";
}  // namespace

TEST(AudioCli, TheStatusEventArrivesAndTheSoundReachesTheDiskDriversFile)
{
    const std::string out = Test_TempDir("audio_disk") + "/out.raw";
    const auto r = AudioCli_Run(AudioCli_Manifest(true), {}, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + out);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("fixture_audio_play voice 400001\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("async system event: event_type=audio_system_status status=available\n"),
              std::string::npos)
        << r.output;
    // The device mixes 32-bit floats, two channels; the sound starts where the silence ends and
    // holds its level (0x2000 / 32768, at 1/sqrt(2) on each speaker) for 4800 frames.
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    // Indexes here count single floats, not frames: two per frame, left and right in turn. Both
    // speakers carry the same level, so it does not matter which one the scan stops on.
    size_t start = 0;
    while (start < samples.size() && samples[start] == 0.0f) ++start;
    // Fatal, because the loop below reads up to 4700 frames past the start and relies on this
    // bound.
    ASSERT_LT(start + 4800 * 2, samples.size()) << "no sound in " << samples.size() << " samples";
    // 0x2000 / 32768 is 0.25, so each speaker should hold about 0.1768.
    const float level = float(0x2000) / 32768.0f * 0.70710678f;
    // Counts the samples off the level, so a bad run gives one failure instead of thousands. The
    // check skips the first 1024 frames and stops 100 frames before the sound's end.
    int off = 0;
    // The first block may ramp in from silence; the rest of the sound is the level itself.
    for (size_t i = start + 2048; i < start + 4700 * 2; ++i) off += std::fabs(samples[i] - level) > 1e-4f;
    EXPECT_EQ(off, 0);
}

TEST(AudioCli, NoAudioRunsSilentAndStillSaysTheSystemIsAvailable)
{
    const auto r = AudioCli_Run(AudioCli_Manifest(true), {"-noaudio"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // With audio turned off the play call still returns, but with -1 in place of a voice number.
    EXPECT_NE(r.output.find("fixture_audio_play voice -1\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("status=available\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(kAudioCli_Fallback), std::string::npos) << r.output;
}

TEST(AudioCli, WithoutASoundCardTheAlsaDriverGivesOneLineAndNoNoise)
{
    if (AudioCli_HasSoundCard()) GTEST_SKIP() << "this machine has a sound card";
    const auto r = AudioCli_Run(AudioCli_Manifest(true), {}, "SDL_AUDIODRIVER=alsa");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const size_t first = r.output.find(kAudioCli_Fallback);
    // This check has to come with the next one: if the line were missing, both searches would
    // return npos and compare equal.
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(first, r.output.rfind(kAudioCli_Fallback));
    EXPECT_EQ(r.output.find("ALSA"), std::string::npos) << r.output;
    // Playing still yields a normal voice number on the dummy output, unlike the -1 under
    // "-noaudio".
    EXPECT_NE(r.output.find("fixture_audio_play voice 400001\n"), std::string::npos) << r.output;
}

TEST(AudioCli, AStreamedSoundPlaysOnTheStreamThreadsAndTheRunEndsCleanly)
{
    std::ifstream in(std::string(ZV_BINARY_DIR) + "/test_sounds/music_stereo.ogg", std::ios::binary);
    const std::vector<char> ogg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(ogg.empty());
    std::string hex;
    char two[3];
    for (char c : ogg) {
        // The cast to uint8_t stops a negative char from being sign-extended: the byte 0xff must
        // print as ff, not ffffffff, which would not fit the three-character buffer.
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(c)));
        hex += two;
    }
    const auto r = AudioCli_Run(
        AudioCli_Manifest(true, "sound snd_music kind=102 wave=1\n") + "wave " + hex + "\n", {}, "");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // One search for both lines also checks that the voices were handed out one after the other,
    // with nothing printed between them.
    EXPECT_NE(r.output.find("fixture_audio_play voice 400001\nfixture_audio_play voice 400002\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("error"), std::string::npos) << r.output;
}

TEST(AudioCli, BufferSoundsPlayTheBuffersSamplesAtTheirRates)
{
    // Each sound lasts 0.1 s (4800 frames of the 48 kHz device) at one level, whatever its
    // rate; the first is played after its script buffer was grown and overwritten.
    struct Case
    {
        const char* kind;
        float level;
    };
    for (const Case c :
         {Case{"s16", float(0x2000) / 32768.0f}, Case{"u8", 0.25f}, Case{"slow", float(0x2000) / 32768.0f}}) {
        SCOPED_TRACE(c.kind);
        const std::string out = Test_TempDir("audio_buffer_disk") + "/out.raw";
        const std::string manifest =
            "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\noptn layout=new "
            "flags=0x14\n" +
            Test_FixtureCompiledLine() +
            "script fixture_audio_buffer_sound\nglob\nobject obj_player\nevent 0 0 "
            "qbs_Script_fixture_audio_buffer_sound\nroom rm_main width=64 height=64\ninstance 0 0 0 100001\n";
        const auto r = AudioCli_Run(
            manifest, {},
            std::string("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=") + out + " ZV_TEST_BUFFER_SOUND=" + c.kind);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("fixture_buffer_sound 100000 length 0.100 voice 400001\n"), std::string::npos)
            << r.output;
        const std::vector<float> samples = AudioCli_ReadDisk(out);
        size_t start = 0;
        while (start < samples.size() && samples[start] == 0.0f) ++start;
        // The first exact zero ends the sound. This works only because the level is constant; a
        // wave that crosses zero would be cut short, so the music test below searches from the
        // back instead.
        size_t end = start;
        while (end < samples.size() && samples[end] != 0.0f) ++end;
        ASSERT_LT(start, samples.size()) << "no sound in " << samples.size() << " samples";
        // The length within the ramp in and the resampler's last step.
        EXPECT_NEAR(double(end - start) / 2, 4800.0, 64.0);
        const float level = c.level * 0.70710678f;
        int off = 0;
        // Writing i + 256 < end avoids the unsigned wrap of end - 256. A sound too short to enter
        // the loop leaves the count at 0, but the length check above has then already failed.
        for (size_t i = start + 2048; i + 256 < end; ++i) off += std::fabs(samples[i] - level) > 1e-3f;
        EXPECT_EQ(off, 0);
    }
}

TEST(AudioCli, ARecorderOnTheDiskCaptureDriverDeliversWhatWaitsInOneBuffer)
{
    // The capture device reads 32-bit float mono at 16 kHz from the file: a ramp of levels,
    // so the first and last samples delivered show the stream arrived whole and in order.
    const std::string dir = Test_TempDir("audio_record_disk");
    std::vector<float> in(16000);
    // The levels run from 16 to 16000 in 16-bit terms and repeat every 1000 samples: sample 999 is
    // 16000 and sample 1000 is 16 again. None is zero, so silence cannot pass for data.
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(16 * (i % 1000 + 1)) / 32768.0f;
    {
        std::ofstream f(dir + "/in.raw", std::ios::binary);
        f.write(reinterpret_cast<const char*>(in.data()), std::streamsize(in.size() * 4));
    }
    const std::string manifest =
        "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\noptn layout=new "
        "flags=0x14\n" +
        Test_FixtureCompiledLine() +
        "script fixture_audio_record\nglob\nobject obj_recorder\nevent 0 0 qbs_Script_fixture_audio_record\n"
        "event 7 73 qbs_Object_fixture_audio_recording\nroom rm_main width=64 height=64\ninstance 0 0 0 "
        "100001\n";
    const auto r = AudioCli_Run(
        manifest, {},
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/out.raw SDL_DISKAUDIOFILEIN=" + dir + "/in.raw");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.output.find("fixture_record devices 1 recorder 0\n"), std::string::npos) << r.output;
    const size_t at = r.output.find("fixture_recording channel 0 data_len ");
    ASSERT_NE(at, std::string::npos) << r.output;
    int len = 0, first = 0, last = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "fixture_recording channel 0 data_len %d samples %d..%d",
                          &len, &first, &last),
              3);
    // Nothing is handed over before more than 1600 samples wait; then all of them at once.
    EXPECT_GT(len, 3200);
    EXPECT_EQ(len % 2, 0);
    EXPECT_NEAR(first, 16, 1);
    // data_len counts bytes, two per sample. For a length of 3400 the last of 1700 samples has
    // index 1699, which is 699 within the ramp, so 16 * 700 = 11200 is expected.
    EXPECT_NEAR(last, 16 * ((len / 2 - 1) % 1000 + 1), 1);
}

TEST(AudioCli, LegacyMp3MusicReachesTheDiskDriversFile)
{
    // MPEG-1 Layer I frames (48 kHz mono) whose lowest subband alone holds a steady value: a
    // low tone of 40 x 384 samples.
    std::vector<uint8_t> mpeg;
    for (int f = 0; f < 40; ++f) {
        std::vector<uint8_t> frame(128, 0);
        frame[0] = 0xff;
        frame[1] = 0xff;
        frame[2] = 0x44;
        frame[3] = 0xc0;
        size_t bit = 32;
        // Writes the low n bits of v, highest first, and moves the bit position on even for zeros.
        // The first call, put(3, 4) at bit 32, turns frame[4] into 0x30.
        auto put = [&](uint32_t v, int n) {
            for (int i = n - 1; i >= 0; --i, ++bit)
                if ((v >> i) & 1) frame[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        };
        put(3, 4);
        // These zeros are needed for their width: they carry the position past the other 31
        // subbands' allocations to bit 160. Subbands without an allocation have no scale factor or
        // samples, so one scale factor and twelve samples follow.
        for (int sb = 1; sb < 32; ++sb) put(0, 4);
        put(4, 6);
        for (int s = 0; s < 12; ++s) put(0xe, 4);
        mpeg.insert(mpeg.end(), frame.begin(), frame.end());
    }
    const std::string dir = Test_TempDir("audio_mp3_disk");
    // The temporary stream closes at the end of this statement, before the game runs. The music
    // must lie beside game.win, so this test does not use AudioCli_Run, which picks its own
    // folder.
    std::ofstream(dir + "/music.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(mpeg.data()), std::streamsize(mpeg.size()));
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game,
        Test_DataFile(
            "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n"
            "optn layout=new flags=0x10\n" +
            Test_FixtureCompiledLine() +
            "script fixture_audio_music\nglob\nobject obj_music\nevent 0 0 "
            "qbs_Script_fixture_audio_music\nroom rm_main width=64 height=64\ninstance 0 0 0 100001\n")));
    const auto r =
        Test_RunProgram("fixture_runner", {"-game", game, "-headless"},
                        "ZV_TEST_MAX_FRAMES=30 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/out.raw");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("fixture_music playing 1\n"), std::string::npos) << r.output;
    const std::vector<float> samples = AudioCli_ReadDisk(dir + "/out.raw");
    size_t start = 0;
    while (start < samples.size() && samples[start] == 0.0f) ++start;
    ASSERT_LT(start, samples.size()) << "no sound in " << samples.size() << " samples";
    // Searched from the back, since a tone may pass through exact zeros on its way.
    size_t end = samples.size();
    while (end > start && samples[end - 1] == 0.0f) --end;
    float peak = 0;
    for (size_t i = start; i < end; ++i) peak = std::max(peak, std::fabs(samples[i]));
    // The decoded tone, at its length (the decoder's delay and the ramps aside) and audible.
    EXPECT_NEAR(double(end - start) / 2, 40.0 * 384, 1200.0);
    // Only a floor of about 0.015, which tells a real tone from near silence without fixing the
    // decoder's exact gain.
    EXPECT_GT(peak, 1000.0f / 32768.0f * 0.5f);
}
