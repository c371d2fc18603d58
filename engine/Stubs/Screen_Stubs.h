#pragma once

#include "Files/Graphics/Graphics_WindowM.h"

#include <cstdint>

// What the screen drawing needs of the GUI settings until the surfaces-and-GPU issue holds
// them. The window's colour, view regions, mouse and cursor come from Graphics_WindowM.h.

// display_set_gui_size and display_set_gui_maximise.
constexpr float kGUINoOffset = 2147483648.0f;
struct TGUISettings
{
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = kGUINoOffset, yoffset = kGUINoOffset;
};
TGUISettings& Display_GUISettings();  // TODO(the surfaces-and-GPU issue)
