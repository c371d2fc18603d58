/*
 * Plays short sounds from numbered slots and one music track directly on OpenAL sources, and
 * opens, ticks and closes the audio device for the voice system as well. Sound_InitHardware must
 * come first, Sound_Tick then steps the fades and calls Audio_Tick, and Sound_Quit undoes it all.
 * Sound_Play decides by file extension whether a name is music or the slot is to be played.
 * Sound_SetVolume only records a fade, which SoundHardware_Tick carries out step by step. The
 * state is one static object behind SoundHardware_State().
 */
#include "Files/Sound/Sound_Hardware.h"

#include "Files/Base/Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Four sources share one buffer, so a sound can overlap itself up to four times. The volume is the
// slot's own level, before the master volume is applied.
struct THardwareSound
{
    ALuint buffer = 0;
    ALuint sources[4] = {};
    int next = 0;
    float volume = 1.0f;
    float fadeStep = 0;
    int fadeTicks = 0;
};

// A slot in use may have no sound, for instance when loading failed or audio is off, so its
// pointer must be checked.
struct TSoundSlot
{
    bool inUse = false;
    int32_t kind = 0;
    std::unique_ptr<THardwareSound> sound;
};

struct TSoundHardware
{
    bool open = false;
    bool initialised = false;
    float masterVolume = 1.0f;
    std::vector<TSoundSlot> slots;
    std::string bufferName;
    std::string music;  // the current music's file name, empty when none
    float musicVolume = 1.0f, musicStep = 0;
    int musicTicks = 0;
    // The source is made for the first track and kept until Sound_Quit, while the buffer is
    // replaced with every track.
    ALuint musicSource = 0, musicBuffer = 0;
};
TSoundHardware& SoundHardware_State()
{
    static TSoundHardware state;
    return state;
}

void SoundHardware_CheckAL()
{
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("AL Error : %08x(%d)\n", e, e);
}

THardwareSound* SoundHardware_Slot(int slot)
{
    auto& slots = SoundHardware_State().slots;
    if (slot < 0 || size_t(slot) >= slots.size()) return nullptr;
    return slots[size_t(slot)].sound.get();
}

// The sources let go of the buffer before it is deleted, because OpenAL refuses to delete a buffer
// that a source still uses. The caller must drop the record afterwards, as its names are dead.
void SoundHardware_FreeSound(THardwareSound& s)
{
    alSourceStop(s.sources[0]);
    for (const ALuint src : s.sources) alSourcei(src, AL_BUFFER, 0);
    alDeleteSources(4, s.sources);
    if (s.buffer) alDeleteBuffers(1, &s.buffer);
}

// Returns null when the data cannot be loaded, which leaves the slot silent. The label comes from
// the last Sound_SetBufferName, so that call has to precede the load.
std::unique_ptr<THardwareSound> SoundHardware_Load(const uint8_t* bytes, size_t size)
{
    const ALuint buffer = alCreateBufferFromWav(bytes, int64_t(size));
    if (buffer == 0) {
        g_debugConsole->Output("error on loading sfx\n");
        return nullptr;
    }
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
        g_debugConsole->Output("AL error on load %08x(%d)\n", e, e);
        return nullptr;
    }
    auto s = std::make_unique<THardwareSound>();
    s->buffer = buffer;
    alGenSources(4, s->sources);
    for (const ALuint src : s->sources) alSourcei(src, AL_BUFFER, ALint(buffer));
    alBufferLabel(buffer, SoundHardware_State().bufferName.c_str());
    SoundHardware_CheckAL();
    return s;
}

// The fade's length in whole frames of the game's speed.
int SoundHardware_Ticks(int ms)
{
    // The speed comes from the frame timer if it has a target, else from the current room, else it
    // is 30.
    int fps = 30;
    if (g_FrameTimer.m_targetRate > 0)
        fps = int(g_FrameTimer.m_targetRate);
    else if (const CRoom* room = Room_Current())
        fps = room->m_speed;
    // At 60 frames a second a tick is 16 ms, so a 500 ms fade takes 31 ticks. Both results are at
    // least 1: a speed above 1000 cannot cause a division by zero here, nor can a fade of 0 ms in
    // Sound_SetVolume.
    const int perTick = std::max(1, fps > 0 ? 1000 / fps : 1000);
    return std::max(1, ms / perTick);
}

bool SoundHardware_EndsWith(const std::string& name, const char* tail)
{
    const size_t n = std::strlen(tail);
    return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
}

// Does nothing harmful when no music plays. The buffer is taken off the source before it is
// deleted, and the source stays for the next track. Since the name is cleared too, Sound_Play
// stores the new one only after this call.
void SoundHardware_StopMusic()
{
    TSoundHardware& h = SoundHardware_State();
    h.music.clear();
    if (h.musicSource) {
        alSourceStop(h.musicSource);
        alSourcei(h.musicSource, AL_BUFFER, 0);
    }
    if (h.musicBuffer) alDeleteBuffers(1, &h.musicBuffer);
    h.musicBuffer = 0;
}

