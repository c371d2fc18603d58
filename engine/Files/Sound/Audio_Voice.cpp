/*
 * Starts, stops, pauses and seeks sounds, each playing one being a voice tied to an OpenAL source.
 * The play functions check the sound, take a voice from Audio_AllocVoice, give it a new id with
 * AudioVoice_Begin, set up its source and hand over to AudioVoice_Start, which chooses queue, Ogg
 * or plain buffer playback. An id from kAudioVoiceBase upwards names one voice, while a lower one
 * names a sound or queue and so may reach several voices. Voices and sources live in two tables of
 * Audio_State(), and a voice's slot is its index into the source table.
 */
#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {
// A voice with a negative slot has no source to ask and reads as AL_INITIAL, as if it had never
// played.
ALint AudioVoice_State(const CAudioVoice* v)
{
    ALint state = AL_INITIAL;
    if (v->slot >= 0) alGetSourcei(Audio_SourceOfSlot(v->slot), AL_SOURCE_STATE, &state);
    return state;
}

// Queue ids fill the range from kAudioQueueBase up to, but not including, kAudioStreamBase.
bool AudioVoice_IsQueueId(int32_t id)
{
    return id >= kAudioQueueBase && id < kAudioStreamBase;
}

// A play queue's voice: the first one that plays it and is not stopping.
CAudioVoice* AudioVoice_QueueVoice(int32_t queue)
{
    for (auto& v : Audio_State().voices)
        if (v->soundId == queue && v->stopping == 0) return v.get();
    return nullptr;
}

// The fresh id means that an id handed out for the record's previous play no longer finds it.
// Clearing rampEnd cancels a gain ramp left from that play. The active and stopped flags are left
// to AudioVoice_Start.
void AudioVoice_Begin(CAudioVoice* v, int32_t sound, bool loop, double priority)
{
    v->voiceId = Audio_State().nextVoiceId++;
    v->soundId = sound;
    v->gain = 1.0f;
    v->rampEnd = 0;
    v->loop = loop;
    v->priority = float(priority);
}

// Expects gain, pitch and position to be on the source already. Returns true only when playback
// was asked for successfully, and only then marks the voice active and clears its stopped flag.
bool AudioVoice_Start(CAudioSound* sound, CAudioVoice* v)
{
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    bool started = false;
    // A queue's source is only told to play: setting AL_BUFFER here would replace the buffers
    // queued on it.
    if (sound->isQueue) {
        alSourcePlay(src);
        started = true;
    } else if (sound->OggPlayed()) {
        // The path of a streamed sound is built at its first play and kept in streamPath. When the
        // bundle lacks the file the path stays null, so the next play looks again. The copy of
        // size + 1 bytes takes the closing zero along.
        if (sound->streamed && !sound->streamPath && sound->fileName) {
            const std::string path = LoadSave_MakeBundlePath(sound->fileName);
            if (!path.empty() && LoadSave_BundleFileExists(sound->fileName)) {
                sound->streamPath = new char[path.size() + 1];
                std::memcpy(sound->streamPath, path.c_str(), path.size() + 1);
            }
        }
        started = COggAudio::PlaySound(v->slot, sound, v->loop, sound->startPosition,
                                       uint32_t(v->listenerMask), -1) != -1;
    } else if (sound->alBuffer >= 1) {
        alSourcei(src, AL_BUFFER, sound->alBuffer);
        alBufferLabel(ALuint(sound->alBuffer), sound->fileName ? sound->fileName : "");
        if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error setting sample buffer\n");
        alSourcei(src, AL_LOOPING, v->loop ? 1 : 0);
        // The offset goes on before alSourcePlay, so the first sample heard is already the one at
        // startPosition.
        if (sound->startPosition > 0) {
            alSourcef(src, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckALError("set track position offset failed");
        }
        // This call names no source. It stands directly before alSourcePlay here and in
        // AudioVoice_Resume, and the pair should stay together.
        alPlayListenerMask(uint32_t(v->listenerMask));
        alSourcePlay(src);
        started = true;
    }
    if (started) {
        v->stopped = false;
        // Taken from OggPlayed(), not from the sound's own streamed flag. Audio_AllocVoice reads
        // it to know which voices it must not judge by their AL state.
        v->streamed = sound->OggPlayed();
        v->active = true;
    } else if (v->emitter) {
        // Audio_PlaySoundOn attaches the voice before starting it, so a start that fails has to
        // undo that here.
        Audio_EmitterDetach(v);
    }
    return started;
}

// The checks every kind of play makes first: the sound's record, or null with result set.
CAudioSound* AudioVoice_Playable(int32_t sound, int32_t& result, int32_t notLoaded)
{
    CAudioSound* s = Audio_GetSound(sound);
    if (!s) {
        g_debugConsole->Output("Error: no sound exists for soundid %d\n", sound);
        result = 0;
        return nullptr;
    }
    // An unknown sound gives 0, but an unloaded group gives the value the caller chose:
    // Audio_PlaySound passes -1, Audio_PlaySoundAt and Audio_PlaySoundOn pass 0.
    if (!AudioGroup_IsLoaded(s->audioGroup)) {
        const char* name = Audio_GetSoundName(sound);
        g_debugConsole->Output("%s: Audio Group %d is not loaded\n", name, s->audioGroup);
        result = notLoaded;
        return nullptr;
    }
    return s;
}
}  // namespace

