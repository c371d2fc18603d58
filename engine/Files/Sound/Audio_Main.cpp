/*
 * Holds the sound table, answers and changes what scripts ask of sounds, and drives audio from
 * start to shutdown. Audio_Load fills the table from the data file, AudioGroup_Load makes the
 * groups, Audio_WAVs points sounds at their wave data and Audio_PrepareSounds readies the default
 * group. One id space covers assets, buffer sounds, queues, streams and voices, split by base
 * values. Audio_Tick sets the frame's time, which gain ramps are measured against, and then steps
 * groups, ramps, voices, emitters and queues.
 */
#include "Files/Sound/Audio_Main.h"

#include "Files/Base/Console.h"
#include "Files/Run/Run_Async.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <cstring>

namespace {
// Copies with new[], because CAudioSound frees its strings with delete[]; null stays null.
char* AudioMain_Dup(const char* text)
{
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

template <typename Table>
CAudioSound* AudioMain_Slot(Table& table, int64_t index)
{
    if (index < 0 || index >= int64_t(table.size())) return nullptr;
    return table[size_t(index)].get();
}

// The readers' bounds: the offsets count from base, whose readable size is baseSize, or the
// whole loaded data file, or failing both the bytes up to the chunk's end.
size_t AudioMain_BaseSize(const uint8_t* chunk, uint32_t length, const uint8_t* base, size_t baseSize)
{
    if (baseSize) return baseSize;
    if (const size_t n = Loader_ImageSize(base)) return n;
    // With neither size known, a chunk at offset 1000 with length 200 gives 1200. A chunk that
    // lies before base gives 0, which leaves the readers nothing to read.
    return chunk >= base ? size_t(chunk - base) + length : 0;
}

// Ramps of the asset, buffer-sound and play-queue tables, in that order.
void AudioMain_RampSounds(int64_t now)
{
    TAudioState& s = Audio_State();
    for (auto* table : {&s.sounds, &s.bufferSounds, &s.queues})
        for (auto& sound : *table)
            if (sound)
                Audio_StepRamp(sound->gain, sound->rampStartGain, sound->rampTargetGain, sound->rampStart,
                               sound->rampEnd, now);
}

int32_t AudioMain_StatusMap(HTTP_REQ_CONTEXT*, void* data, int32_t* map)
{
    *map = int32_t(reinterpret_cast<intptr_t>(data));
    return kAsyncSystemEvent;
}

// The subtype rides in the record's id.
int32_t AudioMain_EventMap(HTTP_REQ_CONTEXT* record, void* data, int32_t* map)
{
    *map = int32_t(reinterpret_cast<intptr_t>(data));
    return record->m_id;
}
}  // namespace

// The record is marked finished at once because its map is already built; the handler later passes
// on that map with the given subtype.
void Audio_QueueMapEvent(int32_t subtype, int32_t map)
{
    auto* record = new HTTP_REQ_CONTEXT;
    record->m_ready = true;
    record->m_state = kAsyncStateFinished;
    record->m_handler = AudioMain_EventMap;
    record->m_id = subtype;
    record->m_data = reinterpret_cast<void*>(intptr_t(map));
    Async_AddRequest(record);
}

TAudioState& Audio_State()
{
    static TAudioState state;
    return state;
}

bool Audio_Off()
{
    return g_runnerSettings.noAudio;
}
bool Audio_Active()
{
    return g_options.newAudio;
}
bool Audio_Usable()
{
    return !Audio_Off() && Audio_Active();
}
// Without group records every asset sound is treated as part of group 0, as Prepare and Audio_WAVs
// do.
bool Audio_HasGroups()
{
    return AudioGroup_Count() > 0;
}
// The time in microseconds of the last Audio_Tick, not of the call, so ramps begun in one frame
// share a start.
int64_t Audio_Now()
{
    return Audio_State().now;
}

// OpenAL refuses to delete a buffer that a source still holds, so sounds must be freed after the
// sources, as Audio_Shutdown does. An alBuffer of 0 or -1 means there is none.
CAudioSound::~CAudioSound()
{
    delete[] fileName;
    delete[] streamPath;
    if (alBuffer > 0 && alIsBuffer(ALuint(alBuffer))) {
        const ALuint b = ALuint(alBuffer);
        alDeleteBuffers(1, &b);
    }
}

bool CAudioSound::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at)
{
    CByteReader r(image, size);
    uint32_t nameAt = 0, extAt = 0, fileAt = 0, effects = 0, pan = 0;
    int32_t kind = 0, group = 0, data = 0;
    float volume = 1.0f;
    // All nine words are read before a field is set, so a record that is cut short leaves the
    // sound unchanged. Some are read just to get past them.
    if (!r.Seek(at) || !r.ReadU32(nameAt) || !r.ReadI32(kind) || !r.ReadU32(extAt) || !r.ReadU32(fileAt) ||
        !r.ReadU32(effects) || !r.ReadF32(volume) || !r.ReadU32(pan) || !r.ReadI32(group) || !r.ReadI32(data))
        return false;
    delete[] fileName;
    fileName = AudioMain_Dup(fileAt ? r.StringAt(fileAt) : nullptr);
    gain = volume;
    pitch = 1.0f;
    audioDataIndex = data;
    audioGroup = group;
    streamed = compressed = decompressOnLoad = false;
    // Kinds 1 to 100 are streamed and compressed, 102 is compressed, and 103 is decompressed at
    // load, apart from 101, which like 0 leaves all three flags false and takes the WAV path in
    // Prepare.
    if (kind < 100) {
        streamed = compressed = kind > 0;
    } else if (kind == 100) {
        streamed = compressed = true;
    } else if (kind == 102) {
        compressed = true;
    } else if (kind == 103) {
        decompressOnLoad = true;
    }
    waveData = nullptr;
    waveLimit = 0;
    alBuffer = 0;
    rampStartGain = rampTargetGain = 0;
    rampStart = rampEnd = 0;
    compressedData = nullptr;
    compressedSize = 0;
    delete[] streamPath;
    streamPath = nullptr;
    startPosition = 0;
    // A length that is not above zero means not yet known; Audio_GetSoundLength works it out when
    // first asked.
    length = -1.0f;
    sampleRate = 0;
    channels = 1;
    return true;
}

