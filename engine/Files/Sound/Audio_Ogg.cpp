#include "Files/Sound/Audio_Ogg.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"
#include "os/FileStream.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct SOggSyncGroup;
struct TOggState
{
    std::vector<std::unique_ptr<SOggThread>> threads;
    std::vector<std::unique_ptr<SOggSyncGroup>> groups;
    int threadCount = 0;
    int channelCount = 0;
    int syncCount = 0;
    int debugGroup = -1;
    bool manual = false;
};
TOggState& Ogg_State()
{
    static TOggState state;
    return state;
}

OggVorbis_File* Ogg_File(SOggChannel* c)
{
    return static_cast<OggVorbis_File*>(c->file);
}

size_t Ogg_MemRead(void* ptr, size_t size, size_t count, void* source)
{
    auto* c = static_cast<SOggChannel*>(source);
    const CAudioSound* s = c->sound;
    if (!s || !s->compressedData || size == 0) return 0;
    const int64_t left = std::max<int64_t>(0, int64_t(s->compressedSize) - c->readPos);
    const size_t n = size_t(std::min<int64_t>(int64_t(size * count), left));
    if (n) std::memcpy(ptr, s->compressedData + c->readPos, n);
    c->readPos += int64_t(n);
    return n / size;
}

int Ogg_MemSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* c = static_cast<SOggChannel*>(source);
    const int64_t size = c->sound ? c->sound->compressedSize : 0;
    int64_t at;
    switch (whence) {
        case SEEK_SET:
            at = offset;
            break;
        case SEEK_CUR:
            at = c->readPos + offset;
            break;
        case SEEK_END:
            at = size + offset;
            break;
        default:
            return -1;
    }
    if (at < 0 || at > size) {
        c->readPos = size;
        return -1;
    }
    c->readPos = at;
    return 0;
}

int Ogg_MemClose(void*)
{
    return 0;
}

long Ogg_MemTell(void* source)
{
    return long(static_cast<SOggChannel*>(source)->readPos);
}

// Opens the channel's decoder on its sound (memory or file); reasons go to the thread when
// one is given, else to the debug console.
bool Ogg_Open(SOggChannel* c, SOggThread* t)
{
    auto* vf = new OggVorbis_File;
    std::memset(vf, 0, sizeof *vf);
    CAudioSound* s = c->sound;
    int r;
    if (s && !s->streamed) {
        c->readPos = 0;
        const ov_callbacks cb{Ogg_MemRead, Ogg_MemSeek, Ogg_MemClose, Ogg_MemTell};
        r = ov_open_callbacks(c, vf, nullptr, 0, cb);
        if (r < 0) {
            if (t) t->Error("ov_open_callbacks error %d\n", r);
            delete vf;
            return false;
        }
    } else {
        const char* path = s ? s->streamPath : nullptr;
        std::string why;
        std::FILE* f = path ? FileStream_Open(path, "rb", why) : nullptr;
        if (!f) {
            if (t) t->Error("Could not open Ogg file %s\n", path ? path : "");
            delete vf;
            return false;
        }
        r = ov_open(f, vf, nullptr, 0);
        if (r < 0) {
            if (t) t->Error("ov_open error %d\n", r);
            std::fclose(f);
            delete vf;
            return false;
        }
    }
    c->file = vf;
    const vorbis_info* info = ov_info(vf, -1);
    c->channels = info ? info->channels : 0;
    c->rate = info ? int(info->rate) : 0;
    return true;
}

void Ogg_CloseDecoder(SOggChannel* c)
{
    if (!c->file) return;
    ov_clear(Ogg_File(c));
    delete Ogg_File(c);
    c->file = nullptr;
}

