#pragma once

// Lookups by name in registries that are not built yet; each -1, as when nothing has the name.
int Audio_FindSound(const char* name);  // TODO(the audio-engine issue): the audio system's sounds
