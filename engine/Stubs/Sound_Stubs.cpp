#include "Stubs/Sound_Stubs.h"

#include "Files/Base/Console.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"

#include <cstdlib>

namespace {
bool SoundStub_hardwareOpen = false;
}  // namespace

// TODO(audio issue): the audio subsystem replaces these bodies. Until then the sound hardware
// part is real: the default output device and its context open when the game is prepared
// (once, not with "-noaudio"), the frame tick hands the mixer its time and prints what the
// audio threads queued, and the end of a pass closes the device.
bool Audio_LoadSounds(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool Audio_LoadGroups(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool Audio_LoadWaves(const uint8_t*, uint32_t, const uint8_t*, int) { return true; }
void Sound_InitHardware()
{
    if (g_runnerSettings.noAudio || SoundStub_hardwareOpen) return;
    SoundStub_hardwareOpen = alOpenDefault(0, nullptr);
    // A game can end the process from inside a frame (a fatal error, the headless stop): the
    // device thread must be stopped before the statics it mixes from are destroyed.
    static const bool registered = std::atexit(Sound_StopHardware) == 0;
    (void)registered;
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) g_debugConsole->Output("AL Error : %08x(%d)\n", e, e);
}
void Audio_PrepareSounds() {}
void Audio_Tick()
{
    AL_SetAudioTickTime(Timing_NowMicroseconds());
    AL_FlushThreadMessages();
}
void Audio_ReportSystemStatus() {}
void Sound_StopHardware()
{
    if (SoundStub_hardwareOpen) alCloseDefault();
    SoundStub_hardwareOpen = false;
}
