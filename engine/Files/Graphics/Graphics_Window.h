#pragma once

class IWindow;

// The game window: made once per start-up ("Create Window"), destroyed by the runner's
// shutdown after the graphics device that draws into it. Main thread.

// Opens the window with the header's window size; on failure prints "Failed to create
// mainwindow" and the back end's reason on the debug console, and returns false.
bool Window_Create(int width, int height);
void Window_Destroy();
IWindow* Window_Get();  // null before Window_Create and after Window_Destroy
// The window-visible flag of window_get_visible and the mouse phase: set when the window is
// made, and kept from then on (hiding the window is not offered).
bool Window_GetVisible();

// The orientations "options.ini" allows; a desktop window has no orientation to lock.
void Platform_SetOrientationLock(int landscape, int landscapeFlipped, int portrait, int portraitFlipped);