ALenum Ogg_Format(const SOggChannel* c)
{
    return c->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// Decodes up to one half into the buffer; the bytes decoded (0 at the end or on an error).
int Ogg_Fill(SOggChannel* c, SOggThread* t, uint32_t buffer, bool loop)
{
    char* half = reinterpret_cast<char*>(c->pcm) + c->fillHalf * kOggHalfBytes;
    int bytes = 0;
    bool rewound = false;
    while (bytes < kOggHalfBytes) {
        int bitstream = 0;
        const long n = ov_read(Ogg_File(c), half + bytes, kOggHalfBytes - bytes, &bitstream);
        if (n == 0) {
            // A stream that gives nothing straight after a rewind would loop for ever.
            if (!loop || rewound) break;
            if (const int e = ov_raw_seek(Ogg_File(c), 0); e != 0) {
                t->Error("ov_raw_seek error %d\n", e);
                break;
            }
            rewound = true;
            continue;
        }
        if (n < 0) {
            t->Error("ov_read error: %d\n", int(n));
            c->fillHalf ^= 1;
            return 0;
        }
        rewound = false;
        bytes += int(n);
    }
    if (bytes > 0) alBufferData(buffer, Ogg_Format(c), half, bytes, c->rate);
    c->fillHalf ^= 1;
    return bytes;
}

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
    const int queue = Ogg_Fill(c, t, c->buffers[1], loop) > 0 ? 2 : 1;
    alSourceQueueBuffers(c->source, queue, c->buffers);
    return true;
}

void Ogg_SetActive(SOggChannel* c, SOggThread* t, bool active)
{
    MutexLock lock(*t->mutex);
    c->active = active;
}

void Ogg_OpenAndStart(SOggChannel* c, SOggThread* t, bool loop, int64_t startMs, bool paused)
{
    // A stream that cannot be opened lets its voice go, instead of keeping it busy.
    if (!Ogg_Open(c, t)) {
        Ogg_SetActive(c, t, false);
        return;
    }
    c->openState = loop ? 2 : 1;
    c->buffersPlayed = 0;
    alSourcei(c->source, AL_BUFFER, 0);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) t->Error("AL Error %x detaching buffer", e);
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
        if (c->openState != 3 && Ogg_Fill(c, t, b, loop) > 0) alSourceQueueBuffers(c->source, 1, &b);
        else c->openState = 3;
    }
    ALint state = 0;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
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
    ALint state = 0;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    alSourceStop(c->source);
    Ogg_UnqueueAll(c);
    c->buffersPlayed = 0;
    ov_time_seek(Ogg_File(c), ms);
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
        if (16 - elapsedMs > 0) Thread_Sleep(uint32_t(16 - elapsedMs));
    }
    MutexLock lock(*t->mutex);
    for (auto& c : t->channels) {
        Ogg_Close(c.get());
        c->active = false;
    }
    return 0;
}

SOggThread* Ogg_ThreadOf(int voice)
{
    TOggState& o = Ogg_State();
    if (voice < 0 || o.threadCount <= 0 || voice >= o.channelCount) return nullptr;
    return o.threads[size_t(voice % o.threadCount)].get();
}

// Starts the voice's thread on its first command; null when it cannot run.
ALint Ogg_SourceState(uint32_t source)
{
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
    t->snapshot.assign(size_t(count), 0);
    t->mutex = std::make_unique<Mutex>("OggMutex");
    t->thread = std::make_unique<Thread>();
    if (!o.manual && !t->thread->Start(Ogg_ThreadProc, t, "OggThread", 2)) {
        g_debugConsole->Output("Error %d creating ogg thread\n", int(t->thread->m_lastError));
        t->channels.clear();
        t->snapshot.clear();
        t->thread.reset();
        t->mutex.reset();
        return nullptr;
    }
    t->created = true;
    return t;
}

SOggChannel* Ogg_ChannelOf(SOggThread* t, int voice)
{
    const size_t i = size_t(voice / Ogg_State().threadCount);
    return i < t->channels.size() ? t->channels[i].get() : nullptr;
}

