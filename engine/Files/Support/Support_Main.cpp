#include "Files/Support/Support_Main.h"

#include "Files/Base/Console.h"
#include "Files/Runner/Runner_Form.h"
#include "os/Dialog.h"
#include "os/Process.h"

#include <string>

void Support_ShowMessageBox(const char* text)
{
    if (!text) text = "";
    // With no screen to show a box on (headless runs, no display) the text goes to the console.
    if (Dialog_IsHeadless() || !Process_HasDisplay()) {
        g_debugConsole->Output("%s\n", text);
        return;
    }
    const char* name = g_loader.header.displayName;
    Dialog_MessageBox(name && *name ? name : "Zuvo Games Runner", text);
}
