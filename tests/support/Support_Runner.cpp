/*
 * Shared helpers for tests that load games or run built programs. Console output is caught by
 * pointing the engine's console globals at one buffer, files go into folders named after the
 * running test, and programs are started through the shell with their output sent to a file and
 * read back. The shell command is put together as text, so the program path and its arguments are
 * quoted first.
 */
#include "support/Support_Runner.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFile_Manifest.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
CTextConsole SupportRunner_console;

std::string SupportRunner_Quote(const std::string& s)
{
    std::string out = "'";
    // A single quote can't stand inside a single-quoted shell word, so it ends the word, adds an
    // escaped quote and starts again: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
}  // namespace

// The old consoles are saved in the initialiser, before the body replaces them. The buffer is
// shared and cleared here, so a second capture wipes the text of one still alive.
CConsoleCapture::CConsoleCapture() : m_saved{g_debugConsole, g_outputConsole, g_startupConsole}
{
    SupportRunner_console.m_text.clear();
    g_debugConsole = g_outputConsole = g_startupConsole = &SupportRunner_console;
}

CConsoleCapture::~CConsoleCapture()
{
    g_debugConsole = m_saved[0];
    g_outputConsole = m_saved[1];
    g_startupConsole = m_saved[2];
}

const std::string& CConsoleCapture::Text() const
{
    return SupportRunner_console.m_text;
}

std::string Test_BinaryDir()
{
    const char* dir = std::getenv("ZV_BINARY_DIR");
    return dir ? dir : ZV_BINARY_DIR;
}

std::string Test_TempDir(const std::string& name)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite and test names keep tests out of each other's folders. Asking twice for the same
    // name within one test empties the folder made the first time.
    std::string dir = Test_BinaryDir() + "/test-tmp/" +
                      (info ? std::string(info->test_suite_name()) + "." + info->name() : "") + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool Test_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool Test_WriteText(const std::string& path, const std::string& text)
{
    return Test_WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Test_MakeFifo(const std::string& path)
{
    const std::string command = "mkfifo -m 600 '" + path + "'";
    // A path with a quote in it is turned down before the shell runs, as && stops at the first
    // false.
    return path.find('\'') == std::string::npos && std::system(command.c_str()) == 0;
}

std::string Test_ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // A file that can't be opened gives an empty string.
    return s.str();
}

std::vector<uint8_t> Test_DataFile(const std::string& manifest)
{
    std::vector<uint8_t> bytes;
    std::string why;
    // Not fatal: a failed build marks the test as failed, but the function still returns the bytes
    // it has.
    EXPECT_TRUE(DataFile_BuildFromManifest(manifest, ".", bytes, why)) << why;
    return bytes;
}

std::string Test_MinimalManifest()
{
    return "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0\n"
           "optn layout=new flags=0x10\n"
           "glob\n";
}

TRunResult Test_RunRunner(const std::vector<std::string>& args, const std::string& env,
                          const std::string& wrapper)
{
    return Test_RunProgram("runner", args, env, wrapper);
}

// env and wrapper go into the command unquoted, so each may hold several words. env follows the
// two SDL driver settings and can override them, since the shell keeps the later assignment.
TRunResult Test_RunProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& env, const std::string& wrapper)
{
    const std::string dir = Test_TempDir("run");
    const std::string outFile = dir + "/console.txt";
    // The sanitizer options, leak checks and their suppressions included, pass on from the test's
    // own environment.
    std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + env + " " + wrapper + " " +
                          SupportRunner_Quote(Test_BinaryDir() + "/" + program);
    for (const auto& a : args) command += " " + SupportRunner_Quote(a);
    // stdout is sent to the file first and stderr then joins it; the other way round, stderr would
    // stay on the test's own output.
    command += " >" + SupportRunner_Quote(outFile) + " 2>&1";
    TRunResult r;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // -1 means the shell could not be started; otherwise the exit code is taken out of the wait
    // status.
    r.exitCode = status == -1 ? -1 : WEXITSTATUS(status);
    r.output = Test_ReadText(outFile);
    return r;
}

void Test_ResetLoader()
{
    // Cleared first, so the loader no longer points at the images when its tables are freed.
    g_loader.image = nullptr;
    g_loader.debugImage = nullptr;
    Loader_FreeTables();
    GR_Texture_FreeAll();
}
