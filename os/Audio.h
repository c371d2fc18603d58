#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Sound output and capture. The engine's audio library mixes; a backend only moves blocks
// of interleaved samples between it and the system.

enum class TAudioSample { U8, S16, F32 };

struct TAudioFormat
{
    int rate = 48000;  // frames per second
    int channels = 2;  // interleaved
    int frames = 512;  // frames per pull or push (the backend may choose another size)
    TAudioSample sample = TAudioSample::F32;
};

inline int AudioFormat_BytesPerSample(TAudioSample s)
{
    return s == TAudioSample::U8 ? 1 : s == TAudioSample::S16 ? 2 : 4;
}

// Fills out with `frames` frames in the opened format. Runs on the device's own thread;
// must not block for long and must not throw.
using AudioPull = void (*)(void* user, void* out, int frames);
// Hands over `frames` captured frames in the opened format; runs on the capture thread.
using AudioPush = void (*)(void* user, const void* data, int frames);

class IAudioOut
{
public:
    virtual ~IAudioOut() = default;
    // Opens the default output, paused. Main thread. False with the reason in why; the
    // backend then holds nothing.
    virtual bool Open(const TAudioFormat& want, AudioPull pull, void* user, std::string& why) = 0;
    // What the device really gave; valid after a successful Open.
    virtual TAudioFormat Format() const = 0;
    // Starts (false) or stops (true) the pulls. Any thread but the pull's own.
    virtual void SetPaused(bool paused) = 0;
    // Returns once the last pull has finished; no pull runs afterwards. Safe when not open.
    virtual void Close() = 0;
    // Frames pulled since Open.
    virtual int64_t FramesPulled() const = 0;
    virtual std::string DriverName() const = 0;
    // True once the device has gone for good (unplugged, or its driver failed): no more pulls
    // will come. Any thread; never blocks.
    virtual bool Lost() const { return false; }
};

class IAudioIn
{
public:
    virtual ~IAudioIn() = default;
    // Names of the capture devices there now (enumerates afresh). Main thread.
    virtual std::vector<std::string> Devices() = 0;
    // Opens the capture device of that name and starts delivering at once. Main thread.
    // False with the reason in why.
    virtual bool Open(const std::string& name, const TAudioFormat& want, AudioPush push, void* user,
                      std::string& why) = 0;
    virtual TAudioFormat Format() const = 0;
    // Returns once the last push has finished. Safe when not open.
    virtual void Close() = 0;
};

// The preferred system backend (os/Bootstrap.cpp). Its Open may fail when the machine has
// no sound device; the caller then falls back to the null output.
std::unique_ptr<IAudioOut> AudioOut_CreateBackend();
// Test seam: while set (non-null), AudioOut_CreateBackend makes its outputs with this instead.
// Main thread.
using AudioOut_Factory = std::unique_ptr<IAudioOut> (*)();
void AudioOut_SetBackendFactory(AudioOut_Factory factory);
std::unique_ptr<IAudioIn> AudioIn_CreateBackend();
// Test seam: while set (non-null), AudioIn_CreateBackend makes its inputs with this instead.
// Main thread.
using AudioIn_Factory = std::unique_ptr<IAudioIn> (*)();
void AudioIn_SetBackendFactory(AudioIn_Factory factory);

// The null output: accepts every format, keeps time with the clock on a thread of its own
// (pulling `frames`-frame blocks as they fall due, sleeping 1 ms between checks) and
// counts the frames; the samples are discarded. Always opens.
std::unique_ptr<IAudioOut> AudioOut_CreateNull();
// Test seam: while on, null outputs created afterwards keep no time of their own; their thread
// pulls only the frames of time AudioOut_AdvanceNull hands them.
void AudioOut_SetNullClockManual(bool on);
// Moves a manual null output's clock on by `frames` frames, while it runs (time does not pass
// for a paused or closed output). With wait, returns once its thread has pulled every whole
// block owed and finished the pull; the rest of a block stays owed. Other outputs ignore it.
void AudioOut_AdvanceNull(IAudioOut& out, int64_t frames, bool wait);
// The null capture: lists no device and opens none.
std::unique_ptr<IAudioIn> AudioIn_CreateNull();
