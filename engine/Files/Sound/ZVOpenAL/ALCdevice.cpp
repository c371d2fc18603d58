#include "Files/Sound/ZVOpenAL/ALCdevice.h"

#include "Files/Base/Console.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_capture.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_null.h"
#include "Files/Sound/ZVOpenAL/ALCdevice_playback.h"
#include "Files/Sound/ZVOpenAL/AL_Objects.h"
#include "Files/Sound/ZVOpenAL/ALu.h"

namespace {
bool ALCdevice_defaultOpen = false;
ALCcontext* ALCdevice_defaultContext = nullptr;

// Runs one step of the open sequence; true when it left no error behind.
template <typename Step>
bool ALCdevice_Try(Step step)
{
    step();
    return alGetError() == AL_NO_ERROR;
}
}  // namespace

void ALCdevice_PullBlock(void* device, void* out, int frames)
{
    auto* d = static_cast<ALCdevice_struct*>(device);
    // Mixing and advancing are one step: a source started between them would otherwise be
    // moved on by a block it was never mixed into, and its first block would be lost.
    MutexLock guard(AL_ContextGuard());
    ALCcontext* context = AL_CurrentContext();
    if (!context) {
        ALu_Mix(d, out, frames);
        return;
    }
    MutexLock lock(context->lock);
    ALu_Mix(d, out, frames);
    ALu_Advance(d, frames);
}

ALCdevice_struct* alcOpenDevice(const char*)
{
    alGetError();  // a stale error from an earlier call must not fail the open
    // The mixer places a source's first samples by the last mix's time: that of a device closed
    // before is not this one's.
    ALu_ResetTiming();
    auto* device = new ALCdevice_playback;
    const bool ok = ALCdevice_Try([&] { device->Open("null"); }) &&
                    ALCdevice_Try([&] { ALu_SetupSpeakers(device); }) &&
                    ALCdevice_Try([&] { device->Resume(); }) && ALCdevice_Try([&] { device->Start(); });
    if (ok) return device;
    delete device;
    g_debugConsole->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    auto* fallback = new ALCdevice_null;
    fallback->Open("null");
    ALu_SetupSpeakers(fallback);
    fallback->Resume();
    fallback->Start();
    return fallback;
}

bool alcCloseDevice(ALCdevice_struct* device)
{
    if (!device) return true;
    device->Stop();
    device->Pause();
    delete device;
    return true;
}

const char* alcGetString(ALCdevice_struct* device, ALenum param)
{
    switch (param) {
        case ALC_DEVICE_SPECIFIER:
            return device ? "ZVOpenAL Device" : nullptr;
        case ALC_CAPTURE_DEVICE_SPECIFIER:
            if (!device) return ALCcapture_DeviceList();
            g_debugConsole->Output(
                "ZVOpenAl alcGetString currently does not support getting the name of a device\n");
            return nullptr;
        default:
            return nullptr;
    }
}

void alcGetIntegerv(ALCdevice_struct* device, ALenum param, ALsizei size, ALint* out)
{
    if (param != ALC_CAPTURE_SAMPLES) {
        g_debugConsole->Output("ZVOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
        return;
    }
    if (out && size >= 1) *out = device ? device->AvailableSamples() : 0;
}

bool alOpenDefault(int argc, char** argv)
{
    if (ALCdevice_defaultOpen || ((argc == 0) != (argv == nullptr))) return false;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    ALCdevice_defaultContext = context;
    ALCdevice_defaultOpen = true;
    return true;
}

void AL_CheckDefaultDevice()
{
    if (ALCdevice_defaultOpen && ALCdevice_defaultContext)
        if (ALCdevice_struct* device = alcGetContextsDevice(ALCdevice_defaultContext)) device->CheckOutput();
}

bool alCloseDefault()
{
    if (!ALCdevice_defaultOpen) return false;
    ALCcontext* context = ALCdevice_defaultContext;
    alcMakeContextCurrent(nullptr);
    // The device's thread ends before its context goes: it may be inside a mix block now.
    alcCloseDevice(alcGetContextsDevice(context));
    alcDestroyContext(context);
    ALCdevice_defaultContext = nullptr;
    ALCdevice_defaultOpen = false;
    return true;
}
