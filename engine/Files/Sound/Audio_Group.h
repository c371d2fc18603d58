#pragma once

#include <cstdint>

// Audio group records: made and named by the AGRP reader; group 0 is the default group and
// always loaded. Main thread only.

// Makes n group records with no names (replacing any there were).
void AudioGroup_Create(int n);
void AudioGroup_SetName(int group, const char* name);
int AudioGroup_Count();
// The group's name, or null outside the table or for a nameless group.
const char* AudioGroup_Name(int group);
bool AudioGroup_IsLoaded(int group);
// Files an asset sound into its group's sound list.
void AudioGroup_AddSound(int group, int sound);
// Per-frame work of groups being loaded or unloaded.
void AudioGroup_Tick();
void AudioGroup_FreeAll();
