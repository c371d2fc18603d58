#pragma once

// A modal, topmost message box with the UTF-8 text and the game's name as caption; returns
// when the player closes it.
void Support_ShowMessageBox(const char* text);
