/*
 * Translates between SDL's keys and virtual-key codes in both directions. Letters and digits
 * follow the keyboard layout where it yields them, and the remaining keys are matched by physical
 * position through one table. Both functions search that table from the top, so the order of
 * entries matters where a code occurs twice.
 */
#include "os/sdl/SdlKeys.h"

namespace {
struct TSdlKeysEntry
{
    SDL_Scancode scancode;
    int vk;
};

// Every key but the letters and digits of the main block.
constexpr TSdlKeysEntry kSdlKeys_Table[] = {
    {SDL_SCANCODE_BACKSPACE, 8},      {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_CLEAR, 12},         {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_PAUSE, 19},         {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},        {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},        {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},           {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},          {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},         {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_SELECT, 41},        {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_PRINTSCREEN, 44},   {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},        {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_LGUI, 91},          {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},   {SDL_SCANCODE_SLEEP, 95},
    {SDL_SCANCODE_KP_0, 96},          {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},          {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},         {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},         {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},         {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},  {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_ENTER, 13},      {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},           {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},           {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},           {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},           {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},           {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},          {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_F13, 124},          {SDL_SCANCODE_F14, 125},
    {SDL_SCANCODE_F15, 126},          {SDL_SCANCODE_F16, 127},
    {SDL_SCANCODE_F17, 128},          {SDL_SCANCODE_F18, 129},
    {SDL_SCANCODE_F19, 130},          {SDL_SCANCODE_F20, 131},
    {SDL_SCANCODE_F21, 132},          {SDL_SCANCODE_F22, 133},
    {SDL_SCANCODE_F23, 134},          {SDL_SCANCODE_F24, 135},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_LSHIFT, 160},       {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},        {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_LALT, 164},         {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_AC_BACK, 166},      {SDL_SCANCODE_AC_FORWARD, 167},
    {SDL_SCANCODE_AC_REFRESH, 168},   {SDL_SCANCODE_AC_STOP, 169},
    {SDL_SCANCODE_AC_SEARCH, 170},    {SDL_SCANCODE_AC_BOOKMARKS, 171},
    {SDL_SCANCODE_AC_HOME, 172},      {SDL_SCANCODE_MUTE, 173},
    {SDL_SCANCODE_VOLUMEDOWN, 174},   {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_AUDIONEXT, 176},    {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},    {SDL_SCANCODE_AUDIOPLAY, 179},
    {SDL_SCANCODE_MAIL, 180},         {SDL_SCANCODE_MEDIASELECT, 181},
    {SDL_SCANCODE_SEMICOLON, 186},    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},        {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},       {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},        {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},   {SDL_SCANCODE_NONUSBACKSLASH, 226},
};
}  // namespace

// Returns the virtual-key code for a key event, or 0 when the key has none. The order of the tests
// matters: the layout's symbol is tried first, then the position in the main block, then the
// table.
int SdlKeys_VirtualKey(SDL_Keycode sym, SDL_Scancode scancode)
{
    // The layout decides letters and digits: on AZERTY the key labelled Z gives 'Z'.
    const bool mainBlock = scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0;
    // The position is not checked here, because some layouts put letters outside the A to Z
    // positions: on AZERTY the key at the semicolon's position gives M, which must yield 77 and
    // not the table's 186.
    if (sym >= SDLK_a && sym <= SDLK_z) return int('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9 && mainBlock) return int(sym);
    // Reached when the layout gives neither a letter nor a digit, as with a Cyrillic layout or the
    // top row of AZERTY. The key then counts as the one at that position on a US keyboard.
    if (mainBlock) {
        if (scancode <= SDL_SCANCODE_Z) return int('A' + (scancode - SDL_SCANCODE_A));
        // SDL orders the digit positions 1 to 9 and then 0, so 0 needs its own case. The position
        // of 5 lies four after that of 1 and gives '1' + 4 = '5'.
        return scancode == SDL_SCANCODE_0 ? '0' : int('1' + (scancode - SDL_SCANCODE_1));
    }
    for (const TSdlKeysEntry& e : kSdlKeys_Table)
        if (e.scancode == scancode) return e.vk;
    return 0;
}

// Goes the other way, from a virtual-key code to the physical key. Letters and digits ask SDL for
// the key that bears them in the current layout, so on AZERTY 'Z' gives the position that is W on
// a US keyboard.
SDL_Scancode SdlKeys_Scancode(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        // SDL's letter symbols are lower case, so 'C' (67) becomes SDLK_a + 2, while digit symbols
        // equal their character codes.
        const SDL_Keycode sym = vk >= 'A' ? SDL_Keycode(SDLK_a + (vk - 'A')) : SDL_Keycode(vk);
        return SDL_GetScancodeFromKey(sym);
    }
    // The first match wins. Code 13 stands for both Return and keypad Enter, and it gives Return
    // because that entry comes first; moving it would change the answer.
    for (const TSdlKeysEntry& e : kSdlKeys_Table)
        if (e.vk == vk) return e.scancode;
    return SDL_SCANCODE_UNKNOWN;
}
