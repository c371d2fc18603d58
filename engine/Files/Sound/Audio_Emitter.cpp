/*
 * Keeps the emitter table, the one listener and the distance model, and sends their values to
 * OpenAL. An emitter holds a list of pointers to its voices: attaching fills a hole or grows the
 * list, and detaching leaves a hole. The frame's tick moves playing voices to the emitter's place
 * and lets go of ended ones, while pitch and falloff are sent as soon as they are set. Freed
 * emitters keep their records in the table, to be used again.
 */
#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Files/Support/Support_DS_Map.h"

#include <cstdlib>

namespace {
void AudioEmitter_FreeList(CAudioEmitter* e)
{
    std::free(e->voices);
    e->voices = nullptr;
    e->voiceCount = 0;
}

void AudioEmitter_UpdateFalloff(CAudioEmitter* e)
{
    for (int i = 0; i < e->voiceCount; ++i) {
        const CAudioVoice* v = e->voices[i];
        if (!v || !Audio_VoiceIsPlaying(v)) continue;
        const uint32_t src = Audio_SourceOfSlot(v->slot);
        alSourcef(src, AL_MAX_DISTANCE, e->falloffMax);
        alSourcef(src, AL_REFERENCE_DISTANCE, e->falloffRef);
        alSourcef(src, AL_ROLLOFF_FACTOR, e->falloffFactor);
        if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error updating emitter\n");
    }
}
}  // namespace

// Sets the defaults and drops the voice list, so a reused slot carries nothing over from its
// former emitter.
void CAudioEmitter::Reset()
{
    x = y = z = vx = vy = vz = 0;
    active = false;
    falloffRef = 100.0f;
    falloffMax = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = Audio_DefaultListenerMask();
    AudioEmitter_FreeList(this);
}

// Returns the lowest slot that is empty or inactive, or -1 while audio is not usable. With 8 slots
// all active, the table grows to 16 and the new emitter gets index 8.
int32_t Audio_CreateEmitter()
{
    if (!Audio_Usable()) return -1;
    auto& table = Audio_State().emitters;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) table[i] = std::make_unique<CAudioEmitter>();
        if (!table[i]->active) {
            table[i]->Reset();
            table[i]->active = true;
            return int32_t(i);
        }
    }
    const size_t first = table.size();
    // Just the first new slot gets a record now; the other seven stay null until the loop above
    // reaches them in a later call.
    table.resize(first + 8);
    table[first] = std::make_unique<CAudioEmitter>();
    table[first]->Reset();
    table[first]->active = true;
    return int32_t(first);
}

CAudioEmitter* Audio_EmitterAt(int32_t e)
{
    auto& table = Audio_State().emitters;
    return e >= 0 && size_t(e) < table.size() ? table[size_t(e)].get() : nullptr;
}

int Audio_EmitterSlots()
{
    return int(Audio_State().emitters.size());
}

int Audio_EmitterCount()
{
    int n = 0;
    for (const auto& e : Audio_State().emitters) n += e ? 1 : 0;
    return n;
}

// The record is marked inactive but not deleted, so pointers its voices still hold to it stay
// valid. Stopping a voice may detach it during the loop, which works because detaching nulls an
// entry and never shrinks the list.
void Audio_FreeEmitter(int32_t index)
{
    if (!Audio_Usable()) return;
    CAudioEmitter* e = Audio_EmitterAt(index);
    if (!e) return;
    for (int i = 0; i < e->voiceCount; ++i) {
        CAudioVoice* v = e->voices[i];
        if (v && v->active && v->stopping == 0 && v->slot >= 0) Audio_StopSound(v->voiceId);
    }
    e->active = false;
}

bool Audio_EmitterExists(int32_t index)
{
    if (!Audio_Usable()) return false;
    const CAudioEmitter* e = Audio_EmitterAt(index);
    return e && e->active;
}

// The voice copies the emitter's listener mask here, once. A hole or the entry of an inactive
// voice is taken before the list grows by one.
void Audio_EmitterAttach(CAudioEmitter* e, CAudioVoice* v)
{
    v->emitter = e;
    v->listenerMask = e->listenerMask;
    for (int i = 0; i < e->voiceCount; ++i) {
        if (!e->voices[i] || !e->voices[i]->active) {
            e->voices[i] = v;
            return;
        }
    }
    void* grown = std::realloc(e->voices, sizeof(CAudioVoice*) * size_t(e->voiceCount + 1));
    if (!grown) return;
    e->voices = static_cast<CAudioVoice**>(grown);
    e->voices[e->voiceCount++] = v;
}

void Audio_EmitterDetach(CAudioVoice* v)
{
    CAudioEmitter* e = v->emitter;
    if (!e) return;
    for (int i = 0; i < e->voiceCount; ++i)
        if (e->voices[i] == v) e->voices[i] = nullptr;
    v->emitter = nullptr;
}

// Nothing is sent to OpenAL here: Audio_Tick multiplies the gain into each voice through
// Audio_VoiceALGain. Negative gains are ignored.
void Audio_EmitterSetGain(int32_t index, double gain)
{
    if (!Audio_Usable() || gain < 0) return;
    if (CAudioEmitter* e = Audio_EmitterAt(index)) e->gain = float(gain);
}

