#include "Stubs/Asset_Stubs.h"

// TODO(the audio-engine issue): the audio system's sound registry.
int Audio_FindSound(const char*)
{
    return -1;
}
