/*
 * Turns script buffers into sounds, feeds play queues, registers file streams and records from
 * capture devices. Audio_QueueSound wraps a slice of a buffer in a buffer sound and appends it to
 * the queue's voice; Audio_ProcessQueue takes finished ones off, frees them and raises an event
 * for each. Audio_BufferTick drives that, delivers recorded samples and frees destroyed streams,
 * so it has to be called regularly. Ids of sounds, queues and streams are a base number plus a
 * table slot, while a recorder's id is the bare slot.
 */
#include "Files/Sound/Audio_Buffer.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// The two sample formats a script may pass, which the refusal messages call buffer_u8 and
// buffer_s16.
constexpr int32_t kBufferU8 = 1, kBufferS16 = 4;
constexpr int32_t kRecordRate = 16000;

// The device is a plain pointer and the record has no destructor, so Audio_StopRecording must
// close it before the record is dropped.
struct CAudioRecorder
{
    int32_t sampleRate = kRecordRate;
    int32_t format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    ALCdevice_struct* device = nullptr;
};

// The device list is a snapshot taken by Audio_GetRecorderCount. Device numbers given to the other
// recorder calls are positions in it, and it is empty until that call has been made.
struct TAudioBufferState
{
    std::vector<std::unique_ptr<CAudioRecorder>> recorders;
    std::vector<std::string> captureDevices;
};
TAudioBufferState& AudioBuffer_State()
{
    static TAudioBufferState state;
    return state;
}

// Returns the first empty slot, or grows the table and returns the first new one: a full table of
// 16 with a grow of 16 becomes 32 long and yields slot 16. Growth moves the owning pointers but
// not the objects they own. The caller must fill the slot, or the next call returns it again.
template <typename Table>
size_t AudioBuffer_FreeSlot(Table& table, size_t grow)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    const size_t first = table.size();
    table.resize(first + grow);
    return first;
}

// The queue's voice, when it still plays the queue.
CAudioVoice* AudioBuffer_QueueVoice(CAudioSound& queue, int32_t id)
{
    // The stored pointer is only compared with the live voices, not followed, since its voice may
    // be gone. The sound id must match as well, because a voice may have been given to another
    // sound. A stale pointer is cleared, so that the next queued sound gets a new voice.
    if (!queue.queueVoice) return nullptr;
    for (auto& v : Audio_State().voices)
        if (v.get() == queue.queueVoice && v->soundId == id) return v.get();
    queue.queueVoice = nullptr;
    return nullptr;
}

