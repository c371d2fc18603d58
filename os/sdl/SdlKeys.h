#pragma once

#include <SDL.h>

// SDL keys to virtual-key codes 0..255 (0: the key has none). Letters and digits come from
// the keycode, so they follow the keyboard layout; every other key from the scancode. Left
// and right Shift, Ctrl and Alt give 160..165.
int SdlKeys_VirtualKey(SDL_Keycode sym, SDL_Scancode scancode);
// The scancode of a virtual key for reading the keyboard state (SDL_SCANCODE_UNKNOWN when
// none); letters and digits are looked up through the current layout.
SDL_Scancode SdlKeys_Scancode(int virtualKey);
