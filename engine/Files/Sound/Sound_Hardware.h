#pragma once

// The sound hardware: the default output device and its context, and the audio engine's
// start-up, frame tick and shutdown around it. Main thread.

// Opens the device once when the game is prepared (not with "-noaudio"; a device that cannot
// open leaves the game silent), then starts the audio engine.
void Sound_InitHardware();
// The frame tick: nothing with "-noaudio"; otherwise hands the mixer its time, prints what the
// audio threads queued and runs the audio engine's frame.
void Sound_Tick();
// Shuts the audio engine down and closes the device; returns once its thread has stopped.
// Harmless when it is not open.
void Sound_Quit();