void Ogg_FreeThread(SOggThread* t)
{
    if (t->created) {
        {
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

// A sync group: its layers' decoders, the two mixed halves and the one source they play on.
// Commands and the layers' fields are written under the mutex; the rest is the thread's.
struct SOggSyncGroup : SOggThread
{
    ~SOggSyncGroup()
    {
        // A group still running (at exit, say) is told to end and waited for first.
        if (mutex && thread) {
            {
                MutexLock lock(*mutex);
                quit = true;
            }
            thread->Join();
        }
        channels.clear();
        if (source) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        if (buffersMade) alDeleteBuffers(2, buffers);
        std::free(pcm);
    }

    bool done = false;
    bool loop = false;
    std::atomic<bool> ended{false};
    int capacity = 0;
    int count = 0;
    int groupIndex = 0;
    uint8_t stopCmd = 0, playCmd = 0, pauseCmd = 0, resumeCmd = 0;
    bool playing = false;
    int64_t position = 0, nextPosition = 0;
    int fails = 0;
    uint8_t* pcm = nullptr;  // two halves of kOggHalfBytes
    int half = 0;
    uint32_t buffers[2] = {};
    bool buffersMade = false;
    uint32_t source = 0;
    // The thread's own: the layers in play, and the format the first one gave.
    int layers = 0;
    ALenum format = AL_FORMAT_MONO16;
    int rate = 44100;
    int frames = kOggHalfBytes / 2;

    int16_t* Half(int h) { return reinterpret_cast<int16_t*>(pcm + h * kOggHalfBytes); }
    bool SyncStep();
    void Start();
    void MixAll();
    void Refill();
    int DecodeMix(SOggChannel* c, bool looping);
    void StopSource()
    {
        alSourceStop(source);
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
        }
    }
};

SOggSyncGroup* Ogg_Group(int index)
{
    auto& groups = Ogg_State().groups;
    if (index < 0 || size_t(index) >= groups.size()) return nullptr;
    return groups[size_t(index)].get();
}

// Decodes one block of the layer and adds it into the current half, ramping the layer's
// gain across the block; the bytes decoded.
int SOggSyncGroup::DecodeMix(SOggChannel* c, bool looping)
{
    char* into = reinterpret_cast<char*>(c->pcm) + c->fillHalf * kOggHalfBytes;
    int bytes = 0;
    bool rewound = false;
    while (bytes < kOggHalfBytes) {
        int bitstream = 0;
        const long n = ov_read(Ogg_File(c), into + bytes, kOggHalfBytes - bytes, &bitstream);
        if (n == 0) {
            if (!looping || rewound) break;
            if (const int e = ov_raw_seek(Ogg_File(c), 0); e != 0) {
                Error("ov_raw_seek error %d\n", e);
                break;
            }
            rewound = true;
            continue;
        }
        if (n < 0) {
            Error("ov_read error: %d\n", int(n));
            c->fillHalf ^= 1;
            return 0;
        }
        rewound = false;
        bytes += int(n);
    }
    const int m = bytes / 2;
    const float gain = c->sound ? c->sound->gain : 0.0f;
    const auto* in = reinterpret_cast<const int16_t*>(into);
    int16_t* out = Half(half);
    for (int i = 0; i < m; ++i) {
        const float g = c->lastGain + (gain - c->lastGain) * float(i) / float(m);
        const float v = std::trunc(g * float(in[i]) + float(out[i]));
        out[i] = int16_t(std::clamp(v, -32767.0f, 32767.0f));
    }
    c->fillHalf ^= 1;
    c->lastGain = gain;
    return bytes;
}

void SOggSyncGroup::MixAll()
{
    for (int i = 0; i < layers && size_t(i) < channels.size(); ++i) {
        SOggChannel* c = channels[size_t(i)].get();
        if (!c->sound || !c->file) continue;
        const int64_t target = c->syncLength > 0 ? position % c->syncLength : 0;
        if (c->lastGain < 0.01f && c->sound->gain < 0.01f) continue;
        bool active;
        {
            MutexLock lock(*mutex);
            active = c->active;
        }
        if (!active) continue;
        ++c->buffersPlayed;
        if (ov_pcm_tell(Ogg_File(c)) != target) ov_pcm_seek(Ogg_File(c), target);
        if (DecodeMix(c, loop) == 0) {
            c->openState = 3;
            Ogg_CloseDecoder(c);
            c->openState = 0;
            c->buffersPlayed = 0;
            Ogg_SetActive(c, this, false);
        }
    }
}

void SOggSyncGroup::Start()
{
    std::memset(pcm, 0, 2 * size_t(kOggHalfBytes));
    position = 0;
    layers = 0;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i]->pendingSound) layers = int(i) + 1;
    half = 0;
    for (int i = 0; i < layers; ++i) {
        SOggChannel* c = channels[size_t(i)].get();
        Ogg_CloseDecoder(c);
        c->openState = 0;
        if (!c->sound) continue;
        c->lastGain = c->sound->gain;
        if (!Ogg_Open(c, this)) {
            Error("failed to open stream file!");
            MutexLock lock(*mutex);
            done = true;
            return;
        }
        c->openState = 2;
        c->buffersPlayed = 0;
        c->syncLength = std::max<int64_t>(0, ov_pcm_total(Ogg_File(c), -1));
        if (c->sound->gain >= 0.01f && DecodeMix(c, true) == 0) {
            Ogg_CloseDecoder(c);
            c->openState = 0;
            Ogg_SetActive(c, this, false);
        }
    }
    const SOggChannel* first = layers > 0 ? channels[0].get() : nullptr;
    const int firstChannels = first && first->channels > 0 ? first->channels : 1;
    format = firstChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    rate = first && first->rate > 0 ? first->rate : 44100;
    frames = kOggHalfBytes / (2 * firstChannels);
    alBufferData(buffers[0], format, Half(0), kOggHalfBytes, rate);
    half = 1;
    position += frames;
    nextPosition = position;
    MixAll();
    alBufferData(buffers[1], format, Half(1), kOggHalfBytes, rate);
    position += frames;
    alSourceQueueBuffers(source, 2, buffers);
    nextPosition = position;
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 1.0f);
    half = 0;
}

