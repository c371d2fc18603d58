#include "Stubs/Code_Stubs.h"

#include "Files/Code/Code_Record.h"

// TODO(issue 18): the bytecode interpreter; compiled games never reach it.
bool VM_ExecuteCode(CCode*, CInstance*, CInstance*, RValue*, int)
{
    return false;
}