// Turns the wave data set by Audio_WAVs into what the sound's flags call for: a streamed sound
// just drops its path, a compressed one keeps a pointer into the image, which must therefore stay
// in memory, and the others get an OpenAL buffer. Where groups exist, a call for a different group
// does nothing.
void CAudioSound::Prepare(int group)
{
    if (Audio_Off() || !waveData) return;
    if (!Audio_HasGroups())
        audioGroup = 0;
    else if (audioGroup != group)
        return;
    uint32_t bytes = 0;
    std::memcpy(&bytes, waveData, 4);
    // The blob's own count is trusted only as far as the file goes.
    bytes = std::min(bytes, waveLimit >= 4 ? waveLimit - 4 : 0u);
    if (streamed) {
        delete[] streamPath;
        streamPath = nullptr;
    } else if (decompressOnLoad) {
        compressedData = waveData + 4;
        compressedSize = int32_t(bytes);
        alBuffer = int32_t(DecompressOgg(this));
        if (alBuffer > 0) alBufferOwnData(ALuint(alBuffer));
    } else if (compressed) {
        compressedData = waveData + 4;
        compressedSize = int32_t(bytes);
    } else {
        // 0 when the image or the buffer failed; the shared error state is not asked.
        if (const ALuint b = alCreateBufferFromWav(waveData + 4, bytes)) alBuffer = int32_t(b);
    }
}

