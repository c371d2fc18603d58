#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;
class IniFile;

// Rectangles in GUI coordinates that turn touches (the mouse's left button drives touch 0)
// into key or mouse-button state. 128 slots; only slots 0..31 can register a hit. Main thread.
struct TVirtualButton
{
    int16_t flags = 0;  // bit 0 active (hit-tested), bit 1 visible (drawn); 0 = free slot
    int16_t index = 0;  // the slot's position 0..127
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int32_t width = 0, height = 0;
    int32_t u = 0, v = 0;  // kept, not drawn
    int32_t key = 0;       // 1..255 set by a hit, or 0
    int32_t button = 0;    // mouse button 1..3 of device 0 set by a hit when key is 0
};
constexpr int kVirtualButtonSlots = 128;

// Reads the "IO_VIRTUAL_BUTTONS" section and its "IO_BUTTON_<i>" sections of options.ini. The
// table is made here when it does not exist yet, so the buttons register on a first start.
void IO_LoadVirtualButtons(const IniFile* ini);
// The first free slot, or null when the table is full or absent.
TVirtualButton* IO_FindFreeVirtualButton();
// Slot 0..127, or null.
TVirtualButton* IO_GetVirtualButton(int slot);
void IO_DeleteVirtualButton(int slot);
// Every slot is freed (room end).
void IO_ClearVirtualButtons();
// Outlines of the visible buttons, drawn over the frame in window pixels.
void IO_DrawVirtualButtons();
// The saved-game section: version 852, the slot count and every slot. The reader refuses
// (false, nothing changed) another version, a count outside 0..128, or a short section.
void IO_WriteVirtualButtons(IBuffer* buffer);
bool IO_ReadVirtualButtons(IBuffer* buffer);
// The two halves of the reader: the section parsed (false on the same faults, nothing
// changed), then the parsed slots put into the table.
bool IO_ParseVirtualButtons(IBuffer* buffer, std::vector<TVirtualButton>& out);
void IO_ApplyVirtualButtons(const std::vector<TVirtualButton>& buttons);
// The options file's "TEXTURE" name (kept, not drawn).
const std::string& IO_VirtualButtonTexture();
