#pragma once

#include <string>

// Files and line handling of the consoles that the command line and the header choose.
// TODO(issue 1, consoles): the console owner's setters replace these.
void Console_SetOutputFile(const std::string& path);
void Console_SetDebugOutputFile(const std::string& path);
void Console_SetVersion2(bool version2);
