// Ogg streams on the stream voices: each voice's decoder channel, served by one of a few
// "OggThread" threads that keep two buffers queued on the voice's source.
#include "Files/Sound/Audio_Ogg.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_OggState.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The one record shared by all of these functions: the thread list, the rounded channel count and
// the manual flag. The calling side leaves command bits on a channel under its thread's mutex,
// Step takes them and does the decoding, and the channel's active flag travels back so that Update
// can release the finished voice.
TOggState& Ogg_State()
{
    static TOggState state;
    return state;
}

// Takes the thread's mutex itself, so code that already holds it, such as the end of
// Ogg_ThreadProc, writes the flag directly.
void Ogg_SetActive(SOggChannel* c, SOggThread* t, bool active)
{
    MutexLock lock(*t->mutex);
    c->active = active;
}

namespace {
ALenum Ogg_Format(const SOggChannel* c)
{
    return c->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// Decodes up to one half into the buffer; the bytes decoded (0 at the end or on an error).
int Ogg_Fill(SOggChannel* c, SOggThread* t, uint32_t buffer, bool loop)
{
    char* half = reinterpret_cast<char*>(c->pcm) + c->fillHalf * kOggHalfBytes;
    const int bytes = Ogg_DecodeHalf(c, t, half, loop);
    if (bytes > 0) alBufferData(buffer, Ogg_Format(c), half, bytes, c->rate);
    // Alternating halves keeps the two queued buffers on separate memory: after Ogg_Prime,
    // buffers[0] came from half 0 and buffers[1] from half 1, and refills continue in that order.
    c->fillHalf ^= 1;
    return std::max(bytes, 0);
}

// The source must be stopped first, as both callers do: OpenAL hands back only processed buffers,
// and stopping marks the whole queue processed.
void Ogg_UnqueueAll(SOggChannel* c)
{
    ALint queued = 0;
    alGetSourcei(c->source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(c->source, 1, &b);
    }
}

void Ogg_Close(SOggChannel* c)
{
    // State 0 means closed, which makes a second close harmless. States 1 and 2 are open without
    // and with looping; 3 means the decoder gave no more data and the queue is playing out.
    if (c->openState == 0) return;
    alSourceStop(c->source);
    Ogg_UnqueueAll(c);
    Ogg_CloseDecoder(c);
    c->openState = 0;
    c->buffersPlayed = 0;
}

// Fills both buffers from the decoder's position and queues what got data; false (channel
// closed) when the first got none.
bool Ogg_Prime(SOggChannel* c, SOggThread* t)
{
    const bool loop = c->openState == 2;
    c->fillHalf = 0;
    if (Ogg_Fill(c, t, c->buffers[0], loop) == 0) return false;
    // A sound that fits in one half queues a single buffer. When that one is processed, Ogg_Refill
    // gets no data and moves to state 3.
    const int queue = Ogg_Fill(c, t, c->buffers[1], loop) > 0 ? 2 : 1;
    alSourceQueueBuffers(c->source, queue, c->buffers);
    return true;
}

void Ogg_OpenAndStart(SOggChannel* c, SOggThread* t, bool loop, int64_t startMs, bool paused)
{
    // A stream that cannot be opened lets its voice go, instead of keeping it busy.
    if (!Ogg_Open(c, t)) {
        Ogg_SetActive(c, t, false);
        return;
    }
    // Must be set before Ogg_Prime, which reads the loop choice from it, and before the Ogg_Close
    // below, which does nothing in state 0.
    c->openState = loop ? 2 : 1;
    c->buffersPlayed = 0;
    // OpenAL refuses to queue buffers on a source that still has a static one attached, so
    // whatever was played there before is detached first.
    alSourcei(c->source, AL_BUFFER, 0);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) t->Error("AL Error %x detaching buffer", e);
    // Looping is done by the decoder wrapping around. A source looping by itself would never
    // report processed buffers, and Ogg_Refill would have nothing to refill.
    alSourcei(c->source, AL_LOOPING, 0);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) t->Error("AL Error %x set looping to false", e);
    if (startMs > 0) ov_time_seek(Ogg_File(c), startMs);
    if (!Ogg_Prime(c, t)) {
        Ogg_Close(c);
        Ogg_SetActive(c, t, false);
        return;
    }
    alPlayListenerMask(c->listenerMask);
    alSourcePlay(c->source);
    // A pause asked for before the thread took the play holds from the start.
    if (paused) alSourcePause(c->source);
}

