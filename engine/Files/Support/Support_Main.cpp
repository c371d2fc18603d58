#include "Files/Support/Support_Main.h"

#include "Files/Base/Console.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_UTF8.h"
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

int32_t Support_HashToNewline(char* text)
{
    if (!text) return 0;
    if (g_loader.version2) return UTF8_Length(text);
    const char* in = text;
    char* out = text;
    char* previous = nullptr;  // where the last code point written starts
    int32_t count = 0;
    while (*in) {
        const char* from = in;
        uint32_t c = UTF8_DecodeChar(&in);
        if (c == '#' && previous && *previous == '\\' && out - previous == 1) {
            *previous = '#';
            continue;
        }
        if (c == '#') c = '\n';
        previous = out;
        // A broken sequence keeps its bytes: its stand-in could be longer and overrun the text.
        if (UTF8_EncodedLength(c) > int(in - from)) {
            while (from < in) *out++ = *from++;
        } else {
            UTF8_EncodeChar(&out, c);
        }
        ++count;
    }
    *out = 0;
    return count;
}