void SOggSyncGroup::Refill()
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        nextPosition = position + frames;
        std::memset(Half(half), 0, size_t(kOggHalfBytes));
        MixAll();
        alBufferData(b, format, Half(half), kOggHalfBytes, rate);
        half ^= 1;
        position = nextPosition;
        alSourceQueueBuffers(source, 1, &b);
    }
}

// One tick of the group's thread; false once it has ended.
bool SOggSyncGroup::SyncStep()
{
    if (ended) return false;
    bool stopNow = false;
    uint8_t play = 0, stop = 0, pause = 0, resume = 0;
    {
        MutexLock lock(*mutex);
        stopNow = quit || done;
        play = playCmd;
        stop = stopCmd;
        pause = pauseCmd;
        resume = resumeCmd;
        playCmd = stopCmd = pauseCmd = resumeCmd = 0;
        for (size_t i = 0; i < channels.size(); ++i) {
            SOggChannel* c = channels[i].get();
            snapshot[i] = c->command;
            c->command = 0;
            c->sound = c->pendingSound;
            c->seekMs = int64_t(c->seekSeconds * 1000);
        }
    }
    if (stopNow) {
        StopSource();
        for (auto& c : channels) {
            Ogg_CloseDecoder(c.get());
            c->openState = 0;
            Ogg_SetActive(c.get(), this, false);
        }
        ended = true;
        return false;
    }
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (play) {
        if (state == AL_PLAYING) {
            Error("OggSyncThread already playing, ignoring new play request\n");
            return true;
        }
        Start();
    }
    if (stop) {
        StopSource();
        layers = 0;
    }
    if (state == AL_STOPPED && layers >= 1) {
        Refill();
        alSourcePlay(source);
        ++fails;
    } else if (state == AL_PLAYING) {
        Refill();
    }
    if (pause && state == AL_PLAYING) alSourcePause(source);
    if (resume && state == AL_PAUSED) alSourcePlay(source);
    return true;
}

uint32_t Ogg_SyncThreadProc(Thread* thread)
{
    auto* g = static_cast<SOggSyncGroup*>(thread->m_userData);
    for (;;) {
        const int64_t start = Timing_NowMicroseconds();
        if (!g->SyncStep()) break;
        const int64_t elapsedMs = (Timing_NowMicroseconds() - start) / 1000;
        if (16 - elapsedMs > 0) Thread_Sleep(uint32_t(16 - elapsedMs));
    }
    return 0;
}

void Ogg_PrintGroupErrors(SOggSyncGroup* g)
{
    std::string errors;
    {
        MutexLock lock(*g->mutex);
        if (g->errorPending) errors.swap(g->errorText);
        g->errorPending = false;
    }
    if (!errors.empty()) g_debugConsole->Output("(%d): %s", g->groupIndex, errors.c_str());
}

// Ends the group's thread (or its last manual pass) and frees it.
void Ogg_DeleteGroup(int index)
{
    TOggState& o = Ogg_State();
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g) return;
    {
        MutexLock lock(*g->mutex);
        g->quit = true;
    }
    if (g->thread && g->thread->m_running.load()) g->thread->Join();
    else g->SyncStep();
    if (g->thread) g->thread->Join();
    Ogg_PrintGroupErrors(g);
    o.groups[size_t(index)].reset();
    o.syncCount = std::max(o.syncCount, index + 1);
    if (o.debugGroup == index) o.debugGroup = -1;
}
}  // namespace