void Ogg_Refill(SOggChannel* c, SOggThread* t)
{
    const bool loop = c->openState == 2;
    ALint processed = 0;
    alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(c->source, 1, &b);
        ++c->buffersPlayed;
        // Once a fill returns 0 the state stays 3, so buffers processed later are only taken off
        // the queue and not filled again.
        if (c->openState != 3 && Ogg_Fill(c, t, b, loop) > 0)
            alSourceQueueBuffers(c->source, 1, &b);
        else
            c->openState = 3;
    }
    ALint state = 0;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    // Playing and paused sources need nothing more. A stopped one has either played out its last
    // data (state 3), so the channel closes and its voice can be released, or run dry before the
    // refill came, so it is started again on the new buffers.
    if (state != AL_STOPPED) return;
    if (c->openState == 3) {
        Ogg_Close(c);
        Ogg_SetActive(c, t, false);
    } else {
        alSourcePlay(c->source);
    }
}

void Ogg_Seek(SOggChannel* c, SOggThread* t, int64_t ms)
{
    if (c->openState == 0) return;
    // Read before the stop below, because a paused stream has to be paused again after the seek.
    ALint state = 0;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    alSourceStop(c->source);
    Ogg_UnqueueAll(c);
    c->buffersPlayed = 0;
    ov_time_seek(Ogg_File(c), ms);
    // A drained stream has data again after seeking back. Left at 3, Ogg_Refill would close it
    // after the two primed buffers.
    if (c->openState == 3) c->openState = 1;
    if (!Ogg_Prime(c, t)) {
        Ogg_Close(c);
        Ogg_SetActive(c, t, false);
        return;
    }
    alSourcePlay(c->source);
    alSourcef(c->source, AL_SEC_OFFSET, 0);
    if (state == AL_PAUSED) alSourcePause(c->source);
}

uint32_t Ogg_ThreadProc(Thread* thread)
{
    auto* t = static_cast<SOggThread*>(thread->m_userData);
    for (;;) {
        const int64_t start = Timing_NowMicroseconds();
        if (!t->Step()) break;
        const int64_t elapsedMs = (Timing_NowMicroseconds() - start) / 1000;
        // Paces the passes at about 16 ms: a pass that took 5 ms sleeps 11, and one that took 16
        // or more goes straight on.
        if (16 - elapsedMs > 0) Thread_Sleep(uint32_t(16 - elapsedMs));
    }
    MutexLock lock(*t->mutex);
    for (auto& c : t->channels) {
        Ogg_Close(c.get());
        c->active = false;
    }
    return 0;
}

// Voices are dealt to threads in turn. With 4 threads, voice 10 belongs to thread 2 (10 % 4) and
// is its channel 2 (10 / 4), which matches the voice number 2 + 2 * 4 given in Ogg_Started. Voices
// past the rounded channel count have no thread.
SOggThread* Ogg_ThreadOf(int voice)
{
    TOggState& o = Ogg_State();
    if (voice < 0 || o.threadCount <= 0 || voice >= o.channelCount) return nullptr;
    return o.threads[size_t(voice % o.threadCount)].get();
}

