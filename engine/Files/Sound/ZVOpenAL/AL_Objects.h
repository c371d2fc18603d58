#pragma once

#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/Mutex.h"

#include <cfloat>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The records behind the library's ids. Every field is read and written under the owning
// context's "ALC" lock (the mixer included).

struct ALbuffer
{
    ALbuffer* queueNext = nullptr;  // in the one source queue that holds it
    ALbuffer* queuePrev = nullptr;
    bool queued = false;
    const uint8_t* data = nullptr;  // borrowed unless ownsData
    int32_t size = 0;               // bytes
    int32_t format = 0;
    int32_t frequency = 0;
    int32_t frameSize = 0;
    int32_t loopStart = 0;
    int32_t frames = 0;
    int32_t flags = 0;
    uint32_t id = 0;
    std::string label = "test";
};
constexpr int32_t kALBufferOwnsData = 1;

struct ALsource
{
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    uint32_t id = 0;
    int32_t state = AL_INITIAL;
    bool firstMix = false;
    bool direct = false;
    float previousGains[10] = {};  // nine channel gains, then the pitch ratio
    int64_t playTime = 0;
    int32_t firstBlockFrames = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = FLT_MAX;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t playPosition = 0;  // frame index into the current buffer
    uint32_t fraction = 0;      // 14-bit fraction of a frame
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    float pitchRatio = 1.0f;
};

struct ALCcontext
{
    int32_t error = AL_NO_ERROR;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t playListenerMask = 1;
    Mutex lock{"ALC"};

    // Active sources in creation order; deleted ones wait on the free list (most recently
    // deleted last) and come back as they were left. The context owns every record.
    std::vector<ALsource*> sources;
    std::vector<ALsource*> freeSources;
    std::unordered_map<uint32_t, ALsource*> sourceById;
    std::vector<std::unique_ptr<ALsource>> sourceStore;
    uint32_t nextSourceId = 1;

    std::unordered_map<uint32_t, std::unique_ptr<ALbuffer>> buffers;
    uint32_t nextBufferId = 1;

    ALCdevice_struct* device = nullptr;

    ~ALCcontext();
};

// The current context, or null. Callers lock its "ALC" mutex before touching it.
ALCcontext* AL_CurrentContext();
// Records an error in the context and as the process-wide last error.
void AL_SetError(ALCcontext* context, ALenum code);
// Sets the process-wide last error only (device calls made without a context).
void AL_SetLastError(ALenum code);
ALsource* AL_FindSource(ALCcontext* context, ALuint id);
ALbuffer* AL_FindBuffer(ALCcontext* context, ALuint id);
int64_t AL_AudioTickTime();

// Held by the mixer for a whole block and by context switches and destruction, so a context
// is never freed while a device thread is inside it.
Mutex& AL_ContextGuard();
