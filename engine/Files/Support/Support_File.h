#pragma once

#include <string>
#include <vector>

// The small file, folder and program routines under the file built-ins and the runner. Names
// are UTF-8 and passed to the system as they are. Each reports failure by its result only.
// Main thread unless said otherwise.

// Name splitting works on the text alone, with '\' and '/' both taken as separators.
// "C:" when the name starts with a letter-and-colon drive such as "C:\x", else empty.
std::string Support_FilenameDrive(const std::string& name);
// From the last '.' on ("archive.tar.gz" gives ".gz"), empty without one. Kept on purpose: a
// dot in a folder name counts too ("v1.2/readme" gives ".2/readme").
std::string Support_FilenameExt(const std::string& name);
// The text after the last separator; the whole name when there is none.
std::string Support_FilenameName(const std::string& name);
// The text before the last separator, without it; empty when there is none or nothing before it.
std::string Support_FilenameDir(const std::string& name);
// Removes one final '\' when the name is at least 2 bytes long; a final '/' stays.
void Support_StripTrailingBackslash(std::string& name);

// A regular file (links followed): false for a folder, a device, a FIFO or nothing. Any thread.
bool Support_FileExists(const std::string& path);
// A folder (links followed). Any thread.
bool Support_DirectoryExists(const std::string& path);
// Makes one folder; true when it was made.
bool Support_CreateDirectory(const std::string& path);
// Makes path and the folders above it, first stripping one final '\' or '/' from path in
// place. True when path is now a folder; false for a name over 4096 bytes. A relative name
// without a separator fails unless the folder exists: callers pass absolute paths.
bool Support_CreateDirectoryTree(std::string& path);
// Deletes the folder path with everything in it, never following a link out of it; false
// when path is not a folder or something in it could not go. The save area, the program
// folder and any folder holding either are refused (false, nothing deleted).
bool Support_DeleteDirectory(const std::string& path);

using Support_PumpFn = void (*)();
// Starts program with arguments (the two joined by one blank, then split as Windows command
// lines are, so no name is ever run as a command) in folder (the current folder when empty).
// With wait exactly 1, returns only when the program has ended, pumping the window's
// messages about every 50 ms through pump, or the runner's pump when it is null. False when
// there is no program or it cannot start.
bool Support_ExecuteProgram(const std::string& program, const std::string& arguments,
                            const std::string& folder, int wait, Support_PumpFn pump = nullptr);
// Asks the desktop to open file with its usual program, started in folder; returns at once.
// parameters are not passed on: the desktop's opener takes the file alone. True when the
// opener could be started.
bool Support_ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder);

// The process's current folder, without a trailing separator.
std::string Support_GetWorkingDirectory();
// Reads the temporary folder once at start-up: $TMPDIR, else $TEMP, else $TMP (absolute
// ones only), else /tmp, ending in '/'.
void Support_InitTempDirectory();
// The text Support_InitTempDirectory read; before it, read now.
std::string Support_GetTempDirectory();

bool Support_IsDotOrDotDot(const char* name);

// The names found by a file search, in the order found: "." and ".." are never added, nor a
// name already in the list (compared byte for byte).
void FileFind_AddName(const char* name);
const std::vector<std::string>& FileFind_Names();
void FileFind_ClearNames();