// Starts the voice's thread on its first command; null when it cannot run.
ALint Ogg_SourceState(uint32_t source)
{
    // Zero is not an OpenAL source state, so a query that writes nothing reads as neither playing
    // nor paused.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

SOggThread* Ogg_Started(int voice)
{
    TOggState& o = Ogg_State();
    SOggThread* t = Ogg_ThreadOf(voice);
    if (!t) return nullptr;
    if (t->created) return t;
    const int count = o.channelCount / o.threadCount;
    // Tests the thread's highest voice against the source pool. With 4 threads and 28 channels,
    // thread 2 has 7 channels and its last voice is 2 + 4 * 6 = 26, so at least 27 sources are
    // needed.
    if (count <= 0 || t->firstVoice + o.threadCount * (count - 1) >= Audio_SourceCount()) return nullptr;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<SOggChannel>();
        c->voice = t->firstVoice + i * o.threadCount;
        c->source = Audio_SourceOfSlot(c->voice);
        Audio_CheckALError("SOggChannel before alGenBuffers");
        alGenBuffers(2, c->buffers);
        Audio_CheckALError("SOggChannel alGenBuffers");
        c->buffersMade = true;
        c->pcm = static_cast<uint8_t*>(std::calloc(2, kOggHalfBytes));
        t->channels.push_back(std::move(c));
    }
    // Channels, snapshot and mutex are complete before the thread starts, because Step walks the
    // channel list outside the lock and relies on it not changing.
    t->snapshot.assign(size_t(count), 0);
    t->mutex = std::make_unique<Mutex>("OggMutex");
    t->thread = std::make_unique<Thread>();
    if (!o.manual && !t->thread->Start(Ogg_ThreadProc, t, "OggThread", 2)) {
        g_debugConsole->Output("Error %d creating ogg thread\n", int(t->thread->m_lastError));
        // Undoes the setup and leaves created false, so the next command for one of these voices
        // tries again from the start.
        t->channels.clear();
        t->snapshot.clear();
        t->thread.reset();
        t->mutex.reset();
        return nullptr;
    }
    t->created = true;
    return t;
}

// Divides by the thread count, so callers first get a thread from Ogg_ThreadOf, which returns null
// when that count is zero.
SOggChannel* Ogg_ChannelOf(SOggThread* t, int voice)
{
    const size_t i = size_t(voice / Ogg_State().threadCount);
    return i < t->channels.size() ? t->channels[i].get() : nullptr;
}

void Ogg_FreeThread(SOggThread* t)
{
    if (t->created) {
        {
            // The lock must be released before Join: the thread needs it to see quit, and again to
            // close its channels.
            MutexLock lock(*t->mutex);
            t->quit = true;
        }
        if (Ogg_State().manual) {
            for (auto& c : t->channels) {
                Ogg_Close(c.get());
                c->active = false;
            }
        } else {
            t->thread->Join();
        }
    }
    t->channels.clear();
    t->snapshot.clear();
    t->thread.reset();
    t->mutex.reset();
    t->created = false;
}
}  // namespace

void SOggThread::Error(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexLock lock(*mutex);
    // The collected text is capped at 2047 characters. What does not fit is dropped until Update
    // has taken the text away.
    const size_t room = errorText.size() < 2047 ? 2047 - errorText.size() : 0;
    errorText.append(line, std::min(room, std::strlen(line)));
    errorPending = true;
}

bool SOggThread::Step()
{
    {
        // Commands are copied and cleared in one short lock, and the slow opening and decoding
        // happen after it, so callers posting commands do not wait for them. A command posted
        // meanwhile is handled on the next pass.
        MutexLock lock(*mutex);
        for (size_t i = 0; i < channels.size(); ++i) {
            SOggChannel* c = channels[i].get();
            snapshot[i] = c->command;
            c->command = 0;
            c->sound = c->pendingSound;
            c->seekMs = int64_t(c->seekSeconds * 1000);
        }
        if (quit) return false;
    }
    for (size_t i = 0; i < channels.size(); ++i) {
        SOggChannel* c = channels[i].get();
        const uint8_t cmd = snapshot[i];
        if (cmd == 0 && c->openState == 0) continue;
        // A new play closes the stream still open on the channel before opening its own.
        if ((cmd & 1) || cmd == 8) {
            Ogg_Close(c);
            if (cmd == 8) Ogg_SetActive(c, this, false);
        }
        // The bits are 1 play, 2 loop, 4 start paused, 8 stop and 16 seek. A looping play from 2.5
        // seconds arrives as 1 + 2 + 16 = 19 and opens at 2500 ms; 16 without 1 moves the stream
        // already open.
        if (cmd & 1)
            Ogg_OpenAndStart(c, this, (cmd & 2) != 0, (cmd & 16) ? c->seekMs : 0, (cmd & 4) != 0);
        else if (cmd & 16)
            Ogg_Seek(c, this, c->seekMs);
        if (c->openState != 0) Ogg_Refill(c, this);
    }
    return true;
}

