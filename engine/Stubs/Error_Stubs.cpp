#include "Files/Code/Code_Error.h"

#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool g_errorSilence = false;
bool g_errorSilenced = false;
bool g_errorOccurred = false;

namespace {
ErrorTrapFn ErrorStubs_trap = nullptr;
}  // namespace

void Error_SetTrap(ErrorTrapFn trap)
{
    ErrorStubs_trap = trap;
}
ErrorTrapFn Error_GetTrap()
{
    return ErrorStubs_trap;
}

// TODO(issue 4): the framed report with the event header and the call stack, the error box,
// the last error text and the pending room code; for now the text goes out as it is.
void Error_Show(const char* text, bool fatal)
{
    if (!text) text = "";
    g_errorOccurred = true;
    if (ErrorStubs_trap) {
        ErrorStubs_trap(text, fatal);
        return;
    }
    g_outputConsole->Output("ERROR!!! :: %s\n", text);
}

void Error_ReportFatal(const char* text, bool fatal)
{
    Error_Show(text, fatal);
}

void Runtime_Error(const char* format, ...)
{
    if (g_errorSilence) {
        g_errorSilenced = true;
        return;
    }
    // The text is cut at 1023 bytes; vsnprintf never writes past the block.
    char text[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    Error_ReportFatal(text, true);
    if (ErrorStubs_trap) return;
    std::exit(1);
}
