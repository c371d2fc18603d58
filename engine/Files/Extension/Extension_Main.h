#pragma once

// The function id (without the 500000 offset) of the first extension package, in package
// order, that has a function of that name; -1 when none has.
int Extension_FindFunction(const char* name);