void Audio_EmitterSetPitch(int32_t index, double pitch)
{
    if (!Audio_Usable() || pitch < 0) return;
    CAudioEmitter* e = Audio_EmitterAt(index);
    if (!e) return;
    e->pitch = float(pitch);
    // The voice loop of Audio_Tick sends gain but not pitch, so live voices get the new pitch now:
    // a sound pitch of 1.5 and an emitter pitch of 0.5 give 0.75.
    for (int i = 0; i < e->voiceCount; ++i) {
        const CAudioVoice* v = e->voices[i];
        if (!v || !v->active || v->stopping != 0 || v->slot < 0) continue;
        if (const CAudioSound* s = Audio_GetSound(v->soundId))
            alSourcef(Audio_SourceOfSlot(v->slot), AL_PITCH, s->pitch * e->pitch);
    }
}

void Audio_EmitterSetFalloff(int32_t index, double ref, double max, double factor)
{
    if (!Audio_Usable()) return;
    CAudioEmitter* e = Audio_EmitterAt(index);
    if (!e) return;
    e->falloffRef = float(ref);
    e->falloffMax = float(max);
    e->falloffFactor = float(factor);
    AudioEmitter_UpdateFalloff(e);
}

void Audio_EmittersTick()
{
    for (auto& e : Audio_State().emitters) {
        if (!e || !e->active) continue;
        for (int i = 0; i < e->voiceCount; ++i) {
            CAudioVoice* v = e->voices[i];
            if (!v) continue;
            if (Audio_VoiceIsPlaying(v)) {
                const uint32_t src = Audio_SourceOfSlot(v->slot);
                alSource3f(src, AL_POSITION, e->x, e->y, e->z);
                alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
                if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error updating emitter\n");
                continue;
            }
            // The voice no longer plays. It is unlinked on both sides, so neither the voice nor
            // the emitter keeps a pointer to the other.
            v->active = false;
            v->stopping = 0;
            v->stopped = false;
            v->emitter = nullptr;
            e->voices[i] = nullptr;
        }
    }
}

// Frees the lists alone; the records stay. Audio_Shutdown calls it before it frees the voices,
// because the lists point at them.
void Audio_EmittersClear()
{
    for (auto& e : Audio_State().emitters)
        if (e) AudioEmitter_FreeList(e.get());
}

CAudioListener* Audio_Listener()
{
    return Audio_State().listener.get();
}

void Audio_ListenerCreate()
{
    if (!Audio_State().listener) Audio_State().listener = std::make_unique<CAudioListener>();
}

// Each value has its own error check, because alGetError clears the error it returns and one
// shared check could not tell which call failed.
void Audio_ListenerPush()
{
    const CAudioListener* l = Audio_Listener();
    if (!l || !alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, l->pos[0], l->pos[1], l->pos[2]);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, l->vel[0], l->vel[1], l->vel[2]);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error setting listener velocity %d\n", e);
    const float orientation[6] = {l->at[0], l->at[1], l->at[2], l->up[0], l->up[1], l->up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error setting listener orientation %d\n", e);
}

// A negative gain counts as 0. Audio_ListenerPush leaves the gain out, so it is sent here at once.
void Audio_SetMasterGain(double gain)
{
    if (!Audio_Usable()) return;
    CAudioListener* l = Audio_Listener();
    if (!l) return;
    l->gain = float(gain < 0 ? 0 : gain);
    alListenerf(AL_GAIN, l->gain);
}

// Returned by reference so that callers can also set it. Emitters copy it in Reset, so a change
// reaches just those created later.
int32_t& Audio_DefaultListenerMask()
{
    return Audio_State().defaultListenerMask;
}

void Audio_FalloffSetModel(int32_t model)
{
    if (!Audio_Usable()) return;
    Audio_State().falloffModel = model;
    // The six OpenAL distance constants are consecutive, so model 1 is AL_INVERSE_DISTANCE and
    // model 3 is AL_LINEAR_DISTANCE.
    if (model >= 1 && model <= 6)
        alDistanceModel(AL_INVERSE_DISTANCE + model - 1);
    else if (model == 0)
        alDistanceModel(AL_NONE);
    else
        g_debugConsole->Output("Attempting to set audio falloff to unknown model\n");
}

int32_t Audio_FalloffModel()
{
    return Audio_State().falloffModel;
}

int32_t Audio_FalloffALModel()
{
    const int32_t model = Audio_State().falloffModel;
    if (model == 0) return AL_NONE;
    if (model >= 1 && model <= 6) return AL_INVERSE_DISTANCE + model - 1;
    g_debugConsole->Output("Audio falloff is an unknown model\n");
    return -1;
}

int32_t Audio_ListenerGetData(int32_t index)
{
    const CAudioListener* l = Audio_Listener();
    if (index != 0 || !l) return -1;
    const int32_t map = DS_CreateMapWithEntries(0);
    static const char* const kKeys[] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                                        "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    // Keys and values pair up by position, so both arrays must keep the same order and the twelve
    // entries the loop counts.
    const float values[] = {l->pos[0], l->pos[1], l->pos[2], l->vel[0], l->vel[1], l->vel[2],
                            l->at[0],  l->at[1],  l->at[2],  l->up[0],  l->up[1],  l->up[2]};
    for (int i = 0; i < 12; ++i) DS_MapAddReal(map, kKeys[i], double(values[i]));
    return map;
}

int32_t Audio_ListenerGetInfo(int32_t index)
{
    if (index != 0) return -1;
    return DS_CreateMapWithEntries(3, "name", 0.0, "default", "mask", 1.0, nullptr, "index", 0.0, nullptr);
}