bool Audio_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    g_startupConsole->Output("Audio_Load()\n");
    TAudioState& s = Audio_State();
    const size_t size = AudioMain_BaseSize(chunk, length, image, 0);
    CByteReader list(image, size);
    uint32_t n = 0;
    if (!chunk || chunk < image || !list.Seek(size_t(chunk - image)) || !list.ReadU32(n)) n = 0;
    // The count is cut to the words left in the image and to those that fit in the chunk: a chunk
    // of 44 bytes allows 11 at most.
    n = std::min<uint32_t>(n, uint32_t(std::min<size_t>(list.Remaining() / 4, length / 4)));
    s.sounds.clear();
    s.sounds.resize(n);
    s.names.assign(n, std::nullopt);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = 0, nameAt = 0;
        list.ReadU32(at);
        // The position in the list is the sound's id, so a missing or unreadable record leaves an
        // empty slot instead of moving later sounds down.
        if (at == 0 || !list.PeekU32At(at, nameAt)) continue;
        auto sound = std::make_unique<CAudioSound>();
        if (!sound->LoadFromChunk(image, size, at)) continue;
        if (const char* name = nameAt ? list.StringAt(nameAt) : nullptr) s.names[i] = name;
        s.sounds[i] = std::move(sound);
    }
    return true;
}

bool AudioGroup_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    g_startupConsole->Output("AudioGroup_Load()\n");
    const size_t size = AudioMain_BaseSize(chunk, length, image, 0);
    CByteReader list(image, size);
    uint32_t n = 0;
    if (!chunk || chunk < image || !list.Seek(size_t(chunk - image)) || !list.ReadU32(n)) n = 0;
    n = std::min<uint32_t>(n, uint32_t(std::min<size_t>(list.Remaining() / 4, length / 4)));
    // A list without groups creates no records, and an empty table is what makes Audio_HasGroups
    // false.
    if (n == 0) return true;
    AudioGroup_Create(int(n));
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = 0, nameAt = 0;
        list.ReadU32(at);
        if (at && list.PeekU32At(at, nameAt) && nameAt) AudioGroup_SetName(int(i), list.StringAt(nameAt));
    }
    return true;
}

// Copies nothing: the group's sounds get pointers into base, which must stay in memory while they
// are used. A sound whose data index lies outside the list is left as it was.
bool Audio_WAVs(const uint8_t* chunk, uint32_t length, const uint8_t* base, int group, size_t baseSize)
{
    g_startupConsole->Output("Audio_WAVs()\n");
    const size_t size = AudioMain_BaseSize(chunk, length, base, baseSize);
    CByteReader list(base, size);
    uint32_t n = 0;
    if (!chunk || chunk < base || !list.Seek(size_t(chunk - base)) || !list.ReadU32(n)) n = 0;
    n = std::min<uint32_t>(n, uint32_t(std::min<size_t>(list.Remaining() / 4, length / 4)));
    const size_t first = list.Pos();
    for (auto& sound : Audio_State().sounds) {
        if (!sound) continue;
        if (!Audio_HasGroups()) sound->audioGroup = 0;
        if (sound->audioGroup != group) continue;
        const int32_t index = sound->audioDataIndex;
        if (index < 0 || uint32_t(index) >= n) continue;
        uint32_t at = 0, count = 0;
        list.PeekU32At(first + size_t(index) * 4, at);
        // A blob whose count word lies outside the image is treated as absent.
        if (at == 0 || !list.PeekU32At(at, count)) {
            sound->waveData = nullptr;
            sound->waveLimit = 0;
            continue;
        }
        sound->waveData = base + at;
        // Bytes from the blob's count word to the end of the image: a blob at 1000 in an image of
        // 5000 gets 4000. The count word was just read there, so the limit is at least the 4 bytes
        // Prepare copies.
        sound->waveLimit = uint32_t(std::min<size_t>(size - at, UINT32_MAX));
    }
    return true;
}

