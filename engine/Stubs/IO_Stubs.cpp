#include "Files/IO/IO_Input.h"

#include <string>

// TODO(the window-and-input issue): the input layer keeps this state and fills it from the
// devices; these keep what game code writes, with the same rules.
namespace {
struct TIOStubState
{
    int button[10] = {};
    int lastButton[10] = {};
    int currentKey = 0, lastKey = 0, lastChar = 0;
    std::string typed;
};
TIOStubState IOStubs_state;
bool IOStubs_ValidDevice(int device)
{
    return device >= 0 && device <= 9;
}
}  // namespace

double Window_GetMouseX(int)
{
    return 0;
}
double Window_GetMouseY(int)
{
    return 0;
}
int IO_GetMouseButton(int device)
{
    return IOStubs_ValidDevice(device) ? IOStubs_state.button[device] : 0;
}
int IO_GetMouseLastButton(int device)
{
    return IOStubs_ValidDevice(device) ? IOStubs_state.lastButton[device] : 0;
}
void IO_SetMouseButton(int button, int device)
{
    if (IOStubs_ValidDevice(device) && button >= 1 && button <= 3) IOStubs_state.button[device] = button;
}
void IO_SetMouseLastButton(int button, int device)
{
    if (IOStubs_ValidDevice(device) && button >= 1 && button <= 3) IOStubs_state.lastButton[device] = button;
}
int IO_GetCurrentKey()
{
    return IOStubs_state.currentKey;
}
void IO_SetCurrentKey(int key)
{
    if (key < 256) IOStubs_state.currentKey = key;
}
int IO_GetLastKey()
{
    return IOStubs_state.lastKey;
}
void IO_SetLastKey(int key)
{
    IOStubs_state.lastKey = key;
}
int IO_GetLastChar()
{
    return IOStubs_state.lastChar;
}
void IO_SetLastChar(int byte)
{
    IOStubs_state.lastChar = byte & 0xFF;
}
const char* IO_GetKeyboardString()
{
    return IOStubs_state.typed.c_str();
}
void IO_SetKeyboardString(const char* text)
{
    IOStubs_state.typed.clear();
    if (!text) return;
    // At most 1024 code points; a continuation byte never starts a code point.
    int points = 0;
    for (const char* p = text; *p; ++p) {
        const bool starts = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        if (starts && ++points > 1024) break;
        IOStubs_state.typed.push_back(*p);
    }
}