SOggChannel::~SOggChannel()
{
    Ogg_CloseDecoder(this);
    if (buffersMade) alDeleteBuffers(2, buffers);
    std::free(pcm);
}

void SOggThread::Error(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexLock lock(*mutex);
    const size_t room = errorText.size() < 2047 ? 2047 - errorText.size() : 0;
    errorText.append(line, std::min(room, std::strlen(line)));
    errorPending = true;
}

bool SOggThread::Step()
{
    {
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
        if ((cmd & 1) || cmd == 8) {
            Ogg_Close(c);
            if (cmd == 8) Ogg_SetActive(c, this, false);
        }
        if (cmd & 1) Ogg_OpenAndStart(c, this, (cmd & 2) != 0, (cmd & 16) ? c->seekMs : 0, (cmd & 4) != 0);
        else if (cmd & 16) Ogg_Seek(c, this, c->seekMs);
        if (c->openState != 0) Ogg_Refill(c, this);
    }
    return true;
}

void COggAudio::Init(int threadCount, int voiceCount)
{
    TOggState& o = Ogg_State();
    o.threads.clear();
    o.threadCount = std::max(1, threadCount);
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
    if (group != -1) {
        SOggSyncGroup* g = Ogg_Group(group);
        if (!g) return 0;
        if (g->count >= g->capacity) {
            g_debugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
            return g->capacity;
        }
        const int slot = g->count++;
        SOggChannel* c = g->channels[size_t(slot)].get();
        MutexLock lock(*g->mutex);
        c->command = uint8_t(1 | (loop ? 2 : 0));
        c->seekSeconds = seekSeconds > 0 ? seekSeconds : 0;
        if (seekSeconds > 0) c->command |= 16;
        c->listenerMask = listenerMask;
        c->pendingSound = sound;
        c->active = true;
        c->buffersPlayed = 0;
        return slot;
    }
    SOggThread* t = Ogg_Started(voice);
    SOggChannel* c = t ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return -1;
    {
        MutexLock lock(*t->mutex);
        c->command = uint8_t(1 | (loop ? 2 : 0));
        if (seekSeconds > 0) {
            c->command |= 16;
            c->seekSeconds = seekSeconds;
        } else {
            c->seekSeconds = 0;
        }
        c->listenerMask = listenerMask;
        c->pendingSound = sound;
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
    c->command = 8;
}

void COggAudio::SeekSound(int voice, float seconds)
{
    SOggThread* t = Ogg_Started(voice);
    SOggChannel* c = t ? Ogg_ChannelOf(t, voice) : nullptr;
    if (!c) return;
    MutexLock lock(*t->mutex);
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
    if (sound->streamed && !sound->streamPath && sound->fileName && LoadSave_BundleFileExists(sound->fileName)) {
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
        if (!t->created) continue;
        std::string errors;
        {
            MutexLock lock(*t->mutex);
            if (t->errorPending) errors.swap(t->errorText);
            t->errorPending = false;
        }
        if (!errors.empty()) g_debugConsole->Output("(%d): %s", t->firstVoice, errors.c_str());
        for (auto& c : t->channels) {
            CAudioVoice* v = c->voice < Audio_VoiceCount() ? Audio_VoiceAt(c->voice) : nullptr;
            if (!v || !v->active || !v->streamed) continue;
            bool active;
            {
                MutexLock lock(*t->mutex);
                active = c->active;
            }
            if (!active) Audio_ReleaseVoice(v);
        }
    }
    // Groups whose thread gave up are deleted, their reason printed.
    TOggState& o = Ogg_State();
    for (size_t i = 0; i < o.groups.size(); ++i) {
        SOggSyncGroup* g = o.groups[i].get();
        if (!g) continue;
        bool done;
        {
            MutexLock lock(*g->mutex);
            done = g->done;
        }
        if (done && (g->ended || (g->thread && !g->thread->m_running.load()))) Ogg_DeleteGroup(int(i));
        else Ogg_PrintGroupErrors(g);
    }
}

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
    for (auto& g : Ogg_State().groups) {
        if (!g) continue;
        MutexLock lock(*g->mutex);
        for (auto& c : g->channels) held = held || c->pendingSound == sound || c->sound == sound;
    }
    return !held;
}

