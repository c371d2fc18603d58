#include "Files/Sound/Sound_Hardware.h"

#include "Files/Base/Console.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"

namespace {
bool SoundHardware_open = false;
}  // namespace

void Sound_InitHardware()
{
    if (g_runnerSettings.noAudio || SoundHardware_open) return;
    SoundHardware_open = alOpenDefault(0, nullptr);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("AL Error : %08x(%d)\n", e, e);
}

void Sound_StopHardware()
{
    if (SoundHardware_open) alCloseDefault();
    SoundHardware_open = false;
}

void Audio_Tick()
{
    AL_SetAudioTickTime(Timing_NowMicroseconds());
    AL_FlushThreadMessages();
}
