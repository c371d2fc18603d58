#pragma once

#include "Files/Sound/Sound_Registry.h"

#include <cstdint>

// The audio system as start-up, the loader and the main loop call it (the legacy sound
// registry: Files/Sound/Sound_Registry.h).
// TODO(audio issue): the audio subsystem replaces these.
bool Audio_LoadSounds(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Audio_LoadGroups(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Audio_LoadWaves(const uint8_t* chunk, uint32_t length, const uint8_t* image, int flag);
// Starts the legacy sound hardware (once, not with "-noaudio").
void Sound_InitHardware();
void Audio_PrepareSounds();
void Audio_Tick();
void Audio_ReportSystemStatus();
void Sound_StopHardware();
