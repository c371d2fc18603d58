#pragma once

// The sound hardware: the default output device and its context. Main thread.

// Opens the device once when the game is prepared (not with "-noaudio"); a device that
// cannot open leaves the game silent.
void Sound_InitHardware();
// Closes the device; returns once its thread has stopped. Harmless when it is not open.
void Sound_StopHardware();
// The frame tick: hands the mixer its time and prints what the audio threads queued.
void Audio_Tick();
