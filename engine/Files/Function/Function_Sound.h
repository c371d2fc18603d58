#pragma once

// The sound family: the legacy sound, CD and MCI built-ins, then the audio engine's.
void Sound_RegisterFunctions();