ALenum AudioBuffer_ALFormat(int32_t format, int32_t channels)
{
    // Only channel setting 1 is stereo; 0 and 2, mono and 3D, both use one channel.
    const bool stereo = channels == 1;
    if (format == kBufferU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

void AudioBuffer_DropSlot(std::unique_ptr<CAudioSound>& slot)
{
    slot.reset();
}

// A recorded buffer belongs to its event: it goes when the event has been dispatched.
struct TRecordingEvent : HTTP_REQ_CONTEXT
{
    ~TRecordingEvent() override
    {
        if (buffer >= 0) Buffer_Free(buffer);
    }
    int32_t buffer = -1;
};
// The map was made when the samples were delivered; its id travels in the data pointer itself, so
// there is no memory behind that pointer to read or free.
int32_t AudioBuffer_RecordingMap(HTTP_REQ_CONTEXT*, void* data, int32_t* map)
{
    *map = int32_t(reinterpret_cast<intptr_t>(data));
    return kAsyncAudioRecording;
}

// Waits until more than a tenth of a second has been captured, so that events do not come for tiny
// pieces. At 16000 samples a second, 1600 samples are still held back, while 1601 are sent as 3202
// bytes. Samples held back stay in the device for a later tick.
void AudioBuffer_Deliver(CAudioRecorder& r, int32_t index)
{
    ALint n = 0;
    alcGetIntegerv(r.device, ALC_CAPTURE_SAMPLES, 1, &n);
    if (n <= 0 || double(n) / double(r.sampleRate) <= 0.1) return;
    const int32_t bytes = n * 2;
    const int32_t id = Buffer_Create(bytes, 3, 0);
    IBuffer* b = Buffer_Get(id);
    if (!b) return;
    alcCaptureSamples(r.device, b->Data(), n);
    b->MarkUsed(std::min(bytes, b->Size()));
    const int32_t map = DS_CreateMapWithEntries(3, "buffer_id", double(id), nullptr, "channel_index",
                                                double(index), nullptr, "data_len", double(bytes), nullptr);
    auto* record = new TRecordingEvent;
    // From here the event owns the buffer and frees it in its destructor, so a script that needs
    // the samples for longer must copy them.
    record->buffer = id;
    record->m_ready = true;
    record->m_state = kAsyncStateFinished;
    record->m_handler = AudioBuffer_RecordingMap;
    record->m_data = reinterpret_cast<void*>(intptr_t(map));
    Async_AddRequest(record);
}
}  // namespace

// Checks the request, then copies the slice into an AL buffer held by a new record. Failures
// return -1, and those after the slot is taken empty it again. On success the source buffer's
// reference count goes up by one, which Audio_FreeBufferSound takes back.
int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels)
{
    if (format != kBufferU8 && format != kBufferS16) {
        Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        g_debugConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
        return -1;
    }
    if (b->Size() == 0) {
        g_debugConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", buffer);
        return -1;
    }
    // A rate outside the range is moved to the nearest limit, not refused: 96000 becomes 48000.
    rate = std::clamp(rate, 1000, 48000);
    if (channels < 0 || channels > 2) {
        Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d",
                   false);
        return -1;
    }
    if (offset < 0) offset = 0;
    // The sum is taken in 64 bits, so a large offset and length cannot wrap round and pass.
    if (length < 0 || int64_t(offset) + length > b->Size()) {
        g_debugConsole->Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
            offset, length);
        return -1;
    }
    // A length of 0 means everything from the offset on: offset 100 in a buffer of 1000 bytes
    // gives 900.
    if (length == 0) length = b->Size() - offset;
    TAudioState& s = Audio_State();
    const size_t slot = AudioBuffer_FreeSlot(s.bufferSounds, 16);
    s.bufferSounds[slot] = std::make_unique<CAudioSound>();
    CAudioSound& sound = *s.bufferSounds[slot];
    ALuint al = 0;
    // The checks below are of these calls alone: an error an earlier call left standing is
    // taken first.
    alGetError();
    alGenBuffers(1, &al);
    Audio_CheckALError("Audio_CreateBufferSound(1)");
    if (al == 0) {
        AudioBuffer_DropSlot(s.bufferSounds[slot]);
        return -1;
    }
    sound.alBuffer = int32_t(al);
    // The AL buffer keeps a copy of the slice: the script may resize or free its buffer
    // while the sound plays.
    void* copy = MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, false);
    if (copy) std::memcpy(copy, b->Data() + offset, size_t(length));
    alBufferData(al, AudioBuffer_ALFormat(format, channels), copy, length, rate);
    Audio_CheckALError("Audio_CreateBufferSound(2)");
    // The buffer frees the copy it took; one it refused is freed here.
    if (!copy || !AL_BufferHolds(al, length)) {
        MemoryManager::Free(copy);
        AudioBuffer_DropSlot(s.bufferSounds[slot]);
        g_debugConsole->Output(
            "audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        return -1;
    }
    // Ownership passes only now that the AL buffer is known to hold the data; done earlier, the
    // failing path above would free a copy that the buffer also frees.
    alBufferOwnData(al);
    sound.channels = channels == 1 ? 2 : 1;
    sound.bufferIndex = buffer;
    sound.sampleRate = rate;
    const int32_t bytesPerSample = format == kBufferU8 ? 1 : 2;
    // The length is in seconds: 176400 bytes of 16-bit stereo at 44100 Hz are 176400 / 4 / 44100 =
    // 1.
    sound.length = float(length) / float(sound.channels * bytesPerSample) / float(rate);
    ++b->m_refCount;
    return kAudioBufferSoundBase + int32_t(slot);
}

// Returns 0 for an id that names no live sound. Voices playing the sound are stopped before its
// record goes, because they refer to it by id.
int32_t Audio_FreeBufferSound(int32_t id)
{
    TAudioState& s = Audio_State();
    const int64_t slot = int64_t(id) - kAudioBufferSoundBase;
    if (slot < 0 || slot >= int64_t(s.bufferSounds.size()) || !s.bufferSounds[size_t(slot)]) return 0;
    for (auto& v : s.voices)
        if (v->active && v->soundId == id) Audio_StopVoice(v.get(), true);
    CAudioSound& sound = *s.bufferSounds[size_t(slot)];
    // The source buffer may have been freed in the meantime, so it is looked up again by its index
    // and the count is left alone when it is gone.
    if (IBuffer* b = Buffer_Get(sound.bufferIndex)) {
        if (--b->m_refCount < 0) {
            g_debugConsole->Output("Decrementing buffer ref count to less than zero\n");
            b->m_refCount = 0;
        }
    }
    AudioBuffer_DropSlot(s.bufferSounds[size_t(slot)]);
    return 1;
}

