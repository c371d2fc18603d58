#include "Files/Extension/Extension_Main.h"

// TODO(extensions issue): packages from the EXTN chunk; until then there are none.
int Extension_FindFunction(const char*)
{
    return -1;
}