// Decodes the file whole and plays it on the music source.
void SoundHardware_PlayMusicFile(const std::string& name, bool loop)
{
    // The previous music must already be stopped, because the buffer name is overwritten below.
    TSoundHardware& h = SoundHardware_State();
    size_t size = 0;
    char* bytes = LoadSave_ReadBundleFile(name.c_str(), &size);
    if (!bytes) {
        g_debugConsole->Output("error opening mp3 file %s - %s\n", name.c_str(), "file not found");
        return;
    }
    std::vector<int16_t> pcm;
    int rate = 0, channels = 0;
    const bool ok = Sound_DecodeMP3(reinterpret_cast<const uint8_t*>(bytes), size, pcm, rate, channels);
    MemoryManager::Free(bytes);
    if (!ok) {
        g_debugConsole->Output("error opening mp3 file %s - %s\n", name.c_str(), "not an MP3 stream");
        return;
    }
    const size_t n = pcm.size() * sizeof(int16_t);
    // The decoded vector is gone when this function returns, so the samples move to a block of
    // their own. That block is handed over with alBufferOwnData and not freed here.
    void* copy = MemoryManager::Alloc(n, __FILE__, __LINE__, false);
    if (!copy) return;
    std::memcpy(copy, pcm.data(), n);
    if (!h.musicSource) alGenSources(1, &h.musicSource);
    alGenBuffers(1, &h.musicBuffer);
    alBufferData(h.musicBuffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, copy, ALsizei(n),
                 rate);
    alBufferOwnData(h.musicBuffer);
    alSourcei(h.musicSource, AL_BUFFER, ALint(h.musicBuffer));
    alSourcei(h.musicSource, AL_LOOPING, loop ? 1 : 0);
    alSourcei(h.musicSource, AL_SOURCE_RELATIVE, 1);
    // A new track starts at the level the last fade reached, not at full volume.
    alSourcef(h.musicSource, AL_GAIN, h.musicVolume);
    alSourcePlay(h.musicSource);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR)
        g_debugConsole->Output("error playing file for %s - AL error %d\n", name.c_str(), e);
}

