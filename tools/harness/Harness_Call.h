#pragma once

#include <string>
#include <vector>

struct RValue;

// The built-in call harness: calls registered built-ins by name with values made from
// short argument words, and prints results as "<type name> <value text>".

struct THarnessResult
{
    std::string line;                 // the result line (no newline)
    std::vector<std::string> errors;  // texts of the runtime errors the call reported
    bool fatal = false;               // one of them was fatal
    bool unknown = false;             // no built-in of that name
};

// Starts the runtime (built-in variables, constants, every built-in family) once and
// installs the error trap, so runtime errors are collected instead of ending the process.
void Harness_Start();
// A value from one argument word: r:NUM real, i:NUM int32, l:NUM int64, b:0|1 bool,
// s:TEXT string (the rest of the word), u undefined, n null, a:ITEM,ITEM|ITEM array (rows
// split at '|', items at ','). false with why on a bad word.
bool Harness_ParseArg(const std::string& word, RValue* out, std::string& why);
// The rest of an a: word into raw memory out; false (out undefined) when an item is bad.
bool Harness_ParseArray(const std::string& text, RValue* out);
// The type name, a blank and the value's text as the runtime prints it.
std::string Harness_ResultText(const RValue* value);
// Calls words[0] with the values of words[1...].
THarnessResult Harness_Call(const std::vector<std::string>& words);
// Splits a call line at blanks and tabs.
std::vector<std::string> Harness_SplitLine(const std::string& line);
// Loads a game data file before the calls (--game).
bool Harness_LoadGame(const char* path, std::string& why);
