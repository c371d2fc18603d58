#pragma once

#include <string>

// Games whose code is bytecode, composed from an assembly text and run by the runner headless.

// The general header of such a game (no object runtime).
extern const char* const kTestBytecodeHeader;

// The console lines the game printed: everything after "Run_Start" but the runner's own
// closing lines.
std::string Test_PrintedLines(const std::string& log);

struct TBytecodeGameRun
{
    int exitCode;
    std::string printed;  // the game's lines
    std::string output;   // everything on stdout and stderr
};
// Composes header + "bytecode ASM" + body into a data file and runs it for two frames.
TBytecodeGameRun Test_RunBytecodeGame(const std::string& name, const std::string& asmPath,
                                      const std::string& body,
                                      const std::string& header = kTestBytecodeHeader);

// got against tests/golden/<relative>; UPDATE_GOLDEN=1 writes the golden instead.
void Test_ExpectGoldenText(const std::string& got, const std::string& relative);