int COggAudio::CreateSyncGroup(bool loop)
{
    TOggState& o = Ogg_State();
    auto g = std::make_unique<SOggSyncGroup>();
    g->loop = loop;
    g->capacity = o.threadCount > 0 ? o.channelCount / o.threadCount : 0;
    for (int i = 0; i < g->capacity; ++i) {
        auto c = std::make_unique<SOggChannel>();
        c->pcm = static_cast<uint8_t*>(std::calloc(2, kOggHalfBytes));
        g->channels.push_back(std::move(c));
    }
    g->snapshot.assign(size_t(g->capacity), 0);
    g->pcm = static_cast<uint8_t*>(std::calloc(2, kOggHalfBytes));
    alGenSources(1, &g->source);
    alSourcef(g->source, AL_GAIN, 0);
    alSourcei(g->source, AL_DISTANCE_MODEL, 0);
    alSourcei(g->source, AL_SOURCE_DIRECT, 1);
    alGenBuffers(2, g->buffers);
    g->buffersMade = true;
    g->half = 0;
    g->mutex = std::make_unique<Mutex>("OggMutex");
    g->thread = std::make_unique<Thread>();
    size_t slot = 0;
    while (slot < o.groups.size() && o.groups[slot]) ++slot;
    g->groupIndex = int(slot);
    g->created = true;
    SOggSyncGroup* raw = g.get();
    if (slot == o.groups.size()) o.groups.push_back(std::move(g));
    else o.groups[slot] = std::move(g);
    if (!o.manual && !raw->thread->Start(Ogg_SyncThreadProc, raw, "Ogg Sync Thread", 0)) {
        // A group without its thread could never play: it is not kept.
        g_debugConsole->Output("Error %d creating ogg thread\n", int(raw->thread->m_lastError));
        o.groups[slot].reset();
        return -1;
    }
    return int(slot);
}

void COggAudio::DestroySyncGroup(int index)
{
    Ogg_DeleteGroup(index);
}

void COggAudio::PlaySyncGroup(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g || g->count < 1) return;
    MutexLock lock(*g->mutex);
    g->playCmd = 1;
    g->playing = true;
}

void COggAudio::StopSyncGroup(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g) return;
    MutexLock lock(*g->mutex);
    g->stopCmd = 1;
    g->playing = false;
}

void COggAudio::PauseSyncGroup(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g) return;
    MutexLock lock(*g->mutex);
    g->pauseCmd = 1;
}

void COggAudio::ResumeSyncGroup(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g) return;
    MutexLock lock(*g->mutex);
    g->resumeCmd = 1;
}

bool COggAudio::SyncGroupIsPlaying(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g) return false;
    MutexLock lock(*g->mutex);
    return g->playing;
}

double COggAudio::SyncGroupPosition(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g) return -1;
    ALint offset = 0;
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    int64_t next;
    CAudioSound* first;
    {
        MutexLock lock(*g->mutex);
        next = g->nextPosition;
        first = g->channels.empty() ? nullptr : g->channels[0]->pendingSound;
    }
    int rate = 44100;
    if (first) {
        if (first->sampleRate <= 0) PrepareStream(first);
        if (first->sampleRate > 0) rate = first->sampleRate;
    }
    return double(offset + next) / double(rate);
}

void COggAudio::SetDebugGroup(int index)
{
    Ogg_State().debugGroup = index;
}

int COggAudio::DebugGroup()
{
    return Ogg_State().debugGroup;
}

namespace {
constexpr float kOggDebugLine = 14.0f;
constexpr uint32_t kOggDebugText = 0xFF000000u, kOggDebugOutline = 0xFFFFFFFFu;

const char* Ogg_DebugSoundName(const CAudioSound* sound)
{
    if (!sound) return nullptr;
    for (int i = 0; i < Audio_SoundCount(); ++i)
        if (Audio_GetSound(i) == sound) return Audio_SoundSlotName(i);
    return nullptr;
}

uint32_t Ogg_DebugColour(ALint state, float gain)
{
    switch (state) {
        case AL_INITIAL:
            return 0xFF00FFFFu;
        case AL_PLAYING:
            return gain > 0.01f ? 0xFF00FF00u : 0xFF0000FFu;
        case AL_PAUSED:
            return 0xFFFF0000u;
        default:
            return 0xFFFF00FFu;
    }
}
}  // namespace

