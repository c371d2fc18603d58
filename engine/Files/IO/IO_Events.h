#pragma once

// The frame step's keyboard and mouse phases: Keyboard, Key Press and Key Release events for
// keys 8..255 and the "no key" / "any key" subtypes, then the Mouse events (buttons under the
// mouse, global buttons, enter and leave, wheel). Main thread, inside the frame step.
void Event_Keyboard();
void Event_Mouse();
// Fires one Mouse-event subtype on every instance whose object handles it.
void Event_FireMouse(int subtype);