// Paused music counts as playing, unlike a paused slot sound in Sound_IsPlaying.
bool SoundHardware_MusicPlaying()
{
    const TSoundHardware& h = SoundHardware_State();
    if (!h.musicSource || !h.musicBuffer) return false;
    ALint state = 0;
    alGetSourcei(h.musicSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

void SoundHardware_Tick()
{
    TSoundHardware& h = SoundHardware_State();
    Audio_CheckALError("SoundHardware::Tick");
    for (TSoundSlot& slot : h.slots) {
        THardwareSound* s = slot.inUse ? slot.sound.get() : nullptr;
        if (!s || s->fadeTicks <= 0) continue;
        // A fade from 1 to 0 over 4 ticks has a step of -0.25 and passes 0.75, 0.5 and 0.25. The
        // clamp keeps rounding from pushing the level outside 0 to 1.
        s->volume = std::clamp(s->volume + s->fadeStep, 0.0f, 1.0f);
        --s->fadeTicks;
        for (const ALuint src : s->sources) {
            ALint state = 0;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            // Sources that are not playing are skipped; they get the current level from Sound_Play
            // when they next start.
            if (state == AL_PLAYING) alSourcef(src, AL_GAIN, h.masterVolume * s->volume);
        }
    }
    // The music level moves on even without a source, so a track started later picks it up. Only
    // the value given to OpenAL is clamped, not the stored one.
    if (h.musicTicks > 0) {
        --h.musicTicks;
        h.musicVolume += h.musicStep;
        if (h.musicSource) alSourcef(h.musicSource, AL_GAIN, std::clamp(h.musicVolume, 0.0f, 1.0f));
    }
}
}  // namespace

// May be called again: a device that is already open stays open, while the slots are freed and
// emptied, so earlier slot numbers are no longer valid. Audio_Init runs even when audio is turned
// off.
void Sound_InitHardware()
{
    TSoundHardware& h = SoundHardware_State();
    if (!g_runnerSettings.noAudio) {
        h.initialised = true;
        h.music.clear();
        if (!h.open) {
            h.open = alOpenDefault(0, nullptr);
            SoundHardware_CheckAL();
        }
    }
    for (TSoundSlot& slot : h.slots)
        if (slot.sound) SoundHardware_FreeSound(*slot.sound);
    h.slots.clear();
    Audio_Init();
}

// Fades advance one step for each call and their lengths are counted in game frames, so this is to
// be called once a frame.
void Sound_Tick()
{
    CProfileSection section(kPhaseSoundTick);
    if (g_runnerSettings.noAudio) return;
    AL_SetAudioTickTime(Timing_NowMicroseconds());
    AL_FlushThreadMessages();
    AL_CheckDefaultDevice();
    SoundHardware_Tick();
    Audio_Tick();
}

// The device closes last, because everything before it still makes OpenAL calls. The volumes
// return to 1 and the music fade is cancelled, so a later Sound_InitHardware starts afresh.
void Sound_Quit()
{
    TSoundHardware& h = SoundHardware_State();
    Audio_Shutdown();
    SoundHardware_StopMusic();
    if (h.musicSource) alDeleteSources(1, &h.musicSource);
    h.musicSource = 0;
    for (TSoundSlot& slot : h.slots)
        if (slot.sound) SoundHardware_FreeSound(*slot.sound);
    h.slots.clear();
    if (h.open) alCloseDefault();
    h.open = false;
    h.initialised = false;
    h.masterVolume = 1.0f;
    h.musicVolume = 1.0f;
    h.musicTicks = 0;
}

// Takes the first slot not in use, or adds one at the end. The new slot has no sound yet.
int Sound_NewSlot(int kind)
{
    auto& slots = SoundHardware_State().slots;
    size_t i = 0;
    while (i < slots.size() && slots[i].inUse) ++i;
    if (i == slots.size()) slots.emplace_back();
    slots[i].inUse = true;
    // Kind 3 is stored as 1, so Sound_SetVolume treats both as music.
    slots[i].kind = kind == 3 ? 1 : kind;
    slots[i].sound.reset();
    return int(i);
}

// Returns a slot number even when nothing was loaded, so a valid number does not mean there is
// something to hear.
int Sound_NewSlotFromData(const uint8_t* bytes, size_t size, int kind, bool fromWave)
{
    const int slot = Sound_NewSlot(kind);
    // The reference is taken only after Sound_NewSlot, which may grow the vector and move its
    // slots.
    TSoundSlot& s = SoundHardware_State().slots[size_t(slot)];
    if (g_runnerSettings.noAudio || (fromWave && s.kind == 1)) return slot;
    s.sound = SoundHardware_Load(bytes, size);
    return slot;
}

void Sound_SetBufferName(const char* name)
{
    SoundHardware_State().bufferName = name ? name : "";
}

void Sound_Play(const char* fileName, int slot, bool loop)
{
    if (g_runnerSettings.noAudio) return;
    TSoundHardware& h = SoundHardware_State();
    const std::string name = fileName ? fileName : "";
    // The extension must match in lower case. A name with any other ending is not used at all, and
    // the slot decides what plays.
    if (SoundHardware_EndsWith(name, ".mp3")) {
        SoundHardware_StopMusic();
        h.music = name;
        SoundHardware_PlayMusicFile(name, loop);
        return;
    }
    if (SoundHardware_EndsWith(name, ".mid") || SoundHardware_EndsWith(name, ".midi")) {
        // MIDI music is played from the MP3 beside it: only the extension changes.
        SoundHardware_StopMusic();
        // The name is kept as the caller gave it: for town.mid the file played is town.mp3, but
        // Sound_IsPlaying and Sound_Stop still match town.mid.
        h.music = name;
        const std::string mp3 = name.substr(0, name.find_last_of('.')) + ".mp3";
        SoundHardware_PlayMusicFile(mp3, loop);
        return;
    }
    THardwareSound* s = SoundHardware_Slot(slot);
    if (!s) return;
    const ALuint src = s->sources[s->next];
    // Goes round the four sources as 0, 1, 2, 3, 0. A fifth play while the first still sounds
    // restarts that first source.
    s->next = (s->next + 1) & 3;
    alSourcef(src, AL_GAIN, s->volume * h.masterVolume);
    alSourcei(src, AL_LOOPING, loop ? 1 : 0);
    alSourcePlay(src);
}

bool Sound_IsPlaying(const char* fileName, int slot)
{
    if (g_runnerSettings.noAudio) return false;
    const TSoundHardware& h = SoundHardware_State();
    // The name is compared with the current music first, and only if it differs does the slot
    // count. Sound_Stop chooses the same way.
    if (fileName && !h.music.empty() && h.music == fileName) return SoundHardware_MusicPlaying();
    THardwareSound* s = SoundHardware_Slot(slot);
    if (!s) return false;
    for (const ALuint src : s->sources) {
        ALint state = 0;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void Sound_Stop(const char* fileName, int slot)
{
    if (g_runnerSettings.noAudio) return;
    const TSoundHardware& h = SoundHardware_State();
    if (fileName && !h.music.empty() && h.music == fileName) {
        SoundHardware_StopMusic();
        return;
    }
    // All four overlapping plays stop, but the sources keep their buffer, so the slot can be
    // played again.
    if (THardwareSound* s = SoundHardware_Slot(slot))
        for (const ALuint src : s->sources) alSourceStop(src);
}

void Sound_StopAll()
{
    if (g_runnerSettings.noAudio) return;
    for (TSoundSlot& slot : SoundHardware_State().slots)
        if (slot.sound)
            for (const ALuint src : slot.sound->sources) alSourceStop(src);
    SoundHardware_StopMusic();
}

// Nothing is heard at once: even with 0 ms the change waits for the next Sound_Tick. A new call
// replaces a running fade and starts from the level reached so far.
void Sound_SetVolume(int slot, float volume, int ms)
{
    if (g_runnerSettings.noAudio) return;
    TSoundHardware& h = SoundHardware_State();
    if (slot < 0 || size_t(slot) >= h.slots.size()) return;
    const int ticks = SoundHardware_Ticks(ms);
    // Any slot of kind 1 fades the one shared music level, whichever track is playing.
    if (h.slots[size_t(slot)].kind == 1) {
        h.musicTicks = ticks;
        h.musicStep = (volume - h.musicVolume) / float(ticks);
        return;
    }
    if (THardwareSound* s = h.slots[size_t(slot)].sound.get()) {
        s->fadeTicks = ticks;
        s->fadeStep = (volume - s->volume) / float(ticks);
    }
}

// A sound already playing keeps its gain until its slot next takes a fade step or is played again.
// The music level is not multiplied by this value.
void Sound_SetGlobalVolume(float volume)
{
    if (!g_runnerSettings.noAudio) SoundHardware_State().masterVolume = volume;
}

uint32_t Sound_SlotSource(int slot, int i)
{
    const THardwareSound* s = SoundHardware_Slot(slot);
    return s && i >= 0 && i < 4 ? s->sources[i] : 0;
}
// A slot without a sound gives -1, which cannot be mistaken for a level, since fades keep levels
// between 0 and 1.
float Sound_SlotVolume(int slot)
{
    const THardwareSound* s = SoundHardware_Slot(slot);
    return s ? s->volume : -1.0f;
}
int Sound_SlotFadeTicks(int slot)
{
    const THardwareSound* s = SoundHardware_Slot(slot);
    return s ? s->fadeTicks : -1;
}
float Sound_MusicVolume()
{
    return SoundHardware_State().musicVolume;
}
int Sound_MusicFadeTicks()
{
    return SoundHardware_State().musicTicks;
}
uint32_t Sound_MusicSource()
{
    return SoundHardware_State().musicSource;
}

// Decodes a whole MP3 held in memory to interleaved 16-bit samples. Returns false with an empty
// vector when nothing usable came out; data that breaks off or turns bad later still returns what
// was decoded before that.
bool Sound_DecodeMP3(const uint8_t* bytes, size_t size, std::vector<int16_t>& out, int& rate, int& channels)
{
    out.clear();
    rate = channels = 0;
    // Ten minutes of 48 kHz stereo at most.
    constexpr size_t kMaxSamples = size_t(48000) * 2 * 600;
    // The library is set up once, at the first call, and the result is remembered: if it fails,
    // every later call returns false.
    static const bool initialised = mpg123_init() == MPG123_OK;
    if (!initialised) return false;
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return false;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // All output formats are cleared and only 16-bit ones allowed again, so that the decoded bytes
    // can be copied straight into int16_t samples.
    mpg123_format_none(mh);
    for (const long r : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    bool ok = mpg123_open_feed(mh) == MPG123_OK && mpg123_feed(mh, bytes, size) == MPG123_OK;
    std::vector<unsigned char> block(16384);
    while (ok) {
        size_t done = 0;
        const int r = mpg123_read(mh, block.data(), block.size(), &done);
        // The decoder reports the format before the first samples, which is where rate and
        // channels get their values. If the format changes later, decoding ends and the part
        // before the change is kept.
        if (r == MPG123_NEW_FORMAT) {
            long fr = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(mh, &fr, &ch, &enc);
            if (rate != 0 && (rate != int(fr) || channels != ch)) break;  // one format per file
            rate = int(fr);
            channels = ch;
        }
        if (done > 0 && rate > 0) {
            // done counts bytes, two for each sample. The block is cut to the room left, and since
            // the loop ends once the limit of 57600000 samples is reached, the subtraction cannot
            // go below zero.
            const size_t n = std::min(done / 2, kMaxSamples - out.size());
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, block.data(), n * 2);
            if (out.size() >= kMaxSamples) break;
        }
        // The whole file was fed in one piece, so a request for more data simply means the end has
        // been reached.
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(mh);
    if (rate <= 0 || (channels != 1 && channels != 2)) out.clear();
    // A stereo frame needs two samples, so a single one left at the end is dropped.
    if (channels == 2 && (out.size() & 1)) out.pop_back();
    return !out.empty();
}
