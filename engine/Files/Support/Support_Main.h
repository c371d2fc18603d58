#pragma once

#include <cstdint>

// A modal, topmost message box with the UTF-8 text and the game's name as caption; returns
// when the player closes it.
void Support_ShowMessageBox(const char* text);
// In a legacy project each "#" of the text becomes a line feed and a backslash directly
// followed by "#" becomes "#", in place; answers the number of code points of the result.
// Version-2 projects keep the text. 0 for null.
int32_t Support_HashToNewline(char* text);
