#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The audio engine's front end: sounds read from the data file, voices playing them on the
// sound library's sources, emitters and the listener. Main thread only, unless a line says
// otherwise. Every operation answers its neutral result at once under "-noaudio" or while the
// data file leaves the engine off.

struct CAudioEmitter;
struct CAudioVoice;

constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioVoiceBase = 400000;

// One asset sound, buffer sound, play queue or stream.
struct CAudioSound
{
    CAudioSound() = default;
    ~CAudioSound();
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    // Fills the record from a sound entry of the data file at byte offset `at` of the image
    // [image, image + size); false when the entry lies outside it.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at);
    // Makes the stored wave data playable when the sound belongs to group.
    void Prepare(int group);
    bool OggPlayed() const { return streamed || compressed; }

    char* fileName = nullptr;  // owned
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* waveData = nullptr;  // a 32-bit byte count, then the bytes
    uint32_t waveLimit = 0;             // bytes readable at waveData (count word included)
    int32_t bufferIndex = 0;
    int32_t audioDataIndex = 0;
    int32_t alBuffer = -1;
    float rampStartGain = 0, rampTargetGain = 0;
    int64_t rampStart = 0, rampEnd = 0;
    bool streamed = false, compressed = false, decompressOnLoad = false, streamDestroyed = false;
    const uint8_t* compressedData = nullptr;
    int32_t compressedSize = 0;
    char* streamPath = nullptr;  // owned
    float length = 0;
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0;
    int32_t audioGroup = 0;
    int32_t queueFormat = 0, queueChannels = 0;
    CAudioVoice* queueVoice = nullptr;
    bool isQueue = false;
};

// One playing instance of a sound.
struct CAudioVoice
{
    bool loop = false;
    bool active = false;
    int32_t stopping = 0;
    bool streamed = false;
    bool stopped = false;
    int32_t slot = -1;
    int32_t voiceId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    int32_t oggChannel = -1;
    int32_t listenerMask = 1;
    float rampStartGain = 0, rampTargetGain = 0;
    int64_t rampStart = 0, rampEnd = 0;
    CAudioEmitter* emitter = nullptr;
};

struct CAudioEmitter
{
    void Reset();
    float x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    bool active = false;
    float falloffRef = 100.0f, falloffMax = 100000.0f, falloffFactor = 1.0f;
    float gain = 1.0f, pitch = 1.0f;
    int32_t listenerMask = 1;
    CAudioVoice** voices = nullptr;  // owned array of borrowed voices; empty entries are null
    int32_t voiceCount = 0;
};

struct CAudioListener
{
    float pos[3] = {}, vel[3] = {};
    float at[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    float gain = 1.0f;
};

// ---- engine state ----
bool Audio_Off();        // "-noaudio"
bool Audio_Active();     // the data file selects this engine
bool Audio_Usable();     // neither off nor inactive
bool Audio_HasGroups();  // the data file has audio groups
// Queues an asynchronous event of that subtype carrying the ds_map (fired at the next
// asynchronous phase, the map freed after it).
void Audio_QueueMapEvent(int32_t subtype, int32_t map);

// ---- sounds and the chunk readers ----
bool Audio_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool AudioGroup_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// base is the image the offsets count from; baseSize 0 means the loaded data file's size.
bool Audio_WAVs(const uint8_t* chunk, uint32_t length, const uint8_t* base, int group, size_t baseSize = 0);
void Audio_PrepareSounds();
void Audio_PostSystemStatus();

CAudioSound* Audio_GetSound(int32_t id);
int Audio_SoundCount();
// The name of asset slot i, or null for an empty or unknown slot.
const char* Audio_SoundSlotName(int index);
int Audio_FindSoundIndex(const char* name);
const char* Audio_GetSoundName(int32_t id);
int Audio_GetSoundType(int32_t id);
float Audio_GetSoundLength(int32_t id);
bool Audio_Exists(int32_t id);
int Audio_CheckALError(const char* context);

void Audio_SetSoundGain(int32_t id, float gain, int32_t ms);
void Audio_SetPitch(int32_t id, float pitch);
float Audio_GetGain(int32_t id);
float Audio_GetPitch(int32_t id);

// ---- voices ----
void Audio_Init();
void Audio_CreateSources(int n);
// The most sources a channel count makes (a multiple of four, so rounding keeps it).
constexpr int kAudioMaxChannels = 1024;
void Audio_SetChannelCount(int n);
int Audio_SourceCount();
// Source name of a pool slot, 0 outside the pool.
uint32_t Audio_SourceOfSlot(int slot);
int Audio_VoiceCount();
CAudioVoice* Audio_VoiceAt(int index);
CAudioVoice* Audio_FindVoice(int32_t id);
CAudioVoice* Audio_AllocVoice(int32_t sound, float priority);
void Audio_ReleaseVoice(CAudioVoice* v);
int32_t Audio_PlaySound(int32_t sound, double priority, int loops);
int32_t Audio_PlaySoundAt(int32_t sound, double x, double y, double z, double ref, double max, double factor,
                          int loops, double priority);
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t sound, int loops, double priority);
void Audio_StopVoice(CAudioVoice* v, bool immediate);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool immediate);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_VoiceIsPlaying(const CAudioVoice* v);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
void Audio_SetVoiceGain(CAudioVoice* v, float gain, int32_t ms);
float Audio_GetTrackPosition(int32_t id);
void Audio_SetTrackPosition(int32_t id, float seconds);
// Adds an Ogg-played sound to a sync group: its index there, or -1 (reported).
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t sound);
void Audio_SetVoiceListenerMask(int32_t id, int32_t mask);
int32_t Audio_GetVoiceListenerMask(int32_t id);
void Audio_Tick();
void Audio_Shutdown();
int64_t Audio_Now();

// ---- emitters, listener, falloff ----
int32_t Audio_CreateEmitter();
void Audio_FreeEmitter(int32_t e);
bool Audio_EmitterExists(int32_t e);
// The record of a slot (active or not), or null.
CAudioEmitter* Audio_EmitterAt(int32_t e);
int Audio_EmitterSlots();
int Audio_EmitterCount();
void Audio_EmitterAttach(CAudioEmitter* e, CAudioVoice* v);
void Audio_EmitterDetach(CAudioVoice* v);
void Audio_EmitterSetGain(int32_t e, double gain);
void Audio_EmitterSetPitch(int32_t e, double pitch);
void Audio_EmitterSetFalloff(int32_t e, double ref, double max, double factor);
void Audio_EmittersTick();
void Audio_EmittersClear();
CAudioListener* Audio_Listener();
void Audio_ListenerCreate();
void Audio_ListenerPush();
void Audio_SetMasterGain(double gain);
int32_t& Audio_DefaultListenerMask();
void Audio_FalloffSetModel(int32_t model);
int32_t Audio_FalloffModel();
// The per-source distance model of the stored falloff model; -1 (with a message) when unknown.
int32_t Audio_FalloffALModel();
int32_t Audio_ListenerGetData(int32_t index);
int32_t Audio_ListenerGetInfo(int32_t index);

// ---- the audio debug overlay ----
void Audio_DrawDebug();
