/*
 * Turns touches on on-screen rectangles into key and mouse-button state of the input layer's frame
 * copy. One table of slots, made on first need, is filled from the options file, from a saved
 * section, or through the slot pointers handed out here. Each mapping pass hit-tests the touches
 * against the active slots, compares the result with the previous pass's mask to tell a press from
 * a hold or a release, and then uses the touches up. Drawing and saving read the same table, and a
 * slot's flags alone decide whether it is free, active or visible.
 */
#include "Files/IO/IO_VirtualButtons.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/IO/IO_State.h"
#include "Files/Support/Support_Desktop.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Null until IOVirtual_Create runs and again after IO_FreeVirtualButtons, so users of the table
// test it first or create it. Slot pointers handed out point into this array and die with it.
std::unique_ptr<TVirtualButton[]> IOVirtual_table;
// Bit i says that slot i was hit in the last mapping pass. It goes back to 0 with the table, so a
// new table starts with nothing held.
uint32_t IOVirtual_previousMask = 0;
std::string IOVirtual_texture;
constexpr int32_t kIOVirtual_SectionVersion = 852;

// Does nothing when the table exists: the buttons loaded from options.ini must survive the later
// call made at input start-up.
void IOVirtual_Create()
{
    if (IOVirtual_table) return;
    IOVirtual_table = std::make_unique<TVirtualButton[]>(kVirtualButtonSlots);
    for (int i = 0; i < kVirtualButtonSlots; ++i) IOVirtual_table[i].index = int16_t(i);
    IOVirtual_previousMask = 0;
}

// A missing key and text that does not start with a number both give 0.
int IOVirtual_IniInt(const IniFile* ini, const char* section, const char* key)
{
    const char* text = ini->FindKey(section, key);
    return text ? int(std::strtol(text, nullptr, 10)) : 0;
}

// A constant's value truncated to an integer, 0 when the name is not a constant.
int IOVirtual_Constant(const char* name)
{
    const RValue* value = Code_Constant_Find(name);
    if (!value || value->Kind() != VALUE_REAL) return 0;
    return int(int64_t(value->m_real));
}

// Gives the key code for a KEY text. A "VK_" name is looked up as a constant and cut to its low 8
// bits, which keeps it inside the key arrays. An "MB_" name gives 0, because only a key of 0 lets
// the mouse button take effect. Other text stands for its first character, so "A" gives 65, and a
// leading space gives 0.
int IOVirtual_Key(const char* text)
{
    if (!text || !*text) return 0;
    if (std::strncmp(text, "VK_", 3) == 0) return IOVirtual_Constant(text) & 0xFF;
    if (std::strncmp(text, "MB_", 3) == 0) return 0;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    return std::isspace(first) ? 0 : first;
}

// Text without the "MB_" prefix gives 0, no button. The constant's value is not range-checked
// here; the mapping pass ignores values outside 1..3.
int IOVirtual_Button(const char* text)
{
    return text && std::strncmp(text, "MB_", 3) == 0 ? IOVirtual_Constant(text) : 0;
}

// A new hit sets pressed alone, a hit that continues sets down, and the first pass without a hit
// sets released. The function only ever sets flags, so state from the real keyboard or mouse, or
// from another button with the same key, is kept.
void IOVirtual_Apply(uint8_t& pressed, uint8_t& down, uint8_t& released, bool hit, bool changed)
{
    if (hit && changed) pressed = 1;
    if (hit && !changed) down = 1;
    if (!hit && changed) released = 1;
}

// ok is a latch shared by a run of reads: once one fails, the later calls read nothing and return
// 0, so the caller can test it once at the end.
int16_t IOVirtual_ReadS16(IBuffer* buffer, bool& ok)
{
    RValue v;
    RValue_InitUnset(&v);
    // Small integer types read back as int32 values; 0 is a successful read.
    ok = ok && buffer->Read(BUFFER_S16, &v) == 0 && v.Kind() == VALUE_INT32;
    const int16_t out = ok ? int16_t(v.m_i32) : 0;
    RValue_Free(&v);
    return out;
}

void IOVirtual_WriteS16(IBuffer* buffer, int16_t value)
{
    RValue v{};
    RValue_SetReal(&v, value);
    buffer->Write(BUFFER_S16, &v);
}
}  // namespace

void IO_CreateVirtualButtons()
{
    IOVirtual_Create();
}

void IO_FreeVirtualButtons()
{
    IOVirtual_table.reset();
    IOVirtual_previousMask = 0;
}

const std::string& IO_VirtualButtonTexture()
{
    return IOVirtual_texture;
}

