#pragma once

#include <string>
#include <vector>

// Modal message boxes. Main thread. With no display (or when told the run is headless)
// the text goes to standard error and the first button's answer is returned.

// Any thread.
void Dialog_SetHeadless(bool headless);
bool Dialog_IsHeadless();

// One OK button.
void Dialog_MessageBox(const std::string& caption, const std::string& text);

// Buttons in order; returns the index of the pressed one (0 when no box can be shown).
int Dialog_ShowButtons(const std::string& caption, const std::string& text,
                       const std::vector<std::string>& buttons);

// The system's file chooser (zenity, started without a shell). Main thread; blocks until
// the player answers. False when cancelled, when headless, with no display or no chooser.
bool Dialog_ChooseFile(const std::string& title, std::string& chosen);

// Main thread; false when there is no window system to hold the text.
bool Dialog_SetClipboardText(const std::string& text);
// Main thread; empty when the clipboard is empty or unreachable.
std::string Dialog_GetClipboardText();
