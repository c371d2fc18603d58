#pragma once

#include "Files/Sound/ZVOpenAL/AL_Objects.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"

// The mixer. Runs on a device's thread; each call holds the current context's "ALC" lock for
// its whole run, so API calls land between blocks.

// Mixes `frames` frames of every playing source of the current context into out (the
// device's format, interleaved). Writes silence when there is no current context.
void ALu_Mix(ALCdevice_struct* device, void* out, int frames);
// Moves every playing source on by the block just mixed.
void ALu_Advance(ALCdevice_struct* device, int frames);
// Fills numChannels, speakerMap and panningTable from the device's format.
void ALu_SetupSpeakers(ALCdevice_struct* device);
// Nine channel gains and the Doppler pitch ratio (element 9) of a source.
void ALu_ComputeGains(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                      float gain, float out[10]);
void ALu_ApplyGains(int sourceChannels, const float* scratch, int deviceChannels, float* bus,
                    float* previousGains, const float* newGains, int rampLength, int busOffset, int frames);

// The microsecond clock the mixer reads for late starts; tests pin it. Null restores the
// runner's clock.
using ALu_ClockFn = int64_t (*)();
void ALu_SetClock(ALu_ClockFn clock);
// Forgets the end time of the last block (as before the first block).
void ALu_ResetTiming();