// Needs the group records and wave pointers in place. Every sound is filed under its group first;
// Prepare(0) then skips sounds of other groups, which wait for AudioGroup_LoadFile.
void Audio_PrepareSounds()
{
    if (!Audio_Usable()) return;
    TAudioState& s = Audio_State();
    for (size_t i = 0; i < s.sounds.size(); ++i)
        if (s.sounds[i]) AudioGroup_AddSound(s.sounds[i]->audioGroup, int(i));
    for (auto& sound : s.sounds)
        if (sound) sound->Prepare(0);
}

void Audio_PostSystemStatus()
{
    // Queued whatever the engine or "-noaudio": scripts are told the system is there.
    const int32_t map =
        DS_CreateMapWithEntries(2, "event_type", 0.0, "audio_system_status", "status", 0.0, "available");
    auto* record = new HTTP_REQ_CONTEXT;
    record->m_ready = true;
    record->m_state = kAsyncStateFinished;
    record->m_handler = AudioMain_StatusMap;
    record->m_data = reinterpret_cast<void*>(intptr_t(map));
    Async_AddRequest(record);
}

// The tests climb through the id ranges, so the bases must stay in the order buffer sounds,
// queues, streams, voices. A destroyed stream may still be in its table but is hidden from
// callers.
CAudioSound* Audio_GetSound(int32_t id)
{
    TAudioState& s = Audio_State();
    if (id < 0 || id >= kAudioVoiceBase) return nullptr;
    if (id < kAudioBufferSoundBase) return AudioMain_Slot(s.sounds, id);
    if (id < kAudioQueueBase) return AudioMain_Slot(s.bufferSounds, id - kAudioBufferSoundBase);
    if (id < kAudioStreamBase) return AudioMain_Slot(s.queues, id - kAudioQueueBase);
    CAudioSound* stream = AudioMain_Slot(s.streams, id - kAudioStreamBase);
    return stream && !stream->streamDestroyed ? stream : nullptr;
}

int Audio_SoundCount()
{
    return int(Audio_State().sounds.size());
}

const char* Audio_SoundSlotName(int index)
{
    const auto& names = Audio_State().names;
    if (index < 0 || size_t(index) >= names.size() || !names[size_t(index)]) return nullptr;
    return names[size_t(index)]->c_str();
}

// Walks from the end, so of two sounds with the same name the higher index wins.
int Audio_FindSoundIndex(const char* name)
{
    if (!name) return -1;
    const auto& names = Audio_State().names;
    for (size_t i = names.size(); i-- > 0;)
        if (names[i] && *names[i] == name) return int(i);
    return -1;
}

// A voice id is answered with the name of its sound. Ids past the asset table give "<undefined>",
// while an asset slot without a name gives an empty string.
const char* Audio_GetSoundName(int32_t id)
{
    if (!Audio_Active()) return "<undefined>";
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        id = v ? v->soundId : -1;
    }
    if (id < 0 || id >= Audio_SoundCount()) return "<undefined>";
    const char* name = Audio_SoundSlotName(id);
    return name ? name : "";
}

int Audio_GetSoundType(int32_t id)
{
    if (Audio_Off()) return -1;
    const CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1;
    return sound->streamed ? 1 : 0;
}

float Audio_GetSoundLength(int32_t id)
{
    if (!Audio_Usable()) return -1.0f;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        id = v ? v->soundId : -1;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1.0f;
    if (sound->length > 0) return sound->length;
    if (sound->OggPlayed()) {
        COggAudio::PrepareStream(sound);
    } else if (sound->alBuffer > 0) {
        ALint size = 0, bits = 0, channels = 0, frequency = 0;
        const ALuint b = ALuint(sound->alBuffer);
        alGetBufferi(b, AL_SIZE, &size);
        alGetBufferi(b, AL_BITS, &bits);
        alGetBufferi(b, AL_CHANNELS, &channels);
        alGetBufferi(b, AL_FREQUENCY, &frequency);
        if (alGetError() != AL_NO_ERROR) return -1.0f;
        if (channels > 0 && bits >= 8 && frequency > 0) {
            // For 176400 bytes, 2 channels and 16 bits this gives 44100 samples, which is 1 second
            // at 44100 Hz. The result is stored, so later calls return early.
            const uint32_t samples = uint32_t(size) / uint32_t(channels) / uint32_t(bits / 8);
            sound->length = float(samples) / float(frequency);
        }
    }
    return sound->length;
}