int Audio_SourceCount()
{
    return int(Audio_State().sources.size());
}

// A slot outside the table gives 0, which stands for no source.
uint32_t Audio_SourceOfSlot(int slot)
{
    const auto& sources = Audio_State().sources;
    return slot >= 0 && size_t(slot) < sources.size() ? sources[size_t(slot)] : 0;
}

int Audio_VoiceCount()
{
    return int(Audio_State().voices.size());
}

CAudioVoice* Audio_VoiceAt(int index)
{
    auto& voices = Audio_State().voices;
    return index >= 0 && size_t(index) < voices.size() ? voices[size_t(index)].get() : nullptr;
}

void Audio_CreateSources(int n)
{
    TAudioState& s = Audio_State();
    s.voiceLimit = n - 1;
    // The table is filled with zeros first, so that a failed alGenSources leaves slots that read
    // as no source.
    s.sources.assign(size_t(n), 0);
    // The check below is of this call alone: an error an earlier call left standing (the
    // sources of a sync group deleted just before, say) is taken first.
    alGetError();
    alGenSources(n, s.sources.data());
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error creating audio sources %d\n", e);
    COggAudio::Init(4, n);
    // The limit ends equal to the number of sources, so Audio_AllocVoice makes at most one voice
    // for each source.
    s.voiceLimit = n;
    Audio_CheckALError("Audio_CreateSources");
}

void Audio_SetChannelCount(int n)
{
    if (!Audio_Active()) return;
    // Mended: a count from a script is bounded before it is rounded, which would overflow near
    // the top of the range, and before as many sources are made.
    n = std::clamp(n, 2, kAudioMaxChannels);
    // Kept as it has always been: 2 becomes 4, 3 and 5 become 6, 7 becomes 10.
    n = std::min(n + n % 4, kAudioMaxChannels);
    TAudioState& s = Audio_State();
    // The comparison uses the rounded count: asking for 5 while 6 sources exist changes nothing
    // and leaves the voices playing.
    if (n == int(s.sources.size())) return;
    g_debugConsole->Output("Audio setting channel count to %d\n", n);
    // The order matters. Voices are stopped while their sources still exist, the Ogg side shuts
    // down before the sources are deleted, and voices leave their emitters before clear() destroys
    // them. A CAudioVoice pointer taken before this point dangles afterwards.
    for (auto& v : s.voices) Audio_StopVoice(v.get(), true);
    COggAudio::Shutdown();
    for (const uint32_t source : s.sources) alSourcei(source, AL_BUFFER, 0);
    if (!s.sources.empty()) alDeleteSources(ALsizei(s.sources.size()), s.sources.data());
    s.sources.clear();
    for (auto& v : s.voices) Audio_EmitterDetach(v.get());
    s.voices.clear();
    Audio_CreateSources(n);
}

