#include "Files/Sound/Sound_Hardware.h"

#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"

namespace {
bool SoundHardware_open = false;
}  // namespace

void Sound_InitHardware()
{
    if (!g_runnerSettings.noAudio && !SoundHardware_open) {
        SoundHardware_open = alOpenDefault(0, nullptr);
        if (const ALenum e = alGetError(); e != AL_NO_ERROR)
            g_debugConsole->Output("AL Error : %08x(%d)\n", e, e);
    }
    Audio_Init();
}

void Sound_Tick()
{
    if (g_runnerSettings.noAudio) return;
    AL_SetAudioTickTime(Timing_NowMicroseconds());
    AL_FlushThreadMessages();
    AL_CheckDefaultDevice();
    Audio_Tick();
}

void Sound_Quit()
{
    Audio_Shutdown();
    if (SoundHardware_open) alCloseDefault();
    SoundHardware_open = false;
}
