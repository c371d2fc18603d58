#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The sound hardware: the default output device and its context, the audio engine's start-up,
// frame tick and shutdown around it, and the older sound system's player: hardware sound
// slots of four sources each, used in turn, with frame-stepped fades, and MP3 music decoded
// whole and played on a source of its own. Main thread.

// Opens the device once when the game is prepared (not with "-noaudio"; a device that cannot
// open leaves the game silent), empties the slot table, then starts the audio engine.
void Sound_InitHardware();
// The frame tick: nothing with "-noaudio"; otherwise hands the mixer its time, prints what the
// audio threads queued, steps the fades and runs the audio engine's frame.
void Sound_Tick();
// Shuts the audio engine down, stops the music and closes the device; returns once its thread
// has stopped. Harmless when it is not open.
void Sound_Quit();

// ---- the slot table (a slot is what a legacy sound keeps as its sound id) ----
// A new slot of that kind (3 is kept as 1) without a hardware sound.
int Sound_NewSlot(int kind);
// A new slot with a hardware sound made from a WAVE image (none for a music slot, kind 1,
// when fromWave); a WAVE that cannot be read leaves the slot silent.
int Sound_NewSlotFromData(const uint8_t* bytes, size_t size, int kind, bool fromWave);
void Sound_SetBufferName(const char* name);
void Sound_Play(const char* fileName, int slot, bool loop);
bool Sound_IsPlaying(const char* fileName, int slot);
void Sound_Stop(const char* fileName, int slot);
void Sound_StopAll();
// Fades the slot (the music for a music slot) to volume over ms milliseconds in whole frames.
void Sound_SetVolume(int slot, float volume, int ms);
void Sound_SetGlobalVolume(float volume);

// Views for tests: a slot's source i (0 when none), its volume and fade ticks left; the
// music's volume, fade ticks and source.
uint32_t Sound_SlotSource(int slot, int i);
float Sound_SlotVolume(int slot);
int Sound_SlotFadeTicks(int slot);
float Sound_MusicVolume();
int Sound_MusicFadeTicks();
uint32_t Sound_MusicSource();

// Decodes an MP3 image to 16-bit interleaved samples; false with nothing decoded. The
// output is bounded, so a crafted file cannot make it grow without end.
bool Sound_DecodeMP3(const uint8_t* bytes, size_t size, std::vector<int16_t>& out, int& rate, int& channels);
