// Ogg sync groups: layers decoded in step by one "Ogg Sync Thread" each and mixed onto one
// source, and the group overlay of the debug display.
#include "Files/Sound/Audio_OggState.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A sync group: its layers' decoders, the two mixed halves and the one source they play on.
// Commands and the layers' fields are written under the mutex; the rest is the thread's.
struct SOggSyncGroup : SOggThread
{
    // The thread uses the channels, the source and the mixed halves, so it has to be finished
    // before any of them goes. The source then lets go of its buffers before they are deleted, and
    // the sample memory is freed last because the buffers were filled from it.
    ~SOggSyncGroup()
    {
        // A group still running (at exit, say) is told to end and waited for first.
        if (mutex && thread) {
            {
                MutexLock lock(*mutex);
                quit = true;
            }
            // Joined after the lock is released: SyncStep takes the same mutex to see quit, so
            // waiting with it held would never end.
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

    // Set by Start when a layer cannot be opened. The next tick then ends the group just as quit
    // would, and Ogg_UpdateGroups deletes it.
    bool done = false;
    bool loop = false;
    // Set by the last pass once the decoders are closed. It is atomic because Ogg_UpdateGroups
    // reads it without the mutex.
    std::atomic<bool> ended{false};
    int capacity = 0;
    // Slots handed out by Ogg_AddToGroup. It only grows, so a slot is not given to a second sound
    // during the group's life.
    int count = 0;
    int groupIndex = 0;
    // One-shot requests: the public calls set them to 1 and the next SyncStep takes and clears
    // them, so repeated calls between two ticks count once.
    uint8_t stopCmd = 0, playCmd = 0, pauseCmd = 0, resumeCmd = 0;
    // What was last asked for, not what the source is doing: pausing leaves it true, and so does a
    // source that has run dry.
    bool playing = false;
    // Counted in sample frames since Start. position is where the block being mixed begins, and
    // MixAll derives every layer's place from it.
    int64_t position = 0, nextPosition = 0;
    // Times a stopped source had to be refilled and started again; shown on the overlay.
    int fails = 0;
    uint8_t* pcm = nullptr;  // two halves of kOggHalfBytes
    // The half MixAll adds into. It flips after each refill, in step with the order in which the
    // two queued buffers finish.
    int half = 0;
    uint32_t buffers[2] = {};
    bool buffersMade = false;
    uint32_t source = 0;
    // The thread's own: the layers in play, and the format the first one gave.
    int layers = 0;
    ALenum format = AL_FORMAT_MONO16;
    int rate = 44100;
    // Sample frames in one block: 16384 / 2 = 8192 for mono, 16384 / 4 = 4096 for stereo. Start
    // sets it from the first layer.
    int frames = kOggHalfBytes / 2;

    int16_t* Half(int h) { return reinterpret_cast<int16_t*>(pcm + h * kOggHalfBytes); }
    bool SyncStep();
    void Start();
    void MixAll();
    void Refill();
    int DecodeMix(SOggChannel* c, bool looping);
    // Stopping the source marks its queued buffers as processed, which is what allows them all to
    // be unqueued. The names taken off are dropped because Start queues both again from buffers.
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

// The groups by index (a deleted one leaves its slot empty), the highest index used, and the
// group the overlay shows.
struct TOggSyncState
{
    std::vector<std::unique_ptr<SOggSyncGroup>> groups;
    int syncCount = 0;
    int debugGroup = -1;
};
TOggSyncState& OggSync_State()
{
    static TOggSyncState state;
    return state;
}

// Null for an index out of range and for a deleted group, so callers test the pointer alone. The
// pointer holds until OggSync_Delete empties the slot.
SOggSyncGroup* OggSync_Group(int index)
{
    auto& groups = OggSync_State().groups;
    if (index < 0 || size_t(index) >= groups.size()) return nullptr;
    return groups[size_t(index)].get();
}

// Decodes one block of the layer and adds it into the current half, ramping the layer's
// gain across the block; the bytes decoded.
int SOggSyncGroup::DecodeMix(SOggChannel* c, bool looping)
{
    char* into = reinterpret_cast<char*>(c->pcm) + c->fillHalf * kOggHalfBytes;
    const int bytes = Ogg_DecodeHalf(c, this, into, looping);
    // A read error counts as nothing decoded: the part already read is left out of the mix, and
    // the 0 makes the caller close the layer.
    if (bytes < 0) {
        c->fillHalf ^= 1;
        return 0;
    }
    // Samples, not frames: a stereo pair counts as two. With 0 bytes the loop does not run, so the
    // division by m is not reached. A short block leaves the rest of the half as the other layers
    // made it.
    const int m = bytes / 2;
    const float gain = c->sound ? c->sound->gain : 0.0f;
    const auto* in = reinterpret_cast<const int16_t*>(into);
    int16_t* out = Half(half);
    for (int i = 0; i < m; ++i) {
        // Going from the last block's gain to the present one avoids a jump at the block edge.
        // With lastGain 0, gain 1 and m 8192, sample 4096 is scaled by 0.5.
        const float g = c->lastGain + (gain - c->lastGain) * float(i) / float(m);
        const float v = std::trunc(g * float(in[i]) + float(out[i]));
        // The sum of several layers can pass the 16-bit range, so it is limited here before the
        // cast, after each layer.
        out[i] = int16_t(std::clamp(v, -32767.0f, 32767.0f));
    }
    c->fillHalf ^= 1;
    c->lastGain = gain;
    return bytes;
}

// Adds one block of each audible layer into the current half, which must have been cleared
// beforehand. Every layer's place is computed from the group's position and not from where its
// decoder stopped, and this keeps the layers in step.
void SOggSyncGroup::MixAll()
{
    for (int i = 0; i < layers && size_t(i) < channels.size(); ++i) {
        SOggChannel* c = channels[size_t(i)].get();
        if (!c->sound || !c->file) continue;
        // Layers shorter than the group's run wrap on their own length: position 100000 with a
        // syncLength of 48000 gives sample 4000.
        const int64_t target = c->syncLength > 0 ? position % c->syncLength : 0;
        // A layer that was silent and stays silent is not decoded. One that has just been turned
        // down still has a high lastGain, so it gets one more block to fade out in.
        if (c->lastGain < 0.01f && c->sound->gain < 0.01f) continue;
        bool active;
        {
            MutexLock lock(*mutex);
            // Copied under the lock because the main thread writes it; the decoding below runs
            // unlocked so that callers do not wait for it.
            active = c->active;
        }
        if (!active) continue;
        ++c->buffersPlayed;
        // The decoder is behind when the layer was skipped while silent; seeking brings it level
        // with the others. A layer already in place avoids the cost of a seek.
        if (ov_pcm_tell(Ogg_File(c)) != target) ov_pcm_seek(Ogg_File(c), target);
        // No bytes, at the end or after an error, takes the layer out: with its decoder closed,
        // the file test above skips it until the next Start.
        if (DecodeMix(c, loop) == 0) {
            c->openState = 3;
            Ogg_CloseDecoder(c);
            c->openState = 0;
            c->buffersPlayed = 0;
            Ogg_SetActive(c, this, false);
        }
    }
}

// Opens every layer from the beginning, mixes the first two blocks and starts the source. The
// source's queue must be empty, since both buffers are filled and queued here.
void SOggSyncGroup::Start()
{
    std::memset(pcm, 0, 2 * size_t(kOggHalfBytes));
    position = 0;
    // The layers in play are fixed here as the highest filled slot plus one. A sound added later
    // waits for the next Start.
    layers = 0;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i]->pendingSound) layers = int(i) + 1;
    half = 0;
    for (int i = 0; i < layers; ++i) {
        SOggChannel* c = channels[size_t(i)].get();
        Ogg_CloseDecoder(c);
        c->openState = 0;
        // A slot filled after this tick copied the pending sounds has no sound yet and is left
        // out.
        if (!c->sound) continue;
        // Starting the ramp at the target gain makes the first block play at its full level
        // instead of fading in.
        c->lastGain = c->sound->gain;
        if (!Ogg_Open(c, this)) {
            Error("failed to open stream file!");
            MutexLock lock(*mutex);
            // The source is not started. The next tick sees done and closes the layers opened so
            // far.
            done = true;
            return;
        }
        c->openState = 2;
        c->buffersPlayed = 0;
        c->syncLength = std::max<int64_t>(0, ov_pcm_total(Ogg_File(c), -1));
        // A silent layer is not decoded, but its decoder stays open so that MixAll can seek it
        // into place once it is turned up.
        if (c->sound->gain >= 0.01f && DecodeMix(c, true) == 0) {
            Ogg_CloseDecoder(c);
            c->openState = 0;
            Ogg_SetActive(c, this, false);
        }
    }
    const SOggChannel* first = layers > 0 ? channels[0].get() : nullptr;
    const int firstChannels = first && first->channels > 0 ? first->channels : 1;
    // The first layer decides the format for the whole mix. MixAll adds samples one to one without
    // converting, so the other layers need the same channel count and rate.
    format = firstChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    rate = first && first->rate > 0 ? first->rate : 44100;
    frames = kOggHalfBytes / (2 * firstChannels);
    alBufferData(buffers[0], format, Half(0), kOggHalfBytes, rate);
    half = 1;
    // Moved on before MixAll so that the second block continues the first: in mono the blocks
    // begin at 0 and 8192, and the next refill at 16384.
    position += frames;
    nextPosition = position;
    MixAll();
    alBufferData(buffers[1], format, Half(1), kOggHalfBytes, rate);
    position += frames;
    alSourceQueueBuffers(source, 2, buffers);
    nextPosition = position;
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 1.0f);
    // Half 0 was queued first and so finishes first; it is the next one to be written.
    half = 0;
}