void IO_LoadVirtualButtons(const IniFile* ini)
{
    // Made here, not only at input start-up: options.ini is read first.
    IOVirtual_Create();
    // Without an options file the table is still made, only empty.
    if (!ini) return;
    const int count = IOVirtual_IniInt(ini, "IO_VIRTUAL_BUTTONS", "NUM_BUTTONS");
    if (const char* texture = ini->FindKey("IO_VIRTUAL_BUTTONS", "TEXTURE")) IOVirtual_texture = texture;
    for (int i = 0; i < count && i < kVirtualButtonSlots; ++i) {
        // The first free slot is taken, so section i lands in slot i only when the table was
        // empty; buttons already there are kept.
        TVirtualButton* b = IO_FindFreeVirtualButton();
        if (!b) break;
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        b->left = IOVirtual_IniInt(ini, section, "X");
        b->top = IOVirtual_IniInt(ini, section, "Y");
        b->width = IOVirtual_IniInt(ini, section, "W");
        b->height = IOVirtual_IniInt(ini, section, "H");
        b->u = IOVirtual_IniInt(ini, section, "U");
        b->v = IOVirtual_IniInt(ini, section, "V");
        // The edges are derived once here, and hit-testing and drawing use only them. X 10 with W
        // 50 gives right 60, so columns 10 to 59 belong to the button.
        b->right = b->left + b->width;
        b->bottom = b->top + b->height;
        b->key = IOVirtual_Key(ini->FindKey(section, "KEY"));
        b->button = IOVirtual_Button(ini->FindKey(section, "BUTTON"));
        // Active but not visible. This also claims the slot: left at 0, the next round would find
        // the same slot and overwrite it.
        b->flags = 1;
    }
}

TVirtualButton* IO_FindFreeVirtualButton()
{
    if (!IOVirtual_table) return nullptr;
    for (int i = 0; i < kVirtualButtonSlots; ++i)
        if (IOVirtual_table[i].flags == 0) return &IOVirtual_table[i];
    return nullptr;
}

// A free slot is returned too; the caller looks at flags to tell.
TVirtualButton* IO_GetVirtualButton(int slot)
{
    return IOVirtual_table && slot >= 0 && slot < kVirtualButtonSlots ? &IOVirtual_table[slot] : nullptr;
}

// Clearing the flags is enough to free the slot. The other fields keep their old values until it
// is filled again.
void IO_DeleteVirtualButton(int slot)
{
    if (TVirtualButton* b = IO_GetVirtualButton(slot)) b->flags = 0;
}

void IO_ClearVirtualButtons()
{
    if (!IOVirtual_table) return;
    for (int i = 0; i < kVirtualButtonSlots; ++i) IOVirtual_table[i].flags = 0;
}

void IO_MapTouchesToVirtualButtons()
{
    if (!IOVirtual_table) return;
    uint32_t mask = 0;
    TTouchPoint* touches = IO_FrameTouches();
    for (int t = 0; t < kTouchPoints; ++t) {
        TTouchPoint& touch = touches[t];
        // The top bit marks a touch point that is in use; the others are skipped.
        if (!(touch.flags & 0x80000000u)) continue;
        float fx = 0, fy = 0;
        Zuvo_WindowToGUI(float(touch.x), float(touch.y), fx, fy);
        const int gx = int(fx), gy = int(fy);
        // The masks have 32 bits, one per slot, which is why later slots are not tested. There is
        // no early exit, so overlapping buttons are all hit by one touch.
        for (int i = 0; i < 32; ++i) {
            const TVirtualButton& b = IOVirtual_table[i];
            if (!(b.flags & 1)) continue;
            if (b.left <= gx && gx < b.right && b.top <= gy && gy < b.bottom) mask |= 1u << i;
        }
        touch.flags = 0;  // consumed, hit or not
    }
    // A bit is set where the hit state differs from the last pass. With slot 0 hit before (binary
    // 01) and slot 1 now (10), changed is 11: slot 0 is released and slot 1 pressed.
    const uint32_t changed = mask ^ IOVirtual_previousMask;
    TInputCopy& f = IO_State().frame;
    for (int i = 0; i < 32; ++i) {
        const TVirtualButton& b = IOVirtual_table[i];
        if (!(b.flags & 1)) continue;
        const bool hit = (mask >> i) & 1, chg = (changed >> i) & 1;
        // A key takes precedence over a mouse button. The range checks also guard the array
        // indexes, since a slot loaded from a saved section can hold any value.
        if (b.key > 0 && b.key < kInputKeys) {
            IOVirtual_Apply(f.keyPressed[b.key], f.keyDown[b.key], f.keyReleased[b.key], hit, chg);
        } else if (b.key == 0 && b.button >= 1 && b.button <= 3) {
            const int s = b.button - 1;
            IOVirtual_Apply(f.mousePressed[s], f.mouseDown[s], f.mouseReleased[s], hit, chg);
        }
    }
    IOVirtual_previousMask = mask;
}

