#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Function.h"

// Debug output and variables, then events, the dates, alarms and game speed, the external
// calls, the call stack and the desktop names. The GIF capture table belongs between the
// external calls and the call stack.
void Function_Misc_Init()
{
    Code_Function_RegisterTable(kMiscDebugBuiltins, kMiscDebugBuiltinCount);
    Code_Function_RegisterTable(kMiscEventBuiltins, kMiscEventBuiltinCount);
    Code_Function_RegisterTable(kMiscDateBuiltins, kMiscDateBuiltinCount);
    Code_Function_RegisterTable(kMiscAlarmBuiltins, kMiscAlarmBuiltinCount);
    Code_Function_RegisterTable(kMiscExternalBuiltins, kMiscExternalBuiltinCount);
    Code_Function_RegisterTable(kMiscShellBuiltins, kMiscShellBuiltinCount);
}
