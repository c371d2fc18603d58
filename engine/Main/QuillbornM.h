#pragma once

#include "Main/Quillborn_Settings.h"  // g_runnerSettings, a part of the run's settings

#include <cstdint>
#include <string>
#include <vector>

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
