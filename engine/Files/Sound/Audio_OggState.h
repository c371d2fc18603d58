#pragma once

#include "Files/Sound/Audio_Ogg.h"

#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <memory>
#include <vector>

// What the Ogg player's three files share: decoding (Audio_OggDecode.cpp), the stream voices
// and their threads (Audio_Ogg.cpp) and the sync groups (Audio_OggSync.cpp). Main thread
// unless a line says otherwise.

// The stream threads and the voices they serve.
struct TOggState
{
    std::vector<std::unique_ptr<SOggThread>> threads;
    int threadCount = 0;
    int channelCount = 0;
    bool manual = false;  // threads are made but stepped by hand (StepThreads)
};
TOggState& Ogg_State();

inline OggVorbis_File* Ogg_File(SOggChannel* c)
{
    return static_cast<OggVorbis_File*>(c->file);
}
// Opens the channel's decoder on its sound (memory or file); reasons go to the thread when one
// is given. The channel's thread, or the main thread for a channel of its own.
bool Ogg_Open(SOggChannel* c, SOggThread* t);
void Ogg_CloseDecoder(SOggChannel* c);
// Decodes up to one half's bytes into into, rewinding once at the end when looping; the bytes
// decoded, or -1 after a read error (reported to the thread). The channel's thread.
int Ogg_DecodeHalf(SOggChannel* c, SOggThread* t, char* into, bool loop);
// Sets the channel's active flag under its thread's lock. Any thread.
void Ogg_SetActive(SOggChannel* c, SOggThread* t, bool active);

// The sync groups' part of the player's routines: a sound added to a group (as
// COggAudio::PlaySound answers), the per-frame housekeeping, whether a group still holds a
// sound, one pass of every group's thread, and the shutdown.
int Ogg_AddToGroup(int group, CAudioSound* sound, bool loop, float seekSeconds, uint32_t listenerMask);
void Ogg_UpdateGroups();
bool Ogg_GroupsHold(const CAudioSound* sound);
void Ogg_StepGroups();
void Ogg_FreeGroups();
