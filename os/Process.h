#pragma once

#include <cstddef>
#include <string>

// Process-wide services. Any thread unless said otherwise.

// The folder of the running executable, ending in '/' ("./" when the system will not say).
std::string Process_ExecutableFolder();
// The full path of the running executable; empty when the system will not say.
std::string Process_ExecutablePath();
// An environment variable, or the empty text when it is not set.
std::string Process_GetEnv(const char* name);
bool Process_HasEnv(const char* name);
// Sets an environment variable for this process (and the libraries it starts afterwards), or
// removes it when value is null; false when the system refuses. Call it before other threads run.
bool Process_SetEnv(const char* name, const char* value);
// Ends the process at once with the given code, without running exit handlers.
[[noreturn]] void Process_ExitNow(int code);
// Bytes the C allocator has handed out and not taken back, for memory checks; 0 when the
// allocator will not say. Any thread, does not block.
size_t Process_AllocatedBytes();
// The number of processor cores this process may run on: those in its affinity mask (as set
// by taskset or a container), not every core of the machine. At least 1. Any thread, does not
// block.
int Process_UsableCoreCount();
// Whether a display is there to open windows and message boxes on.
bool Process_HasDisplay();

// SIGINT and SIGTERM ask the game to end through the normal shutdown (Window_PostQuit); a
// second one while the first is still waiting for the pump ends the process as by default.
// A blocking system call that such a signal interrupts fails with EINTR rather than restarting.
void Process_InstallQuitSignals();

// Headless crash hooks: a fatal signal prints the given report lines (as set by the engine
// through the callback, written with async-signal-safe calls) and ends with code 1.
using Process_CrashReportFn = void (*)(int signal, void* faultAddress);
void Process_InstallCrashHooks(Process_CrashReportFn report);
// Async-signal-safe write of a text to standard error or standard output.
void Process_WriteRaw(int fd, const char* text);

// Keeps every module loaded now whose file name ends with suffix (".so": "_dri.so") loaded
// until the process ends, whoever unloads it later.
void Process_KeepModulesLoaded(const char* suffix);

// Whether a native debugger is tracing this process (read from /proc/self/status).
bool Process_DebuggerAttached();
// Stops in the attached native debugger; does nothing when none is attached (a trap signal
// would otherwise end the process).
void Process_BreakIntoDebugger();

// The kernel's release as major and minor numbers ("6.1.0-18-amd64" gives 6 and 1); false
// when the system will not say.
bool Process_KernelVersion(int& major, int& minor);
// Whether a network interface other than loopback is up. Sends nothing.
bool Process_NetworkInterfaceUp();
// The calling thread's niceness (-20 most favoured, 19 least).
int Process_GetNiceness();
// Asks for the niceness; when the system refuses a value that favours the thread more than
// it may be, the most favoured value it allows is taken instead. Never asks for real-time
// scheduling. The niceness it has afterwards.
int Process_SetNiceness(int niceness);
