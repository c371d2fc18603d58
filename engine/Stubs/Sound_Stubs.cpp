#include "Stubs/Sound_Stubs.h"

// TODO(audio issue): the audio subsystem replaces these bodies.
bool Audio_LoadSounds(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool Audio_LoadGroups(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool Audio_LoadWaves(const uint8_t*, uint32_t, const uint8_t*, int) { return true; }
bool Sound_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool Wave_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
void Sound_Reset() {}
bool Sound_Prepare() { return true; }
void Audio_PrepareSounds() {}
void Audio_Tick() {}
void Audio_ReportSystemStatus() {}
void Sound_StopHardware() {}
void Sound_Free() {}