void COggAudio::Init(int threadCount, int voiceCount)
{
    TOggState& o = Ogg_State();
    o.threads.clear();
    o.threadCount = std::max(1, threadCount);
    // Rounded down so that each thread serves the same number of channels: 30 voices on 4 threads
    // give 28 channels, and voices 28 and 29 cannot play Ogg sounds.
    o.channelCount = voiceCount - voiceCount % o.threadCount;
    for (int i = 0; i < o.threadCount; ++i) {
        auto t = std::make_unique<SOggThread>();
        t->firstVoice = i;
        o.threads.push_back(std::move(t));
    }
}

int COggAudio::PlaySound(int voice, CAudioSound* sound, bool loop, float seekSeconds, uint32_t listenerMask,
                         int group)
{
    if (sound->streamed && !sound->streamPath) {
        g_debugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                               sound->fileName ? sound->fileName : "");
        return -1;
    }
    if (group != -1) return Ogg_AddToGroup(group, sound, loop, seekSeconds, listenerMask);
    SOggThread* t = Ogg_Started(voice);
    SOggChannel* c = t ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return -1;
    {
        MutexLock lock(*t->mutex);
        // Assigned, not or-ed, so a new play replaces whatever command was still waiting.
        c->command = uint8_t(1 | (loop ? 2 : 0));
        if (seekSeconds > 0) {
            c->command |= 16;
            c->seekSeconds = seekSeconds;
        } else {
            c->seekSeconds = 0;
        }
        c->listenerMask = listenerMask;
        c->pendingSound = sound;
        // Set here and not by the thread, since Update would otherwise see an inactive channel and
        // release the voice before its stream was opened.
        c->active = true;
        c->buffersPlayed = 0;
    }
    const char* label = sound->fileName ? sound->fileName : "";
    alBufferLabel(c->buffers[0], label);
    alBufferLabel(c->buffers[1], label);
    return voice / Ogg_State().threadCount;
}

void COggAudio::StopSound(int voice)
{
    SOggThread* t = Ogg_Started(voice);
    SOggChannel* c = t ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return;
    MutexLock lock(*t->mutex);
    // Overwrites a play the thread has not taken yet, so that sound never starts.
    c->command = 8;
}

void COggAudio::SeekSound(int voice, float seconds)
{
    SOggThread* t = Ogg_Started(voice);
    SOggChannel* c = t ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return;
    MutexLock lock(*t->mutex);
    // Or-ed in, so a seek right after a play becomes that play's start position.
    c->command |= 16;
    c->seekSeconds = seconds;
}

void COggAudio::PauseSound(int voice)
{
    const uint32_t src = Audio_SourceOfSlot(voice);
    const ALint state = Ogg_SourceState(src);
    if (state == AL_PLAYING) {
        alSourcePause(src);
        return;
    }
    if (state == AL_PAUSED) return;
    SOggThread* t = Ogg_Started(voice);
    SOggChannel* c = t ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return;
    MutexLock lock(*t->mutex);
    // The source is not playing yet, so the pause is attached to the waiting play. Without a
    // waiting play there is nothing to pause.
    if (c->command & 1) c->command |= 4;
}

void COggAudio::ResumeSound(int voice)
{
    const uint32_t src = Audio_SourceOfSlot(voice);
    const ALint state = Ogg_SourceState(src);
    if (state == AL_PAUSED) {
        alSourcePlay(src);
        return;
    }
    if (state == AL_PLAYING) return;
    // Unlike pausing, this does not start the thread: if it was never created, no play can be
    // waiting.
    SOggThread* t = Ogg_ThreadOf(voice);
    SOggChannel* c = t && t->created ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return;
    MutexLock lock(*t->mutex);
    if (c->command & 1) c->command &= uint8_t(~4);
}