// Mixes one new block for each buffer the source has finished. A buffer has to be unqueued before
// it can be filled again, and it rejoins at the end of the queue, which keeps the halves
// alternating.
void SOggSyncGroup::Refill()
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        nextPosition = position + frames;
        // MixAll adds to what is there, so the old block must be cleared; with all layers silent
        // this leaves silence to play.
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
    // The teardown below runs once: a further manual step, or the pass made by OggSync_Delete,
    // stops here.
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
        // The requests are taken together and carried out in a fixed order, play, stop, pause,
        // resume, whatever order the calls came in.
        playCmd = stopCmd = pauseCmd = resumeCmd = 0;
        for (size_t i = 0; i < channels.size(); ++i) {
            SOggChannel* c = channels[i].get();
            snapshot[i] = c->command;
            c->command = 0;
            // The decoders read sound while this thread runs, so it changes only here, between
            // blocks. Ogg_AddToGroup writes pendingSound instead.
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
        // With no layers the test below does not take the stopped source for one that ran dry and
        // start it again.
        layers = 0;
    }
    // A source stops by itself when both blocks have played before a refill. Refilling alone would
    // not make it sound again, so it is also restarted.
    if (state == AL_STOPPED && layers >= 1) {
        Refill();
        alSourcePlay(source);
        ++fails;
    } else if (state == AL_PLAYING) {
        Refill();
    }
    // state was read at the start of the tick, so at most one of pause and resume acts.
    if (pause && state == AL_PLAYING) alSourcePause(source);
    if (resume && state == AL_PAUSED) alSourcePlay(source);
    return true;
}

