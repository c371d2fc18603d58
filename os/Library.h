#pragma once

#include <string>

// Shared libraries the runner loads at run time (extension libraries). A library is named by
// its absolute path only: no search path is consulted and the current folder is never
// changed, so a library finds its own dependants through its run path ($ORIGIN).

// The loaded library: opaque to the caller, valid until Library_Close.
struct TLibrary;

// Loads the library at path with every symbol bound now and kept local to it. Main thread
// (loading runs the library's constructors); blocks on the file system. Null on failure, with
// the system's error number in errorCode (ENOENT for a missing file, EINVAL for a path that is
// not absolute) and the loader's own text in why.
TLibrary* Library_Open(const std::string& path, int& errorCode, std::string& why);
// The address of the exported symbol name, or null when the library has none. Any thread.
void* Library_Symbol(TLibrary* library, const char* name);
// Unloads the library (its destructors run when this was its last user); null does nothing.
// Main thread.
void Library_Close(TLibrary* library);
