#pragma once

#include <cstdint>
#include <string>

// Measuring the desktop and reading its pixels, for the game's desktop-capture library. The
// calls use the video system the process already runs (they start it for the call when it
// does not run). Main thread; they block while the display server answers.

// A rectangle in desktop pixels; x and y may be negative where displays lie left of or above
// the primary one.
struct TDesktopRect
{
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// The primary display's bounds (wholeDesktop false), or the smallest rectangle holding every
// display's bounds. False with the reason when no display can be asked.
bool DesktopCapture_Measure(bool wholeDesktop, TDesktopRect& out, std::string& why);

// Copies the desktop's pixels inside rect into out: rect.w x rect.h pixels of four bytes (red,
// green, blue, alpha 255), the top row first, rows packed. Only the X11 video driver lets a
// process read the desktop (from the root window); under any other driver, or for a rect that
// is empty or does not lie inside the desktop, false with the reason and out is left alone.
bool DesktopCapture_CopyPixels(const TDesktopRect& rect, uint8_t* out, std::string& why);