uint32_t OggSync_ThreadProc(Thread* thread)
{
    auto* g = static_cast<SOggSyncGroup*>(thread->m_userData);
    for (;;) {
        const int64_t start = Timing_NowMicroseconds();
        if (!g->SyncStep()) break;
        const int64_t elapsedMs = (Timing_NowMicroseconds() - start) / 1000;
        // Keeps ticks about 16 ms apart: a pass of 5 ms sleeps 11, one of 16 ms or more does not
        // sleep. A stereo block at 44100 Hz lasts about 93 ms, which leaves several ticks to
        // refill it.
        if (16 - elapsedMs > 0) Thread_Sleep(uint32_t(16 - elapsedMs));
    }
    return 0;
}

// The text is swapped out under the lock and printed after it, so the group's thread does not wait
// for the console.
void OggSync_PrintErrors(SOggSyncGroup* g)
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
void OggSync_Delete(int index)
{
    TOggSyncState& o = OggSync_State();
    SOggSyncGroup* g = OggSync_Group(index);
    if (!g) return;
    {
        MutexLock lock(*g->mutex);
        g->quit = true;
    }
    // A running thread sees quit and makes its own last pass. Without one, as in manual mode, that
    // pass is made here so that the source stops and the decoders close.
    if (g->thread && g->thread->m_running.load())
        g->thread->Join();
    else
        g->SyncStep();
    if (g->thread) g->thread->Join();
    OggSync_PrintErrors(g);
    // The other groups keep their indexes. CreateSyncGroup may reuse this slot, so an index kept
    // after deletion can come to mean another group.
    o.groups[size_t(index)].reset();
    o.syncCount = std::max(o.syncCount, index + 1);
    if (o.debugGroup == index) o.debugGroup = -1;
}
}  // namespace