SOggChannel* COggAudio::FindChannel(int voice, int group)
{
    if (group != -1) return SyncGroupChannel(group, voice);
    SOggThread* t = Ogg_ThreadOf(voice);
    return t && t->created ? Ogg_ChannelOf(t, voice) : nullptr;
}

void COggAudio::PrepareStream(CAudioSound* sound)
{
    // The path is built once and only for a file that exists. When it stays null, PlaySound
    // reports the sound and returns -1.
    if (sound->streamed && !sound->streamPath && sound->fileName &&
        LoadSave_BundleFileExists(sound->fileName)) {
        const std::string path = LoadSave_MakeBundlePath(sound->fileName);
        sound->streamPath = new char[path.size() + 1];
        std::memcpy(sound->streamPath, path.c_str(), path.size() + 1);
    }
    Ogg_GetSoundInfo(sound);
}

void COggAudio::Update()
{
    for (auto& tp : Ogg_State().threads) {
        SOggThread* t = tp.get();
        // A thread that was never started has no mutex to lock.
        if (!t->created) continue;
        std::string errors;
        {
            MutexLock lock(*t->mutex);
            // The text is swapped out under the lock and printed after it, so the thread is not
            // held up by console output.
            if (t->errorPending) errors.swap(t->errorText);
            t->errorPending = false;
        }
        if (!errors.empty()) g_debugConsole->Output("(%d): %s", t->firstVoice, errors.c_str());
        for (auto& c : t->channels) {
            CAudioVoice* v = c->voice < Audio_VoiceCount() ? Audio_VoiceAt(c->voice) : nullptr;
            // A voice playing a non-streamed sound may use the same slot while its channel is
            // inactive, and must not be released here.
            if (!v || !v->active || !v->streamed) continue;
            bool active;
            {
                MutexLock lock(*t->mutex);
                active = c->active;
            }
            if (!active) Audio_ReleaseVoice(v);
        }
    }
    Ogg_UpdateGroups();
}

// True means no channel or group uses the sound any longer. On false, channels that were idle have
// already let go of it, while the busy ones keep it until they finish.
bool COggAudio::ReleaseSound(const CAudioSound* sound)
{
    bool held = false;
    for (auto& tp : Ogg_State().threads) {
        SOggThread* t = tp.get();
        if (!t->created) continue;
        MutexLock lock(*t->mutex);
        for (auto& c : t->channels) {
            if (c->pendingSound != sound && c->sound != sound) continue;
            // A channel that is neither active nor asked to do anything is closed, and its
            // thread reads its sound again only after the next command has replaced it.
            if (c->active || c->command != 0) {
                held = true;
                continue;
            }
            c->pendingSound = nullptr;
            c->sound = nullptr;
        }
    }
    return !held && !Ogg_GroupsHold(sound);
}

void COggAudio::Shutdown()
{
    TOggState& o = Ogg_State();
    Ogg_FreeGroups();
    for (auto& t : o.threads) Ogg_FreeThread(t.get());
    // The threads are joined before their records go. The zero counts then make Ogg_ThreadOf
    // return null, so later calls for a voice find no channel.
    o.threads.clear();
    o.threadCount = 0;
    o.channelCount = 0;
}

// Read when a thread is first needed and again when it is freed, so it has to stay the same
// between those two points. In manual mode no system thread runs and StepThreads does the passes
// on the caller's thread.
void COggAudio::SetManualThreads(bool on)
{
    Ogg_State().manual = on;
}

void COggAudio::StepThreads()
{
    for (auto& t : Ogg_State().threads)
        if (t->created) t->Step();
    Ogg_StepGroups();
}

int COggAudio::ThreadCount()
{
    return Ogg_State().threadCount;
}

int COggAudio::ChannelCount()
{
    return Ogg_State().channelCount;
}
