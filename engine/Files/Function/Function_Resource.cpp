#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Function.h"

// The sprite, background, sound, font, script, path and timeline tables register in that
// order; each topic adds its table here as it arrives.
// TODO(resource built-ins issue): the sprite, background, sound, font, script and path tables.
void Resource_RegisterFunctions()
{
    Code_Function_RegisterTable(kResourceTimeLineBuiltins, kResourceTimeLineBuiltinCount);
}
