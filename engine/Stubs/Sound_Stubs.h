#pragma once

#include <cstdint>

// The audio system as start-up and the loader call it, until it exists (the legacy sound
// registry is Files/Sound/Sound_Registry.h, the device Files/Sound/Sound_Hardware.h).
// TODO(the audio-engine issue): the chunk readers and preparation of the audio system.
bool Audio_LoadSounds(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Audio_LoadWaves(const uint8_t* chunk, uint32_t length, const uint8_t* image, int flag);
void Audio_PrepareSounds();
void Audio_ReportSystemStatus();
// TODO(the audio-groups issue): the audio groups.
bool Audio_LoadGroups(const uint8_t* chunk, uint32_t length, const uint8_t* image);