// Only a record is made here; the queue gets its voice with the first sound queued. Format, rate
// and channels are fixed now and apply to every slice queued later.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels)
{
    if (channels < 0 || channels > 2) {
        Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d",
                   false);
        return -1;
    }
    rate = std::clamp(rate, 1000, 48000);
    if (format != kBufferU8 && format != kBufferS16) {
        Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    TAudioState& s = Audio_State();
    const size_t slot = AudioBuffer_FreeSlot(s.queues, 1);
    s.queues[slot] = std::make_unique<CAudioSound>();
    CAudioSound& q = *s.queues[slot];
    q.alBuffer = -1;
    q.channels = 1;
    q.length = 0;
    q.sampleRate = rate;
    q.queueFormat = format;
    q.queueChannels = channels;
    q.isQueue = true;
    const int32_t id = kAudioQueueBase + int32_t(slot);
    g_debugConsole->Output("create queue %d\n", id);
    return id;
}

// Returns the voice's id, which stays the same for further slices as long as that voice still
// plays the queue. Each call makes its own buffer sound, so one buffer can be queued several
// times.
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length)
{
    if (!Audio_Usable()) return -1;
    TAudioState& s = Audio_State();
    const int64_t slot = int64_t(queue) - kAudioQueueBase;
    if (slot < 0 || slot >= int64_t(s.queues.size()) || !s.queues[size_t(slot)]) {
        g_debugConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queue);
        return -1;
    }
    CAudioSound& q = *s.queues[size_t(slot)];
    const int32_t sound =
        Audio_CreateBufferSound(buffer, q.queueFormat, q.sampleRate, offset, length, q.queueChannels);
    CAudioSound* bs = sound >= 0 ? Audio_GetSound(sound) : nullptr;
    if (!bs) {
        g_debugConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", sound);
        return -1;
    }
    CAudioVoice* v = AudioBuffer_QueueVoice(q, queue);
    if (!v) {
        v = Audio_AllocVoice(queue, 10.0f);
        if (!v) return -1;
        v->active = true;
        v->voiceId = s.nextVoiceId++;
        v->soundId = queue;
        v->gain = 1.0f;
        v->rampEnd = 0;
        v->listenerMask = s.defaultListenerMask;
        v->loop = false;
        v->priority = 10.0f;
        v->stopping = 0;
        v->stopped = false;
        const uint32_t src = Audio_SourceOfSlot(v->slot);
        alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
        alSourcef(src, AL_GAIN, q.gain);
        alSourcef(src, AL_PITCH, q.pitch);
        // A position of zero relative to the listener, with no distance model, keeps the queue's
        // volume independent of where the listener stands.
        alSourcei(src, AL_SOURCE_RELATIVE, 1);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSource3f(src, AL_VELOCITY, 0, 0, 0);
        alSourcei(src, AL_DISTANCE_MODEL, 0);
        q.queueVoice = v;
    }
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    if (bs->alBuffer > 0) {
        const ALuint b = ALuint(bs->alBuffer);
        // OpenAL keeps queued buffers in order, so slices play in the order of the calls.
        alSourceQueueBuffers(src, 1, &b);
        if (alGetError() != AL_NO_ERROR)
            g_debugConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // A looping source would play its queue again instead of finishing its buffers, and
        // Audio_ProcessQueue could then not free them.
        alSourcei(src, AL_LOOPING, 0);
    }
    if (alGetError() != AL_NO_ERROR)
        g_debugConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return v->voiceId;
}

// Accepts a null voice, so callers can pass the result of AudioBuffer_QueueVoice straight in. With
// shutdown set, the events tell the script that the queue itself is going away.
void Audio_ProcessQueue(CAudioVoice* v, int32_t queue, bool shutdown)
{
    if (!v || v->slot < 0) return;
    TAudioState& s = Audio_State();
    const uint32_t src = Audio_SourceOfSlot(v->slot);
    ALint n = 0;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &n);
    // Ids from the queue base up to the stream base are queues. For other ids the finished buffers
    // are still taken off and freed, but no event is raised.
    const bool isQueue = queue >= kAudioQueueBase && queue < kAudioStreamBase;
    for (ALint i = 0; i < n; ++i) {
        ALuint name = 0;
        // The buffer leaves the source before its record is dropped, since OpenAL does not delete
        // a buffer that is still attached to a source.
        alSourceUnqueueBuffers(src, 1, &name);
        int32_t binary = -1;
        // The source knows only the AL name, so the owning record is found by search. Its script
        // buffer index must be read before the record is freed, as the event reports it; -1 is
        // reported if no record matches.
        for (size_t slot = 0; slot < s.bufferSounds.size(); ++slot) {
            const CAudioSound* bs = s.bufferSounds[slot].get();
            if (!bs || bs->alBuffer != int32_t(name)) continue;
            binary = bs->bufferIndex;
            Audio_FreeBufferSound(kAudioBufferSoundBase + int32_t(slot));
            break;
        }
        if (!isQueue) continue;
        const int32_t map =
            DS_CreateMapWithEntries(3, "queue_id", double(queue), nullptr, "buffer_id", double(binary),
                                    nullptr, "queue_shutdown", shutdown ? 1.0 : 0.0, nullptr);
        Audio_QueueMapEvent(kAsyncAudioPlayback, map);
    }
}

