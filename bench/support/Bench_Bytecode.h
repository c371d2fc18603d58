#pragma once

#include <string>

// Loads a game whose code is the assembly text source (with the manifest lines body after its
// "bytecode" line) into this process, as the runner loads a data file, with the consoles quiet.
// False with the reason when the file cannot be built or the loader refuses it. Main thread only.
bool Bench_LoadBytecodeGame(const std::string& header, const std::string& source, const std::string& body,
                            std::string& why);

// The assembly of a loop over local.i from `from` while i KIND limit (set.i.v KIND), with body
// before the step: as a compiler writes it, locals read with push.l.v and written through
// pop.v.v.
std::string Bench_BytecodeLoop(const char* label, int from, const char* kind, int limit,
                               const std::string& body);
// The entry NAME that sums 1 to count in a local and returns the sum: the interpreter's plain loop.
std::string Bench_BytecodeSumEntry(const char* name, int count);
