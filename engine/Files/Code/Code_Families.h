#pragma once

#include <cstddef>

class tagIConsole;

// One built-in family: the label start-up logs before it (null: logged with the family
// before it) and its registrar.
struct TBuiltinFamily
{
    const char* label;
    void (*registrar)();
};

// The families in registration order; a built-in's id is its index in the global table, so
// the order is behaviour. Adding a family is one row here.
extern const TBuiltinFamily kBuiltinFamilies[];
extern const size_t kBuiltinFamilyCount;

// Registers every family, logging each label on the console when one is given ("Fini\n"
// at the end). Start-up calls it from the pre-scan; the zvcall harness calls it at start.
void Code_RegisterBuiltinFamilies(tagIConsole* log);