// A voice that is fading out after a soft stop is not found, so its id already behaves as if the
// sound had ended.
CAudioVoice* Audio_FindVoice(int32_t id)
{
    for (auto& v : Audio_State().voices)
        if (v->active && v->stopping == 0 && v->voiceId == id) return v.get();
    return nullptr;
}

// Frees the record for reuse without removing it: it stays in the table with its slot, and a
// cleared active flag is what Audio_AllocVoice looks for.
void Audio_ReleaseVoice(CAudioVoice* v)
{
    if (!v) return;
    v->active = false;
    v->stopping = 0;
    v->stopped = false;
    Audio_EmitterDetach(v);
    // The queue is processed while its buffers are still on the source, because setting AL_BUFFER
    // to 0 afterwards empties the source.
    if (AudioVoice_IsQueueId(v->soundId)) Audio_ProcessQueue(v, v->soundId, true);
    alSourcei(Audio_SourceOfSlot(v->slot), AL_BUFFER, 0);
}

// Tries in turn the voice already serving the queue, a free or finished record, a new record while
// below the limit, and last the voice of lowest priority. Returns null when none of these works.
// The result still carries its old id and sound until AudioVoice_Begin runs.
CAudioVoice* Audio_AllocVoice(int32_t sound, float priority)
{
    if (Audio_Off()) return nullptr;
    TAudioState& s = Audio_State();
    const CAudioSound* snd = Audio_GetSound(sound);
    const bool wantsOgg = snd && snd->OggPlayed();
    // A queue keeps to one voice, which is returned even while it plays; Audio_PlaySound then
    // checks for that itself.
    if (snd && snd->isQueue)
        if (CAudioVoice* v = AudioVoice_QueueVoice(sound)) return v;
    const size_t present = s.voices.size();
    for (size_t i = 0; i < present; ++i) {
        CAudioVoice* v = s.voices[i].get();
        // A queue's voice that still has buffers on its source is passed over, even when inactive,
        // since reusing the source would lose them.
        if (AudioVoice_IsQueueId(v->soundId)) {
            ALint queued = 0;
            alGetSourcei(Audio_SourceOfSlot(v->slot), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!v->active) return v;
        // For a plain buffer the AL state tells whether it has finished. A paused source counts as
        // in use and is kept.
        if (!v->streamed) {
            const ALint state = AudioVoice_State(v);
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_ReleaseVoice(v);
                return v;
            }
            continue;
        }
        // An Ogg voice is reused only for another Ogg sound, and only once its stopped flag is
        // set. Its AL state is not consulted.
        if (v->stopped && wantsOgg && v->stopping == 0) {
            Audio_EmitterDetach(v);
            return v;
        }
    }
    if (int(s.voices.size()) < s.voiceLimit) {
        auto v = std::make_unique<CAudioVoice>();
        // The slot is the index the record is about to get, so the first voice gets slot 0 and
        // with it the first source.
        v->slot = int32_t(s.voices.size());
        v->listenerMask = s.defaultListenerMask;
        s.voices.push_back(std::move(v));
        return s.voices.back().get();
    }
    CAudioVoice* lowest = nullptr;
    // The comparison is strict, so a sound never displaces one of equal priority. With voices at
    // 5, 3 and 3, a request at 4 takes the first 3, while a request at 3 gets null. Ogg voices are
    // spared unless the new sound is Ogg too.
    for (auto& v : s.voices)
        if (v->priority < priority && (!v->streamed || wantsOgg) &&
            (!lowest || v->priority < lowest->priority))
            lowest = v.get();
    if (lowest) Audio_StopVoice(lowest, true);
    return lowest;
}