// The buffers are handed back first, then the voice is stopped, and the record goes last. A queue
// that has no voice is simply dropped.
int32_t Audio_FreePlayQueue(int32_t queue)
{
    TAudioState& s = Audio_State();
    const int64_t slot = int64_t(queue) - kAudioQueueBase;
    if (slot < 0 || slot >= int64_t(s.queues.size()) || !s.queues[size_t(slot)]) return 0;
    CAudioSound& q = *s.queues[size_t(slot)];
    if (CAudioVoice* v = AudioBuffer_QueueVoice(q, queue)) {
        const uint32_t src = Audio_SourceOfSlot(v->slot);
        // Stopping a source that was never started has no effect in OpenAL and would leave its
        // buffers unprocessed, so it is started first.
        alSourcePlay(src);
        alSourceStop(src);  // every queued buffer counts as processed now
        Audio_ProcessQueue(v, queue, true);
        Audio_StopVoice(v, true);
    }
    s.queues[size_t(slot)].reset();
    return 1;
}

// Only looks up the path and stores it; no audio is read here. The save area is searched before
// the bundle, so a saved file hides a bundled one of the same name. Paths of 2048 bytes or more
// are refused.
int32_t Audio_CreateStream(const char* name)
{
    if (!name) name = "";
    std::string path;
    if (LoadSave_SaveFileExists(name))
        path = LoadSave_MakeSavePath(name);
    else if (LoadSave_BundleFileExists(name))
        path = LoadSave_MakeBundlePath(name);
    if (path.empty() || path.size() >= 2048) {
        g_debugConsole->Output("audio_create_stream : could not file file '%s'\n", name);
        return -1;
    }
    TAudioState& s = Audio_State();
    // A stream's slot is never emptied (a destroyed one keeps it, even once its record is
    // freed), so a new stream always takes a slot of its own at the end.
    const size_t slot = s.streams.size();
    s.streams.push_back(std::make_unique<CAudioSound>());
    CAudioSound& st = *s.streams[slot];
    st.alBuffer = 0;
    st.channels = 1;
    st.length = 0;
    st.streamed = st.compressed = true;
    st.fileName = new char[path.size() + 1];
    std::memcpy(st.fileName, path.c_str(), path.size() + 1);
    st.streamPath = new char[path.size() + 1];
    std::memcpy(st.streamPath, path.c_str(), path.size() + 1);
    const int32_t id = kAudioStreamBase + int32_t(slot);
    g_debugConsole->Output("create stream %d\n", id);
    return id;
}

// Stops the stream's voices and marks it; the record itself is freed by a later Audio_BufferTick.
// Destroying the same stream twice returns 1 both times, while an id that was never given out
// returns -1.
int32_t Audio_DestroyStream(int32_t stream)
{
    TAudioState& s = Audio_State();
    if (stream < kAudioStreamBase || stream >= kAudioVoiceBase) {
        g_debugConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", stream);
        return -1;
    }
    const size_t slot = size_t(stream - kAudioStreamBase);
    if (slot >= s.streams.size()) return -1;
    // A slot without its record held a stream destroyed and freed before: it stays destroyed.
    if (!s.streams[slot]) return 1;
    for (auto& v : s.voices)
        if (v->active && v->soundId == stream) Audio_StopVoice(v.get(), true);
    s.streams[slot]->streamDestroyed = true;
    return 1;
}

// Counts the records still held, including destroyed streams that wait for their release.
int Audio_StreamRecordCount()
{
    int n = 0;
    for (const auto& stream : Audio_State().streams) n += stream ? 1 : 0;
    return n;
}

int32_t Audio_GetRecorderCount()
{
    auto& list = AudioBuffer_State().captureDevices;
    list.clear();
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // The names come as one block of NUL-terminated strings closed by an empty one, so the walk
    // steps over each terminator and stops at the second of two in a row. A null result gives a
    // count of 0.
    for (const char* p = names; p && *p; p += std::strlen(p) + 1) list.emplace_back(p);
    return int32_t(list.size());
}

