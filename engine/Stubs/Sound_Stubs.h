#pragma once

#include <cstdint>

// The audio system and the legacy sounds as start-up, the loader and the main loop call them.
// TODO(audio issue): the audio subsystem replaces these.
bool Audio_LoadSounds(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Audio_LoadGroups(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Audio_LoadWaves(const uint8_t* chunk, uint32_t length, const uint8_t* image, int flag);
bool Sound_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Wave_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
void Sound_Reset();
bool Sound_Prepare();
void Audio_PrepareSounds();
void Audio_Tick();
void Audio_ReportSystemStatus();
void Sound_StopHardware();
void Sound_Free();
