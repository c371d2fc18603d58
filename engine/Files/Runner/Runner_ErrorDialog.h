#pragma once

#include <string>

// The modal error dialog of the error report, and the display names of events that the
// report's header uses. Main thread only.

// What the dialog shows: filled by Error_ShowMessageBox before the dialog opens.
struct TErrorDialogRecord
{
    std::string text;  // UTF-8; empty after Clear
    bool mayContinue = false;
};
extern TErrorDialogRecord g_errorDialog;
// debug_event("BreakOnError") turns it on: the dialog first stops in an attached debugger.
extern bool g_breakOnError;

// Shows the dialog for g_errorDialog: 1 when the player chose Abort, 0 for Ignore (offered
// only when the error may continue). Copy puts the text on the clipboard and shows the
// dialog again. Without a display the text goes to standard error and the answer is Abort.
int Error_ShowDialog();

// Event names. The formatted ones live in a static buffer until the next call.
const char* Event_DisplayName(int type, int subtype);
const char* Key_DisplayName(int code);
const char* Mouse_EventName(int subtype);
const char* Other_EventName(int subtype);
const char* Async_EventName(int subtype);
