#pragma once

// All diagnostic text goes through consoles: small objects with a printf-style Output.
class tagIConsole
{
public:
    virtual ~tagIConsole() = default;
    virtual bool Ready(int, int) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Prints to standard output and appends to the "-output" (file flag 0) or "-debugoutput"
// (file flag 1) file when one was given.
class TConsole : public tagIConsole
{
public:
    explicit TConsole(bool fileFlag) : m_fileFlag(fileFlag) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    bool m_fileFlag;
};

class DummyConsole : public tagIConsole
{
public:
    void Output(const char*, ...) override {}
};

// The three process-wide consoles; never null.
extern tagIConsole* g_debugConsole;
extern tagIConsole* g_outputConsole;
extern tagIConsole* g_startupConsole;

// "-debugoutput" was parsed: the start-up console prints as the debug console from now on.
void Console_EnableStartup();
