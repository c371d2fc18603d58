#include "Files/Code/Code_Record.h"

// TODO(the interpreter issue): the bytecode interpreter; compiled games never reach it.
bool VM_ExecuteCode(CCode*, CInstance*, CInstance*, RValue*, int)
{
    return false;
}
