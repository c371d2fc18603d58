/*
 * Captures debug console output by putting itself in g_debugConsole and restoring the saved
 * pointer at the end, so nested recorders must end in reverse order.
 */
#include "support/Test_Console.h"

#include <cstdarg>
#include <cstdio>

CConsoleRecorder::CConsoleRecorder() : m_previous(g_debugConsole)
{
    g_debugConsole = this;
}
CConsoleRecorder::~CConsoleRecorder()
{
    g_debugConsole = m_previous;
}

void CTextConsole::Output(const char* format, ...)
{
    if (!format) return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_text += buffer;
}
