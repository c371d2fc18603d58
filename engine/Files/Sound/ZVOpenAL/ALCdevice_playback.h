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

    // Why the last Open failed (for the console).
    const std::string& Why() const { return m_why; }
    std::string DriverName() const { return m_out ? m_out->DriverName() : std::string(); }

private:
    std::unique_ptr<IAudioOut> m_out;
    std::string m_why;
};

// The library's output format for what a device gave: 0 when the sample kind is not one
// the mixer writes.
int ALCdevice_FormatOf(TAudioSample sample, int channels);