bool Audio_Exists(int32_t id)
{
    if (Audio_Off()) return false;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        return v && Audio_VoiceIsPlaying(v);
    }
    // Kept on purpose: every queue and stream id counts as existing, made or not.
    if (id >= kAudioQueueBase) return true;
    TAudioState& s = Audio_State();
    if (id >= kAudioBufferSoundBase)
        return AudioMain_Slot(s.bufferSounds, id - kAudioBufferSoundBase) != nullptr;
    return AudioMain_Slot(s.sounds, id) != nullptr;
}

int Audio_CheckALError(const char* context)
{
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return 0;
    if (context)
        g_debugConsole->Output("OpenAL error: %d (%s)\n", e, context);
    else
        g_debugConsole->Output("OpenAL error: %d\n", e);
    return e;
}

// The product of the voice, sound and emitter gains: 0.5, 0.8 and 0.5 give 0.2. A sound that is
// gone, or no emitter, counts as 1.
float Audio_VoiceALGain(const CAudioVoice* v)
{
    const CAudioSound* sound = Audio_GetSound(v->soundId);
    float g = v->gain * (sound ? sound->gain : 1.0f);
    if (v->emitter) g *= v->emitter->gain;
    return g;
}

// Returns false when no ramp runs, which an end of 0 marks. A ramp from 0 to 1 between times
// 1000000 and 3000000 gives 0.25 at 1500000; past the end the gain is set to the target exactly
// and the end is cleared.
bool Audio_StepRamp(float& gain, float startGain, float target, int64_t start, int64_t& end, int64_t now)
{
    if (end <= 0) return false;
    if (now > end) {
        gain = target;
        end = 0;
        return true;
    }
    // Equal start and end would divide by zero, so such a ramp counts as complete.
    const double t = end > start ? double(now - start) / double(end - start) : 1.0;
    gain = float(startGain + (target - startGain) * t);
    return true;
}

void Audio_SetSoundGain(int32_t id, float gain, int32_t ms)
{
    if (!Audio_Usable()) return;
    if (gain < 0) gain = 0;
    if (id >= kAudioVoiceBase) {
        Audio_SetVoiceGain(Audio_FindVoice(id), gain, ms);
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return;
    // The ramp is just recorded here and stepped by Audio_Tick; 500 ms becomes 500000
    // microseconds. It starts from the gain of the moment, so replacing a ramp halfway makes no
    // jump.
    if (ms != 0) {
        sound->rampStartGain = sound->gain;
        sound->rampTargetGain = gain;
        sound->rampStart = Audio_Now();
        sound->rampEnd = Audio_Now() + int64_t(ms) * 1000;
        return;
    }
    // An equal gain alone is no reason to return: a ramp still running has to be cancelled below.
    if (gain == sound->gain && sound->rampEnd <= 0) return;
    sound->gain = gain;
    sound->rampEnd = 0;
    for (auto& v : Audio_State().voices)
        if (v->active && v->stopping == 0 && v->soundId == id && v->slot >= 0)
            alSourcef(Audio_SourceOfSlot(v->slot), AL_GAIN, Audio_VoiceALGain(v.get()));
}

void Audio_SetPitch(int32_t id, float pitch)
{
    if (!Audio_Usable()) return;
    // The lower bound keeps the pitch above zero, as OpenAL requires of AL_PITCH.
    pitch = std::clamp(pitch, 0.0039f, 256.0f);
    if (id >= kAudioVoiceBase) {
        CAudioVoice* v = Audio_FindVoice(id);
        if (!v) return;
        v->pitch = pitch;
        if (v->slot >= 0) alSourcef(Audio_SourceOfSlot(v->slot), AL_PITCH, pitch);
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (!sound) return;
    sound->pitch = pitch;
    for (auto& v : Audio_State().voices)
        if (v->active && v->stopping == 0 && v->soundId == id && v->slot >= 0)
            alSourcef(Audio_SourceOfSlot(v->slot), AL_PITCH, pitch * (v->emitter ? v->emitter->pitch : 1.0f));
}

float Audio_GetGain(int32_t id)
{
    if (!Audio_Usable()) return 0;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        return v ? v->gain : 0;
    }
    const CAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->gain : 0;
}

float Audio_GetPitch(int32_t id)
{
    if (!Audio_Usable()) return 1;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        return v ? v->pitch : 1;
    }
    const CAudioSound* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1;
}

