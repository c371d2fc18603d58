#pragma once

#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/AL_Objects.h"
#include "Platform/Timing.h"
#include "support/Test_LoadedFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The audio engine over a threadless device: tests mix by hand (Mix) and tick the engine
// (Tick), with the clock in their hands (Advance). Stream threads are stepped by hand too.
class AudioTest : public ALTest
{
protected:
    static int64_t& Clock()
    {
        static int64_t now = 0;
        return now;
    }
    static int64_t ReadClock() { return Clock(); }

    void SetUp() override
    {
        ALTest::SetUp();
        Clock() = 1000;
        Timing_SetTestClock(&AudioTest::ReadClock, nullptr);
        COggAudio::SetManualThreads(true);
        g_options.newAudio = true;
        g_runnerSettings.noAudio = false;
    }

    void TearDown() override
    {
        Audio_Shutdown();
        Audio_State() = TAudioState{};  // emitters and settings live for the run: each test starts afresh
        AudioGroup_FreeAll();
        m_file.reset();
        COggAudio::SetManualThreads(false);
        Timing_SetTestClock(nullptr, nullptr);
        g_options.newAudio = false;
        g_runnerSettings.noAudio = false;
        ALTest::TearDown();
    }

    // Reads SOND, AGRP and AUDO of a data file written from the manifest, then starts the
    // engine and prepares the sounds, as start-up does.
    void Load(const std::string& manifest)
    {
        m_file = std::make_unique<CLoadedFile>("gen8 bv=15\n" + manifest);
        const uint8_t* image = m_file->Image();
        Audio_Load(m_file->Payload("SOND"), m_file->Length("SOND"), image);
        if (m_file->Payload("AGRP")) AudioGroup_Load(m_file->Payload("AGRP"), m_file->Length("AGRP"), image);
        Audio_WAVs(m_file->Payload("AUDO"), m_file->Length("AUDO"), image, 0, m_file->Bytes().size());
        Audio_Init();
        Audio_PrepareSounds();
    }

    void Advance(int64_t us) { Clock() += us; }
    // One frame: the engine's tick, then the stream threads' pass.
    void Tick()
    {
        AL_SetAudioTickTime(Clock());
        Audio_Tick();
        COggAudio::StepThreads();
    }

    uint32_t SourceOf(int32_t voiceId)
    {
        const CAudioVoice* v = Audio_FindVoice(voiceId);
        return v ? Audio_SourceOfSlot(v->slot) : 0;
    }
    // The gain last given to the source (AL_GAIN reads back the mixer's applied gain).
    float SourceGain(uint32_t source)
    {
        const ALsource* s = AL_FindSource(m_context, source);
        return s ? s->gain : -1.0f;
    }
    float SourceF(uint32_t source, ALenum param)
    {
        float v = -1;
        alGetSourcef(source, param, &v);
        return v;
    }

    // A 16-bit PCM RIFF WAVE image of the samples (interleaved when stereo), as manifest hex.
    static std::string WavHex(const std::vector<int16_t>& samples, int channels = 1, int rate = 48000)
    {
        std::vector<uint8_t> b;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        };
        auto u16 = [&](uint32_t v) {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        };
        const uint32_t bytes = uint32_t(samples.size() * 2);
        for (char c : {'R', 'I', 'F', 'F'}) b.push_back(uint8_t(c));
        u32(36 + bytes);
        for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) b.push_back(uint8_t(c));
        u32(16);
        u16(1);
        u16(uint32_t(channels));
        u32(uint32_t(rate));
        u32(uint32_t(rate * channels * 2));
        u16(uint32_t(channels * 2));
        u16(16);
        for (char c : {'d', 'a', 't', 'a'}) b.push_back(uint8_t(c));
        u32(bytes);
        for (int16_t s : samples) u16(uint16_t(s));
        std::string hex;
        char two[3];
        for (uint8_t x : b) {
            std::snprintf(two, sizeof two, "%02x", x);
            hex += two;
        }
        return hex;
    }

    // A test sound made at build time (test_sounds/<name>.ogg).
    static std::string SoundPath(const char* name)
    {
        return std::string(ZV_BINARY_DIR) + "/test_sounds/" + name;
    }
    static std::vector<uint8_t> ReadSound(const char* name)
    {
        std::ifstream in(SoundPath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::unique_ptr<CLoadedFile> m_file;
};