int32_t Audio_PlaySound(int32_t sound, double priority, int loops)
{
    if (!Audio_Usable()) return -1;
    int32_t result = 0;
    CAudioSound* s = AudioVoice_Playable(sound, result, -1);
    if (!s) return result;
    CAudioVoice* v = Audio_AllocVoice(sound, float(priority));
    if (!v) return -1;
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    // A queue that is already playing is refused with -1. A paused or stopped one goes on and gets
    // a new id.
    if (s->isQueue && AudioVoice_State(v) == AL_PLAYING) return -1;
    // Takes any error left by earlier calls, so that the check after the start reports this play
    // alone.
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error before playing sample %d\n", e);
    // loops is a switch, not a count: 0 or less plays once, and 3 loops endlessly just as 1 does.
    AudioVoice_Begin(v, sound, loops > 0, priority);
    // A reused record may still carry a mask from Audio_SetVoiceListenerMask.
    v->listenerMask = Audio_State().defaultListenerMask;
    alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(src, AL_GAIN, s->gain);
    alSourcef(src, AL_PITCH, s->pitch);
    // The source sits at the listener's own position, so moving the listener does not change how
    // the sound is heard.
    alSourcei(src, AL_SOURCE_RELATIVE, 1);
    alSource3f(src, AL_POSITION, 0, 0, 0);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    AudioVoice_Start(s, v);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error playing simple sound %d\n", e);
    return v->voiceId;
}

int32_t Audio_PlaySoundAt(int32_t sound, double x, double y, double z, double ref, double max, double factor,
                          int loops, double priority)
{
    if (!Audio_Usable()) return -1;
    int32_t result = 0;
    CAudioSound* s = AudioVoice_Playable(sound, result, 0);
    if (!s) return result;
    CAudioVoice* v = Audio_AllocVoice(sound, float(priority));
    if (!v) return -1;
    AudioVoice_Begin(v, sound, loops > 0, priority);
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error prior to playing sample\n");
    // Sources keep their settings between plays, so each one is set again. This flag, for one, is
    // still 1 if Audio_PlaySound used the source last.
    alSourcei(src, AL_SOURCE_RELATIVE, 0);
    alSourcef(src, AL_GAIN, s->gain);
    alSourcef(src, AL_PITCH, s->pitch);
    if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error setting sample buffer\n");
    alSourcef(src, AL_MAX_DISTANCE, float(max));
    alSourcei(src, AL_DISTANCE_MODEL, Audio_FalloffALModel());
    if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error playing sample\n");
    alSourcef(src, AL_REFERENCE_DISTANCE, float(ref));
    alSourcef(src, AL_ROLLOFF_FACTOR, float(factor));
    alSource3f(src, AL_POSITION, float(x), float(y), float(z));
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    if (alGetError() != AL_NO_ERROR) g_debugConsole->Output("Error updating sample position\n");
    AudioVoice_Start(s, v);
    return v->voiceId;
}

// Plays the sound with the emitter's position, velocity, pitch and falloff, copied to the source
// at this moment. An emitter index out of range gives -1 silently, an inactive emitter gives -1
// with a message.
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t sound, int loops, double priority)
{
    if (!Audio_Usable()) return -1;
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error prior to playing sample 2 %d\n", e);
    if (emitter < 0 || emitter >= Audio_EmitterSlots()) return -1;
    CAudioEmitter* em = Audio_EmitterAt(emitter);
    if (!em || !em->active) {
        g_debugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitter);
        return -1;
    }
    int32_t result = 0;
    CAudioSound* s = AudioVoice_Playable(sound, result, 0);
    if (!s) return result;
    CAudioVoice* v = Audio_AllocVoice(sound, float(priority));
    if (!v) return -1;
    AudioVoice_Begin(v, sound, loops > 0, priority);
    Audio_EmitterAttach(em, v);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error prior to playing sample %d\n", e);
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    alSourcei(src, AL_SOURCE_RELATIVE, 0);
    alSourcef(src, AL_MAX_DISTANCE, em->falloffMax);
    alSourcei(src, AL_DISTANCE_MODEL, Audio_FalloffALModel());
    // The voice's own gain is left out because AudioVoice_Begin has just set it to 1. A sound at
    // 0.5 on an emitter at 0.5 plays at 0.25.
    alSourcef(src, AL_GAIN, s->gain * em->gain);
    alSourcef(src, AL_PITCH, s->pitch * em->pitch);
    alSourcef(src, AL_REFERENCE_DISTANCE, em->falloffRef);
    alSourcef(src, AL_ROLLOFF_FACTOR, em->falloffFactor);
    alSource3f(src, AL_POSITION, em->x, em->y, em->z);
    alSource3f(src, AL_VELOCITY, em->vx, em->vy, em->vz);
    AudioVoice_Start(s, v);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error playing sample %d\n", e);
    return v->voiceId;
}

