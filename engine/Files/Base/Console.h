#pragma once

// All diagnostic text goes through consoles: small objects with a printf-style Output.
// Output may be called from any thread.
class tagIConsole
{
public:
    virtual ~tagIConsole() = default;
    virtual bool Ready(int, int) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Prints to standard output and appends to the "-output" (file flag 0) or "-debugoutput"
// (file flag 1) file when one was given. In a version-2 project the text is cut to 4095
// bytes and each CR LF or LF CR pair becomes one line break; otherwise it prints whole.
class TConsole : public tagIConsole
{
public:
    constexpr explicit TConsole(bool fileFlag) : m_fileFlag(fileFlag) {}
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

// The files of "-output" and "-debugoutput"; null or empty gives the option up again. Each
// line opens the file for appending and closes it again.
void Console_SetOutputFile(const char* path);
void Console_SetDebugOutputFile(const char* path);
// The loaded game is a version-2 project (its output is cut and its line breaks folded).
void Console_SetVersion2Project(bool on);
// The output-debug switch: each text also goes to the debug channel (standard error here).
void Console_SetOutputDebug(bool on);
bool Console_OutputDebug();
// The debugger's output capture: when set, each text (at most 4095 bytes) is handed to it.
using Console_CaptureFn = void (*)(const char* text);
void Console_SetCapture(Console_CaptureFn capture);

// Copies text to out with each "\r\n" or "\n\r" pair reduced to its second character; out
// holds at least strlen(text) + 1 bytes. Returns the length written.
unsigned Console_FoldLineBreaks(const char* text, char* out);
