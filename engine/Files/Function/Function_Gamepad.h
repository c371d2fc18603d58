#pragma once

// The gamepad family: pad queries and tuning, mappings and vibration. The registrar also
// builds the mapping database; the pads themselves come with the window.
void Gamepad_RegisterFunctions();
