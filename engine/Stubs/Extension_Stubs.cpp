#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_DLL.h"

#include "Files/Code/Code_Value.h"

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

// TODO(extensions and platform): the dlopen bridge. Until then no function can be bound, so
// every call finds no definition and answers the real 0.
int32_t DLL_Define(const char*, const char*, bool, int32_t, const bool*, bool)
{
    return -1;
}
void DLL_Call(int32_t, int32_t, const RValue*, RValue* result)
{
    if (result) RValue_SetReal(result, 0);
}
void DLL_Free(const char*) {}
