#include "Stubs/Sound_Stubs.h"

// TODO(the audio-engine issue): the audio system's sounds, waves and status event.
bool Audio_LoadSounds(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
// TODO(the audio-groups issue): the audio groups.
bool Audio_LoadGroups(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Audio_LoadWaves(const uint8_t*, uint32_t, const uint8_t*, int)
{
    return true;
}
void Audio_PrepareSounds() {}
void Audio_ReportSystemStatus() {}
