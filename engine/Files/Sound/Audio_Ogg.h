#pragma once

#include "Platform/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Ogg Vorbis playback over the integer decoder: whole-sound decoding into one buffer, and
// streaming, where each stream voice has a decoder channel served by one of a few "OggThread"
// threads that keep two 16 KB buffers queued on the voice's source.

struct CAudioSound;

constexpr int kOggHalfBytes = 16384;

// One decoder slot. The command fields, active and seekSeconds are guarded by the owning
// thread's mutex; the rest belong to the thread once it has started.
struct SOggChannel
{
    SOggChannel() = default;
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    void* file = nullptr;  // the decoder handle (OggVorbis_File), owned
    int channels = 0, rate = 0;
    uint8_t* pcm = nullptr;  // two halves of kOggHalfBytes, owned
    int fillHalf = 0;
    uint32_t buffers[2] = {};
    bool buffersMade = false;
    uint32_t source = 0;
    int voice = -1;
    CAudioSound* sound = nullptr;
    CAudioSound* pendingSound = nullptr;
    int64_t readPos = 0;
    int openState = 0;  // 0 closed, 1 open, 2 open and looping, 3 reached its end
    bool active = false;
    uint8_t command = 0;  // bit 0 play, bit 1 loop, bit 2 pause mark, bit 4 seek; 8 stop
    float seekSeconds = 0;
    int64_t seekMs = 0;
    uint32_t listenerMask = 1;
    int32_t buffersPlayed = 0;
    float lastGain = 1.0f;
    int64_t syncLength = 0;  // sync groups: the stream's total samples
};

struct SOggThread
{
    std::string errorText;
    bool errorPending = false;
    bool quit = false;
    bool created = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int firstVoice = 0;
    std::vector<uint8_t> snapshot;
    std::unique_ptr<Mutex> mutex;
    std::unique_ptr<Thread> thread;

    // Formats one error line (at most 255 characters) into errorText (at most 2047).
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One pass of the thread's loop without its sleep; false once quit was seen.
    bool Step();
};

class COggAudio
{
public:
    static void Init(int threadCount, int voiceCount);
    // Starts the stream on the voice's channel (group -1): the channel index, or -1 when a
    // streamed file could not be found. With a sync group's index, adds the sound to that
    // group instead: its slot there (the capacity when the group is full), or 0 for no group.
    static int PlaySound(int voice, CAudioSound* sound, bool loop, float seekSeconds, uint32_t listenerMask,
                         int group);
    static void StopSound(int voice);
    static void SeekSound(int voice, float seconds);
    static void PauseSound(int voice);
    static void ResumeSound(int voice);
    static SOggChannel* FindChannel(int voice, int group);
    // Whether no decoder reads the sound any more, so that it may be freed: a stream voice's
    // channel lets go of it (and forgets it) once its stop has been carried out; a sync group
    // keeps the sounds added to it until it is destroyed. Main thread.
    static bool ReleaseSound(const CAudioSound* sound);
    static void PrepareStream(CAudioSound* sound);
    // Per-frame housekeeping on the main thread: thread errors printed, finished voices freed.
    static void Update();
    static void Shutdown();

    // Sync groups: layers decoded in step by one "Ogg Sync Thread" and mixed onto one source.
    // The group's index, or -1 when its thread cannot start.
    static int CreateSyncGroup(bool loop);
    static void DestroySyncGroup(int index);
    static void PlaySyncGroup(int index);
    static void StopSyncGroup(int index);
    static void PauseSyncGroup(int index);
    static void ResumeSyncGroup(int index);
    static bool SyncGroupIsPlaying(int index);
    // Seconds played, or -1 for no group.
    static double SyncGroupPosition(int index);
    static void SetDebugGroup(int index);
    static int DebugGroup();
    // Draws the debug group's view on the overlay: its queued blocks and one line per layer.
    static void DrawDebug();
    // Test views of a group: a layer's channel, the two mixed halves, and the group source.
    static SOggChannel* SyncGroupChannel(int index, int slot);
    static const int16_t* SyncGroupPcm(int index);
    static uint32_t SyncGroupSource(int index);
    static int64_t SyncGroupFramePosition(int index);

    // Test seam: while on, threads are made but not started; StepThreads runs one pass of
    // every made thread on the caller's thread instead.
    static void SetManualThreads(bool on);
    static void StepThreads();
    static int ThreadCount();
    static int ChannelCount();
};

// The whole sound decoded into a new buffer that owns its samples; 0 on failure (reported).
uint32_t DecompressOgg(CAudioSound* sound);
// Fills in the sound's length, rate, channels and total samples.
void Ogg_GetSoundInfo(CAudioSound* sound);
