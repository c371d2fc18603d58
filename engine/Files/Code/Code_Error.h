#pragma once

#include <cstdint>

// Script-level error reports. Runtime_Error is fatal: the report is printed and the process
// ends with exit code 1. It returns only while an error trap is installed (tests, zvcall),
// so callers always return right after it with their default result.
void Runtime_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the framed report of text and shows it; the game goes on unless fatal.
void Error_ReportFatal(const char* text, bool fatal);
// Records, prints and shows a report; ends the game when fatal.
void Error_Show(const char* text, bool fatal);

// While set, Runtime_Error reports nothing and sets g_errorSilenced instead. Routines that
// set it save both flags and restore them afterwards.
extern bool g_errorSilence;
extern bool g_errorSilenced;
// Set by every report that was not silenced (read by error_occurred).
extern bool g_errorOccurred;

// Test-only hook: while a trap is installed, a report hands the formatted text to it
// instead of printing, showing and ending the process, and Runtime_Error returns.
// Installed by the test support and by the zvcall harness; never by the runner.
using ErrorTrapFn = void (*)(const char* text, bool fatal);
void Error_SetTrap(ErrorTrapFn trap);
ErrorTrapFn Error_GetTrap();
