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

void CConsoleRecorder::Output(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_text += buffer;
}
