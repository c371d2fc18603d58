// Lists every backend of the run-time choices, in order of preference.

#include "os/Audio.h"

// Audio: SDL first; the engine falls back to the null output when its Open fails.
std::unique_ptr<IAudioOut> SdlAudioOut_Create();
std::unique_ptr<IAudioIn> SdlAudioIn_Create();
std::unique_ptr<IAudioOut> AudioOut_CreateBackend() { return SdlAudioOut_Create(); }
std::unique_ptr<IAudioIn> AudioIn_CreateBackend() { return SdlAudioIn_Create(); }
