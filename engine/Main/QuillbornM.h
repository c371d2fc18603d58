#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The runner-wide settings of the process: what the command line and "options.ini" set.
// They live from before the first pass to process exit; the parser resets only the flags
// it names, so the others carry over into later passes of the restart loop.
struct TRunnerSettings
{
    std::string gameFileName;  // empty: no game file named yet
    std::string exitGameName;  // "-exit": the game to return to when this one ends
    uint8_t runState = 0;      // 1 running, 0 stopped
    bool restart = false;
    bool startedByAnotherGame = false;
    bool hasRestarted = true;
    int32_t exitCode = 0;
    uint32_t debugOutputFlags = 0;
    bool debugFlag = false;
    bool traceFlag = false;
    bool vmTrace = false;
    bool extSkip = false;
    bool noErrors = false;
    bool newExecution = true;
    bool noAudio = false;
    bool inAWindow = false;
    bool recordFlag = false;
    bool playbackFlag = false;
    std::string recordFile;
    bool steamLock = false;  // the external-DLL lock: "-steam", header bit 12, or a child game
    bool networkDebug = false;
    bool headless = false;
    // A headless run that goes on after the first room's creation code and with no room (the
    // call harness, which steps the game itself); set by code, never from the command line.
    bool headlessRunsOn = false;
    std::string outputFile;
    std::string debugOutputFile;
    std::string dirPath;
    std::string debugPath;
    std::string profileDumpFile;
    // "-debugserver PORT": the remote debugger listens on 127.0.0.1 at PORT (0: any free
    // port); -1 none. "-debugwait": with it, the first room waits for the debugger.
    int32_t debugServerPort = -1;
    bool debugWait = false;
    int32_t profileSeconds = 0;  // "-profiledump": the report is rewritten this often, and at exit
    std::string launchArgs;
    bool sleepMarginGiven = false;
    bool vertexBufferMethodGiven = false;
    int vertexBufferMethod = 0;
    bool noVertexBuffer = false;
    bool alternateSyncGiven = false;
    bool alternateSync = false;
    bool noDirectInput = false;
    bool helpRequested = false;         // "--help", "-help" or "-h": print the usage and exit 0
    int orientation[4] = {0, 0, 0, 0};  // landscape, landscape flipped, portrait, portrait flipped
};
extern TRunnerSettings g_runnerSettings;

// The token table that parameter_count and parameter_string read: every token of the last
// parse, in order. It holds at most kMaxTokens entries; later tokens are still applied.
// Tokens of any length are kept whole.
constexpr size_t kMaxTokens = 100;
int Runner_ParameterCount();
std::string Runner_ParameterString(int index);  // empty outside 0 .. count - 1

// The next token of a command-line text from pos: blanks (codes 1 to 32) separate tokens outside
// double quotes; a quote toggles quoting and is not kept. Returns the position after the token,
// or pos unchanged at the end of the text.
size_t Runner_NextToken(const std::string& text, size_t pos, std::string& token);
// Applies every option of a command-line text, or of tokens that are already split (the
// process's own argument vector, or the relaunch values). Both reset the same flags first.
void Runner_ParseCommandLine(const std::string& text);
void Runner_ParseTokens(const std::vector<std::string>& tokens);

class IniFile;
// The "Windows" keys of "options.ini", then every other key the runner reads from it.
void Runner_ReadWindowsIniOptions(const IniFile* ini);
void Runner_ReadIniOptions(const IniFile* ini);

// Files whose names hold '@' are not restructured on this platform; kept as the place where
// the old naming convention would be handled.
void Runner_MigrateAtNamedFiles();

// The full path of the running executable; computed once.
const std::string& Runner_GetExePath();
// The game file's folder, ending in '/'; computed once per process.
const std::string& Runner_GetGameDirectory();
// The save area of the game: the user's data folder, the game name as one safe folder name,
// and a final '/'; empty while the game has no name. Cached until cleared.
const std::string& Runner_GetSavePrePend();
void Runner_SetSavePrePend(const std::string& prefix);
// The game name reduced to one path component: no separators, never "." or "..".
std::string Runner_SafeFolderName(const std::string& name);
// No open-file dialog is offered here: returns an empty path (as if cancelled).
std::string Runner_AskForDataFile();
void Runner_PostQuit();
// The short usage that "--help" prints: one line per option the parser knows.
const char* Runner_UsageText();

// The next pass of the restart loop is given these values instead of a command line.
struct TRelaunch
{
    bool pending = false;
    std::string game;
    std::string exitGame;
};
extern TRelaunch g_relaunch;

// The process's entry routine: runs one game data file per pass; returns the exit code.
int WinMain(int argc, char** argv);
