#pragma once

#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"

#include <cstdint>

// Base of every device. The base does nothing; queries answer 0. Devices are opened and
// closed on the main thread; the mixer runs on the device's own thread.
class ALCdevice_struct
{
public:
    ALCdevice_struct() = default;
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // Failure leaves AL_INVALID_VALUE as the process-wide last error.
    virtual void Open(const char*) {}
    virtual void Pause() {}
    virtual void Resume() {}
    virtual void Start() {}
    // Returns once the device's thread will mix no more.
    virtual void Stop() {}

    virtual void CaptureOpen(int, int) {}
    virtual void CaptureClose() {}
    virtual void CaptureStart() {}
    virtual void CaptureStop() {}
    virtual void CaptureSamples(void*, int) {}
    virtual int AvailableSamples() { return 0; }

    // Frames handed to the mixer so far (the null device's clock, and tests).
    virtual int64_t FramesMixed() const { return 0; }
    // Main thread, once a frame: a device whose output has gone keeps the mixer's time
    // itself from then on, so sounds still advance and end.
    virtual void CheckOutput() {}

    int32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    int32_t updateSize = 1600;
    uint32_t listenerMask = 1;
    int32_t numChannels = 2;
    int32_t speakerMap[9] = {};
    float panningTable[512][9] = {};
};

// Mixes and advances one block: the pull of every output device.
void ALCdevice_PullBlock(void* device, void* out, int frames);
