#include "Stubs/Asset_Stubs.h"

// TODO(the audio-engine issue): the audio system's sound registry.
int Audio_FindSound(const char*)
{
    return -1;
}
// TODO(the room-layers issue): the background registry.
int Background_Find(const char*)
{
    return -1;
}
