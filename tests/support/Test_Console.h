#pragma once

#include "Files/Base/Console.h"

#include <string>

// Takes the place of the debug console while it lives and keeps everything written to it.
class CConsoleRecorder : public tagIConsole
{
public:
    CConsoleRecorder();
    ~CConsoleRecorder() override;
    CConsoleRecorder(const CConsoleRecorder&) = delete;
    CConsoleRecorder& operator=(const CConsoleRecorder&) = delete;

    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    tagIConsole* m_previous;
    std::string m_text;
};
