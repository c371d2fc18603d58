#pragma once

#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdint>
#include <string>

struct RefString;

// Script-level error reports. Runtime_Error is fatal: the framed report is printed and shown,
// and the process ends with exit code 1 (a game started by another game ends instead). It
// returns only while an error trap is installed (tests, zvcall), so callers always return
// right after it with their default result.
void Runtime_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the framed report of text (what ran, the call stack) and shows it; the game goes on
// unless fatal.
void Error_ReportFatal(const char* text, bool fatal);
// Records, prints and shows a report; ends the game when fatal (the pending room code becomes
// "stop" and the window is asked to quit).
void Error_Show(const char* text, bool fatal);
// Shows the error dialog with the laid-out text; true when the player chose to abort.
bool Error_ShowMessageBox(const char* text, bool mayContinue);
// How every fatal report ends once it is shown (Runtime_Error, the interpreter's errors, names
// the loader cannot bind): with an error trap installed it returns; a game started by another
// game ends itself and it returns; otherwise the process ends with exit code 1.
void Error_EndAfterFatal();
// The one head of those formatted fatal reports: while errors are silenced it only sets
// g_errorSilenced; otherwise the text (cut at 1023 bytes) is reported, framed as
// Error_ReportFatal frames it or shown as it is, and the report ends as Error_EndAfterFatal
// says.
void Error_FatalV(bool framed, const char* format, va_list args);
void Error_Fatal(bool framed, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The framed report Error_ReportFatal shows: the header naming what was running, then the
// call stack. Sets the process exit code to 1.
std::string Error_BuildReport(const char* text, bool fatal);
// The dialog's layout of a report: a rule of underscores, then the text with each CR, LF or
// CR LF pair as one line break and each tab as seven blanks.
std::string Error_LayoutText(const char* text);

// While set, Runtime_Error reports nothing and sets g_errorSilenced instead. Routines that
// set it save both flags and restore them afterwards.
extern bool g_errorSilence;
extern bool g_errorSilenced;
// Set by every report that was shown (read by error_occurred).
extern bool g_errorOccurred;
// Set by the first fatal report; later reports are dropped. Cleared only by a relaunch that
// returns to the parent game.
extern bool g_errorAborting;
// The last report's text (error_last); null before the first.
extern RefString* g_errorLastText;
// The show-errors switch: off with "-noerrors"; no error box is shown while it is off.
void Error_SetShowErrors(bool show);
bool Error_ShowErrors();
void Error_ClearAborting();

// Collects report text. Output appends; the block grows by the new length + 1024 whenever
// it would fill. Text of one Output longer than 16383 bytes is cut.
class TErrStreamConsole : public tagIConsole
{
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Appends text as it is (no formatting, no cut).
    void Append(const char* text);
    const char* Text() const { return m_text; }
    int32_t Capacity() const { return m_capacity; }

private:
    int32_t m_capacity;
    int32_t m_length = 0;
    char* m_text;  // engine allocator block of m_capacity bytes
};

// Test-only hook: while a trap is installed, a report hands the message text (before
// framing) to it instead of printing, showing and ending the process, and Runtime_Error
// returns. Installed by the test support and by the zvcall harness; never by the runner.
using ErrorTrapFn = void (*)(const char* text, bool fatal);
void Error_SetTrap(ErrorTrapFn trap);
ErrorTrapFn Error_GetTrap();
