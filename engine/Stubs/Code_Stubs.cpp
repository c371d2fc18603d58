#include "Stubs/Code_Stubs.h"

#include "Files/Code/Code_Record.h"

// TODO(issue 2, issue 3): the value and code subsystems replace these bodies.
void Variable_ResetFlagTable(int) {}
void GC_Shutdown() {}

// TODO(issue 18): the bytecode interpreter; compiled games never reach it.
bool VM_ExecuteCode(CCode*, CInstance*, CInstance*, RValue*, int)
{
    return false;
}
