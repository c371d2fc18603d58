#pragma once

#include "Files/Base/Console.h"

#include <cstdint>
#include <string>
#include <vector>

// Captures everything the three consoles print while it lives.
class CConsoleCapture
{
public:
    CConsoleCapture();
    ~CConsoleCapture();
    CConsoleCapture(const CConsoleCapture&) = delete;
    CConsoleCapture& operator=(const CConsoleCapture&) = delete;
    const std::string& Text() const;

private:
    tagIConsole* m_saved[3];
};

// A fresh folder under the test's temporary area, removed at process exit is not promised.
std::string Test_TempDir(const std::string& name);
bool Test_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool Test_WriteText(const std::string& path, const std::string& text);
std::string Test_ReadText(const std::string& path);
// Makes a named pipe at path (with the system's mkfifo command: tests include no system header).
bool Test_MakeFifo(const std::string& path);

// A small valid data file from a manifest text (see tools/datafile/DataFile_Manifest.h).
std::vector<uint8_t> Test_DataFile(const std::string& manifest);
// The manifest of the smallest game that reaches the main loop.
std::string Test_MinimalManifest();

// Runs the built runner with arguments (each quoted for the shell) and extra environment
// assignments; returns its exit status and everything it printed on stdout and stderr.
struct TRunResult
{
    int exitCode = -1;
    std::string output;
    double seconds = 0;
};
TRunResult Test_RunRunner(const std::vector<std::string>& args, const std::string& env = "",
                          const std::string& wrapper = "");
// The same for another program of the build folder (the fixture runner, the tools).
TRunResult Test_RunProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& env = "", const std::string& wrapper = "");
std::string Test_BinaryDir();

// Forgets the loader's state without freeing an image the test owns.
void Test_ResetLoader();
