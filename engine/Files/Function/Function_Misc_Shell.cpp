// The call stack and the desktop names of the miscellaneous family: the clipboard, the window
// title, the process priority and the raw window and device handles.
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Support/Support_Desktop.h"
#include "os/Dialog.h"
#include "os/Process.h"
#include "os/Window.h"

#include <string>

namespace {
void MiscShell_SetPointer(RValue& result, void* pointer)
{
    RValue_Free(&result);
    result.m_ptr = pointer;
    result.m_flags = 0;
    result.m_kind = VALUE_PTR;
}
}  // namespace

void F_clipboard_get_text(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    RValue_CreateString(&result, Dialog_GetClipboardText().c_str());
}

void F_clipboard_has_text(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Dialog_GetClipboardText().empty() ? 0 : 1);
}

void F_clipboard_set_text(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (args[0].Kind() == VALUE_UNDEFINED) {
        RValue_SetReal(&result, 0);
        return;
    }
    Dialog_SetClipboardText(Arg_GetString(args, 0));
}

void F_set_application_title(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Window_SetCaption(Arg_GetString(args, 0), true);
}

// The level becomes a niceness; one the system refuses changes nothing.
void F_set_program_priority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Process_SetNiceness(Platform_PriorityNiceness(Arg_GetInt32(args, 0)));
}

void F_window_handle(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    IWindow* window = Window_Get();
    MiscShell_SetPointer(result, window ? window->NativeHandle() : nullptr);
}

void F_window_device(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // No device object is handed to scripts on this platform: the pointer is null.
    MiscShell_SetPointer(result, nullptr);
}

const TBuiltinReg kMiscShellBuiltins[] = {
    {"debug_get_callstack", F_debug_get_callstack, 0},
    {"clipboard_get_text", F_clipboard_get_text, 0},
    {"clipboard_has_text", F_clipboard_has_text, 0},
    {"clipboard_set_text", F_clipboard_set_text, 1},
    {"set_application_title", F_set_application_title, 1},
    {"set_program_priority", F_set_program_priority, 1},
    {"window_device", F_window_device, 0},
    {"window_handle", F_window_handle, 0},
};
const size_t kMiscShellBuiltinCount = sizeof kMiscShellBuiltins / sizeof kMiscShellBuiltins[0];
