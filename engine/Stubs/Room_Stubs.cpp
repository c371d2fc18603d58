#include "Stubs/Room_Stubs.h"

// TODO(extensions): the packages of the extension chunk.
bool Extension_Load(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}
bool Extension_Prepare()
{
    return true;
}
