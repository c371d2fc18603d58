// Arbitrary bytes as virtual buttons from outside: the first byte picks the form, even for the
// options file's sections (read as "options.ini" is at start-up), odd for a saved game's
// section. The buttons read are then hit by touches over the window and its edges, drawn on
// the null GPU, and saved and read back. Nothing may crash, overflow a rectangle or read past
// the section.
#include "Fuzz_Console.h"
#include "Fuzz_Graphics.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Constant.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_VirtualButtons.h"

#include <cstdint>

namespace {

// Touches inside the window, on its edges and outside it.
void VirtualButtonsFuzz_Touch()
{
    static const int32_t kPoints[][2] = {{0, 0}, {50, 30}, {120, 40}, {639, 479}, {-5, -5}, {2000000000, 7}};
    TTouchPoint* touches = IO_FrameTouches();
    int t = 0;
    for (const auto& p : kPoints) {
        touches[t].flags = 0x80000003u;
        touches[t].x = p[0];
        touches[t++].y = p[1];
    }
    IO_MapTouchesToVirtualButtons();
    IO_MapTouchesToVirtualButtons();  // the same touches gone: every hit is released
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_Quiet();
        Code_Constant_Init();
        Fuzz_NullGraphics();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    IO_FreeVirtualButtons();
    IO_State() = TInputState();
    if (data[0] % 2 == 0) {
        IniFile ini(reinterpret_cast<const char*>(data + 1), size - 1);
        IO_LoadVirtualButtons(&ini);
        // Shown too, as a script may make them.
        for (int i = 0; i < kVirtualButtonSlots; ++i)
            if (TVirtualButton* b = IO_GetVirtualButton(i); b && b->flags) b->flags |= 2;
    } else {
        Buffer_Standard section(int32_t(size), BUFFER_GROW, 1);
        section.WriteBlock(data + 1, 1, int32_t(size - 1));
        section.Seek(0, 0);
        IO_ReadVirtualButtons(&section);
    }
    VirtualButtonsFuzz_Touch();
    IO_DrawVirtualButtons();
    Fuzz_FlushDraws();
    Buffer_Standard saved(64, BUFFER_GROW, 1);
    IO_WriteVirtualButtons(&saved);
    saved.Seek(0, 0);
    if (!IO_ReadVirtualButtons(&saved)) __builtin_trap();  // what was written must read back
    IO_FreeVirtualButtons();
    return 0;
}
