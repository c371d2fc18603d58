#pragma once

// The interaction family: keyboard and mouse queries, clearing and waiting, and the older
// splash, message and picker built-ins that this platform accepts. Registered with the other
// families at start-up; the names depend on the project kind (version-2 projects get the
// virtual-keyboard and gesture names, others the joystick names).
void Interaction_RegisterFunctions();
// The title the dialogs use: the game's display name at registration.
const char* Interaction_DialogCaption();