int Ogg_AddToGroup(int group, CAudioSound* sound, bool loop, float seekSeconds, uint32_t listenerMask)
{
    SOggSyncGroup* g = OggSync_Group(group);
    if (!g) return 0;
    if (g->count >= g->capacity) {
        g_debugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return g->capacity;
    }
    // The slot is handed out once, and the sound begins with the next PlaySyncGroup that leads to
    // a Start.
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

void Ogg_UpdateGroups()
{
    TOggSyncState& o = OggSync_State();
    for (size_t i = 0; i < o.groups.size(); ++i) {
        SOggSyncGroup* g = o.groups[i].get();
        if (!g) continue;
        bool done;
        {
            MutexLock lock(*g->mutex);
            done = g->done;
        }
        // Deleting waits for the thread, so a group that is done is left until its last pass is
        // over and the main thread is not held up.
        if (done && (g->ended || (g->thread && !g->thread->m_running.load())))
            OggSync_Delete(int(i));
        else
            OggSync_PrintErrors(g);
    }
}

bool Ogg_GroupsHold(const CAudioSound* sound)
{
    bool held = false;
    for (auto& g : OggSync_State().groups) {
        if (!g) continue;
        MutexLock lock(*g->mutex);
        // Both pointers count: until the next tick copies pendingSound, the thread may still be
        // reading the older sound. Empty slots hold null, so the sound asked about must not be
        // null.
        for (auto& c : g->channels) held = held || c->pendingSound == sound || c->sound == sound;
    }
    return held;
}

void Ogg_FreeGroups()
{
    TOggSyncState& o = OggSync_State();
    for (size_t i = 0; i < o.groups.size(); ++i) OggSync_Delete(int(i));
    o.groups.clear();
    o.syncCount = 0;
    o.debugGroup = -1;
}

// Meant for manual mode: with a group's own thread running, two threads would be inside the same
// pass.
void Ogg_StepGroups()
{
    for (auto& g : OggSync_State().groups)
        if (g) g->SyncStep();
}

int COggAudio::CreateSyncGroup(bool loop)
{
    const TOggState& players = Ogg_State();
    TOggSyncState& o = OggSync_State();
    auto g = std::make_unique<SOggSyncGroup>();
    g->loop = loop;
    // A group gets as many layers as one stream thread has voices: 32 channels over 4 threads give
    // 8. With no threads the capacity is 0 and every sound is refused.
    g->capacity = players.threadCount > 0 ? players.channelCount / players.threadCount : 0;
    for (int i = 0; i < g->capacity; ++i) {
        auto c = std::make_unique<SOggChannel>();
        c->pcm = static_cast<uint8_t*>(std::calloc(2, kOggHalfBytes));
        g->channels.push_back(std::move(c));
    }
    // SyncStep writes one entry per channel without a bounds check, so the sizes must match.
    g->snapshot.assign(size_t(g->capacity), 0);
    g->pcm = static_cast<uint8_t*>(std::calloc(2, kOggHalfBytes));
    alGenSources(1, &g->source);
    // Silent until Start has queued the first blocks and raises the gain to 1.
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
    // Stays valid when the vector grows, because the vector moves the owning pointers and not the
    // groups.
    SOggSyncGroup* raw = g.get();
    if (slot == o.groups.size())
        o.groups.push_back(std::move(g));
    else
        o.groups[slot] = std::move(g);
    // Started last: the thread uses the mutex, snapshot, source and buffers from its first tick.
    if (!players.manual && !raw->thread->Start(OggSync_ThreadProc, raw, "Ogg Sync Thread", 0)) {
        // A group without its thread could never play: it is not kept.
        g_debugConsole->Output("Error %d creating ogg thread\n", int(raw->thread->m_lastError));
        o.groups[slot].reset();
        return -1;
    }
    return int(slot);
}

void COggAudio::DestroySyncGroup(int index)
{
    OggSync_Delete(index);
}

void COggAudio::PlaySyncGroup(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    // An empty group is refused here, so playing stays false for it.
    if (!g || g->count < 1) return;
    MutexLock lock(*g->mutex);
    g->playCmd = 1;
    g->playing = true;
}

void COggAudio::StopSyncGroup(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    if (!g) return;
    MutexLock lock(*g->mutex);
    g->stopCmd = 1;
    g->playing = false;
}

void COggAudio::PauseSyncGroup(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    if (!g) return;
    MutexLock lock(*g->mutex);
    g->pauseCmd = 1;
}

void COggAudio::ResumeSyncGroup(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    if (!g) return;
    MutexLock lock(*g->mutex);
    g->resumeCmd = 1;
}

bool COggAudio::SyncGroupIsPlaying(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    if (!g) return false;
    MutexLock lock(*g->mutex);
    return g->playing;
}

double COggAudio::SyncGroupPosition(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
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
        // The rate may not be known before the sound is first opened. If it still is not, 44100
        // stands in and the division below does not meet zero.
        if (first->sampleRate <= 0) PrepareStream(first);
        if (first->sampleRate > 0) rate = first->sampleRate;
    }
    return double(offset + next) / double(rate);
}

