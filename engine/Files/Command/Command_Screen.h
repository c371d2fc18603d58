#pragma once

#include <cstdint>

// Writes what the back buffer shows, at the window's size, as a PNG file of that name in the
// save area; an empty name is a (non-fatal) error, a failed write a console line.
void Command_SaveScreen(const char* fileName);
// Tests: with ZV_TEST_SCREENSHOTS=N[,N...] set, the window at the end of the drawing of step N
// goes to step_N.png in ZV_TEST_SCREENSHOT_DIR (default the current folder), and "screenshot
// step N" to the debug console.
void Command_TestScreenshot(int64_t step);
