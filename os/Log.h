#pragma once

// Where the OS layer's own diagnostic lines go (a backend that fails to open, a fallback).
// The engine points it at its debug console at start-up; until then lines go to standard
// error. Any thread.

using OsLogFn = void (*)(const char* line);
void Os_SetLogSink(OsLogFn sink);
// printf-style; one line of diagnostics (the caller ends it with '\n').
void Os_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