int32_t Audio_GetRecorderInfo(int32_t device)
{
    const auto& list = AudioBuffer_State().captureDevices;
    // The count itself names no device.
    if (device < 0 || device > int32_t(list.size())) {
        g_debugConsole->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    if (device == int32_t(list.size())) {
        g_debugConsole->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    // The values describe what Audio_StartRecording opens: format 4 is the 16-bit one, and channel
    // setting 0 is mono.
    return DS_CreateMapWithEntries(5, "name", 0.0, list[size_t(device)].c_str(), "index", double(device),
                                   nullptr, "data_format", 4.0, nullptr, "sample_rate", double(kRecordRate),
                                   nullptr, "channels", 0.0, nullptr);
}

int32_t Audio_StartRecording(int32_t device)
{
    TAudioBufferState& st = AudioBuffer_State();
    if (device < 0 || device > int32_t(st.captureDevices.size())) {
        g_debugConsole->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    if (device == int32_t(st.captureDevices.size())) {
        g_debugConsole->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    // Recorders are matched by name because a fresh device list can give the same device another
    // number.
    const std::string& name = st.captureDevices[size_t(device)];
    CAudioRecorder* r = nullptr;
    for (auto& each : st.recorders)
        if (each && each->deviceName == name) r = each.get();
    if (r && r->recording) {
        g_debugConsole->Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    if (!r) {
        // The slot is chosen before the device is opened but filled only after that succeeds, so a
        // failed open leaves it free for the next try.
        const size_t slot = AudioBuffer_FreeSlot(st.recorders, 1);
        ALCdevice_struct* dev = alcCaptureOpenDevice(name.c_str(), kRecordRate, AL_FORMAT_MONO16, 32000);
        Audio_CheckALError("alcCaptureOpenDevice");
        if (!dev) {
            g_debugConsole->Output("audio_start_recording : Unable to open recording device '%s'\n",
                                   name.c_str());
            return -1;
        }
        st.recorders[slot] = std::make_unique<CAudioRecorder>();
        r = st.recorders[slot].get();
        r->device = dev;
        r->deviceName = name;
    }
    alcCaptureStart(r->device);
    Audio_CheckALError("alcCaptureStart");
    r->recording = true;
    // The result is the recorder's slot, which can differ from the device number;
    // Audio_StopRecording and the event's "channel_index" use the slot.
    for (size_t i = 0; i < st.recorders.size(); ++i)
        if (st.recorders[i].get() == r) return int32_t(i);
    g_debugConsole->Output("audio_start_recording: error finding recording device\n");
    return -1;
}

// Samples captured since the last delivery are not sent. The slot is emptied but not removed, so
// the ids of other recorders stay valid.
int32_t Audio_StopRecording(int32_t recorder)
{
    auto& list = AudioBuffer_State().recorders;
    if (recorder < 0 || recorder >= int32_t(list.size()) || !list[size_t(recorder)] ||
        !list[size_t(recorder)]->recording) {
        g_debugConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
        return -1;
    }
    CAudioRecorder& r = *list[size_t(recorder)];
    alcCaptureStop(r.device);
    alcCaptureCloseDevice(r.device);
    delete r.device;  // made by alcCaptureOpenDevice; closing leaves the object to its owner
    r.device = nullptr;
    list[size_t(recorder)].reset();
    return 0;
}

// Frees finished queue buffers first, then delivers recordings, then clears away destroyed
// streams.
void Audio_BufferTick()
{
    TAudioState& s = Audio_State();
    for (size_t i = 0; i < s.queues.size(); ++i)
        if (s.queues[i])
            Audio_ProcessQueue(AudioBuffer_QueueVoice(*s.queues[i], kAudioQueueBase + int32_t(i)),
                               kAudioQueueBase + int32_t(i), false);
    auto& recorders = AudioBuffer_State().recorders;
    for (size_t i = 0; i < recorders.size(); ++i)
        if (recorders[i] && recorders[i]->recording) AudioBuffer_Deliver(*recorders[i], int32_t(i));
    // A stream whose release is refused keeps its record and is tried again on the next tick.
    for (auto& stream : s.streams)
        if (stream && stream->streamDestroyed && COggAudio::ReleaseSound(stream.get())) stream.reset();
}

// Active recorders are stopped one by one first, because clearing the list alone would leave their
// devices open.
void Audio_BufferShutdown()
{
    auto& list = AudioBuffer_State().recorders;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->recording) Audio_StopRecording(int32_t(i));
    list.clear();
    AudioBuffer_State().captureDevices.clear();
}
