#pragma once

#include <cstdint>

struct CAudioVoice;

// Sounds scripts make from their own data: buffer sounds over a slice of a binary buffer,
// play queues of buffer sounds on one voice, streams of files named at run time, and
// recorders that hand captured audio back in binary buffers. Main thread only.

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
int32_t Audio_FreeBufferSound(int32_t id);
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_FreePlayQueue(int32_t queue);
// Hands back the voice's played buffers of the queue (each with an event 74).
void Audio_ProcessQueue(CAudioVoice* v, int32_t queue, bool shutdown);
int32_t Audio_CreateStream(const char* name);
// Stops the stream's voices and marks it destroyed; its record is freed at a later frame, once
// no decoder reads it, and its id is never given to another stream.
int32_t Audio_DestroyStream(int32_t stream);
// The stream records held now (destroyed ones among them until they are freed).
int Audio_StreamRecordCount();

int32_t Audio_GetRecorderCount();
int32_t Audio_GetRecorderInfo(int32_t device);
int32_t Audio_StartRecording(int32_t device);
int32_t Audio_StopRecording(int32_t recorder);

// The frame's work: queues hand back played buffers, recorders deliver captured audio,
// destroyed streams no decoder reads any more are freed.
void Audio_BufferTick();
// Stops every recorder (shutdown).
void Audio_BufferShutdown();
