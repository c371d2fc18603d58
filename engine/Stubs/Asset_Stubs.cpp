#include "Stubs/Asset_Stubs.h"

// TODO(audio issue, backgrounds issue): their registries answer for themselves.
int Audio_FindSound(const char*)
{
    return -1;
}
int Background_Find(const char*)
{
    return -1;
}