// An immediate stop halts a plain buffer or queue and releases its voice at once. A soft stop only
// silences the source and marks the voice as stopping, leaving the source running.
void Audio_StopVoice(CAudioVoice* v, bool immediate)
{
    // A queue's voice is let through even when inactive, because its source may still hold buffers
    // that need releasing.
    if (!v || (!v->active && !AudioVoice_IsQueueId(v->soundId))) return;
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    if (immediate) {
        v->stopped = true;
        const CAudioSound* s = Audio_GetSound(v->soundId);
        if (s && s->OggPlayed()) {
            COggAudio::StopSound(v->slot);
            // An Ogg voice is not released here. It stays active with its stopped flag set, which
            // is what Audio_AllocVoice tests before reusing it.
            return;
        }
        alSourceStop(src);
        if (const ALenum e = alGetError(); e != AL_NO_ERROR)
            g_debugConsole->Output("Error stopping sound %d error code %d\n", v->soundId, e);
        Audio_ReleaseVoice(v);
        return;
    }
    if (v->stopping != 0) return;
    v->stopping = 1;
    v->gain = 0;
    // This puts a fading voice first in line when a new sound has to take over an existing one.
    v->priority = -1000000000.0f;
    alSourcef(src, AL_GAIN, 0);
}

// A voice id stops that voice; a sound or queue id stops every voice playing it that has not
// stopped yet. An id no longer in use finds null, which Audio_StopVoice ignores.
void Audio_StopSound(int32_t id)
{
    if (!Audio_Usable()) return;
    if (id >= kAudioVoiceBase) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    for (auto& v : Audio_State().voices)
        if (v->soundId == id && !v->stopped) Audio_StopVoice(v.get(), false);
}

void Audio_StopAll(bool immediate)
{
    if (!Audio_Usable()) return;
    for (auto& v : Audio_State().voices) Audio_StopVoice(v.get(), immediate);
}

namespace {
void AudioVoice_Pause(CAudioVoice* v)
{
    if (!v || !v->active) return;
    const CAudioSound* s = Audio_GetSound(v->soundId);
    if (!s) return;
    if (s->OggPlayed()) {
        COggAudio::PauseSound(v->slot);
        return;
    }
    if (AudioVoice_State(v) != AL_PLAYING) return;
    alSourcePause(Audio_SourceOfSlot(v->slot));
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error pausing sound %d error code %d\n", v->soundId, e);
}

void AudioVoice_Resume(CAudioVoice* v)
{
    if (!v || !v->active) return;
    const CAudioSound* s = Audio_GetSound(v->soundId);
    if (!s) return;
    if (s->OggPlayed()) {
        COggAudio::ResumeSound(v->slot);
        return;
    }
    // Only a paused source is resumed: alSourcePlay would restart a playing one from its beginning
    // and play a finished one again.
    if (AudioVoice_State(v) != AL_PAUSED) return;
    alPlayListenerMask(uint32_t(v->listenerMask));
    alSourcePlay(Audio_SourceOfSlot(v->slot));
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("Error resuming sound %d error code %d\n", v->soundId, e);
}

// fn must accept null, which an unknown voice id produces, and must check active itself, since
// finished records keep their soundId.
template <typename Fn>
void AudioVoice_ForId(int32_t id, Fn fn)
{
    if (!Audio_Usable()) return;
    if (id >= kAudioVoiceBase) {
        fn(Audio_FindVoice(id));
        return;
    }
    for (auto& v : Audio_State().voices)
        if (v->soundId == id) fn(v.get());
}
}  // namespace

