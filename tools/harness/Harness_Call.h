#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RValue;

// The built-in call harness: calls registered built-ins by name with values made from
// short argument words, and prints results as "<type name> <value text>". With a game
// loaded it runs the calls inside that game, with an instance of its first room as self.

struct THarnessResult
{
    std::string line;                 // the result line (no newline)
    bool hasLine = true;              // false for directives, which print no result
    std::vector<std::string> errors;  // texts of the runtime errors the call reported
    bool fatal = false;               // one of them was fatal
    bool unknown = false;             // no built-in of that name
    // false when the line could not be run (an unknown name, a bad word); its line is then
    // "unknown", the place a table keeps for it
    bool ran = true;
};

// Starts the runtime (built-in variables, constants, every built-in family) once and
// installs the error trap, so runtime errors are collected instead of ending the process.
// After Harness_LoadGame it only installs the trap: the game's start-up made the runtime.
void Harness_Start();
// Every console's text goes to standard error from now on, so that only result lines are
// printed on standard output.
void Harness_ConsoleToStderr();
// A value from one argument word: r:NUM real, i:NUM int32, l:NUM int64, b:0|1 bool,
// s:TEXT string (the rest of the word), s"TEXT" string (escapes \" \\ \n \t), u undefined,
// n null, a:ITEM,ITEM|ITEM array (rows split at '|', items at ','). false with why on a bad word.
bool Harness_ParseArg(const std::string& word, RValue* out, std::string& why);
// The rest of an a: word into raw memory out; false (out undefined) when an item is bad.
bool Harness_ParseArray(const std::string& text, RValue* out);
// The type name, a blank and the value's text as the runtime prints it.
std::string Harness_ResultText(const RValue* value);
// Calls words[0] with the values of words[1...]: a built-in, or a script of the loaded game.
THarnessResult Harness_Call(const std::vector<std::string>& words);
// One line's words: "@step N", "@self ID", "=NAME" or a call.
THarnessResult Harness_Run(const std::vector<std::string>& words);
// Splits a call line at blanks and tabs; an s"..." word (also an item of an a: word) keeps
// the blanks inside its quotes.
std::vector<std::string> Harness_SplitLine(const std::string& line);

// Loads a game data file through the runner's own start-up (headless, on the offscreen
// video and dummy audio drivers) and starts its first room; self and other become the
// room's first instance, or the global object when it has none. false when the game could
// not be started (the runner has printed why). Errors reported meanwhile are kept for
// Harness_TakeStartErrors.
bool Harness_LoadGame(const char* path, std::string& why);
// The errors reported while the game started; fatal is set when one of them was fatal.
std::vector<std::string> Harness_TakeStartErrors(bool& fatal);
// Runs frame steps of the loaded game, without waiting on the clock; stops early when the
// game ends. Errors of the steps go into the result.
THarnessResult Harness_Step(int64_t frames);
// Makes the instance with that id self and other; false (unchanged) when there is none.
bool Harness_SetSelf(int32_t id);
// The value of a built-in constant or built-in variable (NAME or NAME[INDEX]) as a call
// result, read with the current self.
THarnessResult Harness_ReadName(const std::string& name);
// Ends the loaded game and shuts the runner down as the end of a pass does; the errors
// reported meanwhile are in the result.
THarnessResult Harness_EndGame();
