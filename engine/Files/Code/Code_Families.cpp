#include "Files/Code/Code_Families.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_Data_Structures.h"

// Families not written yet appear here as they are: HighScore, Game, Math, Graphic, Action,
// File, Resource, Interaction, 3D, Particle, Misc, DS, Sound, Physics, Gamepad, Buffers,
// Networking, Shaders, Zuvo, in that order.
const TBuiltinFamily kBuiltinFamilies[] = {
    {nullptr, nullptr},
    {nullptr, DS_RegisterFunctions},
};
const size_t kBuiltinFamilyCount = sizeof kBuiltinFamilies / sizeof kBuiltinFamilies[0];

void Code_RegisterBuiltinFamilies(tagIConsole* log)
{
    for (size_t i = 0; i < kBuiltinFamilyCount; ++i) {
        const TBuiltinFamily& family = kBuiltinFamilies[i];
        if (!family.registrar) continue;
        if (log && family.label) log->Output("%s", family.label);
        family.registrar();
    }
    if (log) log->Output("Fini\n");
}
