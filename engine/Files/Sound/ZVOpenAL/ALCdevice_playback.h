#pragma once

#include "Files/Sound/ZVOpenAL/ALCdevice.h"

#include "os/Audio.h"

#include <memory>
#include <string>

// Plays through the system's default output (the OS layer's preferred backend). The
// backend's thread pulls each block from the mixer.
class ALCdevice_playback : public ALCdevice_struct
{
public:
    ~ALCdevice_playback() override;
    void Open(const char* name) override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    int64_t FramesMixed() const override;
    // An output that reports itself lost, or stops pulling for half a second while it should
    // run, is closed and replaced by the null output in the same format.
    void CheckOutput() override;
    // Test seam: moves a null output that took over on by `frames` (see AudioOut_AdvanceNull).
    void AdvanceNull(int64_t frames, bool wait = true)
    {
        if (m_out) AudioOut_AdvanceNull(*m_out, frames, wait);
    }
    bool OnNullOutput() const { return m_onNull; }

    // Why the last Open failed (for the console).
    const std::string& Why() const { return m_why; }
    std::string DriverName() const { return m_out ? m_out->DriverName() : std::string(); }

private:
    std::unique_ptr<IAudioOut> m_out;
    std::string m_why;
    bool m_paused = true;
    bool m_onNull = false;
    int64_t m_lastFrames = 0;
    int64_t m_lastChange = -1;  // microseconds; -1 until the first check
};

// The library's output format for what a device gave: 0 when the sample kind is not one
// the mixer writes.
int ALCdevice_FormatOf(TAudioSample sample, int channels);