void Audio_PauseSound(int32_t id)
{
    AudioVoice_ForId(id, AudioVoice_Pause);
}

void Audio_ResumeSound(int32_t id)
{
    AudioVoice_ForId(id, AudioVoice_Resume);
}

void Audio_PauseAll()
{
    if (!Audio_Usable()) return;
    for (auto& v : Audio_State().voices) AudioVoice_Pause(v.get());
}

void Audio_ResumeAll()
{
    if (!Audio_Usable()) return;
    for (auto& v : Audio_State().voices) AudioVoice_Resume(v.get());
}

// Paused counts as playing. An Ogg voice counts as playing for as long as it is active, whatever
// its source reports.
bool Audio_VoiceIsPlaying(const CAudioVoice* v)
{
    if (!v || !v->active) return false;
    const CAudioSound* s = Audio_GetSound(v->soundId);
    if (!s) return false;
    if (s->OggPlayed()) return true;
    const ALint state = AudioVoice_State(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsPlaying(int32_t id)
{
    if (!Audio_Usable()) return false;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        return v && v->stopping == 0 && Audio_VoiceIsPlaying(v);
    }
    for (auto& v : Audio_State().voices)
        if (v->soundId == id && v->stopping == 0 && Audio_VoiceIsPlaying(v.get())) return true;
    return false;
}

// A paused plain sound answers true both here and in Audio_IsPlaying, so the two are not
// opposites.
bool Audio_IsPaused(int32_t id)
{
    if (!Audio_Usable()) return false;
    if (id >= kAudioVoiceBase) {
        const CAudioVoice* v = Audio_FindVoice(id);
        return v && v->active && AudioVoice_State(v) == AL_PAUSED;
    }
    for (auto& v : Audio_State().voices)
        if (v->soundId == id && v->active && AudioVoice_State(v.get()) == AL_PAUSED) return true;
    return false;
}

// With a nonzero ms the gain is not changed here: only the ramp's ends are stored, starting from
// the present gain. A negative gain becomes 0, and there is no upper limit.
void Audio_SetVoiceGain(CAudioVoice* v, float gain, int32_t ms)
{
    if (!v) return;
    if (gain < 0) gain = 0;
    if (ms != 0) {
        v->rampStartGain = v->gain;
        v->rampTargetGain = gain;
        v->rampStart = Audio_Now();
        // Times are in microseconds, so 250 ms ends 250000 after now. The widening comes before
        // the multiplication, because 32 bits would overflow after about 35 minutes.
        v->rampEnd = Audio_Now() + int64_t(ms) * 1000;
        return;
    }
    // An equal gain may be skipped only when no ramp is running; otherwise the ramp has to be
    // cancelled below.
    if (gain == v->gain && v->rampEnd <= 0) return;
    v->gain = gain;
    v->rampEnd = 0;
    if (v->active && v->stopping == 0 && v->slot >= 0)
        alSourcef(Audio_SourceOfSlot(v->slot), AL_GAIN, Audio_VoiceALGain(v));
}

// For a sound id this is the position its next play starts from, not that of a voice now playing
// it. Voice and queue ids give the position of the voice itself, or 0 when there is none.
float Audio_GetTrackPosition(int32_t id)
{
    if (!Audio_Usable()) return 0;
    CAudioVoice* v = nullptr;
    if (id >= kAudioVoiceBase) {
        v = Audio_FindVoice(id);
    } else if (AudioVoice_IsQueueId(id)) {
        v = AudioVoice_QueueVoice(id);
    } else if (id >= 0) {
        const CAudioSound* s = Audio_GetSound(id);
        return s ? s->startPosition : 0;
    }
    CAudioSound* s = v ? Audio_GetSound(v->soundId) : nullptr;
    if (!s) return 0;
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    if (!s->OggPlayed()) {
        float seconds = 0;
        alGetSourcef(src, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (v->stopped) return 0;
    // The sample rate may not be known until the stream is prepared. If it is still 0 after that,
    // the check below returns 0 instead of dividing by it.
    if (s->sampleRate <= 0) COggAudio::PrepareStream(s);
    ALint offset = 0;
    alGetSourcei(src, AL_SAMPLE_OFFSET, &offset);
    Audio_CheckALError("Audio_GetTrackPos");
    SOggChannel* c = COggAudio::FindChannel(v->slot, v->oggChannel);
    if (!c || s->sampleRate <= 0) return 0;
    ALint processed = 0;
    alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
    processed += c->buffersPlayed;
    // Samples are 16-bit, so a stereo frame takes 4 bytes and a mono frame 2. The max keeps the
    // divisor above zero when the channel count is not set.
    const int perBuffer = kOggHalfBytes / (std::max(1, s->channels) * 2);
    float position = float(perBuffer * processed + offset) / float(s->sampleRate) + c->seekSeconds;
    // At 12 seconds into a 5 second sound, a looping voice reports 2 and any other reports 5.
    if (s->length > 0 && position > s->length)
        position = v->loop ? std::fmod(position, s->length) : s->length;
    return position;
}

void Audio_SetTrackPosition(int32_t id, float seconds)
{
    if (!Audio_Usable()) return;
    if (seconds < 0) seconds = 0;
    if (id < kAudioVoiceBase) {
        if (AudioVoice_IsQueueId(id)) {
            g_debugConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
            return;
        }
        CAudioSound* s = Audio_GetSound(id);
        // A start position at or past the end is ignored, not clamped. Asking for 7 on a 5 second
        // sound leaves the old value, whereas the voice branch below turns it into 2 when looping
        // and 5 when not.
        if (s && seconds < Audio_GetSoundLength(id)) s->startPosition = seconds;
        return;
    }
    CAudioVoice* v = Audio_FindVoice(id);
    if (!v) return;
    const CAudioSound* s = Audio_GetSound(v->soundId);
    // A voice's position is kept inside its sound, as a sound's start position is.
    const float length = Audio_GetSoundLength(v->soundId);
    if (length > 0 && seconds >= length) seconds = v->loop ? std::fmod(seconds, length) : length;
    if (s && s->OggPlayed()) {
        COggAudio::SeekSound(v->slot, seconds);
        return;
    }
    // A finished source is left alone, because an offset set on it would carry over into its next
    // play.
    if (Audio_VoiceIsPlaying(v)) {
        alSourcef(Audio_SourceOfSlot(v->slot), AL_SEC_OFFSET, seconds);
        Audio_CheckALError("Set track position failed");
    }
}

// Takes voice ids only. The mask is kept in the voice as well as sent to the source, so that
// AudioVoice_Resume can pass it again.
void Audio_SetVoiceListenerMask(int32_t id, int32_t mask)
{
    if (!Audio_Usable()) return;
    CAudioVoice* v = Audio_FindVoice(id);
    if (!v) return;
    v->listenerMask = mask;
    alSourceListenerMask(Audio_SourceOfSlot(v->slot), uint32_t(mask));
}

int32_t Audio_GetVoiceListenerMask(int32_t id)
{
    if (!Audio_Usable()) return 1;
    const CAudioVoice* v = Audio_FindVoice(id);
    return v ? v->listenerMask : 1;
}

// Takes no voice from the table: slot -1 goes to COggAudio and its result is returned as it comes,
// so it is not a voice id for Audio_FindVoice. Only sounds played as Ogg are accepted.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t sound)
{
    if (!Audio_Active()) return -1;
    CAudioSound* s = Audio_GetSound(sound);
    if (!s) {
        g_debugConsole->Output("Error: no sound exists for soundid %d\n", sound);
        return -1;
    }
    if (!s->OggPlayed()) {
        g_debugConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroup_IsLoaded(s->audioGroup)) {
        g_debugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetSoundName(sound),
                               s->audioGroup);
        return -1;
    }
    // Ordinary plays get their stream path in AudioVoice_Start, which is not run here, so the
    // stream is prepared first.
    if (s->streamed && !s->streamPath) COggAudio::PrepareStream(s);
    return COggAudio::PlaySound(-1, s, false, 0, 1, group);
}
