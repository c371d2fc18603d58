#pragma once

#include "Files/Sound/Audio_Main.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The front end's tables, shared by its source files (Audio_Main, Audio_Voice,
// Audio_Emitter, Audio_Debug). Main thread only.
struct TAudioState
{
    std::vector<std::unique_ptr<CAudioSound>> sounds;
    std::vector<std::optional<std::string>> names;
    std::vector<std::unique_ptr<CAudioSound>> bufferSounds, queues, streams;
    std::vector<std::unique_ptr<CAudioVoice>> voices;
    std::vector<uint32_t> sources;
    int voiceLimit = 0;
    int32_t nextVoiceId = kAudioVoiceBase + 1;
    int64_t now = 0;
    bool ticked = false;
    int64_t startTime = 0;
    int32_t defaultListenerMask = 1;
    int32_t falloffModel = 0;
    std::unique_ptr<CAudioListener> listener;
    std::vector<std::unique_ptr<CAudioEmitter>> emitters;
};
TAudioState& Audio_State();

// Current AL gain of a voice: its own gain, its sound's gain (1 when the sound is gone) and
// its emitter's gain.
float Audio_VoiceALGain(const CAudioVoice* v);
// Advances a gain ramp to now; false when no ramp runs.
bool Audio_StepRamp(float& gain, float startGain, float target, int64_t start, int64_t& end, int64_t now);
