/*
 * Common ground for tests that drive the OpenAL layer and its mixer by hand. SetUp opens a 16-bit
 * stereo device at 48 kHz, and a test that needs another format calls Open again, which closes the
 * first context. Sources and buffers are then made with the helpers, and each mixed block moves
 * the device's time on by its own length. The mixer's clock is shared by the whole process, so
 * Open pins it and Close gives it back.
 */
#pragma once

#include "Files/Base/Console.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <cstdio>
#include "support/Test_Console.h"

#include <memory>
#include <string>
#include <vector>

// A context on a device record with no thread: tests run the mixer themselves, block by
// block, with the mixer's clock pinned.
class ALTest : public ::testing::Test
{
protected:
    // Returned by reference so that Open, or a test, can set the time the mixer reads.
    static int64_t& PinnedClock()
    {
        static int64_t now = 0;
        return now;
    }
    static int64_t ReadPinnedClock() { return PinnedClock(); }

    void SetUp() override { Open(AL_FORMAT_STEREO16, 48000); }

    void Open(ALenum format, int frequency)
    {
        Close();
        PinnedClock() = 0;
        ALu_SetClock(&ALTest::ReadPinnedClock);
        ALu_ResetTiming();
        AL_SetAudioTickTime(0);
        m_device = std::make_unique<ALCdevice_struct>();
        m_device->format = format;
        m_device->frequency = frequency;
        ALu_SetupSpeakers(m_device.get());
        m_context = alcCreateContext(m_device.get(), nullptr);
        alcMakeContextCurrent(m_context);
        // Clears an error left by earlier calls, so a test's first alGetError reports only its
        // own.
        alGetError();
    }

    void Close()
    {
        // Lets Close run before the first Open and again in TearDown without harm.
        if (!m_context) return;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
        ALu_SetClock(nullptr);
    }

    void TearDown() override { Close(); }

    ALuint Source()
    {
        ALuint id = 0;
        alGenSources(1, &id);
        return id;
    }

    // A buffer over samples kept alive by the fixture.
    template <typename T>
    ALuint Buffer(ALenum format, std::vector<T> samples, int frequency = 48000)
    {
        auto& kept = m_samples.emplace_back(samples.size() * sizeof(T));
        std::memcpy(kept.data(), samples.data(), kept.size());
        ALuint id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, kept.data(), ALsizei(kept.size()), frequency);
        return id;
    }

    // Ramp(3) gives 100, 107, 114. With the default start and step the values leave the 16-bit
    // range from frame 4667 on.
    static std::vector<int16_t> Ramp(int frames, int start = 100, int step = 7)
    {
        std::vector<int16_t> v(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) v[size_t(i)] = int16_t(start + step * i);
        return v;
    }

    // One block of the 16-bit device: mix then advance, as a device thread does.
    std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * AL_ChannelsOfFormat(m_device->format));
        ALu_Mix(m_device.get(), out.data(), frames);
        ALu_Advance(m_device.get(), frames);
        return out;
    }

    // For devices opened with a float format. Neither this nor Mix checks the device's format, so
    // the caller must pick the one whose sample type matches.
    std::vector<float> MixFloat(int frames)
    {
        std::vector<float> out(size_t(frames) * AL_ChannelsOfFormat(m_device->format));
        ALu_Mix(m_device.get(), out.data(), frames);
        ALu_Advance(m_device.get(), frames);
        return out;
    }

    ALint Geti(ALuint source, ALenum param)
    {
        ALint v = -1;
        alGetSourcei(source, param, &v);
        return v;
    }

    std::unique_ptr<ALCdevice_struct> m_device;
    ALCcontext* m_context = nullptr;
    // Released with the fixture, after TearDown has closed the context, so the bytes last as long
    // as it can mix them.
    std::deque<std::vector<uint8_t>> m_samples;
};
