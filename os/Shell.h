#pragma once

#include <string>
#include <vector>

// Starting other programs. Programs are always started from an argument vector, never through
// a shell, so no text passed here is ever read as a command. Any thread; a wait blocks.

// The arguments of a command line, split as Windows programs split theirs: blanks (space, tab)
// separate; double quotes group and are dropped; 2n backslashes before a quote give n
// backslashes and the quote groups, 2n+1 give n and a literal quote; other backslashes are
// kept. "" gives an empty argument. Empty or blank-only text gives no arguments.
std::vector<std::string> Shell_SplitCommandLine(const std::string& text);

// Called while Shell_Start waits, about every 50 ms.
using Shell_PumpFn = void (*)();

// Starts argv[0] (looked up in PATH when it holds no '/') with argv, in folder (the current
// folder when empty). Descriptors other than standard input, output and error are not passed
// on. With wait, blocks until the program ends, calling pump (when given) and sleeping 50 ms
// in turn, and stores its exit status in *exitCode (128 + the signal when killed); without
// wait, returns at once and the program is reaped by a later call. False with the reason
// when the program cannot be started (not found, not executable, no such folder).
bool Shell_Start(const std::vector<std::string>& argv, const std::string& folder, bool wait,
                 Shell_PumpFn pump, int* exitCode, std::string& why);

// Asks the desktop to open file (a document, a folder or an address) with its usual program,
// by starting xdg-open with file as its one argument, in folder (the current folder when
// empty); returns without waiting. True when xdg-open started: whether the desktop could open
// the file is not known. A relative name starting with '-' is passed as "./name", so that it
// can never be read as an option.
bool Shell_Open(const std::string& file, const std::string& folder, std::string& why);
