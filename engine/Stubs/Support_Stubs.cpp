#include "Files/Support/Support_Main.h"

#include "Files/Base/Console.h"

// TODO(files issue): the message box through the dialog service; until then the text goes
// to the debug console.
void Support_ShowMessageBox(const char* text)
{
    g_debugConsole->Output("%s\n", text ? text : "");
}
