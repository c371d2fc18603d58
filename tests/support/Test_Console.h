#pragma once

#include "Files/Base/Console.h"

#include <string>

// A console that keeps everything written to it (each text cut at 4095 bytes, as the
// engine's consoles cut theirs).
class CTextConsole : public tagIConsole
{
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    std::string m_text;
};

// Takes the place of the debug console while it lives and keeps everything written to it.
class CConsoleRecorder : public CTextConsole
{
public:
    CConsoleRecorder();
    ~CConsoleRecorder() override;
    CConsoleRecorder(const CConsoleRecorder&) = delete;
    CConsoleRecorder& operator=(const CConsoleRecorder&) = delete;

    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    tagIConsole* m_previous;
};
