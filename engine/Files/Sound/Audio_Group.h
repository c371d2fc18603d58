#pragma once

#include <cstdint>

// Audio group records: made and named by the AGRP reader; group 0 is the default group and
// always loaded. Every other group keeps its wave data in "audiogroup%d.dat" beside the
// program, read on demand and prepared on the group's loader thread. Main thread only,
// unless a line says otherwise.

// Makes n group records with no names (replacing any there were).
void AudioGroup_Create(int n);
void AudioGroup_SetName(int group, const char* name);
int AudioGroup_Count();
// The group's name, or null outside the table or for a nameless group.
const char* AudioGroup_Name(int group);
// The group's name, or "<undefined>" outside the table.
const char* AudioGroup_GetName(int group);
bool AudioGroup_IsLoaded(int group);
// Files an asset sound into its group's sound list.
void AudioGroup_AddSound(int group, int sound);
// Starts loading the group's file; false for the default group, an unknown or empty group and
// a file that cannot be read. A group already loading, loaded or unloading is left alone.
bool AudioGroup_LoadFile(int group);
// Starts unloading a loaded group: its voices fade out, its buffers go once none plays.
bool AudioGroup_Unload(int group);
// Percent of the group's sounds prepared (100 for a loaded group and the default group).
int AudioGroup_LoadProgress(int group);
// Soft-stops every voice of a sound of the group.
void AudioGroup_StopAll(int group);
// Ramps every sound of the group to gain over ms milliseconds.
void AudioGroup_SetGain(int group, float gain, int32_t ms);
// Per-frame work of groups being loaded or unloaded.
void AudioGroup_Tick();
// Joins every loader thread, then frees the records.
void AudioGroup_FreeAll();
// Waits for the group's loader thread to end (tests and shutdown).
void AudioGroup_JoinLoader(int group);