void IO_DrawVirtualButtons()
{
    if (!IOVirtual_table || !GR_D3D_Device()) return;
    int visible = 0;
    // This count sizes the vertex allocation, so it must use the same test as the drawing loop
    // below.
    for (int i = 0; i < kVirtualButtonSlots; ++i) visible += (IOVirtual_table[i].flags & 2) ? 1 : 0;
    if (visible == 0) return;
    const TGUISettings& gui = Display_GUISettings();
    const int bw = GR_D3D_GetBackBufferWidth(), bh = GR_D3D_GetBackBufferHeight();
    // Without a GUI size the back buffer's size is used, which makes one GUI unit one pixel before
    // the margins are applied.
    const float gw = float(gui.width > 0 ? gui.width : bw), gh = float(gui.height > 0 ? gui.height : bh);
    if (gw <= 0 || gh <= 0) return;
    int ax, ay, right, bottom;
    Window_GetAppSurfaceRect(ax, ay, right, bottom);
    Overlay_BeginPixelMode();
    // A null result skips the loop, yet pixel mode is still ended.
    auto* v = static_cast<VertexPosColourTex*>(
        GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColourTex, visible * 6));
    for (int i = 0; v && i < kVirtualButtonSlots; ++i) {
        const TVirtualButton& b = IOVirtual_table[i];
        if (!(b.flags & 2)) continue;
        // Scales from GUI units to the area between the margins. With a GUI width of 640, a back
        // buffer of 1280 and ax 100, left 320 becomes 320 / 640 * 1080 + 100 = 640.
        const float x0 = float(b.left) / gw * float(bw - 2 * ax) + float(ax);
        const float x1 = float(b.right) / gw * float(bw - 2 * ax) + float(ax);
        const float y0 = float(b.top) / gh * float(bh - 2 * ay) + float(ay);
        const float y1 = float(b.bottom) / gh * float(bh - 2 * ay) + float(ay);
        const float xy[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (const auto& p : xy) *v++ = {0, 0, 0xFFFFFFFFu, p[0], p[1], 0.5f};
    }
    Overlay_EndPixelMode();
}

void IO_WriteVirtualButtons(IBuffer* buffer)
{
    const int count = IOVirtual_table ? kVirtualButtonSlots : 0;
    Buffer_WriteS32(buffer, kIOVirtual_SectionVersion);
    Buffer_WriteS32(buffer, count);
    for (int i = 0; i < count; ++i) {
        const TVirtualButton& b = IOVirtual_table[i];
        IOVirtual_WriteS16(buffer, b.flags);
        IOVirtual_WriteS16(buffer, b.index);
        // The order of these fields is the section's layout; IO_ParseVirtualButtons must list them
        // the same way.
        for (int32_t value : {b.left, b.top, b.right, b.bottom, b.width, b.height, b.u, b.v, b.key, b.button})
            Buffer_WriteS32(buffer, value);
    }
}

bool IO_ParseVirtualButtons(IBuffer* buffer, std::vector<TVirtualButton>& out)
{
    int32_t version = 0, count = 0;
    if (!Buffer_ReadS32(buffer, &version) || version != kIOVirtual_SectionVersion) return false;
    // A count beyond the table would write past it.
    if (!Buffer_ReadS32(buffer, &count) || count < 0 || count > kVirtualButtonSlots) return false;
    // Slots are read into a local list, so a section that ends early leaves the caller's list as
    // it was.
    std::vector<TVirtualButton> read(static_cast<size_t>(count));
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        TVirtualButton& b = read[size_t(i)];
        b.flags = IOVirtual_ReadS16(buffer, ok);
        b.index = IOVirtual_ReadS16(buffer, ok);
        for (int32_t* field :
             {&b.left, &b.top, &b.right, &b.bottom, &b.width, &b.height, &b.u, &b.v, &b.key, &b.button})
            ok = ok && Buffer_ReadS32(buffer, field);
    }
    if (!ok) return false;
    out = std::move(read);
    return true;
}

void IO_ApplyVirtualButtons(const std::vector<TVirtualButton>& buttons)
{
    // A section without slots was written while no table existed: none is made for it.
    if (buttons.empty()) return;
    IOVirtual_Create();
    for (size_t i = 0; i < buttons.size() && i < size_t(kVirtualButtonSlots); ++i) {
        IOVirtual_table[i] = buttons[i];
        // The position decides the index, whatever the section held.
        IOVirtual_table[i].index = int16_t(i);
    }
}

bool IO_ReadVirtualButtons(IBuffer* buffer)
{
    std::vector<TVirtualButton> read;
    if (!IO_ParseVirtualButtons(buffer, read)) return false;
    IO_ApplyVirtualButtons(read);
    return true;
}
