#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Function/Function_Zuvo.h"

// TODO(issue 6): the 86 per-instance variables (x, y, ..., layer) register here.
void Variable_BuiltIn_RegisterInstance() {}

// TODO(issue 6): the 120 game-wide variables (argument_relative, ...) register between the
// count and the platform services' six.
void Variable_BuiltIn_RegisterGlobals()
{
    g_builtinInstanceVariableCount = g_builtinVariableCount;
    Zuvo_RegisterVariables();
}