void COggAudio::DrawDebug()
{
    TOggState& o = Ogg_State();
    SOggSyncGroup* g = Ogg_Group(o.debugGroup);
    float y = 100;
    if (!g) {
        Common_DrawOutlinedText(10, y, kOggDebugOutline, kOggDebugText, "Audio Sync Count %d", o.syncCount);
        return;
    }
    ALint state = AL_INITIAL, queued = 0, offset = 0;
    if (g->source) {
        alGetSourcei(g->source, AL_SOURCE_STATE, &state);
        alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    }
    struct Line
    {
        int slot;
        const CAudioSound* sound;
        int64_t syncLength;
        int channels, rate;
    };
    std::vector<Line> lines;
    int count, fails;
    int64_t position;
    {
        MutexLock lock(*g->mutex);
        count = g->count;
        fails = g->fails;
        position = g->position;
        for (int i = 0; i < count && size_t(i) < g->channels.size(); ++i) {
            const SOggChannel* c = g->channels[size_t(i)].get();
            lines.push_back({i, c->sound ? c->sound : c->pendingSound, c->syncLength, c->channels, c->rate});
        }
    }
    Common_DrawOutlinedText(10, y, kOggDebugOutline, kOggDebugText, "Audio Sync Count %d Debug %d, %d channels, %d fails",
                            o.syncCount, o.debugGroup, count, fails);
    y += kOggDebugLine;
    // One bar per queued block; the first carries the playing offset.
    const uint32_t barColour = Ogg_DebugColour(state, 1.0f);
    float x = 10;
    for (ALint i = 0; i < queued; ++i, x += 105) {
        Common_DrawRectangle(x, y, 100, kOggDebugLine, barColour);
        if (i == 0 && g->frames > 0) {
            const float at = float(std::clamp<ALint>(offset, 0, g->frames)) * 100.0f / float(g->frames);
            Common_DrawRectangle(x + std::min(at, 99.0f), y, 1, kOggDebugLine, 0xFF0000FFu);
        }
    }
    y += kOggDebugLine;
    Common_DrawOutlinedText(10, y, kOggDebugOutline, kOggDebugText, "%d buffers queued", int(queued));
    y += kOggDebugLine;
    for (const Line& l : lines) {
        const char* name = Ogg_DebugSoundName(l.sound);
        const uint32_t colour = Ogg_DebugColour(state, l.sound ? l.sound->gain : 0.0f);
        // A stream sound learns its format when first opened; until then the layer's decoder has it.
        const bool known = l.sound && l.sound->sampleRate > 0;
        Common_DrawOutlinedText(10, y, kOggDebugOutline, colour,
                                "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", l.slot,
                                name ? name : "NULL", static_cast<long long>(known ? l.sound->totalSamples : l.syncLength),
                                known ? int(l.sound->channels) : l.channels, known ? int(l.sound->sampleRate) : l.rate,
                                static_cast<long long>(l.syncLength),
                                static_cast<long long>(l.syncLength > 0 ? position % l.syncLength : position));
        y += kOggDebugLine;
    }
}

SOggChannel* COggAudio::SyncGroupChannel(int index, int slot)
{
    SOggSyncGroup* g = Ogg_Group(index);
    if (!g || slot < 0 || size_t(slot) >= g->channels.size()) return nullptr;
    return g->channels[size_t(slot)].get();
}

const int16_t* COggAudio::SyncGroupPcm(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    return g ? g->Half(0) : nullptr;
}

uint32_t COggAudio::SyncGroupSource(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    return g ? g->source : 0;
}

int64_t COggAudio::SyncGroupFramePosition(int index)
{
    SOggSyncGroup* g = Ogg_Group(index);
    return g ? g->position : -1;
}

void COggAudio::Shutdown()
{
    TOggState& o = Ogg_State();
    for (size_t i = 0; i < o.groups.size(); ++i) Ogg_DeleteGroup(int(i));
    o.groups.clear();
    o.syncCount = 0;
    o.debugGroup = -1;
    for (auto& t : o.threads) Ogg_FreeThread(t.get());
    o.threads.clear();
    o.threadCount = 0;
    o.channelCount = 0;
}

void COggAudio::SetManualThreads(bool on)
{
    Ogg_State().manual = on;
}