void Audio_Init()
{
    if (Audio_Off()) {
        // Clearing the switch here lets Audio_Tick test Audio_Active alone.
        g_options.newAudio = false;
        return;
    }
    if (!Audio_Active()) return;
    Audio_ListenerCreate();
    Audio_CreateSources(128);
    alDistanceModel(AL_INVERSE_DISTANCE);
    CAudioListener* l = Audio_Listener();
    l->pos[0] = l->pos[1] = l->pos[2] = 0;
    l->at[0] = 0, l->at[1] = 0, l->at[2] = 1;
    l->up[0] = 0, l->up[1] = 1, l->up[2] = 0;
    Audio_CheckALError("Audio_Init");
}

void Audio_Tick()
{
    if (!Audio_Active()) return;
    TAudioState& s = Audio_State();
    s.now = Timing_NowMicroseconds();
    if (!s.ticked) {
        s.ticked = true;
        s.startTime = s.now;
    }
    AudioGroup_Tick();
    Audio_ListenerPush();
    Audio_CheckALError("Audio_Tick Start");
    COggAudio::Update();
    // Runs before the voice loop, so the gains sent there already hold this frame's sound gains.
    AudioMain_RampSounds(s.now);
    for (auto& v : s.voices) {
        if (!v->active) continue;
        // A stopping voice has its gain neither stepped nor sent here. The counter gives the fade
        // a few frames: from 1, the second tick brings it to 3 and forces the stop.
        if (v->stopping != 0) {
            if (++v->stopping == 3)
                Audio_StopVoice(v.get(), true);
            else if (v->stopping > 3)
                v->stopping = 0;
            continue;
        }
        Audio_StepRamp(v->gain, v->rampStartGain, v->rampTargetGain, v->rampStart, v->rampEnd, s.now);
        if (v->slot >= 0) alSourcef(Audio_SourceOfSlot(v->slot), AL_GAIN, Audio_VoiceALGain(v.get()));
    }
    Audio_EmittersTick();
    Audio_BufferTick();
    Audio_CheckALError("Audio_Tick End");
}

// The order matters. Recorders, voices and decoders are stopped and group loaders joined before
// the sounds they work on are freed, and emitter lists go before the voices they point at.
void Audio_Shutdown()
{
    TAudioState& s = Audio_State();
    Audio_BufferShutdown();
    for (auto& v : s.voices) Audio_StopVoice(v.get(), true);
    COggAudio::Shutdown();
    AudioGroup_FreeAll();
    Audio_EmittersClear();
    // Buffers are detached and the sources deleted first, so that the sound destructors further
    // down can delete their buffers.
    for (const uint32_t source : s.sources) alSourcei(source, AL_BUFFER, 0);
    if (!s.sources.empty()) alDeleteSources(ALsizei(s.sources.size()), s.sources.data());
    s.sources.clear();
    s.voiceLimit = 0;
    s.sounds.clear();
    s.voices.clear();
    s.names.clear();
    s.bufferSounds.clear();
    s.queues.clear();
    s.streams.clear();
    s.ticked = false;
}