void COggAudio::SetDebugGroup(int index)
{
    OggSync_State().debugGroup = index;
}

int COggAudio::DebugGroup()
{
    return OggSync_State().debugGroup;
}

namespace {
constexpr float kOggDebugLine = 14.0f;
constexpr uint32_t kOggDebugText = 0xFF000000u, kOggDebugOutline = 0xFFFFFFFFu;

// Searches the sound table for the pointer; null when there is no sound or it is not in the table.
const char* OggSync_DebugSoundName(const CAudioSound* sound)
{
    if (!sound) return nullptr;
    for (int i = 0; i < Audio_SoundCount(); ++i)
        if (Audio_GetSound(i) == sound) return Audio_SoundSlotName(i);
    return nullptr;
}

// The state is that of the group's one source, so the gain is what tells a silent layer from a
// sounding one while playing.
uint32_t OggSync_DebugColour(ALint state, float gain)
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
    const TOggSyncState& o = OggSync_State();
    SOggSyncGroup* g = OggSync_Group(o.debugGroup);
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
        // The layers are copied under the lock and drawn after it, so the group's thread does not
        // wait for the drawing.
        MutexLock lock(*g->mutex);
        count = g->count;
        fails = g->fails;
        position = g->position;
        for (int i = 0; i < count && size_t(i) < g->channels.size(); ++i) {
            const SOggChannel* c = g->channels[size_t(i)].get();
            // Before the first tick after an add, the sound is still only pending.
            lines.push_back({i, c->sound ? c->sound : c->pendingSound, c->syncLength, c->channels, c->rate});
        }
    }
    Common_DrawOutlinedText(10, y, kOggDebugOutline, kOggDebugText,
                            "Audio Sync Count %d Debug %d, %d channels, %d fails", o.syncCount, o.debugGroup,
                            count, fails);
    y += kOggDebugLine;
    // One bar per queued block; the first carries the playing offset.
    const uint32_t barColour = OggSync_DebugColour(state, 1.0f);
    float x = 10;
    for (ALint i = 0; i < queued; ++i, x += 105) {
        Common_DrawRectangle(x, y, 100, kOggDebugLine, barColour);
        if (i == 0 && g->frames > 0) {
            // Scales the offset to the 100-wide bar: 2048 of 8192 frames gives 25. The limit of 99
            // keeps the 1-wide mark inside the bar.
            const float at = float(std::clamp<ALint>(offset, 0, g->frames)) * 100.0f / float(g->frames);
            Common_DrawRectangle(x + std::min(at, 99.0f), y, 1, kOggDebugLine, 0xFF0000FFu);
        }
    }
    y += kOggDebugLine;
    Common_DrawOutlinedText(10, y, kOggDebugOutline, kOggDebugText, "%d buffers queued", int(queued));
    y += kOggDebugLine;
    for (const Line& l : lines) {
        const char* name = OggSync_DebugSoundName(l.sound);
        const uint32_t colour = OggSync_DebugColour(state, l.sound ? l.sound->gain : 0.0f);
        // A stream sound learns its format when first opened; until then the layer's decoder has it.
        const bool known = l.sound && l.sound->sampleRate > 0;
        // The last number is the layer's place within its own length, by the same remainder MixAll
        // uses, or the plain group position while the length is 0.
        Common_DrawOutlinedText(
            10, y, kOggDebugOutline, colour,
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
    SOggSyncGroup* g = OggSync_Group(index);
    if (!g || slot < 0 || size_t(slot) >= g->channels.size()) return nullptr;
    return g->channels[size_t(slot)].get();
}

// Both halves lie one after the other, 8192 samples each, so the second begins at index 8192. The
// memory belongs to the group and goes with it.
const int16_t* COggAudio::SyncGroupPcm(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    return g ? g->Half(0) : nullptr;
}

uint32_t COggAudio::SyncGroupSource(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    return g ? g->source : 0;
}

int64_t COggAudio::SyncGroupFramePosition(int index)
{
    SOggSyncGroup* g = OggSync_Group(index);
    return g ? g->position : -1;
}