void COggAudio::StepThreads()
{
    for (auto& t : Ogg_State().threads)
        if (t->created) t->Step();
    for (auto& g : Ogg_State().groups)
        if (g) g->SyncStep();
}

int COggAudio::ThreadCount()
{
    return Ogg_State().threadCount;
}

int COggAudio::ChannelCount()
{
    return Ogg_State().channelCount;
}

uint32_t DecompressOgg(CAudioSound* sound)
{
    const char* name = sound->fileName ? sound->fileName : "";
    g_debugConsole->Output("Decoding ogg %s ...\n", name);
    SOggChannel c;
    c.sound = sound;
    c.readPos = 0;
    auto* vf = new OggVorbis_File;
    std::memset(vf, 0, sizeof *vf);
    const ov_callbacks cb{Ogg_MemRead, Ogg_MemSeek, Ogg_MemClose, Ogg_MemTell};
    if (const int r = ov_open_callbacks(&c, vf, nullptr, 0, cb); r < 0) {
        g_debugConsole->Output("Error %d opening ogg stream for %s\n", r, name);
        delete vf;
        return 0;
    }
    c.file = vf;
    const int64_t total = std::max<int64_t>(0, ov_pcm_total(vf, -1));
    const vorbis_info* info = ov_info(vf, -1);
    const int channels = info && info->channels == 1 ? 1 : 2;
    const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const int64_t size = total * 2 * channels;
    // The header's sample count is not trusted for the allocation: the block starts no
    // larger than the compressed data could plausibly decode to and grows while data comes.
    // Nor is a stream allowed to decode to more than a generous ratio of its own bytes.
    const int64_t bound = int64_t(sound->compressedSize) * 1024 + (int64_t(1) << 20);
    const int64_t limit = std::min(size > 0 ? size : int64_t(INT32_MAX), bound);
    const int64_t plausible = int64_t(sound->compressedSize) * 64 + 65536;
    int64_t capacity = std::max<int64_t>(std::min(limit, plausible), 4);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), "Files\\Sound\\Audio_Ogg", 667, false));
    if (!block) {
        g_debugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(size), name);
        return 0;
    }
    int64_t got = 0;
    while (got < limit) {
        if (got == capacity) {
            const int64_t grown = std::min(limit, capacity * 2);
            void* more = MemoryManager::ReAlloc(block, size_t(grown), "Files\\Sound\\Audio_Ogg", 667);
            if (!more) break;
            block = static_cast<uint8_t*>(more);
            capacity = grown;
        }
        int bitstream = 0;
        const int want = int(std::min<int64_t>(capacity - got, 1 << 20));
        const long n = ov_read(vf, reinterpret_cast<char*>(block) + got, want, &bitstream);
        if (n < 0) g_debugConsole->Output("ov_read error: %d\n", int(n));
        if (n <= 0) break;
        got += n;
    }
    if (got != size)
        g_debugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(got), int(size));
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, block, ALsizei(got), info ? ALsizei(info->rate) : 0);
    // A block the buffer did not take (nothing decoded) is not the buffer's to free.
    if (Audio_CheckALError("DecompressOgg: alBufferData") != 0) MemoryManager::Free(block);
    return buffer;
}

void Ogg_GetSoundInfo(CAudioSound* sound)
{
    SOggChannel c;
    c.sound = sound;
    if (sound->streamed) {
        if (!sound->streamPath) {
            const std::string path = sound->fileName ? LoadSave_MakeBundlePath(sound->fileName) : std::string();
            if (!sound->fileName || !LoadSave_BundleFileExists(sound->fileName)) {
                g_debugConsole->Output("can't find file for %s at %s\n", sound->fileName ? sound->fileName : "",
                                       path.c_str());
                return;
            }
            sound->streamPath = new char[path.size() + 1];
            std::memcpy(sound->streamPath, path.c_str(), path.size() + 1);
        }
    } else if (!sound->compressedData) {
        return;
    }
    if (!Ogg_Open(&c, nullptr)) return;
    const int64_t total = std::max<int64_t>(0, ov_pcm_total(Ogg_File(&c), -1));
    sound->length = c.rate > 0 && total > 0 ? float(double(total) / double(c.rate)) : 0.0f;
    sound->sampleRate = c.rate;
    sound->channels = c.channels;
    sound->totalSamples = total;
}
