#pragma once

#include <string>

// Loads a game whose code is the assembly text source (with the manifest lines body after its
// "bytecode" line) into this process, as the runner loads a data file, with the consoles quiet.
// False with the reason when the file cannot be built or the loader refuses it. Main thread only.
bool Bench_LoadBytecodeGame(const std::string& header, const std::string& source, const std::string& body,
                            std::string& why);
