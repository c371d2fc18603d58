#include "Files/Script/Script_Main.h"

// TODO(issue 4): the script registry reads the SCPT chunk; until then there are no scripts.
int Script_Find(const char*)
{
    return -1;
}
