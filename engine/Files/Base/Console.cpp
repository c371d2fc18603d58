#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdio>

namespace {
TConsole Console_debug(true);
TConsole Console_output(false);
DummyConsole Console_dummy;
}  // namespace

tagIConsole* g_debugConsole = &Console_debug;
tagIConsole* g_outputConsole = &Console_output;
tagIConsole* g_startupConsole = &Console_dummy;

void TConsole::Output(const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void Console_EnableStartup() { g_startupConsole = &Console_debug; }
