#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Function.h"

// The debug-output and variable built-ins, then the event built-ins, register before the
// dates; the alarm, game-speed, external-call and GIF tables, debug_get_callstack and the
// clipboard and window names follow them. Each topic adds its table here in that order.
void Function_Misc_Init()
{
    Code_Function_RegisterTable(kMiscDateBuiltins, kMiscDateBuiltinCount);
}
