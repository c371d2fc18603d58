#include "Files/Extension/Extension_Main.h"

// TODO(extensions): packages from the EXTN chunk; until then there are none.
int Extension_FindFunction(const char*)
{
    return -1;
}
int Extension_FunctionCount()
{
    return 0;
}
int Extension_FunctionKind(int)
{
    return -1;
}
void Extension_CallExternal(int, int, RValue*, RValue*) {}
void Extension_CallScript(int, int, RValue*, RValue*) {}
