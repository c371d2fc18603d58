// Arbitrary bytes as a playback file ("-playback"), opened and read a record a step as the frame
// loop does; each step's input then goes through the keyboard and mouse event phases and the
// readings scripts make (keyboard_string, the keys, buttons and mouse position). Nothing may
// crash or read past a record, whatever its keys, buttons and text hold.
#include "Fuzz_Console.h"
#include "Fuzz_SaveArea.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Main/Quillborn_Settings.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_QuietConsoles();
        Window_ResetState();
        IO_Init();
        return true;
    }();
    (void)ready;
    IO_State() = TInputState();
    g_runnerSettings.recordFlag = false;
    g_runnerSettings.playbackFlag = true;
    g_runnerSettings.recordFile = Fuzz_PutSaveFile("input.rec", data, size);
    IO_OpenRecordFile();
    // One step past the last record: a short or missing record keeps the last values.
    const size_t steps = size / kInputRecordSize + 2;
    for (size_t i = 0; i < steps; ++i) {
        IO_StartFrame();
        Event_Keyboard();
        Event_Mouse();
        IO_SetKeyboardString(IO_GetKeyboardString());
        IO_KeyboardCheck(IO_GetCurrentKey());
        IO_KeyboardCheckPressed(IO_GetLastKey());
        IO_KeyboardCheckReleased(IO_GetLastChar());
        IO_CheckMouseButton(IO_GetMouseButton(0), 0);
        IO_CheckMouseButtonPressed(IO_GetMouseLastButton(0), 0);
        Window_GetMouseX(0);
        Window_GetMouseY(0);
    }
    IO_CloseRecordFile();
    g_runnerSettings.playbackFlag = false;
    return 0;
}
